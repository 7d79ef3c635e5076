#include "office/VQOutputWriter.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "office/ZipArchive.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/dispatch/VQWorkerPool.h"
#include "platform/files/VQSaveStop.h"
#include "platform/files/VQTemporarySibling.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string fullPath;
  std::string name;
  bool folder = false;
  // The size of a regular file, as it was listed.
  std::optional<uintmax_t> regularSize;
};

// The reason a save that gave way to a stop gives.
constexpr const char* kStopped = "the conversion was stopped";

// The lanes the calling thread's packages deflate their parts on.
thread_local size_t packageLanes = 1;
// A part larger than this is deflated by the writing thread as it is added,
// streamed, rather than held whole in memory ahead of its turn.
constexpr uintmax_t kMostDeflatedAhead = uintmax_t{16} << 20;
// How far the lanes may run ahead of the writing thread: in entries per
// lane (a package has thousands of small parts, each soon deflated, beside
// a few large pictures), and in bytes held deflated and not yet written
// (what the writer takes in the time of a few parts keeps the lanes busy;
// more is memory held for nothing).
constexpr size_t kEntriesAheadPerLane = 16;
constexpr size_t kMostBytesAhead = size_t{4} << 20;

// Deflates the entries' files on `lanes` tasks of the worker pool, each
// taking the next entry in order as it finishes one, and hands each entry's
// result to the writing thread in order. Every task has ended when it is
// destroyed.
class DeflatedAhead {
 public:
  DeflatedAhead(const std::vector<Entry>& entries, int level, size_t lanes)
      : entries_(entries), level_(level), results_(entries.size()), ready_(entries.size(), false) {
    ahead_.reserve(entries.size());
    // A part stored as it is costs the writer no more than reading it.
    for (const Entry& e : entries)
      ahead_.push_back(e.regularSize && *e.regularSize <= kMostDeflatedAhead && !ZipArchive::IsStoredAsItIs(e.name));
    mostEntriesAhead_ = kEntriesAheadPerLane * lanes;
    for (size_t lane = 0; lane < lanes; ++lane) WorkerPool::global().async(group_, [this] { runLane(); });
  }
  ~DeflatedAhead() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    group_.wait();
  }
  DeflatedAhead(const DeflatedAhead&) = delete;
  DeflatedAhead& operator=(const DeflatedAhead&) = delete;

  // Whether entry `i` is deflated ahead (a file no larger than the limit).
  bool isAhead(size_t i) const { return ahead_[i]; }
  // Entry `i`'s deflated data, nullopt when it is not deflated ahead or its
  // file could not be read or deflated. Entries are taken in order, each once.
  std::optional<ZipArchive::Deflated> take(size_t i) {
    std::optional<ZipArchive::Deflated> result;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return ready_[i]; });
      result = std::move(results_[i]);
      if (result) bytesAhead_ -= result->data.size();
      taken_ = i + 1;
    }
    changed_.notify_all();
    return result;
  }

 private:
  void runLane() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
          return stop_ || next_ >= entries_.size() ||
                 (next_ < taken_ + mostEntriesAhead_ && (bytesAhead_ < kMostBytesAhead || next_ == taken_));
        });
        if (stop_ || next_ >= entries_.size()) return;
        i = next_++;
      }
      std::optional<ZipArchive::Deflated> result;
      if (ahead_[i]) result = ZipArchive::deflateFile(entries_[i].fullPath, level_);
      {
        std::lock_guard lock(mutex_);
        if (result) bytesAhead_ += result->data.size();
        results_[i] = std::move(result);
        ready_[i] = true;
      }
      changed_.notify_all();
    }
  }

  const std::vector<Entry>& entries_;
  const int level_;
  size_t mostEntriesAhead_ = 0;
  std::vector<bool> ahead_;
  // Under `mutex_`.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<ZipArchive::Deflated>> results_;
  std::vector<bool> ready_;
  size_t next_ = 0;   // the next entry a lane takes
  size_t taken_ = 0;  // entries the writing thread has taken
  size_t bytesAhead_ = 0;
  bool stop_ = false;
  DispatchGroup group_;
};

// A file as the system knows it, whatever path names it (links included).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const fs::path& path, struct stat* status = nullptr) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (status) *status = st;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Lists a folder's items sorted by relative path: the order does not depend
// on the file system, and a folder comes before its contents. An item that
// is one of the `skip` files is left out.
bool listFolder(const fs::path& folder, bool keepParentDirectory, const std::vector<FileIdentity>& skip,
                std::vector<Entry>& entries) {
  std::error_code ec;
  // Each with its name in the archive's form, compared while sorting.
  std::vector<std::pair<std::string, fs::path>> relatives;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path rel = it->path().lexically_relative(folder);
    relatives.emplace_back(rel.generic_string(), std::move(rel));
  }
  if (ec) return false;
  std::sort(relatives.begin(), relatives.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (relatives.empty() && keepParentDirectory) relatives.emplace_back();

  const std::string parentName =
      folder.filename().empty() ? folder.parent_path().filename().string() : folder.filename().string();
  for (const auto& [generic, rel] : relatives) {
    const fs::path full = rel.empty() ? folder : folder / rel;
    struct stat st {};
    const std::optional<FileIdentity> identity = identityOf(full, &st);
    if (identity && std::find(skip.begin(), skip.end(), *identity) != skip.end()) continue;
    std::string name = generic;
    if (keepParentDirectory) name = name.empty() ? parentName : parentName + "/" + name;
    if (identity && S_ISDIR(st.st_mode)) {
      // A folder with items needs no entry: their names carry it.
      if (fs::is_empty(full, ec) && !ec) entries.push_back({full.string(), name, true, std::nullopt});
    } else {
      const bool regular = identity && S_ISREG(st.st_mode);
      entries.push_back({full.string(), name, false,
                         regular ? std::optional<uintmax_t>(static_cast<uintmax_t>(st.st_size)) : std::nullopt});
    }
  }
  return true;
}

// The entry of the file at `path` named `name` in the archive, with its size
// when it is a regular file; none when there is no such file.
std::optional<Entry> fileEntry(const std::string& path, std::string name) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return std::nullopt;
  std::optional<uintmax_t> size;
  if (fs::is_regular_file(status)) size = fs::file_size(path, ec);
  return Entry{path, std::move(name), false, ec ? std::nullopt : size};
}

// Lists an archive's entries into `entries`, leaving out the `skip` files;
// the reason when a part cannot be listed.
using ListEntries =
    std::function<std::optional<std::string>(const std::vector<FileIdentity>& skip, std::vector<Entry>& entries)>;

// Writes the entries `listEntries` gives into an archive beside `path` and
// renames it over `path`; on failure `failure` says why.
bool writeArchive(const std::string& path, int compressionLevel, const std::optional<std::string>& password, bool AES,
                  const std::function<void(size_t, size_t)>& progressHandler, const ListEntries& listEntries,
                  std::string& failure) {
  if (path.empty()) return false;
  {
    // The archive is renamed over the destination at the end: a device, FIFO
    // or folder there is refused instead of being replaced.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status)) {
      VQDiagnose(VQDiagnosticCategory::Output, "The destination is not a regular file: " + path);
      failure = "not a regular file";
      return false;
    }
  }
  failure.clear();
  // Stopped before it began: the destination is not touched.
  if (VQSaveStop::requested()) {
    failure = kStopped;
    return false;
  }
  std::optional<VQTemporarySibling> temporary = VQTemporarySibling::file(path);
  if (!temporary) {
    failure = std::strerror(errno);
    return false;
  }
  // Says why, from the error of the step that failed (errno when it is a
  // system call's); the partial archive goes with `temporary`.
  auto fail = [&](std::string reason = std::strerror(errno)) {
    if (failure.empty()) failure = std::move(reason);
    temporary.reset();
    return false;
  };

  // An archive written into a listed folder must not enter itself.
  std::vector<FileIdentity> skip;
  for (const std::string& own : {path, temporary->path()})
    if (const auto identity = identityOf(own)) skip.push_back(*identity);
  std::vector<Entry> entries;
  if (const std::optional<std::string> reason = listEntries(skip, entries)) return fail(*reason);

  ZipArchive archive(temporary->path());
  if (!archive.open()) return fail();
  // Encrypted entries are refused by the archive as they come.
  std::optional<DeflatedAhead> ahead;
  if (packageLanes > 1 && entries.size() > 1 && !(password && !password->empty()) && !AES)
    ahead.emplace(entries, compressionLevel, packageLanes);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // A stop is heard between entries (and within a large one): the partial
    // archive goes and the destination stays as it was.
    if (VQSaveStop::requested()) {
      ahead.reset();
      archive.close();
      return fail(kStopped);
    }
    bool ok = false;
    if (e.folder) {
      // A folder listed from the disk is one still; a part's folder entry has none.
      ok = e.fullPath.empty() ? archive.writeFolderEntry(e.name, password)
                              : archive.writeFolderAtPath(e.fullPath, e.name, password);
    } else if (ahead && ahead->isAhead(i)) {
      const std::optional<ZipArchive::Deflated> deflated = ahead->take(i);
      ok = deflated && archive.writeDeflated(e.name, *deflated, compressionLevel);
    } else {
      if (ahead) ahead->take(i);  // its turn: the lanes may go on past it
      ok = archive.writeFileAtPath(e.fullPath, e.name, compressionLevel, password, AES, false);
    }
    if (!ok) {
      ahead.reset();
      archive.close();
      return fail(VQSaveStop::requested() ? kStopped : std::strerror(errno));
    }
    if (progressHandler) progressHandler(i + 1, entries.size());
  }
  ahead.reset();
  if (!archive.close()) return fail();
  // The last moment a stop still keeps the destination as it was; once the
  // archive is renamed over it, the save stands.
  if (VQSaveStop::requested()) return fail(kStopped);
  if (!temporary->renameTo(path)) return fail();
  return true;
}

}  // namespace

bool VQOutputWriter::CreateZipFileAtPath(const std::string& path, const std::vector<std::string>& paths) {
  return CreateZipFileAtPath(path, paths, true, Z_DEFAULT_COMPRESSION, std::nullopt, false, nullptr);
}

bool VQOutputWriter::CreateZipFileAtPath(const std::string& path, const std::vector<std::string>& paths,
                                         bool keepParentDirectory, int compressionLevel,
                                         const std::optional<std::string>& password, bool AES,
                                         const std::function<void(size_t, size_t)>& progressHandler) {
  return writeArchive(
      path, compressionLevel, password, AES, progressHandler,
      [&](const std::vector<FileIdentity>& skip, std::vector<Entry>& entries) -> std::optional<std::string> {
        for (const auto& listed : paths) {
          std::error_code ec;
          const fs::path p(listed);
          if (fs::is_directory(p, ec)) {
            if (!listFolder(p, keepParentDirectory, skip, entries)) return "a part of the package cannot be read";
          } else if (std::optional<Entry> entry = fileEntry(listed, p.filename().string())) {
            entries.push_back(std::move(*entry));
          } else {
            return "a part of the package is missing";
          }
        }
        return std::nullopt;
      },
      LastFailureSlot());
}

bool VQOutputWriter::CreateZipFileFromParts(const std::string& path, const std::vector<PackagePart>& parts) {
  return writeArchive(
      path, Z_DEFAULT_COMPRESSION, std::nullopt, false, nullptr,
      [&](const std::vector<FileIdentity>&, std::vector<Entry>& entries) -> std::optional<std::string> {
        entries.reserve(parts.size());
        for (const PackagePart& part : parts) {
          if (part.folder) {
            entries.push_back({{}, part.name, true, std::nullopt});
            continue;
          }
          std::optional<Entry> entry = fileEntry(part.path, part.name);
          if (!entry) return "a part of the package is missing";
          entries.push_back(std::move(*entry));
        }
        return std::nullopt;
      },
      LastFailureSlot());
}

VQOutputWriter::PackageLanes::PackageLanes(size_t lanes) : previous_(packageLanes) {
  packageLanes = std::max<size_t>(1, lanes);
}

VQOutputWriter::PackageLanes::~PackageLanes() { packageLanes = previous_; }

std::string& VQOutputWriter::LastFailureSlot() {
  thread_local std::string reason;
  return reason;
}

}  // namespace vq

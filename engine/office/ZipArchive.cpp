#include "office/ZipArchive.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/files/VQSaveStop.h"

namespace vq {

namespace {

// 1980-01-01 00:00:00, the first date an MS-DOS timestamp can hold.
constexpr uLong kFixedDosDate = ((0u << 9 | 1u << 5 | 1u) << 16) | 0u;
// Host system 3 (Unix) in the high byte; zip format version 2.0 (APPNOTE).
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;
// General-purpose bit 11: entry names are UTF-8.
constexpr uLong kFlagUTF8Names = 0x0800;
constexpr uLong kMaxClassicSize = 0xFFFFFFFFul;
constexpr size_t kBufferSize = 16384;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Opens a regular file for reading whole: a FIFO or device among the items
// must fail the entry, not hang the conversion waiting for a writer, and
// without zip64 an entry cannot describe 4 GiB or more.
std::unique_ptr<std::FILE, FileCloser> openRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) >= kMaxClassicSize) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
  if (!file) ::close(fd);
  return file;
}

}  // namespace

struct ZipArchive::Handle {
  zipFile zip = nullptr;
};

ZipArchive::ZipArchive(std::string path) : path_(std::move(path)) {}

ZipArchive::~ZipArchive() {
  if (zip_ && zip_->zip) zipClose(zip_->zip, nullptr);
}

bool ZipArchive::open() {
  if (zip_) return false;
  zipFile zip = zipOpen64(path_.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  zip_ = std::make_unique<Handle>();
  zip_->zip = zip;
  return true;
}

std::optional<ZipArchive::Deflated> ZipArchive::deflateFile(const std::string& filePath, int compressionLevel) {
  auto file = openRegularFile(filePath);
  if (!file) return std::nullopt;
  // The stream the archive itself makes: raw deflate of the level, the
  // default memory level and strategy. Its bytes do not depend on how the
  // input is handed over, so the entry comes out as a streamed one does.
  z_stream stream{};
  if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  struct End {
    z_stream& s;
    ~End() { deflateEnd(&s); }
  } end{stream};
  Deflated out;
  std::vector<unsigned char> input(kBufferSize);
  size_t produced = 0;
  for (;;) {
    const size_t n = std::fread(input.data(), 1, input.size(), file.get());
    if (n < input.size() && std::ferror(file.get())) return std::nullopt;
    const bool last = n < input.size();
    out.size += n;
    if (out.size >= kMaxClassicSize) return std::nullopt;
    out.crc = crc32(out.crc, input.data(), static_cast<uInt>(n));
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(n);
    int rc = Z_OK;
    do {
      if (out.data.size() - produced < kBufferSize) out.data.resize(produced + 4 * kBufferSize);
      stream.next_out = reinterpret_cast<Bytef*>(out.data.data() + produced);
      stream.avail_out = static_cast<uInt>(out.data.size() - produced);
      rc = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) return std::nullopt;
      produced = out.data.size() - stream.avail_out;
    } while (stream.avail_out == 0 || (last && rc != Z_STREAM_END));
    if (last) break;
  }
  out.data.resize(produced);
  // The room grown for the stream is some 64 KiB past its end, and the data
  // waits ahead of the writer for its turn: several lanes' worth of small
  // parts held so kept 4 MiB of that room, more than the pages had used.
  out.data.shrink_to_fit();
  out.text = stream.data_type == Z_TEXT;
  if (out.data.size() >= kMaxClassicSize) return std::nullopt;
  return out;
}

bool ZipArchive::IsStoredAsItIs(const std::string& entryName) {
  const size_t dot = entryName.rfind('.');
  if (dot == std::string::npos || entryName.find('/', dot) != std::string::npos) return false;
  std::string extension = entryName.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "png" || extension == "jpeg" || extension == "jpg";
}

bool ZipArchive::writeDeflated(const std::string& entryName, const Deflated& deflated, int compressionLevel) {
  if (!openEntry(entryName, false, compressionLevel, true, deflated.text)) return false;
  // Below 4 GiB, which deflateFile made sure of.
  bool ok = zipWriteInFileInZip(zip_->zip, deflated.data.data(), static_cast<unsigned>(deflated.data.size())) == ZIP_OK;
  if (zipCloseFileInZipRaw64(zip_->zip, deflated.size, deflated.crc) != ZIP_OK) ok = false;
  return ok;
}

bool ZipArchive::openEntry(const std::string& name, bool folder, int compressionLevel, bool raw, bool text) {
  if (!zip_ || name.empty()) return false;
  zip_fileinfo info{};
  info.dosDate = kFixedDosDate;
  // The text bit: the archive sets it from its own stream as it deflates,
  // and takes it as given for data deflated ahead.
  info.internal_fa = text ? 1 : 0;
  // Unix mode in the high half; a folder also sets the MS-DOS directory bit.
  info.external_fa =
      folder ? ((static_cast<uLong>(S_IFDIR | 0755) << 16) | 0x10) : (static_cast<uLong>(S_IFREG | 0644) << 16);

  // Data deflated ahead (raw) is always a deflated entry.
  const bool deflated = !folder && (raw || !IsStoredAsItIs(name));
  return zipOpenNewFileInZip4_64(zip_->zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 deflated ? Z_DEFLATED : 0, deflated ? compressionLevel : 0, raw ? 1 : 0, -MAX_WBITS,
                                 DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, kFlagUTF8Names,
                                 0) == ZIP_OK;
}

bool ZipArchive::addEntry(const std::string& name, bool folder, int compressionLevel, const std::string& dataPath) {
  if (!zip_ || name.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> file;
  if (!folder) {
    file = openRegularFile(dataPath);
    if (!file) return false;
  }
  if (!openEntry(name, folder, compressionLevel, false)) return false;
  bool ok = true;
  if (file) {
    std::vector<char> buffer(kBufferSize);
    for (;;) {
      // A large part is not written to its end once the save was stopped.
      if (VQSaveStop::requested()) {
        ok = false;
        break;
      }
      const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
      if (n > 0 && zipWriteInFileInZip(zip_->zip, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
        ok = false;
        break;
      }
      if (n < buffer.size()) {
        if (std::ferror(file.get())) ok = false;
        break;
      }
    }
  }
  if (zipCloseFileInZip(zip_->zip) != ZIP_OK) ok = false;
  return ok;
}

bool ZipArchive::writeFileAtPath(const std::string& filePath, const std::optional<std::string>& entryName,
                                 int compressionLevel, const std::optional<std::string>& password, bool aes,
                                 bool zip64) {
  if ((password && !password->empty()) || aes || zip64) return false;
  const std::string name = entryName ? *entryName : std::filesystem::path(filePath).filename().string();
  return addEntry(name, false, compressionLevel, filePath);
}

bool ZipArchive::writeFolderAtPath(const std::string& folderPath, const std::string& folderName,
                                   const std::optional<std::string>& password) {
  if (password && !password->empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folderPath, ec)) return false;
  return writeFolderEntry(folderName);
}

bool ZipArchive::writeFolderEntry(const std::string& folderName, const std::optional<std::string>& password) {
  if (password && !password->empty()) return false;
  return addEntry(folderName + "/", true, 0, {});
}

bool ZipArchive::close() {
  if (!zip_) return false;
  const int rc = zipClose(zip_->zip, nullptr);
  zip_.reset();
  return rc == ZIP_OK;
}

}  // namespace vq

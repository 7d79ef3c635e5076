#include "platform/files/VQTemporarySibling.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace vq {

namespace {

constexpr char kPrefix[] = ".vqpapyrant-";
constexpr char kSuffix[] = ".tmp";

// 128 random bits written as an upper-case UUID.
std::string randomId() {
  unsigned char bytes[16] = {};
  size_t have = 0;
  while (have < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + have, sizeof bytes - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  if (have < sizeof bytes) {
    // No random source: the process, the time and a counter still keep
    // the names of live runs apart (O_EXCL settles the rest).
    static std::atomic<unsigned> counter{0};
    const unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 32) ^
                                   static_cast<unsigned long long>(::time(nullptr)) ^ counter.fetch_add(1);
    std::memcpy(bytes, &mix, sizeof mix);
  }
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Locks what was just made at `path` (open as `fd`) and checks that the name
// still names it: a reclaiming run that found it before it was locked
// removes it, and this one then makes another.
bool lockFresh(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A file system without locks: the sibling simply goes unreclaimed.
    return errno != EWOULDBLOCK;
  }
  struct stat opened {
  }, named{};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

bool isSiblingName(const char* name) {
  const size_t length = std::strlen(name);
  return length > sizeof kPrefix - 1 + sizeof kSuffix - 1 && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 &&
         std::strcmp(name + length - (sizeof kSuffix - 1), kSuffix) == 0;
}

}  // namespace

std::string VQTemporarySibling::nameBeside(const std::string& destination) {
  const size_t slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
  return folder + kPrefix + randomId() + kSuffix;
}

std::optional<VQTemporarySibling> VQTemporarySibling::file(const std::string& destination, int* writer) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    VQTemporarySibling sibling;
    sibling.path_ = nameBeside(destination);
    // Held before it exists: an abandonment in between finds nothing there.
    sibling.pending_ = VQPendingPath(sibling.path_, VQPendingPath::Kind::Output);
    // 0666 before the umask, like any file the process creates.
    const int fd = ::open(sibling.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int reason = errno;
      sibling.path_.clear();
      if (reason == EEXIST) continue;
      errno = reason;
      return std::nullopt;
    }
    if (!lockFresh(fd, sibling.path_)) {
      ::close(fd);
      sibling.path_.clear();  // the reclaiming run removes it
      continue;
    }
    sibling.lock_ = fd;
    if (writer) {
      *writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (*writer < 0) return std::nullopt;  // (errno from fcntl; the sibling goes)
    }
    return sibling;
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<VQTemporarySibling> VQTemporarySibling::folder(const std::string& destination) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    VQTemporarySibling sibling;
    sibling.path_ = nameBeside(destination);
    sibling.pending_ = VQPendingPath(sibling.path_, VQPendingPath::Kind::Output);
    if (::mkdir(sibling.path_.c_str(), 0777) != 0) {
      const int reason = errno;
      sibling.path_.clear();
      if (reason == EEXIST) continue;
      errno = reason;
      return std::nullopt;
    }
    const int fd = ::open(sibling.path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !lockFresh(fd, sibling.path_)) {
      if (fd >= 0) ::close(fd);
      sibling.path_.clear();
      continue;
    }
    sibling.lock_ = fd;
    return sibling;
  }
  errno = EEXIST;
  return std::nullopt;
}

VQTemporarySibling::~VQTemporarySibling() {
  const int reason = errno;  // a caller reporting why it failed reads it after this
  if (!committed_ && !path_.empty()) VQPendingPath::removeTree(path_.c_str());
  close();
  errno = reason;
}

VQTemporarySibling::VQTemporarySibling(VQTemporarySibling&& other) noexcept
    : path_(std::move(other.path_)),
      lock_(other.lock_),
      pending_(std::move(other.pending_)),
      committed_(other.committed_) {
  other.path_.clear();
  other.lock_ = -1;
}

VQTemporarySibling& VQTemporarySibling::operator=(VQTemporarySibling&& other) noexcept {
  if (this != &other) {
    if (!committed_ && !path_.empty()) VQPendingPath::removeTree(path_.c_str());
    close();
    path_ = std::move(other.path_);
    lock_ = other.lock_;
    pending_ = std::move(other.pending_);
    committed_ = other.committed_;
    other.path_.clear();
    other.lock_ = -1;
  }
  return *this;
}

void VQTemporarySibling::close() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  pending_.release();
}

bool VQTemporarySibling::renameTo(const std::string& destination) {
  if (path_.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!beginCommit()) {
    errno = ECANCELED;
    return false;
  }
  keepModeOf(destination);
  if (::rename(path_.c_str(), destination.c_str()) != 0) return false;
  committed();
  return true;
}

void VQTemporarySibling::keepModeOf(const std::string& destination) {
  // A file made read-only, or shared with a group, stays so once the new
  // content takes its place: renamed over it, the new file would otherwise
  // carry the mode a fresh file gets and this process as its owner. The
  // owner and group are given back where this process may give them.
  struct stat old {};
  if (::lstat(destination.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  const int fd = lock_ >= 0 ? lock_ : ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  (void)::fchmod(fd, old.st_mode & 0777);
  if (fd != lock_) ::close(fd);
}

void VQTemporarySibling::committed() {
  committed_ = true;
  close();
}

void VQTemporarySibling::reclaim(const std::string& folder) {
  const std::string base = folder.empty() ? "." : folder;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(base.c_str()), ::closedir);
  if (!listing) return;
  const int at = ::dirfd(listing.get());
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!isSiblingName(entry->d_name)) continue;
    // Not blocking on a FIFO that took such a name.
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {
    }, named{};
    // Held by a live run, or not ours, or swapped since it was listed: left.
    if (::fstat(fd, &opened) == 0 && (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) && opened.st_uid == self &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named)) {
      VQPendingPath::removeTree((base + "/" + entry->d_name).c_str());
    }
    ::close(fd);
  }
}

}  // namespace vq

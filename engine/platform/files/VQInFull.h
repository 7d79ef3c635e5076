#pragma once
// Reads and writes of a whole buffer, which the system may carry out a
// piece at a time or break off for a signal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

namespace vq {

// Moves `n` bytes in as many calls of `step` (given the bytes done so far,
// answering how many more it moved, or -1 with errno set) as the system
// takes, a signal's interruption and all: false when a call moves nothing
// or fails.
template <class Step>
bool VQMoveInFull(size_t n, Step&& step) {
  for (size_t done = 0; done < n;) {
    const ssize_t moved = step(done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    done += static_cast<size_t>(moved);
  }
  return true;
}

// The whole of a regular file, read at its size in one go (a stream copies
// it through its buffer piece by piece); nullopt when it cannot be read, is
// no regular file, or is larger than `largest` (then it is not read into
// memory). A file that changes meanwhile may read cut short. Opened without
// waiting: a pipe put at the path would otherwise hold the open until
// something writes to it.
inline std::optional<std::string> VQReadFileInFull(const std::string& path, off_t largest) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat st {};
  bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= largest;
  if (read) {
    text.resize(static_cast<size_t>(st.st_size));
    read = VQMoveInFull(text.size(), [&](size_t done) { return ::read(fd, text.data() + done, text.size() - done); });
  }
  ::close(fd);
  if (!read) return std::nullopt;
  return text;
}

}  // namespace vq

#pragma once
// Reads and writes of a whole buffer, which the system may carry out a
// piece at a time or break off for a signal.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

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

}  // namespace vq

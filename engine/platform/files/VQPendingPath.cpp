#include "platform/files/VQPendingPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/files/VQSaveStop.h"

namespace vq {

namespace {

// A slot's life: Free -> Filling (its path being copied in) -> Held ->
// Committing (an output being renamed into place) -> Free; a handler takes
// a Held slot to Abandoned, which it never leaves, so no owner can write a
// new path into it while the handler reads the old one.
enum State : int { Free, Filling, Held, Committing, Abandoned };

struct Slot {
  std::atomic<int> state{Free};
  VQPendingPath::Kind kind = VQPendingPath::Kind::Work;
  char path[PATH_MAX] = {};
};

// A conversion holds a few paths (its work folders, the output being
// written, a page image being written by each page thread); the table is
// shared by the conversions of a process.
constexpr int kSlots = 64;
Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");

// The entries of an open folder, as the system gives them.
struct Entry64 {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[];
};

// Folders are nested a few levels deep in a package's work folder; deeper
// ones are not followed (the rmdir that follows then fails, and says so).
constexpr int kDeepestFolder = 24;

// The moment a budgeted removal gives up at; none for one that goes on to
// its end. A removal gives up only once it has removed a good number of
// entries: a small folder is always removed at once, whatever the disk.
struct Deadline {
  static constexpr unsigned kEntriesBeforeGivingUp = 256;
  bool set = false;
  timespec at{};
  mutable unsigned removed = 0;
  void count() const noexcept { ++removed; }
  bool passed() const noexcept {
    if (!set || removed < kEntriesBeforeGivingUp) return false;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > at.tv_sec || (now.tv_sec == at.tv_sec && now.tv_nsec >= at.tv_nsec);
  }
};

// Removes what the open `folder` holds; false when something is left (or
// the deadline passed).
bool removeEntries(int folder, int depth, const Deadline& deadline) noexcept {
  bool complete = true;
  // A folder whose entries were removed while listing is listed again, from
  // its start, until a listing finds nothing more to remove.
  for (int pass = 0; pass < 4; ++pass) {
    bool removedAny = false;
    bool failed = false;
    alignas(Entry64) char buffer[4096];
    ::lseek(folder, 0, SEEK_SET);
    for (;;) {
      if (deadline.passed()) return false;
      const long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0) failed = true;
        break;
      }
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const Entry64*>(buffer + at);
        at += e->length;
        if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
        if (e->type != DT_DIR && ::unlinkat(folder, e->name, 0) == 0) {
          removedAny = true;
          deadline.count();
          continue;
        }
        if (e->type != DT_DIR && e->type != DT_UNKNOWN && errno != EISDIR) {
          failed = true;
          continue;
        }
        // A folder (or an entry whose kind the listing did not say).
        const int inner =
            depth < kDeepestFolder ? ::openat(folder, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (inner >= 0) {
          const bool emptied = removeEntries(inner, depth + 1, deadline);
          ::close(inner);
          if (!emptied && deadline.passed()) return false;
        }
        if (::unlinkat(folder, e->name, AT_REMOVEDIR) == 0) removedAny = true;
        else failed = true;
      }
    }
    complete = !failed;
    if (!failed || !removedAny) break;
  }
  return complete;
}

// Removes `path` (a file, or a folder and all it holds); false when
// something is left, or the deadline passed first.
bool removeBefore(const char* path, const Deadline& deadline) noexcept {
  if (::unlink(path) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  const bool emptied = removeEntries(folder, 0, deadline);
  ::close(folder);
  if (!emptied && deadline.passed()) return false;
  return ::rmdir(path) == 0 || errno == ENOENT;
}

}  // namespace

VQPendingPath::VQPendingPath(const std::string& path, Kind kind) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = Free;
    if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
    slots[i].kind = kind;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(Held);
    slot_ = i;
    return;
  }
}

VQPendingPath& VQPendingPath::operator=(VQPendingPath&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

bool VQPendingPath::beginCommit() {
  if (slot_ < 0) return true;
  int expected = Held;
  return slots[slot_].state.compare_exchange_strong(expected, Committing) || expected == Committing;
}

void VQPendingPath::release() {
  if (slot_ < 0) return;
  // An abandoned slot stays so: the handler may still be reading its path.
  int expected = Held;
  if (!slots[slot_].state.compare_exchange_strong(expected, Free) && expected == Committing)
    slots[slot_].state.store(Free);
  slot_ = -1;
}

bool VQPendingPath::abandonAll() noexcept {
  bool mayEnd = true;
  for (Slot& slot : slots) {
    int expected = Held;
    if (slot.state.compare_exchange_strong(expected, Abandoned)) {
      removeTree(slot.path);
    } else if (expected == Committing) {
      mayEnd = false;
    }
  }
  return mayEnd;
}

bool VQPendingPath::removeTree(const char* path) noexcept { return removeBefore(path, Deadline{}); }

void VQRemoveTree(const std::string& path, std::chrono::milliseconds budget) {
  if (path.empty()) return;
  if (!VQSaveStop::stopped()) {
    removeBefore(path.c_str(), Deadline{});
    return;
  }
  Deadline deadline;
  deadline.set = true;
  ::clock_gettime(CLOCK_MONOTONIC, &deadline.at);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(budget).count();
  deadline.at.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
  deadline.at.tv_nsec += static_cast<long>(ns % 1'000'000'000);
  if (deadline.at.tv_nsec >= 1'000'000'000) {
    deadline.at.tv_sec += 1;
    deadline.at.tv_nsec -= 1'000'000'000;
  }
  if (removeBefore(path.c_str(), deadline) || !deadline.passed()) return;
  // The rest goes in a process of its own, a grandchild that nobody waits
  // for, in a session of its own and deaf to the stop signals, so that
  // neither this process's end nor a second Ctrl-C cuts it short. Between
  // fork and exit it makes system calls only: the parent's other threads
  // may have held any lock.
  const char* const name = path.c_str();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(stop, &ignore, nullptr);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      // Holding nothing of the parent's open: a pipe the parent writes to
      // (its standard output read by a script, a renderer's input) ends
      // with the parent, and the locks it held go with it.
#ifdef SYS_close_range
      if (::syscall(SYS_close_range, 0u, ~0u, 0u) != 0)
#endif
        for (int fd = 0; fd < 4096; ++fd) ::close(fd);
      removeBefore(name, Deadline{});
      ::_exit(0);
    }
    ::_exit(0);
  }
  if (child < 0) {
    removeBefore(name, Deadline{});  // no process to hand it to: here, then
    return;
  }
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace vq

#pragma once
// Files and folders that a conversion has under way in temporary places
// (work folders, an output written beside its destination before it takes
// its place), kept where a signal handler can reach them: a process that has
// to end at once (a second stop signal) removes them first, with system calls
// only, so that it leaves nothing behind.
#include <chrono>
#include <string>

namespace vq {

class VQPendingPath {
 public:
  enum class Kind {
    Work,    // removed whenever the process is abandoned
    Output,  // put in place by its owner (beginCommit), removed when abandoned before that
  };

  VQPendingPath() = default;  // holds nothing
  // Holds `path` from now on. Nothing is held when the table is full or the
  // path too long: the path is then only its owner's to remove.
  VQPendingPath(const std::string& path, Kind kind);
  // Lets the path go (its owner has removed it, or put it in place).
  ~VQPendingPath() { release(); }
  VQPendingPath(VQPendingPath&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  VQPendingPath& operator=(VQPendingPath&& other) noexcept;
  VQPendingPath(const VQPendingPath&) = delete;
  VQPendingPath& operator=(const VQPendingPath&) = delete;

  bool isHeld() const { return slot_ >= 0; }
  // The output is about to be put in place: from now on an abandonment
  // leaves it alone and lets the process finish. False when the process is
  // being abandoned: the output must then not be put in place.
  bool beginCommit();
  void release();

  // For a signal handler, before the process ends at once: removes every
  // path held (a folder with all it holds) but an output being put in place.
  // False when one is being put in place: the conversion then ends by
  // itself in moments and the process should wait for it; true when the
  // process may end now.
  static bool abandonAll() noexcept;
  // Removes a file, or a folder with all it holds, with system calls only
  // (no allocation, no lock): what abandonAll does with each path. False
  // when something is left.
  static bool removeTree(const char* path) noexcept;

 private:
  int slot_ = -1;
};

// Removes a file, or a folder with all it holds, before it returns: a
// conversion that succeeded or failed leaves nothing of its work behind, and
// no process of its own, when it ends (a script may remove TMPDIR or wait
// for the process group right after, a container end with the program).
// Only a conversion being stopped (its thread bound to a stop that has come,
// see VQSaveStop::stopped) waits at most `budget`, the stop's, for it: a
// disk under heavy load can take minutes over the tens of thousands of
// files of a long document's work folder, and what is left then is removed
// by a process of its own while the stop goes on. A folder of a few hundred
// entries is always removed before this returns.
void VQRemoveTree(const std::string& path, std::chrono::milliseconds budget = std::chrono::milliseconds(250));

}  // namespace vq

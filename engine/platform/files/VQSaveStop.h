#pragma once
// A conversion's stop, as the writing of its output sees it. The front binds
// the thread that saves the output to the conversion's stop flag; the
// writers ask between their steps whether to give way, and when they do,
// they remove what they wrote and leave the destination as it was. Once the
// output has taken its place, a stop comes too late: the save stands. The
// front binds the thread that cleans up after a stop too, so that removing
// the work keeps to the stop's budget (see VQRemoveTree).
#include <atomic>
#include <stdexcept>

namespace vq {

// Thrown by a writer that gave way to a stop.
class VQSaveStopped : public std::runtime_error {
 public:
  VQSaveStopped() : std::runtime_error("The conversion was stopped before its output was saved") {}
};

class VQSaveStop {
 public:
  // Binds the calling thread's saves to `stop` while it lives.
  explicit VQSaveStop(const std::atomic<bool>& stop);
  ~VQSaveStop();
  VQSaveStop(const VQSaveStop&) = delete;
  VQSaveStop& operator=(const VQSaveStop&) = delete;

  // Whether a save on this thread gave way to the stop.
  bool gaveWay() const { return gaveWay_; }

  // Whether the calling thread's save is to give way now: a writer that
  // hears yes removes what it wrote and keeps the destination as it was.
  // Always no on a thread that is not bound.
  static bool requested();
  // Throws VQSaveStopped when requested().
  static void throwIfRequested();
  // Whether the calling thread is bound to a stop that has come, asked
  // without giving way to it (a removal asks, not a save).
  static bool stopped();

 private:
  const std::atomic<bool>& stop_;
  VQSaveStop* previous_;
  bool gaveWay_ = false;
};

}  // namespace vq

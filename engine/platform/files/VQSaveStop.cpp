/*
 * Keeps a per-thread chain of bound stops, in which each binding covers the one before and
 * restores it when it ends, so only the innermost binding is asked.
 */
#include "platform/files/VQSaveStop.h"

namespace vq {

namespace {

thread_local VQSaveStop* bound = nullptr;

}  // namespace

VQSaveStop::VQSaveStop(const std::atomic<bool>& stop) : stop_(stop), previous_(bound) { bound = this; }

VQSaveStop::~VQSaveStop() { bound = previous_; }

bool VQSaveStop::requested() {
  VQSaveStop* scope = bound;
  if (!scope || !scope->stop_.load(std::memory_order_relaxed)) return false;
  // Only here is the giving way recorded; stopped() reads the same flag without marking it.
  scope->gaveWay_ = true;
  return true;
}

bool VQSaveStop::stopped() {
  const VQSaveStop* scope = bound;
  return scope && scope->stop_.load(std::memory_order_relaxed);
}

void VQSaveStop::throwIfRequested() {
  if (requested()) throw VQSaveStopped();
}

}  // namespace vq

#include "common/VQPageClock.h"

#include <fmt/format.h>

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/graphics/VQPageRenderer.h"

namespace vq {
namespace {
// The clock of the page this thread works on.
thread_local VQPageClock* current = nullptr;
// The clock is read once in this many questions: a question is asked per
// run or group, and reading the clock for each cost more than the answer.
constexpr unsigned kCallsPerReading = 64;
}  // namespace

VQPageClock::VQPageClock(const std::atomic<bool>* stop)
    : stop_(stop), limit_(VQPageTimeLimitSeconds()), previous_(current) {
  deadline_ = std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limit_));
  current = this;
}

VQPageClock::~VQPageClock() { current = previous_; }

bool VQPageClock::over() {
  if (stop_ && stop_->load(std::memory_order_relaxed)) return true;
  if (!timedOut_ && ++calls_ % kCallsPerReading == 0) timedOut_ = std::chrono::steady_clock::now() > deadline_;
  return timedOut_;
}

bool VQPageClock::Over() { return current && current->over(); }

void VQPageClock::Check() {
  if (!Over()) return;
  VQPageWorkEnded ended;
  ended.timedOut = current->timedOut_;
  throw ended;
}

void VQPageClock::reportTimedOut(int pageNumber) const {
  VQDiagnose(VQDiagnosticCategory::Conversion,
             fmt::format("page {} is not converted: its text took longer than the page time limit ({} s)", pageNumber,
                         limit_));
}

}  // namespace vq

#pragma once
// The time one page's work may take on a thread, and the conversion's stop.
// A converter that reads a page's text into a grid or a slide asks the
// clock between steps of its work: a page past the page time limit (the
// one the renderer keeps, VQPAPYRANT_PAGE_TIME_LIMIT), or a stopped
// conversion, ends its work there instead of running on for minutes.
//
//   VQPageClock clock(&isShouldCancel);  // for the page's work on this thread
//   ... VQPageClock::Check();            // throws VQPageWorkEnded when it is over
#include <atomic>
#include <chrono>
#include <exception>

namespace vq {

// Thrown by VQPageClock::Check when a page's work is to end.
struct VQPageWorkEnded : std::exception {
  bool timedOut = false;  // the page's time is up; else the conversion was stopped
  const char* what() const noexcept override { return timedOut ? "page time limit passed" : "conversion stopped"; }
};

class VQPageClock {
 public:
  // Times the page's work on this thread from now until the clock goes;
  // `stop`, when given, is the conversion's stop flag.
  explicit VQPageClock(const std::atomic<bool>* stop = nullptr);
  ~VQPageClock();
  VQPageClock(const VQPageClock&) = delete;
  VQPageClock& operator=(const VQPageClock&) = delete;

  // True when this thread's page work is over (stopped, or out of time);
  // false without a clock.
  static bool Over();
  // Throws VQPageWorkEnded when Over().
  static void Check();
  // The page's time was up (rather than the conversion stopped).
  bool timedOut() const { return timedOut_; }
  // Says, among the diagnostics, that page `pageNumber` is not converted
  // for its time.
  void reportTimedOut(int pageNumber) const;

 private:
  bool over();

  const std::atomic<bool>* stop_;
  double limit_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned calls_ = 0;
  bool timedOut_ = false;
  VQPageClock* previous_;
};

}  // namespace vq

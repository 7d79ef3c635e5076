#pragma once
// The time one page's work may take on a thread, and the conversion's stop.
// Every converter that lays out a page's text (flowing text, a document's
// page, a grid, a slide) asks the clock between steps of its work: a page past the page time limit (the
// one the renderer keeps, VQPAPYRANT_PAGE_TIME_LIMIT), or a stopped
// conversion, ends its work there instead of running on for minutes.
//
//   VQPageClock::Run(&isShouldCancel, pageNumber, [&] {
//     ... VQPageClock::Check();  // throws VQPageWorkEnded when it is over
//   });
#include <atomic>
#include <chrono>
#include <exception>

namespace vq {

// How a page's work under a clock ended.
enum class VQPageWorkEnd { Done, Stopped, TimedOut };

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

  // Does `work`, one page's work on this thread, under a clock of its own
  // (`stop`, when given, is the conversion's stop flag). Work that asks the
  // clock (Check) past the page time limit ends there, and page
  // `pageNumber` is said, among the diagnostics, to be not converted for its
  // time; work that asks it after a stop ends there too. What the work left
  // half done is the caller's to drop, so it asks the clock before it writes
  // anything of the page.
  template <class Work>
  static VQPageWorkEnd Run(const std::atomic<bool>* stop, int pageNumber, Work&& work) {
    VQPageClock clock(stop);
    try {
      work();
      return VQPageWorkEnd::Done;
    } catch (const VQPageWorkEnded& ended) {
      if (!ended.timedOut) return VQPageWorkEnd::Stopped;
      clock.reportTimedOut(pageNumber);
      return VQPageWorkEnd::TimedOut;
    }
  }

  // True when this thread's page work is over (stopped, or out of time);
  // false without a clock.
  static bool Over();
  // Throws VQPageWorkEnded when Over().
  static void Check();

 private:
  // Says, among the diagnostics, that page `pageNumber` is not converted
  // for its time.
  void reportTimedOut(int pageNumber) const;
  bool over();

  const std::atomic<bool>* stop_;
  double limit_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned calls_ = 0;
  bool timedOut_ = false;
  VQPageClock* previous_;
};

}  // namespace vq

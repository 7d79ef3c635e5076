// The command-line host: runs one conversion through the engine's
// command-line front and keeps the main queue running until its end report.
// The exit status is the front's result: 0 on success, 1 on failure, and
// 128 plus the signal's number when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// stopped it (a signal that came once the output had taken its place stops
// nothing: the conversion ends with its success).
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "vqpapyrant/VQAppMainCLI.h"
#include "vqpapyrant/VQAppMainCLIMutliThread.h"
#include "vqpapyrant/VQMainQueue.h"

namespace {

// With one page thread every allocation comes from the main heap, which
// grows as a long page or a document's objects need it. It grows by a wide
// span at a time and keeps it to the end (16 MiB of addresses, which cost
// no memory until written), so that its top is not given back and asked for
// again page after page. Its pages stay the kernel's small ones: backed by
// 2 MiB pages, a heap of a few MiB kept each large page it touched resident
// whole, 1 to 2 MiB more at the peak (text of a 2,027-page groff book peaked
// at 16.6 to 17.9 MB instead of 15.7 to 15.9 MB; mutool 11 MB), and the
// faults of the small pages cost no time that shows (text of a 39-page file:
// 76 to 82 ms either way).
void reserveMainHeapSpan() {
  constexpr size_t kSpan = size_t{16} << 20;
  mallopt(M_TOP_PAD, static_cast<int>(kSpan));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kSpan));
}

// The stop signals, as their handler found them.
std::atomic<int> stoppedBy{0};
std::atomic<int64_t> firstStopNanoseconds{0};
// The front whose conversion runs on the main queue: the handler stops it
// itself, since no turn of the queue comes until the conversion ends.
std::atomic<vq::VQAppMainCLIBase*> stopInHandler{nullptr};
pthread_t mainThread;

int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Sets flags only (and ends the process on an impatient second signal).
void onStopSignal(int signal) {
  // Only the main thread runs the conversion's stop: one that the job
  // thread cannot race with. A thread that let the signal through hands it
  // on.
  if (!pthread_equal(pthread_self(), mainThread)) {
    pthread_kill(mainThread, signal);
    return;
  }
  const int64_t now = monotonicNanoseconds();
  if (stoppedBy.load() != 0) {
    // A second signal while the first one's stop runs ends the process.
    // One sent to the process group arrives more than once (`timeout`
    // signals its child, then the group): what comes within a moment of the
    // first stop is that same stop.
    if (now - firstStopNanoseconds.load() < 1'000'000'000) return;
    // What the conversion has under way goes first (its work folders, the
    // output written beside the destination). An output being put in place
    // at this moment is left to finish: the conversion then ends by itself,
    // with its success, in moments.
    if (!vq::VQAppMainCLIBase::abandonFromSignal()) return;
    _exit(128 + signal);
  }
  firstStopNanoseconds.store(now);
  stoppedBy.store(signal);
  if (vq::VQAppMainCLIBase* front = stopInHandler.load()) front->stopFromSignal();
}

}  // namespace

int main(int argc, char* argv[]) {
  // SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT stop the
  // conversion the way the front's stop does: the page in hand ends at its
  // next operator, the work folders and the partial output are removed and
  // the destination is left as it was. They are blocked here, before any
  // other thread exists, so that every thread inherits the mask and none is
  // interrupted by them; the main thread lets them through once the
  // conversion has started.
  constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int stop : kStopSignals) sigaddset(&stopSignals, stop);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  mainThread = pthread_self();
  struct sigaction onStop {};
  onStop.sa_handler = onStopSignal;
  onStop.sa_mask = stopSignals;
  onStop.sa_flags = SA_RESTART;
  for (int stop : kStopSignals) sigaction(stop, &onStop, nullptr);
  // Pages decode and draw buffers of megabytes. Past a fixed size they get
  // pages of their own, given back when freed: left to its moving threshold,
  // the allocator soon keeps them in its per-thread heaps, where freed room
  // stays resident and a long document with several threads grows to
  // several times what it uses.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Fixing that threshold also fixes the one for giving the free top of a
  // heap back at its default of 128 KiB. A page frees the room its runs and
  // lines took just before the next page takes it again, so each page's
  // work was given back and then faulted in anew, page after page (some
  // 50 faults a page on dense text, a tenth of its time where faults are
  // dear, as in virtual machines). Up to 1 MiB per heap is kept instead.
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
  vq::MainQueue& mainQueue = vq::MainQueue::shared();
  mainQueue.bindToCurrentThread();
  // More than one thread asks for the page-parallel front.
  const bool pageParallel = vq::VQCLIArguments::parse(argc, argv).threadMax() > 1;
  // With one page thread, its allocations share the main heap: no other
  // thread allocates beside it, and a heap of its own is a fresh mapping
  // faulted in page by page at every start (some 4 % of a one-page file).
  if (!pageParallel) mallopt(M_ARENA_MAX, 1);
  // Page threads share two heaps. A heap each kept, beside what its pages
  // hold, the room they had freed: with four threads a third of the
  // process's memory was such room (the 2,104-page manual to DOCX: 62 MB
  // against 47 MB). Two heaps still spare the threads most waits on one
  // another's allocations, which one heap does not.
  else mallopt(M_ARENA_MAX, 2);
  if (!pageParallel) reserveMainHeapSpan();
  std::unique_ptr<vq::VQAppMainCLIBase> front;
  if (pageParallel) front = std::make_unique<vq::VQAppMainCLIMutliThread>();
  else front = std::make_unique<vq::VQAppMainCLI>();
  // With one page thread the conversion runs here, in the drain below: a
  // thread of its own would only be started, handed the work on another
  // processor and waited for. The signal handler then stops it, since the
  // queue turns no more until it ends.
  if (!pageParallel) {
    front->convertOnMainQueue();
    stopInHandler.store(front.get());
  }
  front->runMain(argc, argv);
  // The job thread of the page-parallel front, started by runMain, and the
  // page threads it starts keep the signals blocked: only this thread takes
  // them.
  pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
  bool stopAsked = false;
  // A conversion on its own thread is stopped at the next turn of the queue,
  // which wakes up to at least every 50 ms.
  mainQueue.drainUntil([&] {
    if (!stopAsked && stoppedBy.load() != 0) {
      stopAsked = true;
      front->leftButtonPress();
    }
    return front->isFinished();
  });
  // The front goes with this function: no handler may reach it then.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  stopInHandler.store(nullptr);
  // A stop that came after the output took its place changed nothing: the
  // conversion succeeded, and says so.
  if (const int signal = stoppedBy.load(); signal != 0 && front->pdfResult() != 0) return 128 + signal;
  return front->pdfResult();
}

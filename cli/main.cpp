// The command-line host: runs one conversion through the engine's
// command-line front and keeps the main queue running until its end report.
// The exit status is the front's result: 0 on success, 1 on failure, and
// 128 plus the signal's number when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// stopped it (a signal that came once the output had taken its place stops
// nothing: the conversion ends with its success).
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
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
// grows as a long page or a document's objects need it. Each 4 KiB page it
// grows by is a fault when first written, and faults are dear where the
// program often runs (a virtual machine pays some 10 us for each): a
// 40-page text file took 2,800 of them, a sixth of its time. So the heap
// reserves a wide span of addresses at once, asks the kernel to back that
// span with 2 MiB pages where it can, and keeps it to the end: the span costs
// no memory until it is written, and a heap that never spans a whole 2 MiB
// page (a small file) keeps its small pages and its size.
// The allocator serves any block that fits in the heap's free top from it,
// however large, so the span is kept to what text and layout use (16 MiB):
// a decoded scan or a picture's drawing surface (tens of MiB, used once)
// then gets a mapping of its own, given back when freed, instead of being
// carved from the large pages, each of which the kernel may first have to
// gather by moving memory about (a one-page scan to DOCX took a third
// longer that way).
void growMainHeapOnLargePages() {
  constexpr size_t kSpan = size_t{16} << 20;
  mallopt(M_TOP_PAD, static_cast<int>(kSpan));
  // The span is kept: giving its top back would give back the advice too.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kSpan));
  // Blocks below the mapping threshold come from the heap: taking a few
  // makes it grow now, by the span.
  char* const before = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1)) return;
  constexpr int kMostBlocks = 64;
  void* blocks[kMostBlocks];
  int taken = 0;
  while (taken < kMostBlocks && static_cast<char*>(sbrk(0)) == before) {
    blocks[taken] = malloc(96 * 1024);
    if (!blocks[taken]) break;
    ++taken;
  }
  for (int i = 0; i < taken; ++i) free(blocks[i]);
  const char* const end = static_cast<char*>(sbrk(0));
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
  // Where the kernel has no large pages to give, the advice does nothing.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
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
  if (!pageParallel) growMainHeapOnLargePages();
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

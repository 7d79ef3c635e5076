// The command-line host: runs one conversion through the engine's
// command-line front and keeps the main queue running until its end report.
// The exit status is the front's result: 0 on success, 1 on failure, and
// 128 plus the signal's number when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// stopped it.
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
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

}  // namespace

int main(int argc, char* argv[]) {
  // SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT stop the
  // conversion the way the front's stop does: the page in hand ends at its
  // next operator, the work folders and the partial output are removed and
  // the destination is left as it was. They are blocked here, before any
  // other thread exists, so that every thread inherits the mask and none is
  // interrupted by them; the main thread takes them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stopSignals, stop);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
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
  if (!pageParallel) growMainHeapOnLargePages();
  std::unique_ptr<vq::VQAppMainCLIBase> front;
  if (pageParallel) front = std::make_unique<vq::VQAppMainCLIMutliThread>();
  else front = std::make_unique<vq::VQAppMainCLI>();
  // The stop signals stay pending, blocked in every thread, until the main
  // thread takes them: it does at every turn of its queue, which it wakes up
  // to at least every 50 ms, so no thread of the process waits for them.
  const timespec noWait{0, 0};
  std::chrono::steady_clock::time_point firstStop;
  int stoppedBy = 0;
  // Takes the pending stop signals; the first one stops the conversion when
  // `stopFront`.
  auto takeStopSignals = [&](bool stopFront) {
    int signal = 0;
    while ((signal = sigtimedwait(&stopSignals, nullptr, &noWait)) > 0) {
      const auto now = std::chrono::steady_clock::now();
      // A second signal while the first one's stop runs ends the process.
      // One sent to the process group arrives more than once (`timeout`
      // signals its child, then the group): what comes within a moment of
      // the first stop is that same stop.
      if (stoppedBy != 0) {
        if (now - firstStop < std::chrono::seconds(1)) continue;
        _exit(128 + signal);
      }
      stoppedBy = signal;
      firstStop = now;
      if (stopFront) front->leftButtonPress();
    }
  };
  front->runMain(argc, argv);
  mainQueue.drainUntil([&] {
    takeStopSignals(true);
    return front->isFinished();
  });
  takeStopSignals(false);
  if (stoppedBy != 0) return 128 + stoppedBy;
  return front->pdfResult();
}

#include "front/VQConversionCore.h"

#include "front/VQPDFExporterChoice.h"

#include <fmt/format.h>

#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "common/VQPDFPathUtilities.h"
#include "front/VQImagePDFExporter.h"
#include "office/VQOutputWriter.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/dispatch/VQMainQueue.h"
#include "platform/dispatch/VQWorkerPool.h"
#include "platform/files/VQSaveStop.h"
#include "platform/files/VQTemporarySibling.h"
#include "platform/text/InstalledFonts.h"

namespace vq {

namespace {

using Clock = std::chrono::steady_clock;

// Pages the page lanes finish between two returns of freed memory. Each lane
// thread allocates from a heap of its own, where the room a page freed stays
// resident among what later pages keep (fonts, objects read); over a long
// document every heap grows to several times what it holds. Returning the
// free pages of every heap now and then keeps the whole near one lane's
// size; doing it after every page costs system time for little more.
constexpr uint64_t kPagesBetweenMemoryReturns = 16;

// Why a document did not open, for the end report.
std::string OpenFailureReason(const std::string& path, pdf::OpenError error) {
  switch (error) {
    case pdf::OpenError::PasswordRequired:
      return fmt::format("Can't open \"{}\": it is encrypted and needs a password (none given, or not this one)", path);
    case pdf::OpenError::NotFound: {
      const int reason = ::access(path.c_str(), R_OK) == 0 ? EINVAL : errno;
      return fmt::format("Can't open \"{}\": {}", path,
                         reason == EINVAL ? "not a regular file" : std::strerror(reason));
    }
    case pdf::OpenError::Damaged:
    case pdf::OpenError::None:
      break;
  }
  return fmt::format("Can't open \"{}\": not a PDF, or damaged beyond repair", path);
}

// 400 with the reason of this conversion's failure, for the end report.
VQError unknownError(std::string detail) {
  VQError error = VQError::make(VQPapyrantErrorUnknown, "Unknow error while converting.");
  error.detail = std::move(detail);
  return error;
}

// Removes what runs that were killed left beside `destination` while they
// wrote it (and, when it is a folder of page images, in it).
void reclaimBeside(const std::string& destination) {
  if (destination.empty()) return;
  namespace fs = std::filesystem;
  const fs::path path(destination);
  const fs::path folder = path.has_filename() ? path.parent_path() : path.parent_path().parent_path();
  VQTemporarySibling::reclaim(folder.empty() ? "." : folder.string());
  std::error_code ec;
  if (fs::is_directory(path, ec)) VQTemporarySibling::reclaim(destination);
}

VQError pageError(const char* reasonFormat, uint64_t pdfPageIndex) {
  // The page number prints signed, as the reason texts always have.
  return VQError::make(VQPapyrantErrorPage,
                       fmt::format(fmt::runtime(reasonFormat), static_cast<int64_t>(pdfPageIndex)));
}

}  // namespace

struct VQConversionCore::State : VQPDFExporterDelegate, std::enable_shared_from_this<State> {
  const VQFrontKind kind;

  // Held while a report runs; the front's destructor takes it to detach
  // `reports`, so a report never runs against a destroyed front.
  std::recursive_mutex reportMutex;
  VQConversionReports* reports = nullptr;

  std::atomic<bool> converting{false};
  std::atomic<bool> cancel{false};
  std::atomic<uint64_t> generation{0};
  // Pages the exporter accepted in the current conversion.
  std::atomic<uint64_t> pagesAccepted{0};

  // The cancel flag of `exporter`, for a stop from a signal handler, which
  // may take no lock. It changes before the exporter it names can go.
  std::atomic<std::atomic<bool>*> exporterCancel{nullptr};

  mutable std::mutex mutex;  // guards the members below
  VQConversionRequest request;
  std::shared_ptr<VQPDFExporter> exporter;
  VQExporterFactory factory;
  std::optional<Clock::time_point> startDate;
  double spendTime = 0;

  // Wakes the page pool's job thread when a page finishes.
  std::mutex pageMutex;
  std::condition_variable pageFinished;

  State(VQFrontKind k, VQConversionReports* r) : kind(k), reports(r) {}

  void post(std::function<void(VQConversionReports&)> report) {
    MainQueue::shared().runOnMain([self = shared_from_this(), report = std::move(report)] {
      std::lock_guard lock(self->reportMutex);
      if (self->reports) report(*self->reports);
    });
  }
  void postPage(uint64_t done, uint64_t total) {
    post([=](VQConversionReports& r) { r.reportPage(done, total); });
  }
  void postFailure(uint64_t page, VQError error) {
    post([page, error = std::move(error)](VQConversionReports& r) { r.reportPageFailed(page, error); });
  }
  void postException(VQException exception) {
    VQDiagnose(VQDiagnosticCategory::Conversion, "Conversion exception: " + exception.description());
    post([exception](VQConversionReports& r) { r.reportException(exception); });
  }

  void pageIndexProgress(VQPDFExporter*, uint64_t pageIndex, uint64_t progress) override {
    post([=](VQConversionReports& r) { r.reportProgress(pageIndex, progress); });
  }

  // Runs an exporter step; an exception is reported and answers false, its
  // text put in `failure` when given.
  template <typename Step>
  bool guarded(Step&& step, std::string* failure = nullptr) {
    try {
      step();
      return true;
    } catch (...) {
      VQException exception = VQException::current();
      if (failure) *failure = exception.reason;
      postException(std::move(exception));
      return false;
    }
  }

  void skip(VQPDFExporter& exporter, int64_t position, int64_t count) {
    guarded([&] { exporter.skipPDFPage(position, count); });
  }

  // Hands page `d` at output place `position` to the exporter. Every place
  // that does not end accepted is reported (a failure or an exception) and
  // skipped, so exporters writing in order are never left waiting for it.
  bool convertOne(VQPDFExporter& exporter, const pdf::Document& document, uint64_t d, int64_t position, int64_t count,
                  std::optional<uint64_t> pageIndex) {
    // However the place ends, it counts as done for the progress.
    struct Ended {
      VQPDFExporter& exporter;
      ~Ended() { ++exporter.pagesEnded; }
    } ended{exporter};
    const uint64_t pageCount = static_cast<uint64_t>(std::max(document.pageCount(), 0));
    if (d == 0 || d > pageCount) {
      postFailure(d, pageError("Out of PDF Page Range({})", d));
      skip(exporter, position, count);
      return false;
    }
    std::optional<pdf::Page> page;
    try {
      page = document.page(static_cast<int>(d));
      if (page && !page->dictionary().isDictionary()) page.reset();
    } catch (...) {
      page.reset();
    }
    if (!page) {
      // The page list names an object that is missing or not a dictionary
      // (a damaged file): every format fails it alike, so the reason is
      // said here, where it is known.
      VQDiagnose(VQDiagnosticCategory::PDF,
                 fmt::format("Can't read page {}: its page object is missing or is not a page", d));
      postFailure(d, pageError("Can't read the PDF Page.({})", d));
      skip(exporter, position, count);
      return false;
    }
    bool accepted = false;
    try {
      if (pageIndex) exporter.pageIndex = *pageIndex;
      accepted = exporter.convertPDFPage(page, position, count);
    } catch (...) {
      postException(VQException::current());
      skip(exporter, position, count);
      return false;
    }
    if (!accepted) {
      postFailure(d, pageError("Can't convert the PDF Page.({})", d));
      skip(exporter, position, count);
    } else ++pagesAccepted;
    return accepted;
  }

  // Asks the exporter to write pages in order; reports the pages written so
  // far (read here, on the job thread) when it did.
  bool poll(VQPDFExporter& exporter, uint64_t count, bool reportAlways) {
    bool wrote = false;
    int64_t finished = 0;
    guarded([&] {
      wrote = exporter.writePagesInOrderIfReadyTemp();
      finished = exporter.numFinishedPages();
    });
    if (wrote || reportAlways) postPage(static_cast<uint64_t>(std::max<int64_t>(finished, 0)), count);
    return wrote;
  }

  void singleThreadLoop(VQPDFExporter& exporter, const pdf::Document& document, const VQConversionRequest& req) {
    const auto& pages = req.pdfPageIndexs;
    const int64_t count = static_cast<int64_t>(pages.size());
    uint64_t accepted = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      if (cancel || exporter.isOutputExhausted) break;
      const int64_t position = static_cast<int64_t>(i) + 1;
      if (!convertOne(exporter, document, pages[i], position, count, accepted)) continue;
      guarded([&] { exporter.writePagesInOrderIfReadyTemp(); });
      postPage(static_cast<uint64_t>(position), static_cast<uint64_t>(count));
      ++accepted;
    }
  }

  void sequentialLoop(VQPDFExporter& exporter, const pdf::Document& document, const VQConversionRequest& req) {
    const auto& pages = req.pdfPageIndexs;
    const int64_t count = static_cast<int64_t>(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      if (cancel || exporter.isOutputExhausted) break;
      // One page at a time, so the output place can name files too.
      convertOne(exporter, document, pages[i], static_cast<int64_t>(i) + 1, count, static_cast<uint64_t>(i));
      poll(exporter, static_cast<uint64_t>(count), true);
    }
  }

  // Runs the pages on `threadMax` lanes of the worker pool, each taking the
  // next page as it finishes one, while this thread writes them in order.
  // A lane keeps to one worker thread, so the job's per-thread state (an
  // instance of the file, a font cache) exists once per lane, not once per
  // worker of the shared pool.
  void poolLoop(const std::shared_ptr<VQPDFExporter>& exporter, const std::shared_ptr<const pdf::Document>& document,
                const VQConversionRequest& req, int64_t threadMax) {
    const int64_t count = static_cast<int64_t>(req.pdfPageIndexs.size());
    const auto& pages = req.pdfPageIndexs;
    // Under `pageMutex`: the next page to take (an index in the request's
    // pages), the lanes still running and the pages ended so far. They live
    // on this stack: the group is waited for before it unwinds.
    size_t next = 0;
    int64_t lanesRunning = std::min(threadMax, count);
    uint64_t pagesDone = 0;
    DispatchGroup group;
    WorkerPool& pool = WorkerPool::global();
    auto self = shared_from_this();
    for (int64_t lane = lanesRunning; lane > 0; --lane) {
      pool.async(group, [self, exporter, document, &pages, &next, &lanesRunning, &pagesDone, count] {
        // The lane ends here whatever happens: the job thread always sees it,
        // and the lane's instance of the file goes now rather than with the
        // document, after the package is written.
        struct Finish {
          State& state;
          int64_t& lanesRunning;
          const pdf::Document& document;
          ~Finish() {
            document.letGoOfThisThread();
            {
              std::lock_guard lock(state.pageMutex);
              --lanesRunning;
            }
            state.pageFinished.notify_all();
          }
        } finish{*self, lanesRunning, *document};
        for (;;) {
          size_t i = 0;
          {
            std::lock_guard lock(self->pageMutex);
            if (self->cancel || exporter->isOutputExhausted || next >= pages.size()) return;
            i = next++;
          }
          try {
            self->convertOne(*exporter, *document, pages[i], static_cast<int64_t>(i) + 1, count, std::nullopt);
          } catch (...) {
            self->postException(VQException::current());
          }
          bool returnMemory = false;
          {
            std::lock_guard lock(self->pageMutex);
            ++pagesDone;
            returnMemory = pagesDone % kPagesBetweenMemoryReturns == 0;
          }
          self->pageFinished.notify_all();
          if (returnMemory) malloc_trim(0);
        }
      });
    }
    for (;;) {
      bool wrote = poll(*exporter, static_cast<uint64_t>(count), false);
      if (cancel || exporter->isOutputExhausted) break;
      std::unique_lock lock(pageMutex);
      if (lanesRunning <= 0) {
        lock.unlock();
        // A page may have finished after this pass polled.
        poll(*exporter, static_cast<uint64_t>(count), false);
        break;
      }
      if (!wrote) {
        // At most a second, and less when a page finishes meanwhile.
        const uint64_t seen = pagesDone;
        pageFinished.wait_for(lock, std::chrono::seconds(1), [&] {
          return pagesDone != seen || lanesRunning <= 0 || cancel || exporter->isOutputExhausted;
        });
      }
    }
    group.wait();  // the lanes read the request's pages: none may outlive this call
  }

  // Runs the pages and saves the output; `saved` tells whether the output
  // took its place (a stop heard after that leaves the conversion a success).
  void pageLoop(const VQConversionRequest& req, const std::shared_ptr<const pdf::Document>& document,
                std::optional<VQError>& endError, bool& saved) {
    VQExporterFactory make;
    {
      std::lock_guard lock(mutex);
      make = factory;
    }
    std::shared_ptr<VQPDFExporter> exp = make ? make(req.destDocType, req.destDocPath, req.moreOptions)
                                              : VQNewExporter(req.destDocType, req.destDocPath, req.moreOptions);
    // A folder that cannot take the output is named before any page, not
    // found out by every page or after the whole document. (An exporter
    // given by the test hook writes where it knows.)
    const auto unwritable = exp && !make ? VQPDFPathUtilities::unwritableDestination(
                                               req.destDocPath, VQImagePDFExporter::IsImageTypeSupport(req.destDocType))
                                         : std::nullopt;
    if (!exp) {
      endError = unknownError(fmt::format("No exporter for the destination type \"{}\"", req.destDocType));
    } else if (unwritable) {
      endError = unknownError(*unwritable);
      exp.reset();
    }
    {
      std::lock_guard lock(mutex);
      exporterCancel.store(exp ? &exp->isShouldCancel : nullptr);
      exporter = exp;
    }
    if (!exp) return;
    const int64_t count = static_cast<int64_t>(req.pdfPageIndexs.size());
    exp->toTotalPages = static_cast<uint64_t>(count);
    exp->delegate = this;
    exp->isOutputExhausted = false;
    pagesAccepted = 0;
    exp->pagesEnded = 0;
    std::string failure;
    if (!guarded([&] { exp->convertPDFBegin(req.destDocPath, document); }, &failure)) {
      endError = unknownError(failure);
      guarded([&] { exp->convertPDFClean(); });
      return;
    }
    const int64_t threadMax = req.moreOptions.threadMax;
    if (kind == VQFrontKind::SingleThread) singleThreadLoop(*exp, *document, req);
    // A single page gains nothing from the pool but its start-up.
    else if (threadMax > 1 && count > 1 && exp->isConcurrentPagesSupported()) {
      // The page threads read the document on instances of their own: the
      // one this thread opened it with (and set the exporter up with) would
      // only be held beside them.
      document->letGoOfThisThread();
      poolLoop(exp, document, req, threadMax);
    } else sequentialLoop(*exp, *document, req);

    if (cancel) {
      // Bound to the stop, the work is removed within its budget.
      const VQSaveStop stopping(cancel);
      guarded([&] { exp->convertPDFClean(); });
      return;
    }
    const bool exhausted = exp->isOutputExhausted;
    if (!exhausted) post([](VQConversionReports& r) { r.reportWillSave(); });
    // A package is zipped on as many threads as the pages were converted on.
    const VQOutputWriter::PackageLanes lanes(
        kind == VQFrontKind::PageParallel && threadMax > 1 ? static_cast<size_t>(threadMax) : 1);
    // The save hears the stop until the output takes its place: stopped
    // before, it leaves the destination as it was and the conversion is
    // cancelled; after, the output stands and so does its success.
    bool ended = false;
    bool gaveWay = false;
    {
      const VQSaveStop saveStop(cancel);
      try {
        exp->convertPDFEnd(document);
        ended = true;
      } catch (...) {
        // A save that gave way to the stop is no fault to report.
        if (!saveStop.gaveWay()) {
          VQException exception = VQException::current();
          failure = exception.reason;
          postException(std::move(exception));
        }
      }
      gaveWay = saveStop.gaveWay();
    }
    // The fonts' answers found for this document are there for the next.
    text::InstalledFonts::keepAnswers();
    if (gaveWay) return;
    // The output is not saved when its last step throws: that is no success.
    if (!ended) {
      endError = unknownError(failure);
    } else if (exhausted) {
      // The exporter's reason says where the pages stopped and what was kept.
      endError = unknownError(exp->exhaustedReason());
      saved = true;
    } else if (pagesAccepted > 0 && !exp->isOutputWritten(req.destDocPath)) {
      // (With no page accepted, the page failures already say what went wrong.)
      endError = unknownError(fmt::format("Nothing was written to \"{}\"", req.destDocPath));
    } else {
      saved = true;
    }
  }

  void run(const VQConversionRequest& req, uint64_t jobGeneration) {
    std::optional<VQError> endError;
    bool saved = false;
    try {
      // Chosen before any page: a run killed outright left its work files
      // there, and they go now; so do the files it was writing beside its
      // destination (or, for page images, in the destination's folder).
      VQPDFPathUtilities::temporaryRoot();
      reclaimBeside(req.destDocPath);
      namespace fs = std::filesystem;
      std::error_code ec;
      fs::file_status status = fs::status(req.pdfPath, ec);
      if (req.pdfPath.empty() || ec || !fs::exists(status) || fs::is_directory(status)) {
        endError = VQError::make(VQPapyrantErrorSourceMissing, "Source File isn't exist.");
      } else if (!fs::is_regular_file(status)) {
        // A FIFO would block the open for ever, a device never end.
        endError = VQError::make(VQPapyrantErrorSourceMissing, "Source File isn't exist.");
        endError->detail = fmt::format("The input is not a regular file: \"{}\"", req.pdfPath);
      } else if (VQPDFPathUtilities::outputReplaces(
                     req.destDocPath, VQImagePDFExporter::IsImageTypeSupport(req.destDocType), req.pdfPath)) {
        // Every format writes its output over what is at the destination
        // (page images and tables make a folder there, and tables replace a
        // folder of earlier tables whole): the source would be lost, so
        // nothing is converted and nothing written.
        endError = VQError::make(VQPapyrantErrorDestinationIsSource, "The destination is the source PDF file.");
        if (!VQPDFPathUtilities::isSameFile(req.pdfPath, req.destDocPath))
          endError->detail =
              fmt::format("The output would replace the folder \"{}\", which holds the source PDF \"{}\"",
                          req.destDocPath, req.pdfPath);
      } else {
        pdf::OpenError openError = pdf::OpenError::None;
        std::shared_ptr<const pdf::Document> document = pdf::Document::open(req.pdfPath, req.pdfPassword, &openError);
        if (!document) {
          // The report keeps its code and text; the reason goes beside it.
          endError = VQError::make(VQPapyrantErrorLoad, "Can't load the PDF Document.");
          endError->detail = OpenFailureReason(req.pdfPath, openError);
        } else if (document->pageCount() <= 0) {
          // Nothing to convert, and nothing to write: said, not passed off
          // as an empty document.
          endError = VQError::make(VQPapyrantErrorLoad, "Can't load the PDF Document.");
          endError->detail =
              fmt::format("\"{}\" has no page (its page tree is missing, empty or unreadable)", req.pdfPath);
        } else if (req.pdfPageIndexs.empty()) {
          // A selection of no page converts nothing: it is out of range,
          // and no output is made for it.
          endError = pageError("Out of PDF Page Range({})", 0);
        } else pageLoop(req, document, endError, saved);
      }
    } catch (...) {
      VQException exception = VQException::current();
      endError = unknownError(exception.reason);
      postException(std::move(exception));
    }
    if (cancel && !saved) endError = VQError::make(VQPapyrantErrorCanceled, "Conversion has been canceled.");
    // The last thing the job does: after this it touches no state of the front.
    MainQueue::shared().runOnMain([self = shared_from_this(), jobGeneration, endError] {
      std::lock_guard reportLock(self->reportMutex);
      {
        std::lock_guard lock(self->mutex);
        if (self->startDate) self->spendTime = std::chrono::duration<double>(Clock::now() - *self->startDate).count();
      }
      if (self->generation.load() == jobGeneration) self->converting = false;
      if (self->reports) self->reports->reportEnd(endError);
    });
  }
};

VQConversionCore::VQConversionCore(VQFrontKind kind, VQConversionReports* reports)
    : state_(std::make_shared<State>(kind, reports)) {}

VQConversionCore::~VQConversionCore() {
  {
    std::lock_guard lock(state_->reportMutex);
    state_->reports = nullptr;
  }
  stop();
  if (job_.joinable()) job_.join();
}

std::optional<VQError> VQConversionCore::start(VQConversionRequest request, const std::function<void()>& reportStart) {
  // Waiting for the running job would hold the caller (a window's thread)
  // for the rest of a conversion, whose reports would then name this
  // request: the start is refused instead.
  bool idle = false;
  if (!state_->converting.compare_exchange_strong(idle, true))
    return VQError::make(VQPapyrantErrorBusy, "A conversion is already running.");
  if (job_.joinable()) job_.join();
  {
    std::lock_guard lock(state_->mutex);
    state_->request = request;
  }
  const uint64_t jobGeneration = state_->generation.fetch_add(1) + 1;
  state_->cancel = false;
  if (reportStart) reportStart();
  {
    std::lock_guard lock(state_->mutex);
    state_->startDate = Clock::now();
  }
  auto job = [state = state_, request = std::move(request), jobGeneration] { state->run(request, jobGeneration); };
  if (runsOnMainQueue_) MainQueue::shared().async(std::move(job));
  else job_ = std::thread(std::move(job));
  return std::nullopt;
}

void VQConversionCore::stop() {
  state_->cancel = true;
  state_->pageFinished.notify_all();
  if (auto exporter = currentExporter()) exporter->cancelConvertPDF();
}

// A signal handler may only touch atomics that take no lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free);

void VQConversionCore::stopFromSignal() noexcept {
  state_->cancel = true;
  if (std::atomic<bool>* exporterCancel = state_->exporterCancel.load()) *exporterCancel = true;
}

bool VQConversionCore::isConverting() const { return state_->converting.load(); }

double VQConversionCore::conversionSpendTime() const {
  std::lock_guard lock(state_->mutex);
  return state_->spendTime;
}

VQConversionRequest VQConversionCore::request() const {
  std::lock_guard lock(state_->mutex);
  return state_->request;
}

std::shared_ptr<VQPDFExporter> VQConversionCore::currentExporter() const {
  std::lock_guard lock(state_->mutex);
  return state_->exporter;
}

void VQConversionCore::setExporterFactory(VQExporterFactory factory) {
  std::lock_guard lock(state_->mutex);
  state_->factory = std::move(factory);
}

}  // namespace vq

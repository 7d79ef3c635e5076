#pragma once
// The conversion job that both fronts share: request, flags, job thread (or
// main-queue task), exporter, the page loops and the delivery of reports on
// the main thread.
// Each front wraps one VQConversionCore and turns its reports into its own
// delegate's operations.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exporter/VQError.h"
#include "exporter/VQPDFExporter.h"
#include "exporter/VQPDFOptions.h"

namespace vq {

// Which front drives the job: pages one at a time, or pages in parallel.
enum class VQFrontKind { SingleThread, PageParallel };

// One conversion request; the job works on its own copy.
struct VQConversionRequest {
  std::string pdfPath;
  std::string pdfPassword;  // empty: none
  std::vector<uint64_t> pdfPageIndexs;
  std::string destDocType;
  std::string destDocPath;
  VQPDFOptions moreOptions;
};

// Receives the reports of a job, on the main thread only.
class VQConversionReports {
 public:
  virtual ~VQConversionReports() = default;
  virtual void reportPage(uint64_t done, uint64_t total) = 0;
  virtual void reportPageFailed(uint64_t pdfPageIndex, const VQError& error) = 0;
  virtual void reportWillSave() = 0;
  virtual void reportException(const VQException& exception) = 0;
  virtual void reportProgress(uint64_t pageIndex, uint64_t progress) = 0;
  virtual void reportEnd(const std::optional<VQError>& error) = 0;
};

class VQConversionCore {
 public:
  VQConversionCore(VQFrontKind kind, VQConversionReports* reports);
  // Stops the running job (pages in flight finish), waits for it, and drops
  // every report still queued for this front.
  ~VQConversionCore();
  VQConversionCore(const VQConversionCore&) = delete;
  VQConversionCore& operator=(const VQConversionCore&) = delete;

  // Stores the request, marks the front converting, runs `reportStart`
  // synchronously, then starts the job and returns nothing. While the front
  // is converting (until its end report has run) it returns the refusal
  // instead and touches nothing. A previous job past its end report may
  // still be leaving its thread: it is waited for, so two jobs of one front
  // never overlap.
  std::optional<VQError> start(VQConversionRequest request, const std::function<void()>& reportStart);
  void stop();
  // Runs each later job as a task of the main queue, on the thread that
  // drains it, instead of on a thread of its own; its reports then run as it
  // makes them. For a host that only waits for the conversion (a command
  // line): a thread of its own costs a start and a hand-over to another
  // processor, a few percent of a small document's conversion.
  void setRunsOnMainQueue(bool onMainQueue) { runsOnMainQueue_ = onMainQueue; }
  // Stops the running job as stop() does, by setting flags only, so that a
  // signal handler may call it. Only for a job on the main queue, whose
  // thread the handler interrupted: another thread may be replacing the
  // exporter meanwhile.
  void stopFromSignal() noexcept;

  bool isConverting() const;
  double conversionSpendTime() const;
  VQConversionRequest request() const;
  std::shared_ptr<VQPDFExporter> currentExporter() const;
  void setExporterFactory(VQExporterFactory factory);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread job_;
  bool runsOnMainQueue_ = false;
};

}  // namespace vq

/*
 * Creates the spreadsheet exporter for "xlsx" or "csv" and drives one VQExcelDocument through a
 * conversion. convertPDFBegin builds the document, convertPDFPage runs a page parser for each
 * page, and convertPDFEnd or convertPDFClean finishes the conversion. Each page thread gets its
 * own overprint filter from a mutex-guarded map, and begin and end clear that map. After end or
 * clean the document is gone, so page calls then return false.
 */
#include "xlsx/VQExcelPDFExporter.h"

#include <stdexcept>

#include "xlsx/VQExcelPDFPageParser.h"

namespace vq {

std::shared_ptr<VQPDFExporter> VQExcelNewExporter(const std::string& destDocType, const std::string& destDocPath,
                                                  const VQPDFOptions& moreOptions) {
  if (destDocType == "xlsx" || destDocType == "csv")
    return VQSetUpExporter(std::make_shared<VQExcelPDFExporter>(), destDocType, destDocPath, moreOptions);
  return nullptr;
}

VQExcelPDFExporter::~VQExcelPDFExporter() {
  if (documentHandle_) documentHandle_->removeWorkFolder();
}

void VQExcelPDFExporter::convertPDFBegin(const std::string& destPath, const std::shared_ptr<const pdf::Document>&) {
  // An earlier document's work folder is removed before the new document replaces it; the last
  // constructor argument picks xlsx over csv.
  if (documentHandle_) documentHandle_->removeWorkFolder();
  documentHandle_ =
      std::make_unique<VQExcelDocument>(destPath, toTotalPages, moreOptions.excelOptions, destDocType == "xlsx");
  documentHandle_->writeDocumentBegin();
  fontCaches_ = std::make_unique<VQPDFThreadFontCaches>();
  {
    std::lock_guard lock(overprintsMutex_);
    overprints_.clear();
  }
  isShouldCancel = false;
}

std::shared_ptr<VQPDFOverprintFilter> VQExcelPDFExporter::overprintsOfThisThread() {
  std::lock_guard lock(overprintsMutex_);
  // operator[] inserts an empty pointer for a thread's first call, which the next line fills; the
  // shared_ptr returned keeps the filter alive even if the map is cleared meanwhile.
  std::shared_ptr<VQPDFOverprintFilter>& filter = overprints_[std::this_thread::get_id()];
  if (!filter) filter = std::make_shared<VQPDFOverprintFilter>();
  return filter;
}

bool VQExcelPDFExporter::convertPDFPage(const std::optional<pdf::Page>& page, int64_t toPageIndex, int64_t) {
  if (!page || !documentHandle_) return false;
  VQExcelPDFPageParser parser(*documentHandle_, isShouldCancel, fontCaches_ ? fontCaches_->forPage(*page) : nullptr,
                              overprintsOfThisThread());
  return parser.convertPDFPage(page, toPageIndex);
}

void VQExcelPDFExporter::skipPDFPage(int64_t toPageIndex, int64_t) {
  if (documentHandle_ && toPageIndex > 0) documentHandle_->skipPage(static_cast<uint64_t>(toPageIndex));
}

bool VQExcelPDFExporter::writePagesInOrderIfReadyTemp() {
  return documentHandle_ && documentHandle_->writeDocumentPageTempInOrderIfReady();
}

int64_t VQExcelPDFExporter::numFinishedPages() {
  if (!documentHandle_) return 0;
  const int64_t n = documentHandle_->writePagesCount();
  // A count of n gives n − 1 finished pages, e.g. 4 gives 3, while 0 stays 0 instead of −1.
  return n == 0 ? 0 : n - 1;
}

void VQExcelPDFExporter::convertPDFEnd(const std::shared_ptr<const pdf::Document>& document) {
  if (!documentHandle_) throw std::runtime_error("The conversion has no document");
  // Every page is in: the filters go before the package is written.
  {
    std::lock_guard lock(overprintsMutex_);
    overprints_.clear();
  }
  std::string error;
  const bool ok = documentHandle_->packetZipFileIfNeed(document, &error);
  // The document is released whether packing succeeded or not, so a failure is thrown after it is
  // gone.
  documentHandle_.reset();
  if (!ok) throw std::runtime_error(error.empty() ? "Can't write the file " + destDocPath : error);
}

void VQExcelPDFExporter::convertPDFClean() {
  if (documentHandle_) documentHandle_->removeWorkFolder();
  documentHandle_.reset();
}

}  // namespace vq

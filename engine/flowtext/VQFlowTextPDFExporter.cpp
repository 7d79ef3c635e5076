/*
 * Implements the flow-text exporters' conversion steps. convertPDFBegin makes the document for the
 * destination type, writes its start, and builds a fresh page parser and font caches.
 * convertPDFPage hands each page, with its cache, to that parser. convertPDFEnd drops the parser
 * and caches, then packages the document. convertPDFClean drops them and has the document clean up
 * its output. Pages need convertPDFBegin first: without a parser, convertPDFPage returns false.
 */
#include "flowtext/VQFlowTextPDFExporter.h"

#include <stdexcept>

#include "flowtext/VQFlowTextFormats.h"
#include "pdf/VQPDFFontCache.h"

namespace vq {

std::shared_ptr<VQPDFExporter> VQFlowTextNewExporter(const std::string& destDocType, const std::string& destDocPath,
                                                     const VQPDFOptions& moreOptions) {
  // Each exporter goes through VQSetUpExporter with the same type, path and options, so the
  // branches differ only in class.
  auto make = [&](auto exporter) { return VQSetUpExporter(exporter, destDocType, destDocPath, moreOptions); };
  if (destDocType == "html") return make(std::make_shared<VQHTMLPDFExporter>());
  if (destDocType == "rtf") return make(std::make_shared<VQRTFPDFExporter>());
  if (destDocType == "txt") return make(std::make_shared<VQTextPDFExporter>());
  return nullptr;
}

VQFlowTextPDFExporter::~VQFlowTextPDFExporter() = default;

void VQFlowTextPDFExporter::convertPDFBegin(const std::string& destPath, const std::shared_ptr<const pdf::Document>&) {
  // Reset first, so no parser still refers to the document that the next line replaces.
  pageParser_.reset();
  papyrant_ = flowtext::VQFlowTextMakeDocument(destDocType, destPath, static_cast<int64_t>(toTotalPages));
  // Cleared before the parser is built: both settings.cancel and the parser watch this flag.
  isShouldCancel = false;
  if (!papyrant_) throw std::runtime_error("No flow-text document for the type \"" + destDocType + "\"");
  if (!papyrant_->writeDocumentBegin())
    throw std::runtime_error("Can't create the file " + destPath + ": " +
                             flowtext::VQFlowTextFileWriter::LastOpenFailure());
  VQPDFPageCaptureSettings settings;
  settings.annotations = moreOptions.isParserAnnots != 0;
  // Text output takes no pixels: the interpreter decodes no image.
  settings.decodeImages = false;
  // Fonts are kept from page to page while pages use them (see
  // VQPDFFontCache::startPage), not for the whole document.
  fontCaches_ = std::make_unique<VQPDFThreadFontCaches>();
  settings.cancel = &isShouldCancel;
  pageParser_ =
      std::make_unique<VQFlowTextPDFPageParser>(*papyrant_, std::move(settings), stylesFromRendering(), isShouldCancel);
}

bool VQFlowTextPDFExporter::convertPDFPage(const std::optional<pdf::Page>& page, int64_t, int64_t) {
  if (!page || !pageParser_) return false;
  // With no cache set, the parser is given nullptr.
  return pageParser_->convertPDFPage(*page, fontCaches_ ? fontCaches_->forPage(*page) : nullptr);
}

void VQFlowTextPDFExporter::convertPDFEnd(const std::shared_ptr<const pdf::Document>&) {
  pageParser_.reset();
  fontCaches_.reset();
  if (!papyrant_) throw std::runtime_error("The conversion has no document");
  if (!papyrant_->packetZipFileIfNeed()) throw std::runtime_error(papyrant_->failureReason());
}

void VQFlowTextPDFExporter::convertPDFClean() {
  pageParser_.reset();
  fontCaches_.reset();
  if (papyrant_) papyrant_->convertPDFClean();
}

}  // namespace vq

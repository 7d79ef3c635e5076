/*
 * Forwards each conversion call and query to the core held in the Impl, so the front keeps no
 * state of its own beyond that pointer. A conversion is started by packing the arguments into a
 * request, with a callback that reports the start, and the getters read fields back from the
 * request the core keeps. endJob releases the Impl, after which only the destructor and the static
 * supportDocTypes may be used, since every other member dereferences impl_.
 */
#include "front/VQPapyrantFront.h"

#include "front/VQFrontAccess.h"
#include "front/VQFrontImpl.h"

namespace vq {

VQPapyrantFront::VQPapyrantFront(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VQPapyrantFront::~VQPapyrantFront() = default;

// Resetting drops the core and the reports together; a second endJob does nothing, since resetting
// an empty pointer is a no-op.
void VQPapyrantFront::endJob() { impl_.reset(); }

std::optional<VQError> VQPapyrantFront::convertPDFAtPath(const std::string& pdfPath, const std::string& pdfPassword,
                                                         const std::vector<uint64_t>& pdfPageIndexs,
                                                         const std::string& destDocType, const std::string& destDocPath,
                                                         const VQPDFOptions& moreOptions) {
  // The start callback looks up the reports through impl_ when it runs, not when it is made, so
  // the Impl must still be alive then.
  return impl_->core.start(
      VQConversionRequest{pdfPath, pdfPassword, pdfPageIndexs, destDocType, destDocPath, moreOptions},
      [this] { impl_->reports->reportStart(); });
}

void VQPapyrantFront::stopConvertsionIfNeed() { impl_->core.stop(); }
void VQPapyrantFront::setConvertsOnMainQueue(bool onMainQueue) { impl_->core.setRunsOnMainQueue(onMainQueue); }
void VQPapyrantFront::stopFromSignal() noexcept { impl_->core.stopFromSignal(); }
bool VQPapyrantFront::isConverting() const { return impl_->core.isConverting(); }
double VQPapyrantFront::conversionSpendTime() const { return impl_->core.conversionSpendTime(); }
std::string VQPapyrantFront::pdfPath() const { return impl_->core.request().pdfPath; }
std::string VQPapyrantFront::pdfPassword() const { return impl_->core.request().pdfPassword; }
std::vector<uint64_t> VQPapyrantFront::pdfPageIndexs() const { return impl_->core.request().pdfPageIndexs; }
std::string VQPapyrantFront::destDocType() const { return impl_->core.request().destDocType; }
std::string VQPapyrantFront::destDocPath() const { return impl_->core.request().destDocPath; }
VQPDFOptions VQPapyrantFront::moreOptions() const { return impl_->core.request().moreOptions; }
std::shared_ptr<VQPDFExporter> VQPapyrantFront::currentExporter() const { return impl_->core.currentExporter(); }
// Moves the factory into the core; the front itself offers no other way to replace it.
void VQFrontAccess::setExporterFactory(VQPapyrantFront& front, VQExporterFactory factory) {
  front.impl_->core.setExporterFactory(std::move(factory));
}

// Static, so it needs no Impl and still answers after endJob.
std::map<std::string, std::string> VQPapyrantFront::supportDocTypes() {
  // Exactly the keys a conversion accepts (the image keys in lower case):
  // "pdf" has no exporter, and "jpg" and "jp2" have one.
  return {
      {"docx", "Microsoft Word(.docx)"},     {"pptx", "Microsoft PowerPoint(.pptx)"},
      {"xlsx", "Microsoft Excel(.xlsx)"},    {"csv", "Comma-Separated Values(.csv)"},
      {"txt", "UTF-8 Plain Text(.txt)"},     {"rtf", "Rich Text File(.rtf)"},
      {"html", "Web Source File(.html)"},    {"jpeg", "Image JPEG File(.jpeg)"},
      {"jpg", "Image JPEG File(.jpg)"},      {"png", "Image PNG File(.png)"},
      {"bmp", "Image BMP File(.bmp)"},       {"tiff", "Image TIFF File(.tiff)"},
      {"gif", "Image GIF File(.gif)"},       {"tga", "Image TGA File(.tga)"},
      {"jp2", "Image JPEG 2000 File(.jp2)"},
  };
}

}  // namespace vq

#include "docx/capture/VQDocxRun.h"

#include <cstring>

#include "office/docx/VQDocxUtilities.h"

namespace vq {

namespace {

// Every field of the two records is the same, to the bit.
bool isSameRecord(const VQDocx_RPr& a, const VQDocx_RPr& b) {
  // A field added to the record must be compared here too.
  static_assert(sizeof(VQDocx_RPr) == 184, "compare every field of VQDocx_RPr");
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // The fields that tell glyphs apart most often come first.
  return same(a.spacing, b.spacing) && same(a.sz, b.sz) && a.rFonts.ascii == b.rFonts.ascii && same(a.color, b.color) &&
         a.b == b.b && a.i == b.i && same(a.szCs, b.szCs) && same(a.lang, b.lang) &&
         a.rFonts_replace.ascii == b.rFonts_replace.ascii && a.rFonts_backup == b.rFonts_backup &&
         a.vanish == b.vanish && a.serif == b.serif && a.upperCase == b.upperCase && a.background == b.background &&
         a.noProof == b.noProof && a.rtl == b.rtl && a.kern == b.kern && same(a.backgroundcolor, b.backgroundcolor) &&
         same(a.position, b.position) && same(a.w, b.w) && a.u == b.u && same(a.u_color, b.u_color) &&
         a.strikethrough == b.strikethrough && a.highlight == b.highlight && a.capsStyle == b.capsStyle &&
         a.misc == b.misc && a.scrpit == b.scrpit;
}

const std::shared_ptr<VQDocx_RPr>& defaultRecord() {
  // Never changed: a run that changes it changes a copy of its own.
  static const auto record = std::make_shared<VQDocx_RPr>(VQDocxUtilities::defaultRProperty());
  return record;
}

}  // namespace

VQDocxRun::VQDocxRun() : rProperty_(defaultRecord()) {}

VQDocx_RPr& VQDocxRun::mutableRProperty() {
  // Another run (or the recent records) holds it too: the change is the
  // run's own.
  if (rProperty_.use_count() > 1) rProperty_ = std::make_shared<VQDocx_RPr>(*rProperty_);
  return *rProperty_;
}

void VQDocxRun::setRProperty(const VQDocx_RPr& rProperty) {
  rProperty_ = ShareRecent<VQDocx_RPr>(rProperty, isSameRecord);
}

void VQDocxRun::setPdfScanIndex(uint64_t index) {
  pdfScanIndex_ = index;
  if (pdfScanIndex_orignal_ != kNoScanIndex) pdfScanIndex_orignal_ = index;
}

bool VQDocxRun::isPDFScanIndexContinue(const VQDocxRun& other) const {
  const uint64_t a = pdfScanIndex_, b = other.pdfScanIndex_;
  // Compared as a distance, so that the largest index is no neighbour of 0.
  return (a > b ? a - b : b - a) <= 1;
}

std::shared_ptr<VQDocxObject> VQDocxRun::cloneObject() const {
  auto copy = std::make_shared<VQDocxRun>();
  copyRunFieldsTo(*copy);
  return copy;
}

void VQDocxRun::copyRunFieldsTo(VQDocxRun& to) const {
  to.setPdfScanIndex_orignal(pdfScanIndex_orignal_);
  to.setPdfScanIndex(pdfScanIndex_);
  to.pdfScanLength = pdfScanLength;
  to.rProperty_ = rProperty_;
  to.ctmInfo = ctmInfo;
  to.isExtGStateSMask = isExtGStateSMask;
  to.isAnnotion = isAnnotion;
  to.isShading = isShading;
  to.pdfAnnotionIndex = pdfAnnotionIndex;
}

}  // namespace vq

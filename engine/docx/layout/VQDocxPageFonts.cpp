// The font stage of a page: on Chinese and Korean pages the stand-in fonts
// are replaced by installed faces of the script, and every text run is
// fitted to the font Word will show it in (half-point sizes, widths, blank
// widths, line heights).
#include <optional>
#include <string>

#include "common/VQRegex.h"
#include "docx/capture/VQDocxMeasures.h"
#include "docx/layout/VQDocxPage.h"
#include "fonts/VQCJKStandInFaces.h"
#include "office/docx/VQDocxUtilities.h"
#include "platform/text/Utf8.h"

namespace vq {
namespace {

// The run's text without white space, line breaks and control characters.
std::string visibleText(const VQDocxRunText& run) {
  std::string out;
  for (const char32_t c : text::utf8ToCodePoints(run.runText()))
    if (!docxmeasure::isBlankOrControl(c)) text::appendUTF8(out, c);
  return out;
}

}  // namespace

void VQDocxPage::optimizeAllRunTextPropertyIfNeed(bool isNeedReplaceFont) {
  if (isNeedReplaceFont) _localizedReplaceFontNameIfNeed();
  const auto language = std::make_shared<const std::string>(localizedLanguage);
  for (const auto& run : allRunTextArray) {
    run->setMarkLanguage(language);
    run->optimizePropertyAtStart(isNeedReplaceFont);
  }
}

bool VQDocxPage::_localizedReplaceFontNameIfNeed() {
  const auto& runs = allRunTextArray;
  const VQPageTextSamples samples = VQSamplePageText(runs.size(), [&](size_t k) { return visibleText(*runs[k]); });
  const VQCJKPageScript script = VQCJKPageScriptOf(samples);
  if (script == VQCJKPageScript::Chinese) {
    _localizedReplaceFontNameWithCJKFaces(script);
    localizedLanguage = "zh-CN";
  } else if (script == VQCJKPageScript::Korean) {
    _localizedReplaceFontNameWithCJKFaces(script);
    localizedLanguage = "ko-KR";
  } else if (localizedLanguage != "en-US" && (VQRegex::IsLanguageForString_English(samples.middle) ||
                                              VQRegex::IsLanguageForString_English(samples.tail))) {
    // (A page already marked English needs no guess to stay English.)
    localizedLanguage = "en-US";
  }
  return true;
}

void VQDocxPage::_localizedReplaceFontNameWithCJKFaces(VQCJKPageScript script) {
  for (const auto& run : allRunTextArray) {
    const VQDocx_RPr& r = run->rProperty();
    const std::string own(VQDocxText(r.rFonts.ascii));
    const std::string replacement(VQDocxText(r.rFonts_replace.ascii));
    const std::optional<std::string> face = VQCJKStandInFace(script, own, replacement, r.serif != 0);
    if (!face) continue;
    run->changeRProperty([&](VQDocx_RPr& changed) { VQDocxSetText(changed.rFonts_replace.ascii, *face); });
  }
}

}  // namespace vq

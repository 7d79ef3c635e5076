#pragma once
// The page parser of "xlsx" and "csv": one is made for every page. It runs
// the page capture over the page with itself as delegate, collects the text
// into runs of a VQExcelPage (and the filled areas into the style's fills
// when the options ask for them), and hands the page to the document.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/VQAccents.h"
#include "pdf/VQPDFConentParserDelegate.h"
#include "pdf/capture/VQPDFPageCapture.h"
#include "platform/pdf/PdfDocument.h"
#include "xlsx/VQExcelDocument.h"
#include "xlsx/VQExcelPage.h"

namespace vq {

class VQExcelPDFPageParser : public VQPDFConentParserDelegate {
 public:
  // `fontCache`, when given, holds fonts this thread built for earlier pages;
  // `overprints`, the overprint filter of its earlier pages.
  VQExcelPDFPageParser(VQExcelDocument& document, const std::atomic<bool>& isShouldCancel,
                       std::shared_ptr<VQPDFFontCache> fontCache = nullptr,
                       std::shared_ptr<VQPDFOverprintFilter> overprints = nullptr);

  // false only for a missing page.
  bool convertPDFPage(const std::optional<pdf::Page>& page, int64_t pageNumber);

  void didScanTextTextOffset(VQPDFConentParser* parser, const std::string& text, const Size& offset) override;
  void didScanPathStrokeFill(VQPDFConentParser* parser, const Path& path, bool stroke, bool fill) override;

  VQExcelPage* currentPage() const { return currentPage_.get(); }

 private:
  VQExcelRunTextProperty currentRProperty(const VQPDFPageCapture::Glyph& glyph) const;
  // Adds a glyph's run to the page, `lineGap` after the glyph before it on
  // its line; accent glyphs are held until the glyph after them.
  void addRun(const std::shared_ptr<VQExcelRunText>& run, double lineGap);
  // Adds the accents held, those not joined to a letter: each joins the
  // letter added last where it sits on it.
  void flushAccents();
  // How far `accent` lies over the letter added last (0: not on it).
  double overlapWithLastLetter(const VQExcelRunText& accent) const;
  // Gives the letter added last the accent, in the page's last run.
  bool joinToLastLetter(const VQExcelRunText& accent);

  VQExcelDocument& documentHandle_;
  const std::atomic<bool>& isShouldCancel_;
  VQPDFPageCapture capture_;
  uint64_t runTextCount_ = 0;
  bool isNotScanTextYet_ = true;
  std::unique_ptr<VQExcelPage> currentPage_;
  std::shared_ptr<VQPDFOverprintFilter> overprints_;
  // The accent glyphs held for the letter they may sit on, each with its
  // line gap; one joined leaves its run empty.
  struct HeldAccent {
    std::shared_ptr<VQExcelRunText> run;
    double lineGap = 0;
  };
  std::vector<HeldAccent> accents_;
  // The text and place of the upright glyph added last, which an accent
  // drawn after it may sit on.
  struct LastLetter {
    std::string text;
    VQGlyphSpan span;
  };
  std::optional<LastLetter> lastLetter_;
};

}  // namespace vq

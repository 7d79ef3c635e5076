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

#include "pdf/VQPDFConentParserDelegate.h"
#include "pdf/capture/VQPDFPageCapture.h"
#include "platform/graphics/VQColor.h"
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

  // False for a missing page, and for one whose text took longer to read
  // than the page time limit (it is written nowhere).
  bool convertPDFPage(const std::optional<pdf::Page>& page, int64_t pageNumber);

  void didScanTextTextOffset(VQPDFConentParser* parser, const std::string& text, const Size& offset) override;
  void didScanPathStrokeFill(VQPDFConentParser* parser, const Path& path, bool stroke, bool fill) override;

  VQExcelPage* currentPage() const { return currentPage_.get(); }

 private:
  VQExcelRunTextProperty currentRProperty(const VQPDFPageCapture::Glyph& glyph) const;
  // Adds the page's glyph runs to it, each accent glyph joined to the
  // letter it sits on.
  void addGlyphRuns();

  VQExcelDocument& documentHandle_;
  const std::atomic<bool>& isShouldCancel_;
  VQPDFPageCapture capture_;
  uint64_t runTextCount_ = 0;
  bool isNotScanTextYet_ = true;
  std::unique_ptr<VQExcelPage> currentPage_;
  std::shared_ptr<VQPDFOverprintFilter> overprints_;
  // The page's glyphs, a run each, in the order drawn, each with the gap
  // along its line after the glyph drawn before it.
  struct GlyphRun {
    std::shared_ptr<VQExcelRunText> run;
    double lineGap = 0;
    size_t order = 0;  // where it was drawn, or its first accent's
  };
  std::vector<GlyphRun> glyphRuns_;
  // What the properties of the last glyph were made from, and they: the
  // glyphs of a line mostly share them, and making them again (the font's
  // names, the colour's text, the face's place in the style sheet) cost
  // more than the rest of the glyph.
  struct PropertyKey {
    const VQPDFFont* font = nullptr;
    double size = 0;
    Color fill;
    int mode = 0;
    bool slanted = false;
    friend bool operator==(const PropertyKey&, const PropertyKey&) = default;
  };
  struct MadeProperty {
    PropertyKey key;
    VQExcelRunTextProperty rPr;
    bool inStyleSheet = false;  // its face was handed to the style sheet
  };
  std::optional<MadeProperty> lastProperty_;
};

}  // namespace vq

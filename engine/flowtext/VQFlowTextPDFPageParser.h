#pragma once
// The page parser of the flow-text formats ("html", "rtf", "txt"): runs the
// page capture over a page with itself as delegate, turns the text it
// reports into glyphs with their placement and run formatting, and has the
// document object lay out and write the page. One parser serves every page
// of a conversion, one page at a time.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "flowtext/VQFlowTextCapture.h"
#include "flowtext/VQFlowTextDocument.h"
#include "pdf/VQPDFConentParserDelegate.h"
#include "pdf/capture/VQPDFPageCapture.h"
#include "platform/pdf/PdfDocument.h"

namespace vq {

class VQPDFFont;

class VQFlowTextPDFPageParser : public VQPDFConentParserDelegate {
 public:
  // `stylesFromRendering`: bold also from the render mode (fill and stroke)
  // and italic also from a slanted glyph; without it text takes its style
  // from the font only. Text reports are ignored
  // once `isShouldCancel` is set.
  VQFlowTextPDFPageParser(flowtext::VQFlowTextDocument& document, VQPDFPageCaptureSettings settings,
                          bool stylesFromRendering, const std::atomic<bool>& isShouldCancel);

  // Captures the page into the document's current page and writes it.
  // `fontCache`, when given, holds the fonts this thread built for earlier
  // pages, and is the one the page keeps its own in. False for a page whose
  // text took longer to lay out than the page time limit (nothing of it is
  // written).
  bool convertPDFPage(const pdf::Page& page, std::shared_ptr<VQPDFFontCache> fontCache = nullptr);

  void didScanTextTextOffset(VQPDFConentParser* parser, const std::string& text, const Size& offset) override;
  // Thin horizontal and vertical rules go to the page, for the layout to
  // part table rows and cells by.
  void didScanPathStrokeFill(VQPDFConentParser* parser, const Path& path, bool stroke, bool fill) override;
  // Where pictures stand goes to the page, for the layout to find the
  // columns they stand in.
  void didScanXObjectImage(VQPDFConentParser* parser, const std::shared_ptr<VQPDFImageXObject>& image) override;

  // The set-up of the page converted last.
  const VQPageSetup& currentPageSetup() const { return capture_.pageSetup(); }

 private:
  // Sets the run formatting of the glyph's render state on `r`, which
  // stands as the default run formatting.
  void setCurrentRProperty(const VQPDFPageCapture::Glyph& glyph, const VQPDFGlyphCorners& info,
                           flowtext::VQFlowTextRPr& r);

  flowtext::VQFlowTextDocument& document_;
  flowtext::VQFlowTextCapture text_;
  VQPDFPageCapture capture_;
  const bool stylesFromRendering_;
  const bool writesRunStyles_;
  const bool measuresBlankWidths_;
  const std::atomic<bool>& isShouldCancel_;
  // Bold, italic and the family name of the last few fonts: a line often
  // goes back and forth between two or three (text, italics, symbols), and
  // the name tests are costly to repeat for every glyph. Holding each font
  // keeps its address from being reused by another.
  struct StyleFont {
    std::shared_ptr<const VQPDFFont> font;
    bool bold = false;
    bool italic = false;
    flowtext::VQFlowTextFontName family;
  };
  static constexpr size_t kStyleFonts = 4;
  std::array<StyleFont, kStyleFonts> styleFonts_;
  size_t nextStyleFont_ = 0;
};

}  // namespace vq

#pragma once
// Turns one PDF page into one slide: runs the page capture with itself as
// delegate and turns what the page paints into shapes in painting order:
// text into text boxes, paths into freeforms, images, shadings and
// pattern-painted paths into pictures.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/VQAccents.h"
#include "common/VQFillRule.h"
#include "common/VQPageRules.h"
#include "pdf/VQPDFConentParserDelegate.h"
#include "pdf/VQPDFOverprint.h"
#include "pdf/VQPDFTransform.h"
#include "pdf/VQPDFWordGaps.h"
#include "pdf/capture/VQPDFPageCapture.h"
#include "pdf/raster/VQPDFRasterPictures.h"
#include "platform/pdf/PdfDocument.h"
#include "pptx/VQPPTXShape.h"

namespace vq {

class VQPPTXDocument;
class VQPPTXPage;

// Snaps a glyph direction to the box rotations a slide uses: below 5 is 0,
// about 90 and about 270 snap to those; anything else stays.
double VQPPTXSnapRotation(double rotation);

class VQPPTXPDFPageParser : public VQPDFConentParserDelegate {
 public:
  // Pages are parsed with the conversion's `settings`.
  explicit VQPPTXPDFPageParser(VQPPTXDocument& document, VQPDFPageCaptureSettings settings = {});
  ~VQPPTXPDFPageParser() override;

  // false for a missing page. Throws std::runtime_error when the slide
  // cannot be written.
  bool convertPDFPage(const std::optional<pdf::Page>& page, int64_t pageIndex);
  // The crop box after the size limits (display size).
  const Rect& currentPageCropBox() const { return capture_.pageSetup().cropBox; }

  // Stops text handling early when the conversion is cancelled.
  const std::atomic<bool>* isShouldCancel = nullptr;

  void didScanTextTextOffset(VQPDFConentParser* parser, const std::string& text, const Size& offset) override;
  void didScanPathStrokeFill(VQPDFConentParser* parser, const Path& path, bool stroke, bool fill) override;
  void didScanPatternPathStrokeFill(VQPDFConentParser* parser, const Path& path, bool stroke, bool fill) override;
  void didScanPaintShading(VQPDFConentParser* parser, const std::shared_ptr<VQPDFShading>& shading) override;
  void didScanXObjectImage(VQPDFConentParser* parser, const std::shared_ptr<VQPDFImageXObject>& image) override;

  void endTextBoxWritingIfNeed();

  // For tests: set up the geometry of a page of this crop box without
  // parsing, so the delegate reports can be fed by hand.
  void beginPageForTesting(const VQPageSetup& setup, int64_t pageIndex);
  VQPPTXPage* currentPage() const { return page_.get(); }
  VQPDFRenderStateStack& renderingStateStack() const { return capture_.renderingStateStack(); }
  void finishPage();

 private:
  using Glyph = VQPDFPageCapture::Glyph;
  void beginPage(int64_t pageIndex);
  VQPPTX_RunPr currentRProperty(const Glyph& glyph);
  void newPPTXTextBox(const Glyph& glyph, const std::string& text);
  void usingPPTXTextBox(const Glyph& glyph, const std::string& text);
  // `ownRun`: in a run of its own, whatever the run before it.
  void appendPPTXTextBox(const Glyph& glyph, const std::string& text, double blankWidth, bool ownRun = false);
  // What the shared word-gap rule needs of the glyph and the open box's
  // text, in slide points along the glyph's base line.
  VQPDFWordGapFont wordGapFont(const Glyph& glyph);
  // Joins an accent glyph to the letter appended last that it sits on, or
  // a letter to the accent glyphs appended last that sit on it (TeX sets
  // the letter back under them), as the accented letter; false when the
  // glyph and the open run's end are no such pair.
  bool joinAccent(const Glyph& glyph, const std::string& text);
  // Notes the glyph `text` (without the blanks before it) just appended to
  // the end of `run`, which an accent glyph drawn next may join.
  void noteAccentTrail(const VQPPTXRun& run, const Glyph& glyph, const std::string& text, double advance);
  void resetNextChar();
  // Takes a glyph of an upright line drawn left of the paragraph's text
  // so far (right-to-left text is often drawn from its right end, a glyph
  // or a stretch at a time): it goes in front of that text, in the order
  // the line stands. False when the glyph is no such glyph.
  bool insertLeftOfLine(const Glyph& glyph, const std::string& text);
  // Takes a right-to-left glyph (or a blank, on a page of such text) that
  // starts a gap on along the line: the stretch it begins is drawn from its
  // right end, and its next glyphs go in front of it. False otherwise.
  bool startStretchFromItsRight(const Glyph& glyph, const std::string& text, double along, double across,
                                const VQPDFWordGapFont& font);
  // Ends the stretch drawn in front of the paragraph's text: a blank goes
  // between them where they stand a word apart.
  void closeInsertion();
  // Ends the gap being filled from its right end: a blank goes between its
  // text and the text before it where they stand a word apart; where they
  // stand a column apart, its text is taken out of the box into a box of
  // its own.
  void closeFront();
  // Makes a shape of the open box's paragraphs, as the box's info places it.
  void writeCachedTextBox();
  // Names the installed faces of the page's script for the runs of a
  // Chinese or Korean page whose own faces are missing, and fits every
  // run's spacing to the face it is shown in.
  void showInScriptFaces();
  // Sets the open upright box's top from the glyphs of its first line.
  void placeFirstLine();
  // Opens the paragraph's text for stretches drawn in front of it (a
  // paragraph starting at `x` on the slide).
  void resetFront(double x) {
    lineLeft_ = x;
    front_ = Front{0, x, -std::numeric_limits<double>::infinity(), {}};
  }
  // A further paragraph of the open box starts at `x` on the slide.
  void startLine(double x) {
    closeInsertion();
    closeFront();
    resetFront(x);
  }
  // True when `box` repeats a text box of the page at nearly its place
  // (the earlier one is made bold); else remembers it.
  bool isOverprint(VQPPTXTextbox& box);
  void addPicture(const std::string& imagePath, VQPPTXImageInfo info);

  VQPPTXDocument& document_;
  // Taken at the page's first picture of many pixels and held to the end of
  // the page, after everything the page drew from it has gone (it is
  // declared before what holds that). See didScanXObjectImage.
  std::unique_lock<std::mutex> largePictures_;
  VQPDFPageCapture capture_;
  std::unique_ptr<VQPPTXPage> page_;
  double nextCharFontSize_ = 1;
  AffineTransform nextCharTransform_ = AffineTransformIdentity;
  VQPDF_CTMInfo nextCharCTMInfo_{};
  // The slide y of the open paragraph's base line (upright text): raised and
  // lowered glyphs are measured from it.
  double lineBase_ = 0;
  // The upright rules the page has drawn so far, in slide points: no line
  // of text goes on across one that runs down through it (a table's cell
  // edge).
  VQUprightRules uprightRules_;
  // Where the open paragraph's text starts on the slide (upright text), and
  // the stretch being drawn in front of it: the run it goes into, where its
  // next glyph should start, and where the text it goes in front of starts.
  double lineLeft_ = 0;
  struct Insertion {
    size_t run = 0;
    double end = 0;
    double limit = 0;
    VQPDFWordGapFont font;
  };
  std::optional<Insertion> insertion_;
  // Where a stretch drawn in front of text goes: before the run `run`,
  // whose text starts at `x` on the slide, after text that ends at `floor`
  // (the paragraph's start, or a gap a right-to-left stretch drawn from its
  // right end is filling leftwards).
  struct Front {
    size_t run = 0;
    double x = 0;
    double floor = 0;
    VQPDFWordGapFont font;
    // The top of the stretch's first glyph on the slide, and its type's
    // height.
    double top = 0, height = 0;
  };
  Front front_;
  // Right-to-left stretches drawn from their right ends that stopped short
  // of the text before them by a column's gap (an item a tab stop right of
  // its amount), taken out of the open box: each is a box of its own, with
  // its one line, at `x` and `top` on the slide.
  struct StretchApart {
    VQPPTXParagraph paragraph;
    double x = 0, top = 0;
  };
  std::vector<StretchApart> stretchesApart_;
  // The page has shown Hebrew or Arabic text: a stretch of its lines drawn
  // in front of the text so far (numbers, blanks, Latin names) is no other
  // text's.
  bool rightToLeftSeen_ = false;
  // The page's upright glyphs so far: one drawn again a little apart (a
  // caption drawn twice a point apart) is on the slide once.
  VQPDFOverprintFilter overprints_;
  // The lines of letters of the page's upright boxes on each row (by base
  // line), by the direction they read in; and the lines of figures and
  // signs alone with their base lines, which read as their rows do once the
  // page is drawn.
  bidi::RowDirections rowDirections_;
  std::vector<std::pair<VQPPTXParagraph*, double>> letterlessLines_;
  void noteRowText(VQPPTXTextbox& box, const std::vector<std::vector<std::string_view>>& lines,
                   const std::vector<bidi::Direction>& directions);
  void readLetterlessLinesWithTheirRows();
  // What telling the page's nonzero fills in even-odd terms may take.
  VQFillRule::PageWork fillRuleWork_;
  // The last text appended to the open box: where it stands and how far
  // along its line it advanced.
  struct LastGlyph {
    std::string text;
    Point at;
    double advance = 0;
  };
  LastGlyph lastGlyph_;
  // The glyphs at the end of the open run that an accent glyph may join:
  // the letter appended last (with the accents it has taken, the last set
  // at `letterAccentTop`), and the accent glyphs appended after it, which
  // may sit on the letter drawn next. Each glyph's text starts at `at` in
  // the run's text.
  struct TrailGlyph {
    std::string text;
    size_t at = 0;
    VQGlyphSpan span;
    double advance = 0;
  };
  struct AccentTrail {
    uint64_t run = 0;  // the run's scan index
    std::optional<TrailGlyph> letter;
    double letterAccentTop = std::numeric_limits<double>::quiet_NaN();
    std::vector<TrailGlyph> accents;
  };
  AccentTrail accentTrail_;
  std::map<std::string, bool> installedFonts_;
  // The open box's first base line (slide y), how many glyphs are set on
  // it, and the height of the capitals of the page's font that opened it
  // (in type sizes; 0 where its font program does not tell).
  double firstLineBase_ = 0;
  size_t firstLineGlyphs_ = 0;
  double firstLineCapHeight_ = 0;
  // The height of the capitals of the face this machine shows for a name,
  // by name (0 where unknown).
  double shownCapHeight(const std::string& name);
  std::map<std::string, double> shownCapHeights_;
  struct PlacedText {
    double x, y, rotation, size;
    VQPPTXTextbox* box;  // owned by the slide
  };
  // The boxes placed so far, by their text and the square of a fixed grid
  // their corner lies in: a repeat lies in one of the few squares its reach
  // covers, so a page of one letter drawn thousands of times over looks
  // through the few placed near, not all of them.
  std::unordered_multimap<std::string, PlacedText> placedTexts_;
  // The largest type placed so far, for how far a repeat of it reaches.
  double mostPlacedSize_ = 0;
  // Shadings and pattern fills rasterised on the slide.
  VQPDFRasterPictures rasterPictures_;
  void addRasterPicture(const VQPDFRasterPictures::Picture* picture);
};

}  // namespace vq

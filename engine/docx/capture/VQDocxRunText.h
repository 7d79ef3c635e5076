#pragma once
// One piece of page text with a single set of character properties: its
// characters, where the glyphs stand, how wide they are in the PDF and in
// the Word font that will show them, and the character spacing that makes up
// the difference. Lines, columns and paragraphs group text runs; each run
// finally writes itself as one w:r.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/VQConverterUtilities.h"
#include "docx/capture/VQDocxRun.h"
#include "pdf/VQPDFWordGaps.h"

namespace vq {

class VQDocxRunText final : public VQDocxRun {
 public:
  using Array = std::vector<std::shared_ptr<VQDocxRunText>>;

  VQDocxRunText() = default;

 private:
  struct CopyTag {};

 public:
  // A copy for clone(), reachable by make_shared only from the class itself.
  VQDocxRunText(CopyTag, const VQDocxRunText& from) : VQDocxRunText(from) {}

  std::shared_ptr<VQDocxRunText> clone() const { return std::static_pointer_cast<VQDocxRunText>(cloneObject()); }

  // A page makes a run per glyph: the flags come first, where they share
  // the padding at the end of the run's common fields.
  bool isSpaceFirst = false;
  bool isSpaceLast = false;
  // The capture saw a word gap between the run's first glyph and the glyph
  // before it on its line (a blank glyph, however narrow, or a wide enough
  // gap): the run never joins the text before it without a blank.
  bool wordGapBefore = false;
  // The run is one of figures and signs alone on a row whose text reads
  // right to left (an amount in a cell of a right-to-left table): its
  // paragraph reads so too, its minus sign first, where the page paints it
  // on the far side of the figure.
  bool readsWithRightToLeftRow = false;
  double spaceWidth = 0;                 // one blank in the run's font and size
  double spaceWidth_orignal = 0;         // spaceWidth before the first fitting: the page's blank
  double textWidth = 0;                  // from the PDF, then as measured in the Word font
  double insideSpacing = 0;              // how much wider the PDF text is than textWidth
  double outsideSpacing = 0;             // the gap to the next run, spread over the characters
  uint64_t pdfScanIndex_BegainText = 0;  // the begin-text operator that opened the text object
  uint64_t pdfScanIndex_ShowText = 0;    // the text-showing operator that drew the run
  uint64_t textScanIndex = 0;            // position among the page's text runs
  uint64_t textScanLength = 1;           // text positions the run stands for (more once merged)

  // The type the capture measures word gaps beside the run with (its first
  // glyph's): gaps between runs are told by the same rule.
  const VQPDFWordGapFont& gapFont() const { return gapFont_; }
  void setGapFont(const VQPDFWordGapFont& font) { gapFont_ = font; }

  // What the glyphs of one face, size and scaling have alike, shared as the
  // character properties are (see VQDocxRun::rProperty).
  //
  // The language tag written with the run, none for none; one tag is shared
  // by the runs of a page.
  const std::shared_ptr<const std::string>& markLanguage() const { return style_->markLanguage; }
  void setMarkLanguage(std::shared_ptr<const std::string> language);
  // The page's horizontal scaling of the glyphs (1: as the font draws them).
  // Its widths already hold it; lines set at different scalings are no
  // lines of one paragraph.
  double horizontalScaling() const { return style_->horizontalScaling; }
  void setHorizontalScaling(double scaling);
  // One single-spaced line of the font in Word, 0 when unknown, and the
  // blank band above the glyphs in that line.
  double wordSingleLineHeight() const { return style_->wordSingleLineHeight; }
  double wordSingleLineBlankTop() const { return style_->wordSingleLineBlankTop; }
  void setWordSingleLine(double height, double blankTop);

  // "en-US", the tag a run has until it is given its page's.
  static std::shared_ptr<const std::string> DefaultMarkLanguage();

  // The installed face textWidth was measured in (optimizePropertyAtStart
  // with fit); empty while it is the page's width. Runs joined later are
  // measured again in it where shaping joins their letters (fitShapedWidth).
  const std::string& fittedFontName() const;
  void setFittedFontName(std::string_view name);

  const std::string& runText() const { return runText_; }
  // Keeps the text. An empty text clears both blank flags; otherwise a flag
  // turns on when its end of the text is a blank and is left as it was when
  // not (merged runs keep knowing that a part of them had the blank).
  void setRunText(std::string text);

  Rect displayRect() const override { return ctmInfo.frame; }

  // The same text painted twice (shadows, overprinted bold, a caption drawn
  // in two faces): equal text printed alike (isPrintedLike), a fraction of
  // the glyphs' advance across (at most 0.15 em, 1.5 points where the runs
  // tell neither) and within a point down.
  bool isDuplicateRunText(const VQDocxRunText& other) const;
  // How far across a repeat of this run may stand at most: of two runs that
  // repeat each other, the one with the larger reach reaches the other.
  double duplicateReach() const;
  // Equal run properties, or the same weight, slant and lines at sizes
  // within 5 % of each other, in any face or colour.
  bool isPrintedLike(const VQDocxRunText& other) const;
  // Only white space and control characters, and no underline or strike
  // line that would make it visible.
  bool isBankSpaceRunText() const;
  // The frame less one blank width for every trailing white-space character.
  Rect trimBehindTextRect() const;
  // Sets the width of the text and its frame; answers how much it shrank.
  double updateToNewFontWidth(double width);
  // Cuts one trailing blank off into a run of its own, placed right after
  // this one (a blank run even when there was none to cut); nullptr when the
  // run stands for a single scan position.
  std::shared_ptr<VQDocxRunText> splitBlackSpaceRunTextBehind();
  // Appends one blank; answers its width.
  double addBlankSpaceTextBehind();
  // The lowest top at which text of a following line still follows this run.
  double doubleBottomLine() const;

  // Rounds the size to half points and fits the widths, and with `fit` the
  // fonts, to the installed fonts the document will be shown in. Text that
  // needs shaping (Arabic, Hebrew, Indic, marks) is measured shaped, as it is
  // read; where no shaping can be had for its font it keeps the page's width
  // and takes no character spacing from the fitting.
  void optimizePropertyAtStart(bool fit);
  // Measures again, as one text, a run fitted to the fonts whose text needs
  // shaping: pieces fitted one by one and joined (a page that paints Arabic
  // a glyph at a time) summed their letters' own forms, where a word
  // processor shapes them together into joined forms and ligatures. The
  // difference from the page's width stays the run's character spacing.
  void fitShapedWidth();

  // A text as the page paints it (right-to-left stretches turned round)
  // measured in an installed font as it is read and set: shaped where it
  // needs shaping. `exact` is false when such text found no shaping.
  static VQConverterUtilities::MeasuredText MeasureAsPainted(const std::string& text, const std::string& fontName,
                                                             double fontSize, std::string_view language = {});

  // The language the run is written in where it is not the default English,
  // which its text is measured in too; empty for the default.
  std::string_view writtenLanguage() const;
  // The character spacing the run is written with, in points a character.
  double writtenCharacterSpacing() const;
  // How much wider than the page a reader sets the run: its spacing is
  // written in whole twentieths of a point a character, and condensing is
  // shared out over one character fewer than it is applied to (or, with
  // `lastLeftAlone`, as the reader that leaves the last character
  // uncondensed sets it).
  double widthOverPage(bool lastLeftAlone = false) const;

  // The properties the run is written with: its own, with the written
  // character spacing and language.
  VQDocx_RPr writtenRProperty() const;
  // <w:r><w:rPr>...</w:rPr><w:t>text</w:t></w:r>
  void writeWithXMLWriter(XMLFileWriter& writer) override;
  std::string description() const override;

  // How a gap between `left` and `right` on their line reads by the shared
  // word-gap rule in the smaller displayed type of the two; null when
  // neither knows its type.
  static std::optional<VQPDFGapKind> GapKindBetween(const VQDocxRunText& left, const VQDocxRunText& right, double gap);
  // A word gap parts `right` from `left`, `gap` apart: the capture saw one
  // before `right`, or the rule reads the gap as one.
  static bool IsWordGapBetween(const VQDocxRunText& left, const VQDocxRunText& right, double gap);

  // Sorts by scan index and numbers the text order 0, 1, 2, ...; with
  // `keepLengths` a joined run keeps its text positions and is numbered so
  // many on.
  static void UpdateRunTextArrayPDFScanIndex(Array& runs, bool keepLengths = false);
  // The union of the frames; the zero rectangle for no runs.
  static Rect FrameOfRunTextArray(const Array& runs);
  // The run with the largest doubleBottomLine, the first of equals.
  static std::shared_ptr<VQDocxRunText> FindBottomAfterRunText(const Array& runs);
  // The run with the smallest base line, the first of equals.
  static std::shared_ptr<VQDocxRunText> FindMinBaseLineRunText(const Array& runs);
  // The first run and the later ones whose base line is within 1 point of it.
  static Array CollectSameBaseLineRunTexts(const Array& runs);
  // The first run and the later annotation runs of its annotation.
  static Array FindSameAnnotionRunText(const Array& runs);
  // The runs grouped by annotation, in the order found; empties `runs`.
  static std::vector<Array> FindGroupSameAnnotionRunText(Array& runs);

 protected:
  VQDocxRunText(const VQDocxRunText&) = default;
  VQDocxRunText& operator=(const VQDocxRunText&) = default;
  std::shared_ptr<VQDocxObject> cloneObject() const override;

 private:
  // optimizePropertyAtStart's work on a run not fitted alike before.
  void fitPropertyAtStart(bool fit);
  // What a fitting took and what it made (VQDocxRunText.cpp).
  struct Fitting;

  struct Style {
    std::shared_ptr<const std::string> markLanguage = DefaultMarkLanguage();
    double horizontalScaling = 1;
    double wordSingleLineHeight = 0;
    double wordSingleLineBlankTop = 0;
    // Null for none.
    std::shared_ptr<const std::string> fittedFontName;
  };
  // Changes a copy of the style and shares it with a recent equal one.
  template <class Change>
  void changeStyle(Change&& change) {
    Style style = *style_;
    change(style);
    style_ = SharedStyle(style);
  }
  static std::shared_ptr<const Style> SharedStyle(const Style& style);
  // The name shared by the runs fitted to it; null for an empty name.
  static std::shared_ptr<const std::string> sharedFittedFontName(std::string_view name);
  static const std::shared_ptr<const Style>& DefaultStyle();

  std::shared_ptr<const Style> style_ = DefaultStyle();
  // The run's own and not the style's: measured in display space where the
  // glyph stands, the em comes out a little different from one glyph to
  // the next, and a style made for each glyph would be shared by none.
  VQPDFWordGapFont gapFont_;
  std::string runText_;
};

}  // namespace vq

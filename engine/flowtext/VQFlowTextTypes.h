#pragma once
// The value records of the flow-text pipeline (HTML, RTF, plain text): run
// formatting, glyph placement, run texts and paragraphs. All geometry is in
// page display space: points, origin at the page's top-left, y downwards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/VQPDFWordGaps.h"
#include "platform/graphics/VQGeometry.h"

namespace vq::flowtext {

inline constexpr const char* kFallbackFontName = "Arial Unicode MS";
inline constexpr const char* kDefaultFontName = "Times New Roman";

// Held as narrowly as the capture's colour, which it is taken from: every
// glyph of a page carries one.
struct VQFlowTextColor {
  int16_t red = 0, green = 0, blue = 0, alpha = 255;  // 0..255
  friend bool operator==(const VQFlowTextColor&, const VQFlowTextColor&) = default;
};

// A run's font name. Every glyph of a page carries its run's formatting,
// through steps that read all the runs of a page several times over, so the
// name is a reference to one copy of each distinct name, kept for the life
// of the process, and not a string of its own: a run is 24 bytes smaller
// and a glyph's name is not copied. Two names are equal exactly when they
// refer to the same copy; the copies are found by their text.
class VQFlowTextFontName {
 public:
  // The word processor's default, kDefaultFontName.
  VQFlowTextFontName() : name_(defaultName()) {}
  VQFlowTextFontName(std::string_view name) : name_(kept(name)) {}
  VQFlowTextFontName(const std::string& name) : name_(kept(name)) {}
  VQFlowTextFontName(const char* name) : name_(kept(name)) {}

  const std::string& str() const { return *name_; }
  operator const std::string&() const { return *name_; }
  bool empty() const { return name_->empty(); }
  friend bool operator==(const VQFlowTextFontName& a, const VQFlowTextFontName& b) { return a.name_ == b.name_; }

 private:
  // The one copy of `name`, made on first use; safe from any thread.
  static const std::string* kept(std::string_view name);
  static const std::string* defaultName() {
    static const std::string* const name = kept(kDefaultFontName);
    return name;
  }

  const std::string* name_;
};

// Run formatting, the subset of WordprocessingML run properties the three
// writers use. Starts as the word processor's default run.
struct VQFlowTextRPr {
  VQFlowTextFontName fontName;
  double sz = 12;  // effective font size on the page, points
  bool b = false;
  bool i = false;
  int u = 0;  // underline: 0 none
  VQFlowTextColor color;
  friend bool operator==(const VQFlowTextRPr&, const VQFlowTextRPr&) = default;
};

// Paragraph formatting: exact line spacing and left indent, in points.
struct VQFlowTextPPr {
  double line = 12;
  double indLeft = 0;
};

// Text margin of a page: its top-most text and its left-most line.
struct VQFlowTextMargin {
  double top = 63;
  double left = 0;
};

// Where a run's first glyph stands: the top-left and bottom-left (baseline)
// corners of its box, and the effective font size along the text's x and y.
struct VQFlowTextPlacement {
  Point topLeft;
  Point bottomLeft;
  Size fontSize{3, 3};
  // The baseline's y, where the glyph's placement gives one.
  std::optional<double> base;
};

struct VQFlowTextRunText {
  int64_t pdfScanIndex = 0;
  VQFlowTextRPr rProperty;
  VQFlowTextPlacement ctmInfo;
  std::string runText;    // UTF-8
  double textWidth = 0;   // display points
  double spaceWidth = 0;  // width of a blank in display points
  // The capture saw a word gap before the run (a blank glyph, however
  // narrow, or a gap wide enough for its type).
  bool wordGapBefore = false;
  // What word gaps beside the run are measured by (its first glyph's type
  // along the line as displayed, and the font's blank), as the capture gives it.
  VQPDFWordGapFont gapFont;

  double top() const { return ctmInfo.topLeft.y; }
  double bottom() const { return ctmInfo.bottomLeft.y; }
  // The baseline, or the bottom where none is known.
  double base() const { return ctmInfo.base.value_or(ctmInfo.bottomLeft.y); }
  double left() const { return ctmInfo.bottomLeft.x; }
  double right() const { return ctmInfo.bottomLeft.x + textWidth; }
  Rect displayRect() const;
};

struct VQFlowTextParagraph {
  VQFlowTextPPr pProperty;
  VQFlowTextRPr rProperty;
  // The paragraph's runs in reading order. They are held where the page's
  // runs are (the page layout that made the paragraph), so that laying a
  // page out moves no run: the paragraph lives no longer than they do.
  std::vector<VQFlowTextRunText*> runArray;
  double xColumnPosition = 0;  // left edge of the paragraph's column
  bool breakColumn = false;    // first paragraph of a column other than a block's first
  bool sectionEnd = false;     // last paragraph before a change of column layout
  // A table cell that a rule parts from the text before it on its line,
  // closer than a column gap: written on that line, set apart from it.
  bool ruledCell = false;
  // Set on the first paragraph of a block whose text stands in columns over
  // more than one line: each column's left edge, left to right. A single
  // edge marks the first paragraph after such a block, where the page's text
  // is one column again.
  std::vector<double> columnLefts;
  // Those columns are read from the right-most (a Hebrew or Arabic page's):
  // the paragraphs come right-most column first.
  bool columnsRightToLeft = false;
  // Those columns are the cells of one row of a ruled table, each cell's
  // lines its text wrapped: they stand side by side at the row's height.
  bool columnsAreCells = false;
  // Where the output line the paragraph opens starts, when that lies left
  // of its own text: a line read right to left opens with its right-most
  // part.
  std::optional<double> lineLeft;
  // Goes on the line of the paragraph before, to its left (a line read
  // right to left).
  bool followsOnLeft = false;
  // A part of the same line of the page as the paragraph before it, which a
  // rule or a column gap parted from it: the two share an output line
  // however far their bottoms lie apart (a letter of another face reaches
  // lower than the rest of its row).
  bool continuesLine = false;
  // Lines of one type size stand further apart than this; the parts of one
  // line of text come closer, whatever face each is set in. Two points as
  // the page sets its type, scaled with the page where a writer scales it.
  double sameLineReach = 2;

  VQFlowTextParagraph() = default;
  explicit VQFlowTextParagraph(std::vector<VQFlowTextRunText*> runs);

  // Line spacing = largest font size, left indent = left of the line it
  // opens, run formatting = the last run's. Returns the resolved height (0).
  double resolvePProperty();
  // Left indent relative to the column; false when there is no run.
  bool resolveXColumnProperty();

  // The left edge of the output line the paragraph opens: its first run's,
  // unless it opens a line read right to left; it has a run.
  double openingLeft() const;
  const VQFlowTextRunText* firstRunText() const;
  const VQFlowTextRunText* lastRunText() const;
  VQFlowTextRunText* lastRunText();
  // Whether the paragraph goes on the output line of text that ends at
  // `bottom`: it continues that line, or its bottom lies within
  // sameLineReach of it. It has a run.
  bool sharesLineEndingAt(double bottom) const;
  bool isHaveMainText() const { return !runArray.empty(); }
  bool haveText() const;
  double textWidth() const;

  // Empty paragraphs filling a vertical gap of `height`: as many lines of the
  // larger of the font size and `spaceLine` as fit (at least one), sharing the
  // gap equally.
  static std::vector<VQFlowTextParagraph> BlankParagraph(double height, double spaceLine, double indLeft,
                                                         const VQFlowTextRPr& rProperty);
};

}  // namespace vq::flowtext

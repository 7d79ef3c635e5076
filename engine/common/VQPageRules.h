#pragma once
// The straight rules a page draws (a table's cell edges, a column rule),
// read from its paths in display space: the converters that rebuild text
// from where it stands tell by them where one cell ends and the next
// begins, however close the text of the two stands.
#include <limits>
#include <utility>
#include <vector>

#include "platform/graphics/VQPath.h"

namespace vq {

// A rule the page draws, in display space: a line across (at y, from x
// `from` to `to`) or down (at x, from y `from` to `to`).
struct VQPageRule {
  bool across = true;
  double at = 0, from = 0, to = 0;
};

// Appends to `rules` the straight rules that `path` (in display space)
// draws: its level and upright segments when stroked, its thin bars when
// filled.
void VQCollectPageRules(const Path& path, bool stroke, bool fill, std::vector<VQPageRule>& rules);

// The rules of a page that run down it, by their x: a cell's edge, which no
// text joins across.
class VQUprightRules {
 public:
  VQUprightRules() = default;
  explicit VQUprightRules(const std::vector<VQPageRule>& rules);
  // Takes in one more rule of the page (one across is left out).
  void add(const VQPageRule& rule);
  // True when a rule runs down between x `left` and `right` past the middle
  // of the line from `top` to `bottom`.
  bool between(double left, double right, double top, double bottom) const;

 private:
  // By `at` while `sorted_`: rules added one by one are sorted once, at the
  // next question, as a page may draw tens of thousands of them before its
  // text and putting each in place moves all those after it.
  mutable std::vector<VQPageRule> rules_;
  mutable bool sorted_ = true;
};

// The rules across of `rules`, those that meet end to end on one line (less
// than a rule's slant apart) joined into one: a spreadsheet rules each
// cell's edge apart. Rules drawn a hair above and below one another are
// one line, in whatever order the page draws them.
std::vector<VQPageRule> VQJoinedRulesAcross(const std::vector<VQPageRule>& rules);

// Without a blank to believe, the blank of a typical face (in ems).
inline constexpr double kVQTypicalBlankEm = 0.3;

// A line of text (or a row of a few lines) of the page, where it stands
// and where its ink is along it, and the blank of its type.
struct VQInkBand {
  double top = 0, bottom = 0, base = 0, lastBase = 0, left = 0, right = 0;
  std::vector<std::pair<double, double>> ink;  // from left to right
  double blank = std::numeric_limits<double>::infinity();
  // The line parts some of its words by blank glyphs: a gap without one
  // is no blank between its words.
  bool drawsBlanks = false;
  // The pieces of `ink` that are a leader's dots.
  std::vector<std::pair<double, double>> leaders;
};

// The rules down the gutters of each table ruled across only, between every
// two of its rows and none down, that `rules` draw over the lines `lines`
// (top-down; the lines between two rules, a row whose cells wrap, read as
// one row): its columns stand as far apart as its cells' padding, which may
// be no wider than a word gap and a half, but no row has text in them.
// Ruled down, they part its cells as a fully ruled table's are parted. They
// run on through its head (ruled under only) and its foot where their text
// leaves them clear, each then closed by a rule across on its open side.
std::vector<VQPageRule> VQGutterRulesOfRowsRuledAcross(const std::vector<VQPageRule>& rules,
                                                       const std::vector<VQInkBand>& lines);

// The rules down the gutters of tables set without rules, over the lines
// `lines` (top-down): where the cells of a column start at one x (set flush
// left) or end at one x (set flush right), to a producer's rounding, in
// three lines or more that have text on either side of that x, with no line
// between them that has ink across it. A table printed with little or no
// cell padding leaves its columns no farther apart than the words of a
// line, or closer; the edges its cells share down the rows tell them
// apart. In two of those lines at least the gap must be surely no blank
// between words: narrower than half a blank of the line's type, or left
// open on a line that draws its blanks as glyphs (a paragraph's words line
// up so by chance now and then, a typewriter's always, a leader's dots on
// their grid, and are left out). A gutter stands beside another down the
// same lines: one alone is as often the gap after the labels of a list or
// the marks of footnotes. Each rule runs down the middle of the white all
// those lines leave there, from the first such line to the last.
std::vector<VQPageRule> VQGutterRulesOfUnruledColumns(const std::vector<VQInkBand>& lines);

}  // namespace vq

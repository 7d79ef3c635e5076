#pragma once
// What sets text columns apart, for every format that finds them: the white
// between two columns is wider than the word gaps of their type, and each
// column holds lines of running text. Below either floor the lines of a
// block stay whole: short lines whose word gaps happen to line up (a list,
// centred lines, repeated labels) are no columns. Both are in ems of the
// text's type size.
//
// A rule running down a gutter parts two columns however narrow the white
// beside it (a column rule in a narrow gutter), but only where it runs down
// the whole band and both sides hold running text: the cells of a ruled
// table stand as close to their rules, but hold short text and keep their
// rows.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/graphics/VQGeometry.h"

namespace vq {

// Word gaps, stretched ones of justified text too, stay narrower.
inline constexpr double kLeastColumnGapEm = 0.75;
// A column of running text is at least this wide; a list's numbers, a word
// or two of labels are narrower. Six columns of 10 pt type across a
// landscape page are some ten ems wide, their ragged lines less.
inline constexpr double kLeastColumnWidthEm = 8.0;
// A band of text columns spans at least this many lines.
inline constexpr size_t kLeastColumnBandLines = 3;
// A column narrower than a column of running text still is one where most
// of its lines hold this many words or more: the short lines of a ragged
// column. A list's numbers, labels and the words of lines cut where their
// word gaps line up hold a word or two a line.
inline constexpr size_t kShortLineWords = 3;
// How far beyond a band's text a rule in its gutter may stop short, in
// points.
inline constexpr double kRuleReach = 2.0;
// A story beside its sidebar is at least this many times as wide.
inline constexpr double kSidebarWidths = 1.6;

// The words of one line of a column, counted from its pieces of text left
// to right: stretches of letters that blanks, or white wider than a fifth
// of their type, part. A line with white inside it as wide as a column gap
// holds cells, not running text, and counts none.
class LineWords {
 public:
  // A piece from `left` to `right`, set in type of `size` points.
  void add(double left, double right, double size, std::string_view text);
  size_t count() const { return cells_ ? 0 : count_; }
  // Its words however wide the white inside it, and whether it holds text.
  size_t words() const { return count_; }
  bool empty() const { return !(reach_ > -std::numeric_limits<double>::infinity()); }
  // Where the line's text ends, and its largest type.
  double right() const { return reach_; }
  double size() const { return size_; }
  // How wide the line's first word is, its pieces' widths shared among
  // their letters.
  double firstWordWidth() const { return firstWord_; }
  // Whether the line starts with a small letter, going on with a sentence.
  bool startsSmall() const;

 private:
  size_t count_ = 0;
  bool inWord_ = false, cells_ = false;
  double reach_ = -std::numeric_limits<double>::infinity();
  double size_ = 0, firstWord_ = 0;
  char32_t first_ = 0;
};

// A column of a band as the band's lines fill it: its extent, its smallest
// type, and the width of each line's text in it.
struct TextColumnFill {
  double left = std::numeric_limits<double>::infinity(), right = -std::numeric_limits<double>::infinity();
  double textSize = std::numeric_limits<double>::infinity();
  size_t lines = 0;
  std::vector<double> widths;  // of each line's text in the column
  // The words of each line's text in the column, top-down, where they were
  // counted: none leaves the short-lines rule out.
  std::vector<LineWords> words;
  // Of its lines, those whose text in the column is figures alone
  // (HoldsFiguresAlone), as a table's amounts, counts and dates are set.
  size_t figureLines = 0;
};

// Whether `text` (UTF-8) holds a letter of any script.
bool HoldsLetter(std::string_view text);
// Whether `text` may start a table's cell: its first character (after
// blanks) is no closing bracket or quote, stop, comma or mark, which go on
// the word before however close they are set (TeX sets a closing bracket a
// point after an italic word).
bool MayStartCell(std::string_view text);
// Whether `text` is figures and signs alone: a digit, no letter, and no
// list of figures (a comma or semicolon before a blank or at its end, as an
// index's page numbers run on: 42, 47, 59).
bool HoldsFiguresAlone(std::string_view text);

// Whether the column holds running text: most of its lines reach across
// most of it, where a table's cells hold words of every length, and more
// than half of them hold words, where a table's column of amounts holds
// figures alone. A column narrower than kLeastColumnWidthEm does only where
// its lines are the short lines of running text (HoldsShortLinesOfText of
// its `words`).
bool HoldsRunningText(const TextColumnFill& column);

// Whether columns `a` and `b`, side by side, both hold running text. The
// short lines of a narrow column stand beside running text or other short
// lines, not beside a table's rows, whose lines hold a cell's white inside
// them: the last column of a table, its notes of a few words each, is no
// column of text beside the others.
bool HoldRunningTextSideBySide(const TextColumnFill& a, const TextColumnFill& b);

// Whether most of a column's lines (top-down), in a column whose text ends
// at `end`, are the wrapped lines of running text: the next line's first
// word would not have fitted after the line, and the next line goes on
// with the sentence, starting with a small letter. The labels of a form,
// the entries of a contents list or a table's items are set a line each,
// each starting afresh, the next one's first word often short enough to
// have stood after them.
bool HoldsWrappedLinesOfText(const std::vector<LineWords>& lines, double end);

// Whether a column narrower than kLeastColumnWidthEm, whose lines are
// `lines` (top-down) and whose text ends at `end`, holds the short lines of
// running text all the same: a band's worth of lines at least, most of
// them of kShortLineWords words or more, wrapped as running text wraps.
bool HoldsShortLinesOfText(const std::vector<LineWords>& lines, double end);

// Whether a band of lines between two rules across, parted into columns by
// rules down, is one row of a ruled table, each column a cell whose lines
// are the wrapped lines of its text: the rules down a table part its cells,
// but a table ruled around and between its columns only (a box with rules
// down, a rule under its head) holds many rows between two rules across,
// each a line: read down its columns, its items would stand apart from
// their figures. A wrapped line's next word, the first of the line under
// it, would not have fitted after it in the cell. Cells wrap onto as many
// lines as their text takes, some more than others; where every line holds
// text in every column (`everyColumn`), as rows of one line each do, each
// column's lines must also hold words (a column of rows holds an item or a
// figure a line, one word perhaps). `cells` holds each column's lines
// top-down, those with text in it only; `ends` where each column's text
// may reach (its rule, less the white its text keeps from the rule left
// of it).
bool OneRowOfCells(const std::vector<std::vector<LineWords>>& cells, const std::vector<double>& ends, bool everyColumn);

// Whether `b`, beside `a` that holds running text, is the last of balanced
// columns all the same: a short article's last column holds what the others
// left, a full line and a short one, say. It is as wide as `a`, holds
// fewer lines and fills one at least; a table's cells beside a wrapped one
// are narrower, or hold no line across the column.
bool EndsBalancedColumns(const TextColumnFill& a, const TextColumnFill& b);

// Whether one of `rules` (thin rules running down the page, display space)
// stands in the white from `lo` to `hi` and runs down the band from `top`
// to `bottom`.
bool RuleRunsDownGutter(const std::vector<Rect>& rules, double lo, double hi, double top, double bottom);

// Whether a gutter narrower than the white that parts columns of their type
// parts columns `a` and `b` of a band of `lines` lines all the same: only
// for a rule running down it (`ruled`), and only between columns of running
// text.
bool NarrowGutterParts(bool ruled, size_t lines, const TextColumnFill& a, const TextColumnFill& b);

// Whether `r` is a thin rule running down the page.
bool RunsDownThePage(const Rect& r);

// The middle value of `values` (the upper one of an even count), 0 for none:
// the commonest line height or line white of a band of columns.
double MedianOf(std::vector<double> values);

// A text row of a band of columns, as the band's columns part it.
struct ColumnBandRow {
  double top = 0, bottom = 0;
  uint64_t columns = 0;  // the columns it holds text in, as bits (the first 64)
  size_t pieces = 0;     // its stretches of text, a column's white apart
};

// Where a table under balanced columns starts among a band's text rows
// (top-down): rows at the band's bottom in the first column alone, below
// the end of every other column, each in two pieces or more (an item, its
// amount), two rows at least, where the first column's text above them ends
// within three line heights of the others'. Balanced columns and then a
// table no wider than the first column under them all: the table comes
// after the columns, not at the first one's end. rows.size() for none.
size_t TableUnderBalancedColumns(const std::vector<ColumnBandRow>& rows);

// Whether columns side by side are read from the right: a Hebrew or Arabic
// page sets its columns from the right, its first column right-most. So
// they are where most of their lines read right to left; a page of other
// text with a Hebrew paragraph or two among its columns reads from the
// left. `lines` holds each line's pieces as painted, left to right.
bool ColumnsReadRightToLeft(const std::vector<std::vector<std::string_view>>& lines);

}  // namespace vq

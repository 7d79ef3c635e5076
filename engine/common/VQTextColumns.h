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

// A column of a band as the band's lines fill it: its extent, its smallest
// type, and the width of each line's text in it.
struct TextColumnFill {
  double left = std::numeric_limits<double>::infinity(), right = -std::numeric_limits<double>::infinity();
  double textSize = std::numeric_limits<double>::infinity();
  size_t lines = 0;
  std::vector<double> widths;  // of each line's text in the column
};

// Whether the column holds running text: most of its lines reach across
// most of it, where a table's cells hold words of every length.
bool HoldsRunningText(const TextColumnFill& column);

// Whether a column narrower than kLeastColumnWidthEm, whose lines hold
// `wordsPerLine` words each, holds the short lines of running text all the
// same: a band's worth of lines at least, most of them of kShortLineWords
// words or more.
bool HoldsShortLinesOfText(const std::vector<size_t>& wordsPerLine);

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

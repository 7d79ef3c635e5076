#pragma once
// Bands of text columns found over the whole page: a stretch of lines, one
// below the other, through which one or more white gutters run from top to
// bottom, with running text on both sides of each (or a rule standing in
// it, as between the cells of a ruled table). A band is read column by
// column, whatever its lines' baselines: a column that starts higher than
// its neighbour, or that goes on below a short one, is still read whole
// and in its place. A line or a rule across a gutter ends the band.
#include <vector>

#include "flowtext/VQFlowTextLayoutParts.h"
#include "platform/graphics/VQGeometry.h"

namespace vq::flowtext::layout {

// A stretch of the page's lines, top-down: lines that are not in a band
// (laid out block by block), or a band's columns.
struct LineStretch {
  std::vector<SectLine> lines;  // lines outside a band, in top-down order
  std::vector<Column> columns;  // a band's columns, left to right, each top-down
  bool cells = false;           // its columns are the cells of one row of a ruled table
  bool isBand() const { return !columns.empty(); }
};

// Cuts the page's lines (top-down, each in x order) into stretches, moving
// the lines' parts into them. `rules` are the page's thin rules, in display
// space: a horizontal one across a gutter ends a band, a vertical one in a
// gutter sets its two sides apart whatever they hold. `pictures` are where
// pictures clear of text stand: one stands in its column as lines of text
// would (at a column's top, beside the other columns' lines), and one
// across a gutter ends a band as a rule does.
std::vector<LineStretch> FindColumnBands(std::vector<SectLine>& lines, const std::vector<Rect>& rules,
                                         const std::vector<Rect>& pictures = {});

}  // namespace vq::flowtext::layout

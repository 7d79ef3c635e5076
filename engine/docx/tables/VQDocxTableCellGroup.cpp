/*
 * Finds rectangles of table cells that no drawn rule divides and turns each into one merged cell.
 * FindAllRowGroupCells first splits every row into horizontal runs of adjacent cells without inner
 * rules, then stacks equal-width runs from consecutive rows into rectangles. The two Validate
 * methods are the tests used in both steps. The constructor copies the corner points, outer
 * borders and properties of the member cells into the group, points each member at the group, and
 * clears the inner rules the merge hides. writeRowMergeEndWithXMLWriter writes the cell that
 * continues the vertical merge in a later row.
 */
#include <algorithm>

#include "docx/tables/VQDocxRuledTable.h"
#include "docx/tables/VQDocxTableCell.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxEquality.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {
namespace {

using Cells = VQDocxTableCell::Array;
using Runs = std::vector<Cells>;

// A border counts as a drawn rule when its val is 2 or more.
bool isRealLine(const VQDocx_Border& border) { return border.val >= 2; }

// One row's run of cells from the first one, as long as no rule parts them
// and the run's ends share their shading.
Cells findColumGroupCells(const Cells& cells) {
  // The first cell always starts the run, so any non-empty input gives a run of at least one cell.
  // Cells from another row, or that are not in the next column, are passed over rather than ending
  // the run.
  Cells run;
  if (cells.empty()) return run;
  run.push_back(cells.front());
  size_t nextColumn = cells.front()->columnRange.location + 1;
  const size_t row = cells.front()->rowRange.location;
  for (size_t k = 1; k < cells.size(); ++k) {
    const auto& cell = cells[k];
    if (cell->rowRange.location != row || cell->columnRange.location != nextColumn) continue;
    run.push_back(cell);
    // The run stops at the first cell whose addition fails the test. For example, with columns 0,
    // 1 and 2 and a drawn right rule on column 1, the run is {0, 1}.
    if (!VQDocxTableCellGroup::ValidateBorderInsideForXGroupCellArray(run)) {
      run.pop_back();
      break;
    }
    ++nextColumn;
  }
  return run;
}

// Splits each row into successive runs until none of its cells is left; a single unmerged cell
// becomes a run of its own. In the example above the row gives {0, 1} and then {2}.
Runs findAllColumGroupCells(const std::vector<Cells>& rows) {
  Runs runs;
  for (const auto& row : rows) {
    Cells rest = row;
    while (!rest.empty()) {
      const Cells run = findColumGroupCells(rest);
      if (run.empty()) break;
      runs.push_back(run);
      std::erase_if(rest, [&](const auto& c) { return std::find(run.begin(), run.end(), c) != run.end(); });
    }
  }
  return runs;
}

// Stacks runs of the same length that start in the same column in consecutive rows, beginning with
// the first run. A run that fails the vertical test is skipped, and later runs may still join. The
// result always holds at least the first run.
Runs findRowGroupCells(const Runs& runs) {
  Runs stack;
  if (runs.empty()) return stack;
  stack.push_back(runs.front());
  size_t nextRow = runs.front().front()->rowRange.location + 1;
  const size_t column = runs.front().front()->columnRange.location;
  for (size_t k = 1; k < runs.size(); ++k) {
    const Cells& run = runs[k];
    if (run.size() != stack.front().size() || run.front()->rowRange.location != nextRow ||
        run.front()->columnRange.location != column)
      continue;
    stack.push_back(run);
    if (VQDocxTableCellGroup::ValidateBorderInsideForYGroupCellArray(stack)) ++nextRow;
    else stack.pop_back();
  }
  return stack;
}

}  // namespace

// Needs at least two cells. Only inner edges are checked: the right edge of every cell but the
// last and the left edge of every cell but the first. Shading is compared only between the two end
// cells.
bool VQDocxTableCellGroup::ValidateBorderInsideForXGroupCellArray(const Cells& cells) {
  if (cells.size() < 2) return false;
  for (size_t k = 0; k < cells.size(); ++k) {
    const VQDocx_Borders& b = cells[k]->tcProperty.tcBorders;
    if (k + 1 < cells.size() && isRealLine(b.right)) return false;
    if (k > 0 && isRealLine(b.left)) return false;
  }
  return IsEqualShading(cells.front()->tcProperty.shd, cells.back()->tcProperty.shd);
}

// A row cut from the row above it blocks merging into that row even when no top rule is drawn.
bool VQDocxTableCellGroup::ValidateBorderInsideForYGroupCellArray(const std::vector<Cells>& runs) {
  if (runs.size() < 2) return false;
  for (size_t k = 0; k < runs.size(); ++k)
    for (const auto& cell : runs[k]) {
      const VQDocx_Borders& b = cell->tcProperty.tcBorders;
      if (k + 1 < runs.size() && isRealLine(b.bottom)) return false;
      if (k > 0 && (isRealLine(b.top) || (cell->superTableRow && cell->superTableRow->cutFromRowAbove))) return false;
    }
  return IsEqualShading(runs.front().front()->tcProperty.shd, runs.back().back()->tcProperty.shd);
}

// Each pass removes at least the first remaining run, so the loop always ends. Stacks of a single
// cell are dropped because there is nothing to merge. The other stacks are regrouped row by row,
// sorted by row and then by column.
std::vector<VQDocxTableCellGroup::RowArray> VQDocxTableCellGroup::FindAllRowGroupCells(const std::vector<Cells>& rows) {
  Runs runs = findAllColumGroupCells(rows);
  std::vector<RowArray> groups;
  while (!runs.empty()) {
    const Runs stack = findRowGroupCells(runs);
    if (stack.empty()) break;
    std::erase_if(runs, [&](const Cells& run) { return std::find(stack.begin(), stack.end(), run) != stack.end(); });
    if (stack.size() == 1 && stack.front().size() == 1) continue;
    Cells cells;
    for (const auto& run : stack) cells.insert(cells.end(), run.begin(), run.end());
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
      if (a->rowRange.location != b->rowRange.location) return a->rowRange.location < b->rowRange.location;
      return a->columnRange.location < b->columnRange.location;
    });
    RowArray group;
    for (const auto& cell : cells) {
      if (group.empty() || group.back().front()->rowRange.location != cell->rowRange.location) group.emplace_back();
      group.back().push_back(cell);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// A detached group gets row and column counts of 0, so its bottom and right sides never count as
// table edges.
VQDocx_Borders VQDocxTableCellGroup::BordersWithRowArray(const RowArray& rows) {
  VQDocx_Borders borders = VQDocxUtilities::defaultCellBorders();
  if (rows.empty() || rows.front().empty()) return borders;
  const auto& first = rows.front().front();
  const auto& last = rows.back().back();
  const VQDocxRuledTable* table = first->superTable();
  const size_t rowCount = table ? static_cast<size_t>(std::max(table->tblProperty.rowCount, 0)) : 0;
  const size_t columnCount = table ? static_cast<size_t>(std::max(table->tblProperty.columnCount, 0)) : 0;
  // Inside the table one open segment opens the whole merged edge; at the
  // table's edge one drawn segment closes it.
  auto side = [](VQDocx_Border start, const Cells& cells, bool atTableEdge, auto pick) {
    if (!atTableEdge) {
      for (const auto& cell : cells)
        if (!isRealLine(pick(*cell))) return pick(*cell);
      return start;
    }
    if (!isRealLine(start))
      for (const auto& cell : cells)
        if (isRealLine(pick(*cell))) return pick(*cell);
    return start;
  };
  Cells firstColumn, lastColumn;
  for (const auto& row : rows) {
    firstColumn.push_back(row.front());
    lastColumn.push_back(row.back());
  }
  // The side's start value is the first cell's own border for the top and left sides, and the last
  // cell's border for the bottom and right sides.
  borders.top = side(first->tcProperty.tcBorders.top, rows.front(), first->rowRange.location == 0,
                     [](const VQDocxTableCell& c) { return c.tcProperty.tcBorders.top; });
  borders.left = side(first->tcProperty.tcBorders.left, firstColumn, first->columnRange.location == 0,
                      [](const VQDocxTableCell& c) { return c.tcProperty.tcBorders.left; });
  borders.bottom = side(last->tcProperty.tcBorders.bottom, rows.back(), last->rowRange.location + 1 == rowCount,
                        [](const VQDocxTableCell& c) { return c.tcProperty.tcBorders.bottom; });
  borders.right = side(last->tcProperty.tcBorders.right, lastColumn, last->columnRange.location + 1 == columnCount,
                       [](const VQDocxTableCell& c) { return c.tcProperty.tcBorders.right; });
  return borders;
}

// Member vMerge values are reset before the first cell's properties are copied, so the group
// starts from 0 and sets its own value only when it spans rows.
VQDocxTableCellGroup::VQDocxTableCellGroup(const RowArray& rows) : tableRowArray(rows) {
  if (rows.empty() || rows.front().empty()) return;
  const auto& first = rows.front().front();
  const auto& firstRowLast = rows.front().back();
  const auto& lastRowFirst = rows.back().front();
  const auto& last = rows.back().back();
  pointTopLeft = first->pointTopLeft;
  pointTopRight = firstRowLast->pointTopRight;
  pointBottomLeft = lastRowFirst->pointBottomLeft;
  pointBottomRight = last->pointBottomRight;
  // Width comes from the top edge and height from the left edge; the bottom-right point is not
  // used.
  if (pointTopLeft && pointTopRight && pointBottomLeft)
    bounds = RectMake(pointTopLeft->point.x, pointTopLeft->point.y, pointTopRight->point.x - pointTopLeft->point.x,
                      pointBottomLeft->point.y - pointTopLeft->point.y);
  borderTop = first->borderTop;
  borderLeft = first->borderLeft;
  borderBottom = last->borderBottom;
  borderRight = last->borderRight;
  columnRange = {first->columnRange.location, rows.front().size()};
  rowRange = {first->rowRange.location, rows.size()};
  superTableRow = first->superTableRow;
  for (const auto& row : rows)
    for (const auto& cell : row) {
      cell->superTableCellGroup = this;
      allSubTableArray.insert(allSubTableArray.end(), cell->allSubTableArray.begin(), cell->allSubTableArray.end());
      cell->tcProperty.vMerge = 0;
    }
  tcProperty = first->tcProperty;
  tcProperty.tcBorders = BordersWithRowArray(rows);
  float width = 0;
  // The width is the sum of the widths of the first row's cells, for example 40 + 60 gives 100.
  for (const auto& cell : rows.front()) width += cell->tcProperty.tcW.w;
  tcProperty.tcW = VQDocx_Width{width, 2};
  if (rows.front().size() >= 2) {
    tcProperty.gridSpan = static_cast<int>(rows.front().size());
    for (const auto& row : rows)
      for (size_t k = 1; k < row.size(); ++k) row[k]->tcProperty.tcBorders.left = VQDocxUtilities::defaultBorder_None();
  }
  if (rows.size() >= 2) {
    tcProperty.vMerge = 2;
    for (size_t r = 1; r < rows.size(); ++r)
      for (const auto& cell : rows[r]) cell->tcProperty.tcBorders.top = VQDocxUtilities::defaultBorder_None();
  }
}

// Writes the group's properties with a different vMerge value and no top border, leaving the
// group's own tcProperty unchanged.
void VQDocxTableCellGroup::writeRowMergeEndWithXMLWriter(XMLFileWriter& writer) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "tc");
  VQDocx_TcPr tc = tcProperty;
  tc.vMerge = 3;
  tc.tcBorders.top = VQDocxUtilities::defaultBorder_None();
  const VQDocxRuledTable* table = superTable();
  VQDocxUtilities::WriteTcProperty(tc, columnRange, rowRange, table ? table->tblProperty : VQDocx_TblPr{}, writer);
  // A 2.5-point paragraph mark, so that the continuation row does not grow.
  VQDocxUtilities::WriteEmptyParagraph("5", writer);
  writer.writeEndElement();
}

}  // namespace vq

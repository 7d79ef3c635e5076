#pragma once
// One page of a spreadsheet conversion: the runs its parser collected, the
// grid they are numbered into (rows, columns and spans from nested grouping
// by overlap), and the worksheet records or CSV table made from that grid.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/VQPageRules.h"
#include "pdf/VQPDFOverprint.h"
#include "platform/graphics/VQPath.h"
#include "xlsx/VQExcelTypes.h"

namespace vq {

class VQExcelManager;
class VQExcelStyle;
class VQExcelSharedStrings;

// How the numbers of a cell's column are read.
struct VQExcelNumberReading {
  // False where no one convention reads every number of the column: they
  // all stay text, as written.
  bool numbers = true;
  // The convention ("," thousands and a decimal point, "." and a decimal
  // comma); empty: the user's choice.
  std::string thousandSepartor;
  // The column holds amounts: parentheses and en dashes make negatives.
  bool amounts = false;
};

// A group of runs from the grid's nested grouping; a group without
// sub-groups is a leaf.
struct VQExcelTempGroup {
  VQExcelRuns runTexts;
  std::vector<VQExcelTempGroup> subGroups;
  bool isLeaf() const { return subGroups.empty(); }
};

class VQExcelPage {
 public:
  // `overprints`, when given, is the filter of the thread's earlier pages,
  // cleared for this one: a dense page's table is some 512 KiB, and one
  // made afresh for every page held half as much again while it grew.
  VQExcelPage(uint64_t pageNumber, const std::string& rootFolder, const VQExcelManager& manager, VQExcelStyle& style,
              VQExcelSharedStrings& sharedStrings, std::shared_ptr<VQPDFOverprintFilter> overprints = nullptr);

  uint64_t pageNumber() const { return pageNumber_; }
  const std::string& sheetXMLPath() const { return sheetXMLPath_; }
  bool isCollectingRunText = true;

  VQExcelRuns allRunTextArray;
  // The rules drawn on the page: where a table's cells are ruled.
  std::vector<VQExcelRule> rules;
  std::vector<VQExcelColumnPtr> columns;
  std::vector<VQExcelRowPtr> sheetRows;
  std::vector<VQMergedCell> mergeCells;

  // Adds a newly captured run, joining it to the last run when it continues
  // it on the same base line (or, for text turned a quarter, up or down the
  // same column): touching, or a word gap apart (with a blank). A glyph
  // drawn again over an earlier one with the same text is dropped.
  // `lineGap` is how far the run's glyph starts past the end of the glyph
  // before it on its line, along the line's base line (the capture's
  // measure), or not a number when it starts a line: text turned at any
  // angle joins by it.
  void addToAllRunTextArray(const VQExcelRunPtr& run, double lineGap = std::numeric_limits<double>::quiet_NaN());

  // Notes the straight rules that `path` (in display space) draws: its
  // level or upright segments when stroked, a thin bar when filled.
  void collectRules(const Path& path, bool stroke, bool fill);
  // Parts runs joined across a rule that runs down between two of their
  // pieces (the rule is a cell's edge, however close the text stands to
  // it), or across blanks drawn as wide as a gap between columns.
  void splitRunsAtGaps();
  // Joins the lines of text that one ruled cell of the page holds (a box
  // closed by rules on all four sides) into one run, a line break between
  // lines.
  void joinRuledCells();
  // Rules down the gutters of a table ruled across only, between every two
  // rows: its columns stand as far apart as its cells' padding, which may
  // be no wider than a word gap and a half, but no row has text in them.
  // `lines` are the page's lines of upright text (`inkLines`).
  void ruleColumnsOfRowsRuledAcross(const std::vector<VQInkBand>& lines);
  // The page's lines of upright text, top down, with where their ink is.
  std::vector<VQInkBand> inkLines() const;
  // The gutters between the columns of tables set without rules, where
  // their cells' edges line up down the rows (found by typesetRunTexts):
  // no text joins across them, as across a rule, but they close no cell.
  std::vector<VQExcelRule> unruledGutters;
  // The rules down the page and the gutters of its unruled tables.
  VQExcelUprightRules cellEdges() const;

  // Numbers every run's row, column and spans.
  void typesetRunTexts();
  VQExcelRunPtr runTextAtRow(uint64_t row, uint64_t column) const;
  // Runs grouped by equal row / column number.
  std::vector<VQExcelRuns> creatRowArray() const;
  std::vector<VQExcelRuns> creatColumnArray() const;

  // The cell texts: runs sharing a grid position, without all-blank ones.
  std::vector<VQExcelStringItemPtr> getStringItemsFromRuns(const VQExcelRuns& runs) const;
  // A numeric cell where the item reads as a number as `reading` says.
  VQExcelCellPtr createCellWithStringItem(const VQExcelStringItemPtr& item, const VQExcelNumberReading& reading = {});

  // Fills sheetRows, columns and mergeCells.
  void creatSheet();
  // Writes the worksheet part; false when it could not be written.
  bool writeSheetXML() const;
  // The CSV table; nothing when the page has no cell.
  std::optional<std::string> creatCSV();

  // Writes a worksheet of the given records (shared with the all-in-one sheet).
  static bool WriteWorksheet(const std::string& path, const std::vector<VQExcelColumnPtr>& columns,
                             const std::vector<VQExcelRowPtr>& rows, const std::vector<VQMergedCell>& merges,
                             const VQExcelManager& manager);

  // Moves runs that belong to a later column there, where that cell is
  // free; `level` counts the passes made (at most 21).
  void correctColumnNumber(int level);
  // Puts the cells of each row that reads right to left in reading order
  // across the row's columns.
  void readRowsRightToLeft();
  // Reads the amounts of `row`, when it reads right to left, in its
  // direction: a minus, a bracket or a currency sign that the page paints on
  // the other side of the figure is read where it stands in the text.
  void readAmountsOfRowRightToLeft(const VQExcelRuns& row);

 private:
  void caculateRunTextMergeLength();

  uint64_t pageNumber_;
  std::string sheetXMLPath_;
  // Where the glyphs added so far were drawn.
  std::shared_ptr<VQPDFOverprintFilter> overprints_;
  const VQExcelManager& manager_;
  VQExcelStyle& style_;
  VQExcelSharedStrings& sharedStrings_;
};

}  // namespace vq

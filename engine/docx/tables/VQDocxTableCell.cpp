/*
 * Models the cells and rows of a ruled table and writes them as w:tc and w:tr elements. A cell
 * stands on four grid points and owns one border per edge. Its createXMLProperty picks the
 * shading, hands the fill to the borders as background, then reads the four border properties.
 * createParagraphArrayIfNeed lays the texts out as sections framed by the cell's inner rectangle,
 * so the borders must be set first. A row's createXMLProperty merges its cells' borders, so it
 * must follow theirs. Cells in a merged group leave content and output to the group.
 */
#include "docx/tables/VQDocxTableCell.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <set>

#include "common/VQConverterUtilities.h"
#include "docx/layout/VQDocxPage.h"
#include "docx/tables/VQDocxRuledTable.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxEquality.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {
namespace {

constexpr int32_t kTableCellArea = 1;
const VQDocx_Color kWhite{255, 255, 255, 255};

template <class T>
void appendOnce(std::vector<T>& v, const T& x) {
  // Null entries and entries already present are skipped; the lookup is linear, so building a list
  // this way is quadratic in its size.
  if (x && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

Rect unionOfTexts(const VQDocxRunText::Array& texts, Rect result) {
  // A zero-width result means nothing has been added yet, so the first text's rect replaces it
  // instead of being united with the empty origin.
  for (const auto& text : texts)
    result = result.size.width > 0 ? RectUnion(result, text->displayRect()) : text->displayRect();
  return result;
}

// A val of 2 or more is treated as a drawn rule; the none border that VQDocxTableBorder writes has
// val 1.
bool isRealLine(const VQDocx_Border& border) { return border.val >= 2; }

}  // namespace

VQDocxTableRect::VQDocxTableRect(std::shared_ptr<VQDocxTablePoint> tl, std::shared_ptr<VQDocxTablePoint> tr,
                                 std::shared_ptr<VQDocxTablePoint> bl, std::shared_ptr<VQDocxTablePoint> br)
    : pointTopLeft(std::move(tl)),
      pointTopRight(std::move(tr)),
      pointBottomLeft(std::move(bl)),
      pointBottomRight(std::move(br)) {
  // Bounds come from the top-left corner, the top-right's x and the bottom-left's y. The
  // bottom-right point does not enter, and a missing corner leaves bounds at their default.
  if (pointTopLeft && pointTopRight && pointBottomLeft)
    bounds = RectMake(pointTopLeft->point.x, pointTopLeft->point.y, pointTopRight->point.x - pointTopLeft->point.x,
                      pointBottomLeft->point.y - pointTopLeft->point.y);
}

// ---- cell

VQDocxTableCell::VQDocxTableCell(std::shared_ptr<VQDocxTablePoint> tl, std::shared_ptr<VQDocxTablePoint> tr,
                                 std::shared_ptr<VQDocxTablePoint> bl, std::shared_ptr<VQDocxTablePoint> br)
    : VQDocxTableRect(tl, tr, bl, br), tcProperty(VQDocxUtilities::defaultTcProperty()) {
  // Each edge is built from the two corners it joins, so it keeps only the rules that pass through
  // both of them.
  borderTop = std::make_shared<VQDocxTableBorder>(tl, tr, true);
  borderBottom = std::make_shared<VQDocxTableBorder>(bl, br, true);
  borderLeft = std::make_shared<VQDocxTableBorder>(tl, bl, false);
  borderRight = std::make_shared<VQDocxTableBorder>(tr, br, false);
  // A rule found on both opposite edges counts for the bottom or right one.
  std::erase_if(borderTop->tableLines, [&](const auto& line) {
    return std::find(borderBottom->tableLines.begin(), borderBottom->tableLines.end(), line) !=
           borderBottom->tableLines.end();
  });
  std::erase_if(borderLeft->tableLines, [&](const auto& line) {
    return std::find(borderRight->tableLines.begin(), borderRight->tableLines.end(), line) !=
           borderRight->tableLines.end();
  });
}

void VQDocxTableCell::initProcessBorders() {
  // Must run before createXMLProperty, which reads each border's style lines and paths.
  for (const auto& border : {borderTop, borderBottom, borderLeft, borderRight})
    if (border) border->initProcessTableLines();
}

bool VQDocxTableCell::addRunTextIfNeed(const std::shared_ptr<VQDocxRunText>& text) {
  // Always accepts the text; a null or duplicate text is ignored.
  appendOnce(allRunTextArray, text);
  return true;
}

bool VQDocxTableCell::addTableShadingRunPathIfNeed(const std::shared_ptr<VQDocxRunPath>& path) {
  appendOnce(tableShadingRunPaths, path);
  return true;
}

VQDocxTableCell* VQDocxTableCell::displayTableCell() {
  // A cell inside a merged group is shown by the group, so asking for the displayed cell returns
  // the group.
  return superTableCellGroup ? static_cast<VQDocxTableCell*>(superTableCellGroup) : this;
}

double VQDocxTableCell::displayBoarderSizeTop() const { return DisplayBoarderSize(tcProperty.tcBorders.top); }
double VQDocxTableCell::displayBoarderSizeLeft() const { return DisplayBoarderSize(tcProperty.tcBorders.left); }
double VQDocxTableCell::displayBoarderSizeRight() const { return DisplayBoarderSize(tcProperty.tcBorders.right); }
double VQDocxTableCell::displayBoarderSizeBottom() const { return DisplayBoarderSize(tcProperty.tcBorders.bottom); }

Rect VQDocxTableCell::allRunTextBounds() const { return unionOfTexts(allRunTextArray, RectZero); }

std::string VQDocxTableCell::cellText() const {
  std::string text;
  // Joins the run texts in the order they were added, with nothing between them.
  for (const auto& run : allRunTextArray) text += run->runText();
  return text;
}

VQDocxRunPath::Array VQDocxTableCell::allBorderRunPaths() const {
  VQDocxRunPath::Array paths;
  // Keeps the paths found on both edges of a pair: a filled box covering the cell reaches both
  // edges and becomes a shading candidate.
  auto both = [&](const std::shared_ptr<VQDocxTableBorder>& a, const std::shared_ptr<VQDocxTableBorder>& b) {
    if (!a || !b) return;
    for (const auto& path : a->allRunPaths)
      if (std::find(b->allRunPaths.begin(), b->allRunPaths.end(), path) != b->allRunPaths.end())
        appendOnce(paths, path);
  };
  both(borderTop, borderBottom);
  both(borderLeft, borderRight);
  both(borderBottom, borderRight);
  // A background drawn as one filled box is also found on the top and
  // left edges together.
  both(borderTop, borderLeft);
  return paths;
}

VQDocx_Shading VQDocxTableCell::cellShading() const {
  const VQDocx_Shading none = VQDocxUtilities::defaultShading();
  VQDocxRunPath::Array candidates = allBorderRunPaths();
  // Shading paths assigned to the cell join the candidates; appendOnce drops any already found on
  // the edges.
  for (const auto& path : tableShadingRunPaths) appendOnce(candidates, path);
  VQDocxRunPath::Array filled;
  for (const auto& path : candidates) {
    const auto& info = path->pictInfo();
    if (!info || !info->filled) continue;
    // A filled path outlined in another colour counts only as a rect covering more than 65% of the
    // cell; otherwise it is skipped.
    if (info->stroked && !IsEqualColor(info->strokeColorVQ(), info->fillColorVQ())) {
      if (path->runLineType() != VQDocxRunLineTypeRect ||
          !(VQConverterUtilities::PecentAreaOfIntersectRect(bounds, path->boundingBox()) > 0.65))
        continue;
    }
    appendOnce(filled, path);
  }
  if (filled.empty()) return none;
  bool anyStroked = false;
  std::shared_ptr<VQDocxRunPath> winner;
  // Only a path covering more than half the cell can shade it; for example, a 100 × 20 cell needs
  // over 1000 of area.
  const double half = bounds.size.width * bounds.size.height / 2;
  for (const auto& path : filled) {
    anyStroked = anyStroked || path->pictInfo()->stroked;
    // Among those paths, the one with the highest scan index wins: it is drawn last and so lies on
    // top.
    if (path->areaIntersectionRect(bounds) > half && (!winner || path->pdfScanIndex() > winner->pdfScanIndex()))
      winner = path;
  }
  if (!winner) return none;
  // With no stroked candidate, only a rect shades; any other filled shape gives no shading.
  if (!anyStroked && winner->runLineType() != VQDocxRunLineTypeRect) return none;
  const auto& info = *winner->pictInfo();
  const VQDocxRuledTable* table = superTable();
  // A white fill on a white page, or with no table, is left out.
  if ((!table || table->isPageWhiteBackground) && IsEqualColor(info.fillColorVQ(), kWhite)) return none;
  // Fills at or below 0.45 alpha are dropped; 0.8 is kept and stored as alpha 204.
  if (!(info.fillAlpha() > 0.45f)) return none;
  VQDocx_Shading shading = none;
  shading.fill = info.fillColorVQ();
  shading.alpha = static_cast<int>(info.fillAlpha() * 255);
  shading.val = 1;
  return shading;
}

VQDocxRuledTable* VQDocxTableCell::superTable() const { return superTableRow ? superTableRow->superTable : nullptr; }

void VQDocxTableCell::createXMLProperty() {
  tcProperty.tcW = VQDocx_Width{static_cast<float>(bounds.size.width), 2};
  tcProperty.shd = cellShading();
  // Rules stand on the cell's fill, where it has one: a white rule parting
  // filled cells (a slide's table) shows, as one on the white page does not.
  if (tcProperty.shd.val == 1)
    for (const auto& border : {borderTop, borderBottom, borderLeft, borderRight})
      if (border) border->setBackground(tcProperty.shd.fill);
  // Read only after the backgrounds are set, since each border's colour and style are weighed
  // against its background.
  if (borderTop) tcProperty.tcBorders.top = borderTop->borderProperty();
  if (borderLeft) tcProperty.tcBorders.left = borderLeft->borderProperty();
  if (borderBottom) tcProperty.tcBorders.bottom = borderBottom->borderProperty();
  if (borderRight) tcProperty.tcBorders.right = borderRight->borderProperty();
  tcProperty.gridSpan = 0;
}

void VQDocxTableCell::createParagraphArrayIfNeed() {
  // A cell in a merged group lays out nothing; the group holds the content.
  if (superTableCellGroup) return;
  // Cleared on each call, so a rebuild never keeps below-table sections from an earlier layout.
  belowSubTablesSectionArray.clear();
  if (allRunTextArray.empty()) {
    allPageSectionArray.clear();
    return;
  }
  VQDocxRuledTable* table = superTable();
  VQDocxPage* page = table ? table->superPage : nullptr;
  VQDocx_SectPr s = VQDocxUtilities::defaultSectPropertyHiden();
  s.pgSz.w = page ? page->sectProperty.pgSz.w : 0;
  s.pgSz.h = page ? page->sectProperty.pgSz.h : 0;
  // Inner rectangle: the cell's bounds less the displayed border size on each side, which
  // createXMLProperty must already have set.
  const double left = displayBoarderSizeLeft(), top = displayBoarderSizeTop();
  const Rect a =
      RectMake(bounds.origin.x + left, bounds.origin.y + top, bounds.size.width - left - displayBoarderSizeRight(),
               bounds.size.height - top - displayBoarderSizeBottom());
  VQDocx_PgMar m = VQDocxUtilities::defaultPageMarginProperty();
  m.left = static_cast<float>(a.origin.x);
  m.top = static_cast<float>(a.origin.y);
  // The margins place the text area on the page: right margin = page width − inner right edge,
  // e.g. 612 − (100 + 200) = 312. The bottom margin subtracts a further 1.
  m.right = static_cast<float>(s.pgSz.w - (a.origin.x + a.size.width));
  m.bottom = static_cast<float>(s.pgSz.h - (a.origin.y + a.size.height) - 1);
  s.pgMar = m;
  s.type = 6;
  // The sections of `texts` laid out from `top` down to `bottom`.
  const auto sectionsOf = [&](VQDocxRunText::Array texts, double top, double bottom) {
    // Each call copies the cell's section and changes only its top and bottom, so the texts keep
    // the cell's width.
    VQDocx_SectPr area = s;
    area.pgMar.top = static_cast<float>(top);
    area.pgMar.bottom = static_cast<float>(s.pgSz.h - bottom - 1);
    auto sections = VQDocxPageSection::CreatePageSection(texts, area, kTableCellArea, false, page);
    for (const auto& section : sections) section->superPage = page;
    return sections;
  };
  if (allSubTableArray.empty()) {
    auto sections = sectionsOf(allRunTextArray, RectGetMinY(a), RectGetMaxY(a));
    if (!sections.empty()) {
      // The first section's vertical alignment becomes the cell's.
      tcProperty.vAlign = sections.front()->sectProperty().vAlign;
      // If the texts reach below the inner rectangle, the first section's paragraphs move up by
      // that much; text ending at 152 in a rectangle ending at 150 moves up 2.
      const double d = RectGetMaxY(allRunTextBounds()) - RectGetMaxY(a);
      if (d > 0) sections.front()->moveUpParagraphIfNeed(d);
    }
    allPageSectionArray = std::move(sections);
  } else {
    // The cell's own text stays where it stands around the tables nested
    // in it: what stands above them is written before them, the rest after.
    double subTop = RectGetMaxY(a), subBottom = RectGetMinY(a);
    for (const auto& sub : allSubTableArray)
      subTop = std::min(subTop, RectGetMinY(sub->bounds)), subBottom = std::max(subBottom, RectGetMaxY(sub->bounds));
    VQDocxRunText::Array above, below;
    for (const auto& text : allRunTextArray)
      (RectGetMidY(text->displayRect()) < (subTop + subBottom) / 2 ? above : below).push_back(text);
    allPageSectionArray = above.empty() ? VQDocxPageSection::Array{} : sectionsOf(above, RectGetMinY(a), subTop);
    if (!below.empty()) belowSubTablesSectionArray = sectionsOf(below, subBottom, RectGetMaxY(a));
  }
  for (const auto& section : allPageSectionArray) section->createXMLObjects();
  for (const auto& section : belowSubTablesSectionArray) section->createXMLObjects();
}

std::shared_ptr<VQDocxParagraph> VQDocxTableCell::sampleParagraph() {
  // Cached after the first lookup; a merged cell asks its group instead.
  if (sampleParagraph_) return sampleParagraph_;
  if (superTableCellGroup) return superTableCellGroup->sampleParagraph();
  for (const auto& section : allPageSectionArray)
    if (auto paragraph = section->firstParagraph()) return sampleParagraph_ = paragraph;
  return nullptr;
}

void VQDocxTableCell::writeWithXMLWriter(XMLFileWriter& writer) {
  if (superTableCellGroup) {
    VQDocxTableCellGroup& group = *superTableCellGroup;
    // Only cells in the group's first column write; the others are covered by the group.
    if (columnRange.location != group.columnRange.location) return;
    // In the group's first row the group writes its content; in later rows it writes a row-merge
    // continuation.
    if (rowRange.location == group.rowRange.location) group.writeWithXMLWriter(writer);
    else group.writeRowMergeEndWithXMLWriter(writer);
    return;
  }
  writeCell(writer);
}

void VQDocxTableCell::writeCell(XMLFileWriter& writer) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "tc");
  VQDocx_TcPr tc = tcProperty;
  VQDocxRuledTable* table = superTable();
  const VQDocx_TblPr tbl = table ? table->tblProperty : VQDocx_TblPr{};
  // An empty cell borrows its vertical alignment from the nearest displayed cell in its row that
  // has text.
  if (allPageSectionArray.empty() && superTableRow)
    if (VQDocxTableCell* sample = superTableRow->sampleDisplayTableCell(this)) tc.vAlign = sample->tcProperty.vAlign;
  VQDocxUtilities::WriteTcProperty(tc, columnRange, rowRange, tbl, writer);

  if (!allSubTableArray.empty() && table) {
    // Nested tables get the table's section with margins set to the cell's full bounds, not its
    // inner rectangle, and their text wrapping is turned off.
    VQDocx_SectPr s = table->sectProperty;
    s.pgMar.top = static_cast<float>(bounds.origin.y);
    s.pgMar.left = static_cast<float>(bounds.origin.x);
    s.pgMar.right = static_cast<float>(s.pgSz.w - (bounds.origin.x + bounds.size.width));
    s.pgMar.bottom = static_cast<float>(s.pgSz.h - (bounds.origin.y + bounds.size.height));
    // The cell's text above the nested tables, then the tables where they
    // stand in it, in the flow of the cell, then its text below them.
    for (const auto& section : allPageSectionArray) section->writeWithXMLWriter(writer);
    for (const auto& sub : allSubTableArray) {
      sub->setSectProperty(s);
      sub->convertToXMLProperty();
      sub->changeXMLPropertyTextWrappingToNone();
      sub->writeWithXMLWriter(writer);
    }
    for (const auto& section : belowSubTablesSectionArray) section->writeWithXMLWriter(writer);
  } else {
    for (const auto& section : allPageSectionArray) section->writeWithXMLWriter(writer);
  }
  // A cell ends in a paragraph: one without text, or one after a nested
  // table with nothing below it (Word requires a paragraph as the cell's
  // last element).
  if ((allPageSectionArray.empty() && allSubTableArray.empty()) ||
      (!allSubTableArray.empty() && belowSubTablesSectionArray.empty())) {
    writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "p");
    // The closing paragraph takes its properties from the row's sample paragraph, or else from the
    // table's.
    std::shared_ptr<VQDocxParagraph> sample = superTableRow ? superTableRow->defaultParagraph() : nullptr;
    if (!sample && table) sample = table->defaultParagraph();
    VQDocx_PPr p = sample ? sample->pProperty : VQDocxUtilities::defaultPProperty();
    VQDocx_RPr r = sample ? sample->rProperty : VQDocxUtilities::defaultRProperty();
    if (sample && p.jc == 2) p.ind = VQDocx_Ind{};
    // Letter spacing, underline and strike-through are cleared, as this paragraph has no runs.
    r.spacing = 0;
    r.u = 0;
    r.strikethrough = 0;
    const double h = superTableRow ? superTableRow->bounds.size.height : 0;
    // If the line, or the line plus the spacing before and after, exceeds the row height, the line
    // and font size shrink to height − 1 (at least 1); a 10-high row with a 14 line gets 9.
    if (p.spacing.line > h || p.spacing.line + p.spacing.before + p.spacing.after > h) {
      const auto fit = static_cast<float>(std::max(1.0, h - 1));
      p.spacing.line = fit;
      r.sz = fit;
      r.szCs = fit;
    }
    VQDocxUtilities::WritePProperty(p, r, VQDocxUtilities::defaultSectPropertyHiden(),
                                    VQDocxUtilities::defaultTabsProperty(), writer);
    writer.writeEndElement();
  }
  writer.writeEndElement();  // tc
}

// ---- row

VQDocxTableRow::VQDocxTableRow(std::shared_ptr<VQDocxTablePoint> tl, std::shared_ptr<VQDocxTablePoint> tr,
                               std::shared_ptr<VQDocxTablePoint> bl, std::shared_ptr<VQDocxTablePoint> br)
    : VQDocxTableRect(std::move(tl), std::move(tr), std::move(bl), std::move(br)),
      trProperty(VQDocxUtilities::defaultTrProperty()) {}

Rect VQDocxTableRow::allRunTextBounds() const {
  Rect result = RectZero;
  for (const auto& cell : tableCellArray) result = unionOfTexts(cell->allRunTextArray, result);
  return result;
}

std::shared_ptr<VQDocxParagraph> VQDocxTableRow::defaultParagraph() {
  // Cached; the first cell that has a sample paragraph supplies it.
  if (defaultParagraph_) return defaultParagraph_;
  for (const auto& cell : tableCellArray)
    if (auto paragraph = cell->sampleParagraph()) return defaultParagraph_ = paragraph;
  return nullptr;
}

VQDocxTableCell* VQDocxTableRow::sampleDisplayTableCell(const VQDocxTableCell* cell) {
  // The search order is the cells to the left, nearest first, then the cells to the right,
  // skipping the cell's own slot. A cell not in the row searches all cells from left to right.
  std::vector<VQDocxTableCell*> order;
  const auto at =
      std::find_if(tableCellArray.begin(), tableCellArray.end(), [&](const auto& c) { return c.get() == cell; });
  if (at == tableCellArray.end()) {
    for (const auto& c : tableCellArray) order.push_back(c.get());
  } else {
    for (auto it = at; it != tableCellArray.begin();) order.push_back((--it)->get());
    for (auto it = at + 1; it != tableCellArray.end(); ++it) order.push_back(it->get());
  }
  for (VQDocxTableCell* c : order) {
    // Neighbours in a merged group are judged by the group, which holds the text.
    VQDocxTableCell* shown = c->displayTableCell();
    if (!shown->allPageSectionArray.empty()) return shown;
  }
  return nullptr;
}

void VQDocxTableRow::createXMLProperty() {
  if (!tableCellArray.empty()) {
    // Top and bottom start from the first cell, and any drawn rule with a larger size replaces
    // them. Left comes from the first cell and right from the last.
    const VQDocx_Borders& first = tableCellArray.front()->tcProperty.tcBorders;
    trProperty.top = first.top;
    trProperty.bottom = first.bottom;
    trProperty.left = first.left;
    for (const auto& cell : tableCellArray) {
      const VQDocx_Borders& b = cell->tcProperty.tcBorders;
      if (isRealLine(b.top) && b.top.sz > trProperty.top.sz) trProperty.top = b.top;
      if (isRealLine(b.bottom) && b.bottom.sz > trProperty.bottom.sz) trProperty.bottom = b.bottom;
    }
    trProperty.right = tableCellArray.back()->tcProperty.tcBorders.right;
  }
  trProperty.trHeight.val = static_cast<float>(bounds.size.height);
  Rect textBox = allRunTextBounds();
  // The text box grows by 2 in height before the fit test.
  textBox.size.height += 2;
  const double t = DisplayBoarderSize(trProperty.top);
  const double b = DisplayBoarderSize(trProperty.bottom);
  // A row whose text fits between its rules may grow; a row whose text
  // overflows them keeps its height. Only the height counts: a word that
  // runs out of the table at its side (a label beside a box of a diagram)
  // asks no other height of its row.
  const double left = std::min(bounds.origin.x - 10, RectGetMinX(textBox));
  const double right = std::max(RectGetMaxX(bounds) + 10, RectGetMaxX(textBox));
  const Rect inner = RectMake(left, bounds.origin.y + t, right - left, bounds.size.height - t - b);
  // A row at y 100, 20 high, with 1-wide rules has its inner area from 101 to 119. Text from 104
  // to 116 (118 with the 2 added) fits and gives 1; text reaching 119 gives 2.
  trProperty.trHeight.hRule = RectContainsRect(inner, textBox) ? 1 : 2;
  trProperty.cantSplit = 0;
  trProperty.hidden = 0;
}

void VQDocxTableRow::writeWithXMLWriter(XMLFileWriter& writer) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "tr");
  VQDocx_TrPr tr = trProperty;
  if (tr.trHeight.hRule == 1) {
    // A row of a grid (more than one cell, each boxed by rules on all four
    // sides) is written as high as its rules are apart: the layout counts
    // the rule inside the row, and a row a rule's width short would move
    // every later row, and the text under the table, up the page. Other
    // rows (a box of a diagram read as a cell, arrows between boxes) give
    // their top rule's width up: their text sets taller than the PDF's and
    // would push the diagram down.
    std::set<const VQDocxTableCell*> shown;
    // all_of stops at the first cell that fails; shown is then incomplete, but boxed is false, so
    // its size is not used.
    const bool boxed = std::all_of(tableCellArray.begin(), tableCellArray.end(), [&](const auto& cell) {
      const VQDocxTableCell* c = cell->displayTableCell();
      shown.insert(c);
      const VQDocx_Borders& b = c->tcProperty.tcBorders;
      return isRealLine(b.top) && isRealLine(b.bottom) && isRealLine(b.left) && isRealLine(b.right);
    });
    const double t = boxed && shown.size() > 1 ? 0 : DisplayBoarderSize(tr.top);
    // The top rule's width comes off the height only while more than 5 remains: 20 with a 1-wide
    // rule gives 19, while 5.5 gives 5.
    tr.trHeight.val = static_cast<float>(tr.trHeight.val - 5 > t ? tr.trHeight.val - t : 5);
  }
  VQDocxUtilities::WriteTrProperty(tr, writer);
  // Each cell decides for itself whether it writes, through its merged group, or writes nothing.
  for (const auto& cell : tableCellArray) cell->writeWithXMLWriter(writer);
  writer.writeEndElement();
}

}  // namespace vq

/*
 * Implements the cell-grid records: it cuts runs into styled pieces or puts their lines in reading
 * order, joins runs into cell texts with a box inset from their extents, and writes shared
 * strings, cells, rows and columns as worksheet XML through an XMLFileWriter, taking defaults from
 * the manager. Row and column index setters copy the index into each cell's string item, and a
 * cell takes its reference from that item, so indexes must be set before writing. Merged ranges
 * are thinned by removing the range that crosses the most others until none overlap. Column
 * numbers and letter names convert in bijective base 26.
 */
#include "xlsx/VQExcelTypes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "common/VQBidi.h"
#include "office/XMLFileWriter.h"
#include "xlsx/VQExcelManager.h"
#include "xlsx/VQExcelSortUtilities.h"

namespace vq {

// Only the origin is rounded; width and height are passed through unrounded.
Rect VQExcelStringItemInfo::textBoxRect() const {
  return Rect{{std::round(displayX), std::round(displayY)}, {displayWidth, displayHeight}};
}

// Restyle offsets are clamped to the text's length and empty pieces are skipped. For "abcdef" with
// restyles at 2 (bold) and 4 (italic), the result is "ab" in rPr, "cd" bold, "ef" italic; an empty
// text still gives one empty piece in rPr.
std::vector<std::pair<std::string, VQExcelRunTextProperty>> VQExcelRunText::styledPieces() const {
  std::vector<std::pair<std::string, VQExcelRunTextProperty>> out;
  size_t from = 0;
  const VQExcelRunTextProperty* style = &rPr;
  for (const auto& r : restyles) {
    const size_t at = std::min(r.at, text.size());
    if (at > from) out.emplace_back(text.substr(from, at - from), *style);
    // Keeps `from` from moving backwards when a restyle offset is lower than an earlier one.
    from = std::max(from, at);
    style = &r.rPr;
  }
  if (from < text.size() || out.empty()) out.emplace_back(text.substr(from), *style);
  return out;
}

// Without right-to-left characters the run is left untouched, seams included.
void VQExcelRunText::putInReadingOrder() {
  if (!bidi::HasRightToLeft(text)) return;
  // The styled pieces, cut again where a line starts.
  struct Piece {
    std::string_view text;
    const VQExcelRunTextProperty* style;
  };
  std::vector<std::vector<Piece>> lines(1);
  size_t from = 0, nextLine = 0;
  const VQExcelRunTextProperty* style = &rPr;
  // Cuts [from, to) at every line start it crosses, all in the current style. A new line is opened
  // only when the current one holds pieces, so a start at 0 or repeated starts give no empty
  // lines.
  auto take = [&](size_t to) {
    while (from < to) {
      while (nextLine < lineStarts.size() && lineStarts[nextLine] <= from) {
        if (!lines.back().empty()) lines.emplace_back();
        ++nextLine;
      }
      // A piece ends at `to` or at the next line start, whichever comes first.
      const size_t end = nextLine < lineStarts.size() ? std::min(to, lineStarts[nextLine]) : to;
      lines.back().push_back({std::string_view(text).substr(from, end - from), style});
      from = end;
    }
  };
  for (const auto& r : restyles) {
    take(std::min(r.at, text.size()));
    style = &r.rPr;
  }
  take(text.size());

  std::string read;
  read.reserve(text.size());
  std::vector<Restyle> readStyles;
  std::vector<size_t> readLines;
  const VQExcelRunTextProperty* last = &rPr;
  // A restyle is recorded only when the style looks different by looksLike (size, font, colour,
  // family, bold, italic); pieces differing only in strike or charset merge into the previous
  // style. Empty text adds nothing, so no restyle has zero length.
  auto append = [&](std::string_view t, const VQExcelRunTextProperty* s) {
    if (t.empty()) return;
    if (s != last && !s->looksLike(*last)) readStyles.push_back({read.size(), *s});
    last = s;
    read += t;
  };
  // The lines of a cell read as a paragraph does.
  std::vector<std::vector<std::string_view>> linePieces;
  linePieces.reserve(lines.size());
  for (const auto& line : lines) {
    auto& pieces = linePieces.emplace_back();
    for (const auto& p : line) pieces.push_back(p.text);
  }
  const std::vector<bidi::Direction> directions = bidi::BlockDirections(linePieces);
  for (size_t k = 0; k < lines.size(); ++k) {
    // Records each later line's start as an offset into the reordered text; the first line needs
    // none.
    if (!read.empty()) readLines.push_back(read.size());
    const std::vector<bidi::Segment> segments = bidi::ReadingOrder(linePieces[k], directions[k]);
    // With no segments, the line keeps its painted order.
    if (segments.empty())
      for (const auto& p : lines[k]) append(p.text, p.style);
    else
      for (const auto& seg : segments) append(seg.text, lines[k][seg.piece].style);
  }
  // The first piece read may not be in the run's own style.
  if (!readStyles.empty() && readStyles.front().at == 0) {
    // Only the front entry can sit at offset 0; it becomes the base style so restyles keep offsets
    // above 0.
    rPr = readStyles.front().rPr;
    readStyles.erase(readStyles.begin());
  }
  // Old byte offsets no longer match the reordered text, so text, restyles and line starts are
  // replaced together.
  text = std::move(read);
  restyles = std::move(readStyles);
  lineStarts = std::move(readLines);
  // The seams stood in the text as painted.
  seams.clear();
}

std::vector<std::string> VQExcelStringItem::runTexts() const {
  // Runs that share a cell were apart on the page: their words stay apart.
  std::vector<std::string> out;
  // The blank test looks at everything joined so far, not just the previous run. A blank it calls
  // for becomes part of that run's text, so concatenating the results gives the joined string.
  std::string joined;
  for (const auto& r : runArray) {
    std::string t = r->text;
    if (VQExcelSortUtilities::NeedsBlankBetween(joined, t)) t.insert(t.begin(), ' ');
    joined += t;
    out.push_back(std::move(t));
  }
  return out;
}

std::string VQExcelStringItem::content() const {
  std::string s;
  for (const auto& t : runTexts()) s += t;
  return s;
}

double VQExcelStringItem::textWidth() const {
  double w = 0;
  // Widths add up with no allowance for gaps between runs.
  for (const auto& r : runArray) w += r->textWidth;
  return w;
}

const VQExcelRunTextProperty& VQExcelStringItem::runProperty() const {
  // Function-local static: the reference returned for an item without runs stays valid for the
  // program's life.
  static const VQExcelRunTextProperty kDefault;
  return runArray.empty() ? kDefault : runArray.front()->rPr;
}

double VQExcelStringItem::maxFontSize() const {
  // The floor is 5: no runs or only smaller sizes give 5.
  double m = 5;
  for (const auto& r : runArray) m = std::max(m, r->rPr.sz);
  return m;
}

bool VQExcelStringItem::isAttributeRunText() const {
  // True only when two or more runs differ from the first by size, font, colour or family; bold or
  // italic alone do not count.
  if (runArray.size() < 2) return false;
  for (const auto& r : runArray)
    if (!r->rPr.isEqualToRPr(runArray.front()->rPr)) return true;
  return false;
}

void VQExcelStringItem::calculatStringItemInfo() {
  double minX = std::numeric_limits<double>::max(), minY = minX;
  double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
  for (const auto& r : runArray) {
    minX = std::min(minX, r->xLeft());
    minY = std::min(minY, r->yTop());
    maxX = std::max(maxX, r->xRight());
    maxY = std::max(maxY, r->yBottom());
    // Lengths only grow: the item keeps its own values when every run's are smaller.
    rowLength = std::max(rowLength, r->rowLength);
    columnLength = std::max(columnLength, r->columnLength);
  }
  // Without runs the box is left as it was; the sentinel extremes are never stored.
  if (runArray.empty()) return;
  // The box is inset by 2 points on every side.
  itemInfo.displayX = minX + 2;
  itemInfo.displayY = minY + 2;
  itemInfo.displayWidth = (maxX - 2) - itemInfo.displayX;
  itemInfo.displayHeight = (maxY - 2) - itemInfo.displayY;
}

void VQExcelWriteSharedItem(XMLFileWriter& w, const VQExcelSharedItem& item, const VQExcelManager& manager) {
  w.writeStartElement("si");
  for (const auto& run : item) {
    w.writeStartElement("r");
    w.writeStartElement("rPr");
    // Sizes are written with no decimals: 10.6 gives "11".
    const double sz = manager.isNeedDefaultFontSize() ? kVQExcelDefaultFontSize : run.rPr.sz;
    w.writeStartElement("sz");
    w.writeAttribute("val", fmt::format("{:.0f}", sz));
    w.writeEndElement();
    w.writeStartElement("color");
    // An opaque alpha "FF" is put before the six-digit colour.
    w.writeAttribute("rgb", "FF" + run.rPr.rgbColor);
    w.writeEndElement();
    w.writeStartElement("rFont");
    w.writeAttribute("val", manager.isNeedDefaultFontName() ? std::string(kVQExcelDefaultFontName) : run.rPr.rFont);
    w.writeEndElement();
    w.writeStartElement("b");
    w.writeAttribute("val", run.rPr.b ? "1" : "0");
    w.writeEndElement();
    w.writeStartElement("i");
    w.writeAttribute("val", run.rPr.i ? "1" : "0");
    w.writeEndElement();
    w.writeEndElement();  // rPr
    w.writeStartElement("t");
    // Keeps leading and trailing blanks, such as the one runTexts puts before a run.
    w.writeAttributeWithNamespace("http://www.w3.org/XML/1998/namespace", "space", "preserve");
    w.writeCharacters(run.text);
    w.writeEndElement();
    w.writeEndElement();  // r
  }
  w.writeEndElement();  // si
}

void VQExcelCell::writeXML(XMLFileWriter& w) const {
  w.writeStartElement("c");
  // A cell without a string item is referenced as A1.
  const uint64_t col = stringItem ? stringItem->columnIndex : 1;
  const uint64_t row = stringItem ? stringItem->rowIndex : 1;
  w.writeAttribute("r", VQExcelUtilities::cellReference(col, row));
  // All bits set means no style, and the "s" attribute is then left out.
  if (styleIndex != 0xFFFFFFFFu) w.writeAttribute("s", fmt::format("{}", styleIndex));
  w.writeAttribute("t", dataType);
  // "-1" stands for no value in a text cell; a number may be -1.
  if (cellValue != "-1" || dataType == "n") {
    w.writeStartElement("v");
    w.writeCharacters(cellValue);
    w.writeEndElement();
  }
  w.writeEndElement();
}

// Keeps each cell's item in step, since the cell's reference is read from the item when written.
void VQExcelRow::setRowIndex(uint64_t index) {
  rowIndex = index;
  for (auto& c : cells)
    if (c->stringItem) c->stringItem->rowIndex = index;
}

void VQExcelRow::sortCellsByColumnIndex() {
  // Stable, so cells in one column keep their order; cells without an item count as column 0 and
  // come first.
  std::stable_sort(cells.begin(), cells.end(), [](const VQExcelCellPtr& a, const VQExcelCellPtr& b) {
    return (a->stringItem ? a->stringItem->columnIndex : 0) < (b->stringItem ? b->stringItem->columnIndex : 0);
  });
}

void VQExcelRow::writeXML(XMLFileWriter& w, const VQExcelManager& manager) const {
  w.writeStartElement("row");
  w.writeAttribute("r", fmt::format("{}", rowIndex));
  w.writeAttribute("spans", spans);
  // Row heights are stored in points scaled up to the line height office
  // applications give a font of that size.
  w.writeAttribute(
      "ht", manager.isNeedDefaultRowHeight() ? std::string("13.5") : fmt::format("{:.2f}", frame.size.height * 1.3));
  w.writeAttribute("customHeight", customHeight ? "1" : "0");
  for (const auto& c : cells) c->writeXML(w);
  w.writeEndElement();
}

void VQExcelColumn::setColumnIndex(uint64_t index) {
  columnIndex = index;
  for (auto& c : cells)
    if (c->stringItem) c->stringItem->columnIndex = index;
}

void VQExcelColumn::writeXML(XMLFileWriter& w, const VQExcelManager& manager) const {
  w.writeStartElement("col");
  // min and max are equal, so each element covers one column.
  const std::string idx = fmt::format("{}", columnIndex);
  w.writeAttribute("min", idx);
  w.writeAttribute("max", idx);
  if (manager.isNeedDefaultColumnWidth()) {
    w.writeAttribute("customWidth", "0");
    w.writeAttribute("bestFit", "1");
  } else {
    w.writeAttribute("customWidth", customWidth ? "1" : "0");
  }
  // Column widths count characters of the workbook's font. Rounded up: a
  // column rounded narrower than its widest number would show "###".
  w.writeAttribute("width", fmt::format("{:.0f}", std::ceil(frame.size.width / kVQExcelPointsPerCharacter)));
  w.writeEndElement();
}

std::string VQMergedCell::mergerCellInfo() const {
  // start (c 1, r 2) and end (c 3, r 4) give "A2:C4".
  return VQExcelUtilities::cellReference(start.c, start.r) + ":" + VQExcelUtilities::cellReference(end.c, end.r);
}

bool VQMergedCell::isCross(const VQMergedCell& o) const {
  // Inclusive cell ranges share a cell when they overlap on both axes.
  return start.c <= o.end.c && o.start.c <= end.c && start.r <= o.end.r && o.start.r <= end.r;
}

int64_t VQMergedCell::numbOfCrossCells(const std::vector<VQMergedCell>& list) const {
  int64_t n = 0;
  for (const auto& m : list)
    if (!(m == *this) && isCross(m)) ++n;
  return n;
}

bool VQExcelIsHaveCrossMergedCells(const std::vector<VQMergedCell>& list) {
  for (const auto& m : list)
    if (m.numbOfCrossCells(list) > 0) return true;
  return false;
}

std::optional<size_t> VQExcelFindTopOneMergedCells(const std::vector<VQMergedCell>& list) {
  std::optional<size_t> best;
  int64_t most = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const int64_t n = list[i].numbOfCrossCells(list);
    // Strictly greater keeps the first among equals; with no crossings `best` stays empty.
    if (n > most) most = n, best = i;
  }
  return best;
}

std::vector<VQMergedCell> VQExcelFixedCrossMergedCells(const std::vector<VQMergedCell>& list) {
  // The ranges that cross each range, found once: by their first rows, a
  // range is crossed only by those that start on its rows, so a sheet of
  // thousands of small ranges is not gone through for each.
  const auto proper = [](const VQMergedCell& m) { return m.start.r <= m.end.r && m.start.c <= m.end.c; };
  // Ranges whose start lies after their end break the row window below, so the full rescan removes
  // them one at a time instead.
  if (!std::all_of(list.begin(), list.end(), proper)) {
    std::vector<VQMergedCell> out = list;
    while (VQExcelIsHaveCrossMergedCells(out)) {
      const auto top = VQExcelFindTopOneMergedCells(out);
      if (!top) break;
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(*top));
    }
    return out;
  }
  std::vector<size_t> byRow(list.size());
  for (size_t i = 0; i < list.size(); ++i) byRow[i] = i;
  std::sort(byRow.begin(), byRow.end(),
            [&](size_t a, size_t b) { return std::pair(list[a].start.r, a) < std::pair(list[b].start.r, b); });
  std::vector<std::vector<size_t>> crossing(list.size());
  for (size_t k = 0; k < byRow.size(); ++k) {
    const VQMergedCell& a = list[byRow[k]];
    // Sorted by start row, nothing after the first range starting below a's last row can share its
    // rows.
    for (size_t n = k + 1; n < byRow.size() && list[byRow[n]].start.r <= a.end.r; ++n) {
      const VQMergedCell& b = list[byRow[n]];
      if (!(a == b) && a.isCross(b)) {
        crossing[byRow[k]].push_back(byRow[n]);
        crossing[byRow[n]].push_back(byRow[k]);
      }
    }
  }
  // The range crossing the most of those left goes, the first among
  // equals, until none crosses another.
  std::set<std::pair<int64_t, size_t>> most;  // minus its crossings, range
  std::vector<int64_t> count(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    count[i] = static_cast<int64_t>(crossing[i].size());
    if (count[i] > 0) most.emplace(-count[i], i);
  }
  std::vector<bool> removed(list.size(), false);
  while (!most.empty()) {
    const size_t top = most.begin()->second;
    most.erase(most.begin());
    removed[top] = true;
    for (const size_t o : crossing[top]) {
      if (removed[o]) continue;
      // Re-keys the neighbour with one fewer crossing and drops it at zero. If A crosses B and C,
      // which do not cross each other, A goes and B and C both fall to 0.
      most.erase({-count[o], o});
      if (--count[o] > 0) most.emplace(-count[o], o);
    }
  }
  std::vector<VQMergedCell> out;
  // Survivors keep the input order.
  for (size_t i = 0; i < list.size(); ++i)
    if (!removed[i]) out.push_back(list[i]);
  return out;
}

std::optional<std::string> VQExcelUtilities::getColumnName(int64_t n) {
  if (n < 1) return std::nullopt;
  std::string s;
  int64_t a;
  // 28 gives a = 27, 'B', n = 1, then a = 0, 'A', stop: "AB". 52 gives 'Z' then 'A': "AZ".
  do {
    a = n - 1;
    s.insert(s.begin(), static_cast<char>('A' + a % 26));
    n = a / 26;
  } while (a > 25);
  return s;
}

uint64_t VQExcelUtilities::getColumnNumber(const std::string& name) {
  uint64_t v = 0;
  // Each character counts as its code minus 64, so "AB" is 1 * 26 + 2 = 28; other characters are
  // not checked, and an empty name gives 0.
  for (unsigned char c : name) v = v * 26 + (static_cast<uint64_t>(c) - 64);
  return v;
}

std::string VQExcelUtilities::cellReference(uint64_t column, uint64_t row) {
  // Column 0, or a column too large for int64, falls back to "A".
  return getColumnName(static_cast<int64_t>(column)).value_or("A") + fmt::format("{}", row);
}

}  // namespace vq

#include "docx/capture/VQDocxRunTextColum.h"
#include "docx/capture/VQDocxMeasures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "common/VQTextColumns.h"
#include "pdf/VQPDFTransform.h"

namespace vq {

namespace {

using docxmeasure::bottomOf;
using docxmeasure::isFiniteRect;
using docxmeasure::middleX;
using docxmeasure::rightOf;

using Band = VQDocxRunTextColum;
using Line = VQDocxRunTextLine;

// The column a horizontal position falls into, given the cuts between the
// columns from the left. A position on a cut belongs to the column on its
// right; a position that is no number goes to the first column, so that
// nothing is lost.
size_t columnOf(double x, const std::vector<double>& cuts) {
  size_t column = 0;
  for (double cut : cuts)
    if (x >= cut) ++column;
  return column;
}

// The cuts between the columns that n rivers make: the middles of the inner
// rivers.
std::vector<double> innerRiverMiddles(const std::vector<Rect>& rivers) {
  std::vector<double> cuts;
  for (size_t k = 1; k + 1 < rivers.size(); ++k) cuts.push_back(middleX(rivers[k]));
  return cuts;
}

// The runs of the lines, in order, held by plain pointers: the band's lines
// hold them while they are looked at.
Band::RunPointers runsOf(const Band::LineArray& lines) {
  Band::RunPointers runs;
  for (const auto& line : lines)
    for (const auto& run : line->runTextArray()) runs.push_back(run.get());
  return runs;
}

// The smaller of the two touching line heights, as a single-precision
// number, and the largest gap two stacked bands may have.
double stackLimit(const Band& upper, const Band& lower) {
  const float h = std::min(static_cast<float>(upper.lineArray().back()->lineFrame.size.height),
                           static_cast<float>(lower.lineArray().front()->lineFrame.size.height));
  return std::max(2.0 * static_cast<double>(h), 5.0);
}

double gapBetween(const Band& upper, const Band& lower) {
  return lower.columGroupFrame.origin.y - bottomOf(upper.columGroupFrame);
}

// The type size most of the lines' text is set in, measured by the width it
// covers (a heading or a footnote mark among running text does not set it);
// 0 when no run tells.
void addWidthsBySize(Band::WidthsBySize& widthBySize, const Band::LineArray& lines) {
  for (const auto& line : lines)
    for (const auto& run : line->runTextArray()) {
      const double size = std::round(2 * std::fabs(run->ctmInfo.fontSize.width)) / 2;
      const double width = run->ctmInfo.frame.size.width;
      if (std::isfinite(size) && size > 0 && std::isfinite(width) && width > 0) widthBySize[size] += width;
    }
}

double bodyTypeSize(const Band::WidthsBySize& widthBySize) {
  double body = 0, most = 0;
  for (const auto& [size, width] : widthBySize)
    if (width > most) body = size, most = width;
  return body;
}

double bodyTypeSize(const Band::LineArray& lines) {
  Band::WidthsBySize widthBySize;
  addWidthsBySize(widthBySize, lines);
  return bodyTypeSize(widthBySize);
}

// The words of each line (LineWords).
std::vector<LineWords> wordsPerLine(const Band::LineArray& lines) {
  std::vector<LineWords> words;
  words.reserve(lines.size());
  for (const auto& line : lines) {
    LineWords& count = words.emplace_back();
    for (const auto& run : line->runTextArray()) {
      const Rect frame = run->displayRect();
      count.add(frame.origin.x, frame.origin.x + frame.size.width, std::fabs(run->ctmInfo.fontSize.width),
                run->runText());
    }
  }
  return words;
}

// Whether every line's frame is a number and every gap of it meets the
// line's height by more than rounding can take away: a river as tall as a
// band of such lines then meets every gap, and only where the rivers and the
// gaps stand across decides how the lines narrow them.
bool gapsMeetTheirLines(const Band::LineArray& lines) {
  constexpr double kSure = 1e-3, kFar = 1e9;
  return std::all_of(lines.begin(), lines.end(), [&](const auto& line) {
    const Rect l = RectStandardize(line->lineFrame);
    if (!isFiniteRect(l) || std::fabs(l.origin.y) > kFar || std::fabs(bottomOf(l)) > kFar) return false;
    return std::all_of(line->spaceRowArray.begin(), line->spaceRowArray.end(), [&](const auto& gap) {
      if (!isFiniteRect(gap.spaceRect)) return true;  // no gap to any river
      const Rect g = RectStandardize(gap.spaceRect);
      return std::min(bottomOf(g), bottomOf(l)) - std::max(g.origin.y, l.origin.y) > kSure;
    });
  });
}

// The rivers narrowed by the line's gaps, across only (see
// gapsMeetTheirLines), as tall as the band of the given top and height.
void narrowRivers(std::vector<Rect>& rivers, std::vector<Rect>& narrowed, const Line& line, double top, double height) {
  narrowed.clear();
  for (const auto& river : rivers) {
    for (const auto& gap : line.spaceRowArray) {
      if (!isFiniteRect(gap.spaceRect)) continue;
      // As RectIntersection takes the two apart across.
      const Rect g = RectStandardize(gap.spaceRect);
      const double x0 = std::max(river.origin.x, g.origin.x);
      const double x1 = std::min(river.origin.x + river.size.width, g.origin.x + g.size.width);
      if (!(x1 < x0) && x1 - x0 > 0) narrowed.push_back(RectMake(x0, top, x1 - x0, height));
    }
  }
  std::swap(rivers, narrowed);
}

// Whether a river is narrower than a column gap of the type: no sliver as
// wide as the touching runs' gap (give or take the rounding of the
// intersections that narrowed it), yet narrower than the white between
// columns.
bool narrowerThanAColumnGap(const Rect& river, double typeSize) {
  const double touching = VQDocxRunTextLineSpace::kTouchingWidth + 1e-9;
  return river.size.width > touching && river.size.width < kLeastColumnGapEm * typeSize;
}

// White narrower than a column gap of the type parts no columns: word gaps
// that line up by chance; unless a rule runs down the whole band in it (a
// column rule in a narrow gutter), which `optimizeColumnSpaces` weighs once
// the band's columns are known. A river of no white at all stays: there
// text set elsewhere in the page runs into the line (a margin note against
// its column), which words of one line never do. The outer rivers, left
// and right of all text, stay too.
void dropRiversNarrowerThanAColumnGap(std::vector<Rect>& rivers, double typeSize, Band::ColumnRules* rules,
                                      const Rect& frame) {
  if (!(typeSize > 0) || rivers.size() < 3) return;
  rivers.erase(std::remove_if(rivers.begin() + 1, rivers.end() - 1,
                              [&](const Rect& river) {
                                if (!narrowerThanAColumnGap(river, typeSize)) return false;
                                if (!rules || !RuleRunsDownGutter(rules->rules, river.origin.x, rightOf(river),
                                                                  frame.origin.y, bottomOf(frame)))
                                  return true;
                                rules->keptNarrowRiver = true;
                                return false;
                              }),
               rivers.end() - 1);
}

// How a group's lines fill it.
TextColumnFill fillOf(const Band::LineArray& group) {
  TextColumnFill fill;
  for (const auto& line : group) {
    const Rect& frame = line->lineFrame;
    if (!isFiniteRect(frame)) continue;
    ++fill.lines;
    fill.left = std::min(fill.left, frame.origin.x);
    fill.right = std::max(fill.right, rightOf(frame));
    fill.widths.push_back(frame.size.width);
    for (const auto& run : line->runTextArray()) {
      const double size = std::fabs(run->ctmInfo.fontSize.width);
      if (std::isfinite(size) && size > 0) fill.textSize = std::min(fill.textSize, size);
    }
  }
  return fill;
}

}  // namespace

std::shared_ptr<Band> Band::CreateRunTextColum(const LineArray& lines, bool columnMode,
                                               std::shared_ptr<ColumnRules> rules) {
  auto band = std::make_shared<Band>();
  band->isColumnMode = columnMode;
  band->columnRules = std::move(rules);
  band->setLineArray(lines);
  return band;
}

void Band::_updateColumInfo(const LineArray& lines) {
  if (lines.empty()) return;
  bool haveFrame = false;
  for (const auto& line : lines) {
    // A frame that is no number would spread into every measure of the page.
    if (!isFiniteRect(line->lineFrame)) continue;
    columGroupFrame = haveFrame ? RectUnion(columGroupFrame, line->lineFrame) : line->lineFrame;
    haveFrame = true;
  }
  minPDFScanIndex = lines.front()->minPDFScanIndex;
  maxPDFScanIndex = lines.front()->maxPDFScanIndex;
  for (const auto& line : lines) {
    minPDFScanIndex = std::min(minPDFScanIndex, line->minPDFScanIndex);
    maxPDFScanIndex = std::max(maxPDFScanIndex, line->maxPDFScanIndex);
  }
}

void Band::setLineArray(LineArray lines) {
  lineArray_ = std::move(lines);
  openRivers_.clear();
  widthBySize_.clear();
  joinable_ = false;
  if (lineArray_.empty()) return;
  _updateColumInfo(lineArray_);
  spaceColumArray.clear();
  if (!isColumnMode) return;

  const double top = columGroupFrame.origin.y;
  const double height = columGroupFrame.size.height;
  for (const auto& gap : lineArray_.front()->spaceRowArray) {
    const Rect& r = gap.spaceRect;
    if (isFiniteRect(r) && r.size.width > 0) spaceColumArray.push_back(RectMake(r.origin.x, top, r.size.width, height));
  }
  // A river is what stays white in every line: each further line narrows,
  // splits or closes the rivers found so far.
  // The two lists take turns, so no line allocates one of its own; once no
  // river is left, no line can open one.
  std::vector<Rect> narrowed;
  for (size_t k = 1; k < lineArray_.size() && !spaceColumArray.empty(); ++k) {
    narrowed.clear();
    for (const auto& river : spaceColumArray) {
      for (const auto& gap : lineArray_[k]->spaceRowArray) {
        if (!isFiniteRect(gap.spaceRect)) continue;
        const Rect common = RectIntersection(river, gap.spaceRect);
        if (!RectIsNull(common) && common.size.width > 0)
          narrowed.push_back(RectMake(common.origin.x, top, common.size.width, height));
      }
    }
    std::swap(spaceColumArray, narrowed);
  }
  addWidthsBySize(widthBySize_, lineArray_);
  joinable_ = gapsMeetTheirLines(lineArray_);
  if (joinable_) openRivers_ = spaceColumArray;
  dropRiversNarrowerThanAColumnGap(spaceColumArray, bodyTypeSize(widthBySize_), columnRules.get(), columGroupFrame);
}

std::shared_ptr<Band> Band::Joined(const Band& upper, const Band& lower, bool columnMode) {
  LineArray lines = upper.lineArray_;
  lines.insert(lines.end(), lower.lineArray_.begin(), lower.lineArray_.end());
  if (!columnMode || !upper.joinable_ || !lower.joinable_ || !upper.isColumnMode || upper.lineArray_.empty() ||
      lower.lineArray_.empty())
    return CreateRunTextColum(lines, columnMode, upper.columnRules);

  // Frame, scan range, rivers and widths by size as setLineArray folds them
  // over the lines, gone on from where the upper band's lines left them.
  auto band = std::make_shared<Band>();
  band->isColumnMode = true;
  band->columnRules = upper.columnRules;
  band->lineArray_ = std::move(lines);
  band->columGroupFrame = upper.columGroupFrame;
  band->minPDFScanIndex = upper.minPDFScanIndex;
  band->maxPDFScanIndex = upper.maxPDFScanIndex;
  for (const auto& line : lower.lineArray_) {
    band->columGroupFrame = RectUnion(band->columGroupFrame, line->lineFrame);
    band->minPDFScanIndex = std::min(band->minPDFScanIndex, line->minPDFScanIndex);
    band->maxPDFScanIndex = std::max(band->maxPDFScanIndex, line->maxPDFScanIndex);
  }
  const double top = band->columGroupFrame.origin.y;
  const double height = band->columGroupFrame.size.height;
  std::vector<Rect> rivers = upper.openRivers_, narrowed;
  for (size_t k = 0; k < lower.lineArray_.size() && !rivers.empty(); ++k)
    narrowRivers(rivers, narrowed, *lower.lineArray_[k], top, height);
  for (Rect& river : rivers) {
    river.origin.y = top;
    river.size.height = height;
  }
  band->openRivers_ = rivers;
  band->spaceColumArray = std::move(rivers);
  band->widthBySize_ = upper.widthBySize_;
  addWidthsBySize(band->widthBySize_, lower.lineArray_);
  band->joinable_ = true;
  dropRiversNarrowerThanAColumnGap(band->spaceColumArray, bodyTypeSize(band->widthBySize_), band->columnRules.get(),
                                   band->columGroupFrame);
  return band;
}

void Band::createColumGroup() {
  // A band without lines has no columns, not one empty column.
  if (!columGroupArray.empty() || lineArray_.empty()) return;
  if (spaceColumArray.size() <= 2) {
    columGroupArray.push_back(lineArray_);
    return;
  }
  // Each run goes to the column that holds its middle, so a run that crosses
  // a cut still lands in one column and no text is lost.
  const std::vector<double> cuts = innerRiverMiddles(spaceColumArray);
  columGroupArray.assign(spaceColumArray.size() - 1, {});
  for (const auto& line : lineArray_) {
    const auto& runs = line->runTextArray();
    if (runs.empty()) {
      columGroupArray[columnOf(middleX(line->lineFrame), cuts)].push_back(line);
      continue;
    }
    // Most lines lie in one column whole: they go there as they are, without
    // sorting their runs out.
    const size_t first = columnOf(middleX(runs.front()->displayRect()), cuts);
    if (std::all_of(runs.begin() + 1, runs.end(),
                    [&](const auto& run) { return columnOf(middleX(run->displayRect()), cuts) == first; })) {
      columGroupArray[first].push_back(line);
      continue;
    }
    std::vector<Line::RunArray> parts(columGroupArray.size());
    for (const auto& run : runs) parts[columnOf(middleX(run->displayRect()), cuts)].push_back(run);
    for (size_t c = 0; c < parts.size(); ++c) {
      if (parts[c].empty()) continue;
      if (parts[c].size() == runs.size()) columGroupArray[c].push_back(line);
      else columGroupArray[c].push_back(std::make_shared<Line>(parts[c]));
    }
  }
}

void Band::removeSpaces(const std::vector<Rect>& marked) {
  if (marked.empty()) return;
  std::erase_if(spaceColumArray, [&](const Rect& river) {
    return std::any_of(marked.begin(), marked.end(), [&](const Rect& m) { return RectEqualToRect(m, river); });
  });
  updateColumGroupArrayWhileSpaceUpdated();
}

bool Band::isNarrowRiver(size_t k, double typeSize) const {
  return k > 0 && k + 1 < spaceColumArray.size() && typeSize > 0 &&
         narrowerThanAColumnGap(spaceColumArray[k], typeSize);
}

std::vector<Rect> Band::narrowRiversPartingNoText() const {
  std::vector<Rect> marked;
  if (!columnRules || columGroupArray.size() + 1 != spaceColumArray.size()) return marked;
  const double typeSize = bodyTypeSize(lineArray_);
  // River k parts group k - 1 from group k.
  for (size_t k = 1; k + 1 < spaceColumArray.size(); ++k) {
    if (!isNarrowRiver(k, typeSize)) continue;
    const Rect& river = spaceColumArray[k];
    const bool ruled = RuleRunsDownGutter(columnRules->rules, river.origin.x, rightOf(river), columGroupFrame.origin.y,
                                          bottomOf(columGroupFrame));
    if (!NarrowGutterParts(ruled, lineArray_.size(), fillOf(columGroupArray[k - 1]), fillOf(columGroupArray[k])))
      marked.push_back(river);
  }
  return marked;
}

bool Band::hasNarrowRuledRiver() const {
  if (!columnRules) return false;
  const double typeSize = bodyTypeSize(lineArray_);
  for (size_t k = 1; k + 1 < spaceColumArray.size(); ++k)
    if (isNarrowRiver(k, typeSize)) return true;
  return false;
}

void Band::optimizeColumnSpaces() {
  const size_t riverCount = spaceColumArray.size();
  if (lineArray_.size() < 2) {
    spaceColumArray.clear();
    updateColumGroupArrayWhileSpaceUpdated();
  }

  // A river that only a rule keeps open parts columns of running text, and
  // nothing else: the cells of a ruled table stand as close to their rules.
  removeSpaces(narrowRiversPartingNoText());

  // Two columns that never share a height are one column read in turn.
  if (columGroupArray.size() > 1) {
    std::vector<Rect> marked;
    for (size_t k = 0; k + 1 < columGroupArray.size(); ++k)
      if (!ColumYIntersectLineArrayA(columGroupArray[k], columGroupArray[k + 1]) && k + 1 < spaceColumArray.size())
        marked.push_back(spaceColumArray[k + 1]);
    removeSpaces(marked);
  }

  // A lone line beside exactly one line of its neighbour is one wide line.
  if (columGroupArray.size() > 1) {
    std::vector<Rect> marked;
    for (size_t k = 0; k + 1 < columGroupArray.size(); ++k)
      if (IsSingleColumLineArrayA(columGroupArray[k], columGroupArray[k + 1]) && k + 1 < spaceColumArray.size())
        marked.push_back(spaceColumArray[k + 1]);
    removeSpaces(marked);
  }

  {
    std::vector<Rect> marked;
    const GroupArray narrow = findSmallWidthColumns();
    for (const auto& group : narrow) {
      const auto at = std::find(columGroupArray.begin(), columGroupArray.end(), group);
      const auto c = static_cast<size_t>(at - columGroupArray.begin());
      if (at != columGroupArray.end() && c < spaceColumArray.size()) marked.push_back(spaceColumArray[c]);
    }
    removeSpaces(marked);
  }

  // A column too narrow for running text (a list's numbers, a word or two of
  // labels, short lines cut at word gaps that line up) joins a neighbour: it
  // gives up the narrower of its rivers, the first and the last column the
  // only inner one they have, until every column is wide enough. Only the
  // whole band tells: a band of one line may hold the short end of a column.
  // A narrow column whose lines hold a few words each is the short lines
  // of a ragged column, which keeps its rivers.
  const double leastWidth = kLeastColumnWidthEm * bodyTypeSize(lineArray_);
  while (spaceColumArray.size() >= 3 && columGroupArray.size() + 1 == spaceColumArray.size()) {
    size_t narrowest = columGroupArray.size();
    double narrowestWidth = 0;
    for (size_t c = 0; c < columGroupArray.size(); ++c) {
      const Rect frame = Line::GetRunTextLineUnionFrame(columGroupArray[c]);
      const double width = frame.size.width;
      if (!(width < leastWidth) || (narrowest < columGroupArray.size() && !(width < narrowestWidth))) continue;
      if (HoldsShortLinesOfText(wordsPerLine(columGroupArray[c]), rightOf(frame))) continue;
      narrowest = c, narrowestWidth = width;
    }
    if (narrowest == columGroupArray.size()) break;
    // Column c lies between rivers c and c + 1.
    size_t gone = narrowest + 1;
    if (narrowest + 2 == spaceColumArray.size() ||
        (narrowest > 0 && spaceColumArray[narrowest].size.width < spaceColumArray[narrowest + 1].size.width))
      gone = narrowest;
    removeSpaces({spaceColumArray[gone]});
  }

  // The first river reaches the page's edge: everything left of the text is margin.
  if (!spaceColumArray.empty() && spaceColumArray.front().origin.x > 0) {
    Rect& first = spaceColumArray.front();
    first.size.width += first.origin.x;
    first.origin.x = 0;
  }

  if (spaceColumArray.size() != riverCount) columGroupArray.clear();
}

void Band::updateColumGroupArrayWhileSpaceUpdated() {
  const GroupArray old = std::move(columGroupArray);
  columGroupArray.clear();
  if (spaceColumArray.size() < 2) {
    LineArray all;
    for (const auto& group : old) all.insert(all.end(), group.begin(), group.end());
    columGroupArray.push_back(std::move(all));
    return;
  }
  // Each old group moves whole to the stretch between two rivers that holds
  // its middle: a group that reaches into a river is kept rather than lost.
  const std::vector<double> cuts = innerRiverMiddles(spaceColumArray);
  columGroupArray.assign(spaceColumArray.size() - 1, {});
  for (const auto& group : old) {
    if (group.empty()) continue;
    auto& into = columGroupArray[columnOf(middleX(Line::GetRunTextLineUnionFrame(group)), cuts)];
    into.insert(into.end(), group.begin(), group.end());
  }
}

void Band::optimizeColumnGroups() {
  const GroupArray blank = findBankSpaceColumns();
  std::erase_if(columGroupArray,
                [&](const LineArray& group) { return std::find(blank.begin(), blank.end(), group) != blank.end(); });
}

Band::GroupArray Band::findSmallWidthColumns() const {
  GroupArray found;
  if (columGroupArray.size() < 3) return found;
  for (size_t k = 1; k + 1 < columGroupArray.size(); ++k)
    if (Line::GetRunTextLineUnionFrame(columGroupArray[k]).size.width < kMinInnerColumnWidth)
      found.push_back(columGroupArray[k]);
  return found;
}

Band::GroupArray Band::findBankSpaceColumns() const {
  GroupArray found;
  if (columGroupArray.size() < 2) return found;
  for (const auto& group : columGroupArray)
    if (std::all_of(group.begin(), group.end(),
                    [](const auto& line) { return Line::IsBankSpaceRunTextArray(line->runTextArray()); }))
      found.push_back(group);
  return found;
}

double Band::bottomNeedSpace() const {
  LineArray all;
  for (const auto& group : columGroupArray) all.insert(all.end(), group.begin(), group.end());
  if (all.empty()) return 0;

  double need = 0;
  if (all.size() == 1) {
    const Line& line = *all.front();
    if (line.lineFrame.size.height < line.wordSingleLineHeight)
      need = line.wordSingleLineHeight - line.lineFrame.size.height;
  } else {
    const auto lowest = Line::FindBottomRunTextLine(all);
    std::shared_ptr<Line> above;
    for (const auto& group : columGroupArray) {
      const auto at = std::find(group.begin(), group.end(), lowest);
      if (at != group.end() && at != group.begin()) above = *(at - 1);
    }
    if (!above) return 0;
    const Rect& b = lowest->lineFrame;
    const Rect& p = above->lineFrame;
    if (std::fabs(b.size.height - p.size.height) < 2) need = std::max(b.origin.y - bottomOf(p), 0.0);
  }
  // The room becomes paragraph spacing: a frame that is no number asks for none.
  return std::isfinite(need) ? need : 0;
}

std::vector<Band::RunPointers> Band::runsByColumn() const {
  std::vector<RunPointers> columns;
  if (!columGroupArray.empty()) {
    for (const auto& group : columGroupArray) columns.push_back(runsOf(group));
    return columns;
  }
  // Not cut yet: each run goes where the cut would put it, without making
  // the lines the cut makes of the runs of every line that crosses a river.
  // A band tried while joining is asked this once and mostly dropped, and a
  // page of columns side by side has every line cross its rivers.
  if (lineArray_.empty()) return columns;
  if (spaceColumArray.size() <= 2) {
    columns.push_back(runsOf(lineArray_));
    return columns;
  }
  const std::vector<double> cuts = innerRiverMiddles(spaceColumArray);
  columns.assign(spaceColumArray.size() - 1, {});
  for (const auto& line : lineArray_)
    for (const auto& run : line->runTextArray())
      columns[columnOf(middleX(run->displayRect()), cuts)].push_back(run.get());
  return columns;
}

bool Band::isPDFScanIndexContinuousRunTextInEveryColum() const {
  // Two runs follow each other when no scan position lies between them, or
  // no text does: the paths and pictures a page paints between its text (a
  // column rule, say) hold scan positions of their own and must not make a
  // column read as broken.
  for (auto& runs : runsByColumn()) {
    VQDocxRun::SortByScanIndex(runs);
    for (size_t k = 0; k + 1 < runs.size(); ++k) {
      const auto& a = *runs[k];
      const auto& b = *runs[k + 1];
      if (a.pdfScanIndex() + a.pdfScanLength != b.pdfScanIndex() &&
          a.textScanIndex + a.textScanLength != b.textScanIndex)
        return false;
    }
  }
  return true;
}

std::string Band::description() const {
  std::string rects;
  for (const auto& river : spaceColumArray) {
    if (!rects.empty()) rects += ", ";
    rects += fmt::format("({:f}-{:f})", river.origin.x, river.size.width);
  }
  const std::string first = lineArray_.empty() ? "(null)" : lineArray_.front()->lineText;
  const std::string last = lineArray_.empty() ? "(null)" : lineArray_.back()->lineText;
  return fmt::format(
      "<VQDocxRunTextColum: {}:[columGroupFrame:{}][spaceColumArray.count:{}][lineArray.count:{}][lineText0:{}]"
      "[lineTextN:{}][pdfScanIndex:{}~{}][spaceRects:{}]>",
      fmt::ptr(this), NSStringFromCGRect_VQLib(columGroupFrame), spaceColumArray.size(), lineArray_.size(), first, last,
      static_cast<int64_t>(minPDFScanIndex), static_cast<int64_t>(maxPDFScanIndex), rects);
}

bool Band::ColumYIntersectLineArrayA(const LineArray& a, const LineArray& b) {
  for (const auto& other : b) {
    const Rect strip = RectMake(0, other->lineFrame.origin.y, 5000, other->lineFrame.size.height);
    for (const auto& line : a)
      if (RectIntersectsRect(line->lineFrame, strip)) return true;
  }
  return false;
}

bool Band::IsSingleColumLineArrayA(const LineArray& a, const LineArray& b) {
  std::shared_ptr<Line> single;
  const LineArray* other = nullptr;
  if (a.size() == 1) {
    single = a.front();
    other = &b;
  } else if (b.size() == 1) {
    single = b.front();
    other = &a;
  } else {
    return false;
  }
  const Rect& s = single->lineFrame;
  const auto matches = std::count_if(other->begin(), other->end(), [&](const auto& line) {
    const Rect& l = line->lineFrame;
    return RectIntersectsRect(s, l) && std::fabs(s.origin.y - l.origin.y) < 2 &&
           std::fabs(s.size.height - l.size.height) < 2;
  });
  return matches == 1;
}

Band::Array Band::FindMergeRunTextColumArray(const Array& bands) {
  Array found;
  if (bands.empty()) return found;
  found.push_back(bands.front());
  std::shared_ptr<Band> joined = bands.front();
  for (size_t k = 1; k < bands.size(); ++k) {
    const auto& next = bands[k];
    if (joined->lineArray().empty() || next->lineArray().empty()) break;
    if (gapBetween(*joined, *next) > stackLimit(*joined, *next)) break;

    auto merged = Joined(*joined, *next, joined->isColumnMode);
    // Joining must keep the columns: no river may appear or vanish, unless the
    // two bands' text is interleaved in the content stream and each column
    // of the joined band still reads as one stretch.
    const bool sameRivers =
        merged->spaceColumArray.size() == std::max(joined->spaceColumArray.size(), next->spaceColumArray.size());
    const bool interleaved =
        joined->minPDFScanIndex < next->maxPDFScanIndex && next->minPDFScanIndex < joined->maxPDFScanIndex;
    const bool accepted = sameRivers || (interleaved && merged->isPDFScanIndexContinuousRunTextInEveryColum());
    if (!accepted) break;
    found.push_back(next);
    joined = merged;
  }
  return found;
}

Band::Array Band::FindSingleRunTextColumArray(const Array& bands) {
  Array found;
  if (bands.empty()) return found;
  found.push_back(bands.front());
  if (bands.front()->lineArray().size() >= 2 || bands.size() == 1) return found;
  for (size_t k = 1; k < bands.size(); ++k) {
    const auto& last = found.back();
    const auto& next = bands[k];
    if (last->lineArray().empty() || next->lineArray().empty()) break;
    if (gapBetween(*last, *next) > stackLimit(*last, *next)) break;
    if (next->lineArray().size() > 1) break;
    found.push_back(next);
  }
  return found;
}

}  // namespace vq

// Text runs made lines, bands and column sets: the steps shared by a page's
// text assembly and the area layout (see VQDocxTextAssembly.h).
#include "docx/layout/VQDocxTextAssembly.h"
#include "docx/capture/VQDocxMeasures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "common/VQPageClock.h"
#include "common/VQTextColumns.h"

namespace vq::docxtext {
namespace {

using docxmeasure::bottomOf;

using Line = VQDocxRunTextLine;
using Band = VQDocxRunTextColum;
using RunArray = VQDocxRunText::Array;

// The items as a sorted list of their addresses, for looking them up: a
// page's runs are thousands, a line's a hundred, and a set of them made a
// node for each.
template <class T>
std::vector<const T*> sortedAddresses(const std::vector<std::shared_ptr<T>>& items) {
  std::vector<const T*> addresses;
  addresses.reserve(items.size());
  for (const auto& item : items) addresses.push_back(item.get());
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

template <class T>
bool holds(const std::vector<const T*>& sorted, const T* item) {
  return std::binary_search(sorted.begin(), sorted.end(), item);
}

template <class T>
void removeAll(std::vector<std::shared_ptr<T>>& from, const std::vector<std::shared_ptr<T>>& taken) {
  if (taken.empty()) return;
  const std::vector<const T*> gone = sortedAddresses(taken);
  std::erase_if(from, [&](const auto& item) { return holds(gone, item.get()); });
}

// The runs that repeat a kept run: of text painted several times at one
// place (as for fake bold) only the last copy stays, or the first one. Runs
// are compared only with runs of the same text, of a base line within four
// points and standing within the farther reach of the two across, which are
// the only ones that can repeat them (runs of one letter recur all over a
// page, and a line of three columns holds each letter dozens of times).
std::vector<const VQDocxRunText*> duplicateRuns(const RunArray& runs, bool keepLast) {
  // A repeat stands no more than four points off its run's base line.
  constexpr double kBucket = 4;
  // A run with no number for its base line or its left edge repeats none
  // and is repeated by none.
  struct Place {
    size_t hash;
    long long bucket;  // the base line in steps of kBucket: a repeat lies in the run's bucket or a neighbour
    double x;
    size_t index;
  };
  std::vector<Place> places;
  places.reserve(runs.size());
  for (size_t k = 0; k < runs.size(); ++k) {
    const VQPDF_CTMInfo& info = runs[k]->ctmInfo;
    if (!std::isfinite(info.yBase) || std::fabs(info.yBase) > 1e15 || !std::isfinite(info.xLeft)) continue;
    places.push_back({std::hash<std::string_view>()(runs[k]->runText()),
                      static_cast<long long>(std::floor(info.yBase / kBucket)), info.xLeft, k});
  }
  // In the order of text's hash, bucket and left edge: the runs of one text
  // in one bucket stand together, left to right (with those of any other
  // text of the same hash), and the buckets beside it just before and
  // after. Each hash's runs reach no further than the farthest reaching of
  // them.
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.bucket != b.bucket) return a.bucket < b.bucket;
    if (a.x != b.x) return a.x < b.x;
    return a.index < b.index;
  });
  const size_t count = places.size();
  std::vector<double> reach(count);
  // Where the hash and bucket of each place begin and end.
  std::vector<size_t> groupBegin(count), groupEnd(count);
  for (size_t p = 0; p < count;) {
    size_t end = p + 1;
    while (end < count && places[end].hash == places[p].hash) ++end;
    double farthest = 0;
    for (size_t q = p; q < end; ++q) farthest = std::max(farthest, runs[places[q].index]->duplicateReach());
    for (size_t q = p; q < end;) {
      size_t groupLast = q + 1;
      while (groupLast < end && places[groupLast].bucket == places[q].bucket) ++groupLast;
      for (size_t r = q; r < groupLast; ++r) {
        reach[r] = farthest;
        groupBegin[r] = q;
        groupEnd[r] = groupLast;
      }
      q = groupLast;
    }
    p = end;
  }
  std::vector<size_t> placeOf(runs.size(), count);
  for (size_t p = 0; p < count; ++p) placeOf[places[p].index] = p;

  std::vector<bool> taken(runs.size(), false);
  std::vector<const VQDocxRunText*> duplicates;
  std::vector<size_t> candidates;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (taken[k]) continue;
    taken[k] = true;
    const size_t at = placeOf[k];
    if (at == count) continue;
    const Place& own = places[at];
    // A little over the reach, so that rounding in the bounds loses no run
    // the comparison itself would take.
    const double across = reach[at] * (1 + 1e-9) + 1e-9 * (1 + std::fabs(own.x));
    candidates.clear();
    // The places of the group [begin, end) within reach of the run.
    const auto gather = [&](size_t begin, size_t end) {
      auto it = std::lower_bound(places.begin() + static_cast<std::ptrdiff_t>(begin),
                                 places.begin() + static_cast<std::ptrdiff_t>(end), own.x - across,
                                 [](const Place& place, double x) { return place.x < x; });
      for (; it != places.begin() + static_cast<std::ptrdiff_t>(end) && it->x <= own.x + across; ++it)
        if (it->index > k && runs[it->index]->runText() == runs[k]->runText()) candidates.push_back(it->index);
    };
    const size_t begin = groupBegin[at], end = groupEnd[at];
    if (begin > 0 && places[begin - 1].hash == own.hash && places[begin - 1].bucket == own.bucket - 1)
      gather(groupBegin[begin - 1], begin);
    gather(begin, end);
    if (end < count && places[end].hash == own.hash && places[end].bucket == own.bucket + 1) gather(end, groupEnd[end]);
    std::sort(candidates.begin(), candidates.end());
    size_t last = k;
    for (const size_t j : candidates) {
      if (taken[j] || !runs[k]->isDuplicateRunText(*runs[j])) continue;
      taken[j] = true;
      if (keepLast) {
        duplicates.push_back(runs[last].get());
        last = j;
      } else {
        duplicates.push_back(runs[j].get());
      }
    }
  }
  std::sort(duplicates.begin(), duplicates.end());
  duplicates.erase(std::unique(duplicates.begin(), duplicates.end()), duplicates.end());
  return duplicates;
}

// Runs of one base line, lines in base-line order (the first run of a line
// decides which runs join it). Blank lines are dropped; with trimming on, the
// blank runs of every line are too. Every dropped run goes to `removed`.
// The lines are not made yet: that waits until the dropped runs have left
// the page and the rest are numbered again.
std::vector<RunArray> lineRunsOf(RunArray runs, bool trimBlanks, std::vector<const VQDocxRunText*>& removed) {
  // Taking the run of the lowest base line again and again, the earlier of
  // equals first, is a stable sort by base line.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const auto& a, const auto& b) { return a->ctmInfo.yBase < b->ctmInfo.yBase; });
  std::vector<RunArray> lines;
  size_t begin = 0;
  while (begin < runs.size()) {
    // Only runs close to the first one's base line can share its line; in
    // base-line order they follow it directly.
    const double base = runs[begin]->ctmInfo.yBase;
    size_t end = begin + 1;
    while (end < runs.size() && !(runs[end]->ctmInfo.yBase - base > 2)) ++end;
    // The runs within a point of the first one's base line make the line;
    // the others go back, in their order, after it.
    RunArray same;
    size_t others = begin;
    for (size_t k = begin; k < end; ++k) {
      if (k == begin || std::fabs(runs[k]->ctmInfo.yBase - base) < 1) same.push_back(std::move(runs[k]));
      else runs[others++] = std::move(runs[k]);
    }
    std::move_backward(runs.begin() + static_cast<std::ptrdiff_t>(begin),
                       runs.begin() + static_cast<std::ptrdiff_t>(others),
                       runs.begin() + static_cast<std::ptrdiff_t>(end));
    begin += same.size();

    std::vector<bool> blank(same.size());
    for (size_t k = 0; k < same.size(); ++k) blank[k] = same[k]->isBankSpaceRunText();
    if (std::find(blank.begin(), blank.end(), false) == blank.end()) {
      for (const auto& run : same) removed.push_back(run.get());
      continue;
    }
    if (trimBlanks) {
      size_t kept = 0;
      for (size_t k = 0; k < same.size(); ++k) {
        if (blank[k]) removed.push_back(same[k].get());
        else if (kept++ != k) same[kept - 1] = std::move(same[k]);
      }
      same.resize(kept);
    }
    lines.push_back(std::move(same));
  }
  return lines;
}

// The lines of a band of overlapping lines rebuilt: pieces that continue
// each other in text order and make one visual line (a line with its raised
// or lowered text, columns that share a base line) are merged into one line.
// A drop capital found beside merged lines leaves them for `dropCapitals`.
Line::Array rebuildBand(const Line::Array& band, std::vector<RunArray>& dropCapitals) {
  Line::Array group;
  Line::Array split = Line::SplitRunTextLineArrayContinuous(band);
  while (!split.empty()) {
    VQPageClock::Check();
    Line::Array continuous = Line::FindRunTextLineArrayIndexContinuous(split);
    if (continuous.empty()) continuous = {split.front()};
    removeAll(split, continuous);
    while (!continuous.empty()) {
      Line::Array set = Line::FindRunTextLineArrayAs1Line(continuous);
      if (set.empty()) set = {continuous.front()};
      // Lines that are not one stretch of text stay apart: the first is
      // taken alone and the others are looked at again.
      if (set.size() >= 2 && !Line::IsRunLineArrayPDFTextIndexContinuous(set)) set = {set.front()};
      removeAll(continuous, set);
      if (set.size() < 2) {
        group.push_back(set.front());
        continue;
      }
      const Line::Array ordered = Line::SortRunTextLineArrayByBaseY(set);
      const bool script = Line::IsScriptRunTextLineArray(ordered);
      if (script) Line::SetupScriptRunTextLineArray(ordered);
      group.push_back(Line::MergeRunTextLineArray(ordered));
      if (script) continue;
      const RunArray capital = Line::FindFirstBigFontRunTextLine(group);
      if (capital.empty()) continue;
      for (const auto& line : group) {
        RunArray runs = line->runTextArray();
        const size_t before = runs.size();
        removeAll(runs, capital);
        if (runs.size() == before) continue;
        line->setRunTextArray(std::move(runs));
        line->processRunTextArray();
      }
      std::erase_if(group, [](const auto& line) { return line->runTextArray().empty(); });
      dropCapitals.push_back(capital);
    }
  }
  return group;
}

// The column between `rivers` (left to right, the outer ones included) that
// the middle of `r` stands in.
size_t columnOf(const Rect& r, const std::vector<Rect>& rivers) {
  const double middle = r.origin.x + r.size.width / 2;
  size_t column = 0;
  for (size_t k = 1; k + 1 < rivers.size(); ++k)
    if (rivers[k].origin.x + rivers[k].size.width / 2 < middle) column = k;
  return column;
}

// The columns between `rivers` (left to right, the outer ones included)
// that a band's runs stand in, as bits (the first 64).
uint64_t columnsHeld(const Band& band, const std::vector<Rect>& rivers) {
  uint64_t held = 0;
  for (const auto& line : band.lineArray())
    for (const auto& run : line->runTextArray())
      held |= uint64_t{1} << std::min<size_t>(columnOf(run->displayRect(), rivers), 63);
  return held;
}

// The stretches of a line's text, left to right, that white as wide as a
// column gap of the smaller type beside it parts: each as its left and
// right edges.
std::vector<std::pair<double, double>> pieceSpansOf(const Line& line) {
  std::vector<Rect> frames;
  std::vector<double> sizes;
  for (const auto& run : line.runTextArray()) {
    if (run->isBankSpaceRunText()) continue;
    frames.push_back(run->displayRect());
    sizes.push_back(std::fabs(run->ctmInfo.fontSize.width));
  }
  std::vector<size_t> order(frames.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a].origin.x < frames[b].origin.x; });
  std::vector<std::pair<double, double>> pieces;
  double size = 0;
  for (size_t k : order) {
    const Rect& r = frames[k];
    if (pieces.empty() || r.origin.x - pieces.back().second >= kLeastColumnGapEm * std::min(size, sizes[k]))
      pieces.emplace_back(r.origin.x, r.origin.x + r.size.width);
    pieces.back().second = std::max(pieces.back().second, r.origin.x + r.size.width);
    size = sizes[k];
  }
  return pieces;
}

size_t piecesOf(const Line& line) { return pieceSpansOf(line).size(); }

// A table under balanced columns, below them all, comes after the columns,
// not at the first one's end: its rows leave the set and make a set of
// their own, of one column, after it.
Band::Array detachTablesUnderColumns(const Band::Array& sets) {
  Band::Array out;
  out.reserve(sets.size());
  for (const auto& set : sets) {
    const std::vector<Rect>& rivers = set->spaceColumArray;
    const Line::Array& lines = set->lineArray();
    if (rivers.size() < 3) {
      out.push_back(set);
      continue;
    }
    std::vector<ColumnBandRow> rows;
    rows.reserve(lines.size());
    for (const auto& line : lines) {
      uint64_t held = 0;
      for (const auto& run : line->runTextArray())
        held |= uint64_t{1} << std::min<size_t>(columnOf(run->displayRect(), rivers), 63);
      rows.push_back({.top = line->lineFrame.origin.y,
                      .bottom = bottomOf(line->lineFrame),
                      .columns = held,
                      .pieces = piecesOf(*line)});
    }
    const size_t table = TableUnderBalancedColumns(rows);
    if (table == rows.size()) {
      out.push_back(set);
      continue;
    }
    const auto at = lines.begin() + static_cast<std::ptrdiff_t>(table);
    out.push_back(Band::CreateRunTextColum(Line::Array(lines.begin(), at), set->isColumnMode, set->columnRules));
    out.push_back(Band::CreateRunTextColum(Line::Array(at, lines.end()), false, set->columnRules));
  }
  return out;
}

// Columns that the page draws a row at a time, each row's left line and
// then its right line, leave no jump in text order between them, and a
// line's gaps are only where its text jumps: no river runs down between
// the columns, and each row would be one line, its halves a tab apart.
// White as wide as a column gap down every line of a set parts columns all
// the same where the text on both sides of it reads as columns of running
// text (short lines of it too), by the rule that sets text columns apart
// in every format, and the lines on both sides are the wrapped lines of
// their words. What a page aligns as one line does not: a label and its
// value, leaders and their page numbers, a row of figures hold a word or
// two a side, or a cell's white inside, and labels and entries set a line
// each are no wrapped lines. Adds those rivers to the set.
void openRiversOfColumnsDrawnAcross(Band& set) {
  const Line::Array& lines = set.lineArray();
  if (!set.isColumnMode || lines.size() < kLeastColumnBandLines || !set.columGroupArray.empty()) return;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  using Spans = std::vector<std::pair<double, double>>;
  Spans white{{-kInf, kInf}}, next;
  for (const auto& line : lines) {
    const Spans pieces = pieceSpansOf(*line);
    next.clear();
    for (const auto& [lo, hi] : white) {
      double from = lo;
      for (const auto& [left, right] : pieces) {
        if (right <= from) continue;
        if (left >= hi) break;
        if (left > from) next.emplace_back(from, left);
        from = std::max(from, right);
      }
      if (from < hi) next.emplace_back(from, hi);
    }
    std::swap(white, next);
    if (white.size() < 3) return;  // only the white left and right of the text
  }
  // The stretches no river of the set stands in yet, and the cuts between
  // all the set's columns with them.
  const std::vector<Rect>& rivers = set.spaceColumArray;
  Spans found;
  std::vector<double> cuts;
  for (size_t k = 1; k + 1 < rivers.size(); ++k) cuts.push_back(rivers[k].origin.x + rivers[k].size.width / 2);
  for (size_t k = 1; k + 1 < white.size(); ++k) {
    const auto [lo, hi] = white[k];
    if (std::any_of(cuts.begin(), cuts.end(), [&](double x) { return x >= lo && x <= hi; })) continue;
    found.push_back(white[k]);
  }
  if (found.empty()) return;
  for (const auto& [lo, hi] : found) cuts.push_back((lo + hi) / 2);
  std::sort(cuts.begin(), cuts.end());
  const auto columnAt = [&](double x) {
    return static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), x) - cuts.begin());
  };
  std::vector<TextColumnFill> fills(cuts.size() + 1);
  for (const auto& line : lines) {
    struct Side {
      double left = kInf, right = -kInf;
      LineWords words;
    };
    std::vector<Side> sides(fills.size());
    RunArray runs = line->runTextArray();
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
      return a->displayRect().origin.x < b->displayRect().origin.x;
    });
    for (const auto& run : runs) {
      const Rect r = run->displayRect();
      const double size = std::fabs(run->ctmInfo.fontSize.width);
      if (run->isBankSpaceRunText() || !docxmeasure::isFiniteRect(r)) continue;
      const size_t c = columnAt(r.origin.x + r.size.width / 2);
      Side& side = sides[c];
      side.left = std::min(side.left, r.origin.x);
      side.right = std::max(side.right, r.origin.x + r.size.width);
      side.words.add(r.origin.x, r.origin.x + r.size.width, size, run->runText());
      if (size > 0) fills[c].textSize = std::min(fills[c].textSize, size);
    }
    for (size_t c = 0; c < fills.size(); ++c) {
      if (!(sides[c].left < sides[c].right)) continue;
      TextColumnFill& fill = fills[c];
      ++fill.lines;
      fill.left = std::min(fill.left, sides[c].left), fill.right = std::max(fill.right, sides[c].right);
      fill.widths.push_back(sides[c].right - sides[c].left);
      fill.words.push_back(sides[c].words);
    }
  }
  const Rect& frame = set.columGroupFrame;
  bool opened = false;
  for (const auto& [lo, hi] : found) {
    const size_t c = columnAt((lo + hi) / 2);
    if (!HoldRunningTextSideBySide(fills[c - 1], fills[c]) ||
        !HoldsWrappedLinesOfText(fills[c - 1].words, fills[c - 1].right) ||
        !HoldsWrappedLinesOfText(fills[c].words, fills[c].right))
      continue;
    set.spaceColumArray.push_back(Rect{{lo, frame.origin.y}, {hi - lo, frame.size.height}});
    opened = true;
  }
  if (opened)
    std::sort(set.spaceColumArray.begin(), set.spaceColumArray.end(),
              [](const Rect& a, const Rect& b) { return a.origin.x < b.origin.x; });
}

// A column of the set goes on alone below its neighbours' ends (the rest of
// a column beside a short one, after a heading, or its footnotes): the band
// below stands in that column alone, and no other column of the set reaches
// as low. White that would end the set elsewhere (a heading's space, the
// space above notes) then stands inside the column, up to this many of the
// lines' heights.
constexpr double kColumnGoesOnLines = 4.0;

bool columnGoesOnBelow(const Band& current, const Band& lower, double gap, double lineHeight) {
  const std::vector<Rect>& rivers = current.spaceColumArray;
  if (rivers.size() < 3 || gap > kColumnGoesOnLines * lineHeight) return false;
  const uint64_t held = columnsHeld(lower, rivers);
  if (std::popcount(held) != 1) return false;
  const auto column = static_cast<size_t>(std::countr_zero(held));
  // The lowest bottom of that column's runs, and of all the other columns'.
  double columnBottom = -std::numeric_limits<double>::infinity(), othersBottom = columnBottom;
  for (const auto& line : current.lineArray())
    for (const auto& run : line->runTextArray()) {
      const Rect r = run->displayRect();
      double& b = std::min(columnOf(r, rivers), rivers.size() - 1) == column ? columnBottom : othersBottom;
      b = std::max(b, bottomOf(r));
    }
  return !(othersBottom >= columnBottom);
}

// Whether bands[first..h-1], already joined as `current`, may take band h
// as well, joined as `extension`.
bool mayExtend(const Band::Array& bands, size_t first, size_t h, Band& current, Band& extension) {
  const Band& upper = *bands[h - 1];
  const Band& lower = *bands[h];
  const double gap = lower.columGroupFrame.origin.y - bottomOf(upper.columGroupFrame);
  const float smaller = std::min(static_cast<float>(upper.lineArray().back()->lineFrame.size.height),
                                 static_cast<float>(lower.lineArray().front()->lineFrame.size.height));
  const double threshold = std::max(5.0, static_cast<double>(1.5f * smaller));
  const size_t riversExtension = extension.spaceColumArray.size();
  const size_t riversCurrent = current.spaceColumArray.size();
  if (riversExtension < riversCurrent) return false;
  if (lower.spaceColumArray.size() > riversExtension) return false;
  if (riversExtension == riversCurrent)
    return (!(gap > threshold) || columnGoesOnBelow(current, lower, gap, smaller)) &&
           extension.isPDFScanIndexContinuousRunTextInEveryColum();
  if (gap > threshold) return false;
  if (h + 2 < bands.size()) {
    const double nextGap = bands[h + 1]->columGroupFrame.origin.y - bottomOf(lower.columGroupFrame);
    // A band that starts more columns than the set above starts a set of
    // its own where it stands nearer the band below than the set. A band
    // that the band below reaches into (a drop capital's lines, deeper than
    // the line beside them) is no nearer to it for that: it goes on with
    // the set where it follows at no more than the set's own white between
    // its lines (a column that starts beside a picture at the top of the
    // column left of it, the others starting under the picture).
    const bool goesOn = nextGap < 0 && h >= first + 2 &&
                        !(gap > upper.columGroupFrame.origin.y - bottomOf(bands[h - 2]->columGroupFrame));
    if (gap > nextGap && !goesOn) return false;
  }
  return true;
}

// A line of one column alone, with white above and below it across the
// page, under which two or more of the columns above start together (a
// heading between two runs of columns), starts a set of its own: the
// columns above it are read before it, those below after. Below a heading
// in a column that goes on under a short neighbour, that column alone goes
// on.
bool isHeadingBetweenColumnRuns(const Band::Array& bands, size_t h, const Band& current) {
  const std::vector<Rect>& rivers = current.spaceColumArray;
  if (rivers.size() < 3 || h == 0 || h + 1 >= bands.size() || bands[h]->lineArray().size() != 1) return false;
  const uint64_t own = columnsHeld(*bands[h], rivers);
  if (std::popcount(own) != 1) return false;
  const Rect& heading = bands[h]->columGroupFrame;
  const double height = heading.size.height, space = 0.3 * height;
  if (heading.origin.y - bottomOf(bands[h - 1]->columGroupFrame) < space ||
      bands[h + 1]->columGroupFrame.origin.y - bottomOf(heading) < space)
    return false;
  // The columns that start within three of its heights below it, and where.
  uint64_t below = 0;
  double firstStart = 0, lastStart = 0;
  for (size_t k = h + 1; k < bands.size(); ++k) {
    const double top = bands[k]->columGroupFrame.origin.y;
    if (top - bottomOf(heading) > 3 * height) break;
    const uint64_t held = columnsHeld(*bands[k], rivers);
    if ((held & ~below) == 0) continue;
    if (below == 0) firstStart = top;
    lastStart = top;
    below |= held;
  }
  return std::popcount(below) >= 2 && lastStart - firstStart <= 1.5 * height;
}

// Consecutive bands joined while their rivers agree and they stand close.
Band::Array columSetsOfBands(const Band::Array& bands) {
  Band::Array sets;
  size_t m = 0;
  while (m < bands.size()) {
    std::shared_ptr<Band> current = bands[m];
    size_t covered = 1;
    for (size_t h = m + 1; h < bands.size(); ++h) {
      if (isHeadingBetweenColumnRuns(bands, h, *current)) break;
      auto extension = Band::Joined(*current, *bands[h], true);
      if (!mayExtend(bands, m, h, *current, *extension)) break;
      current = std::move(extension);
      covered = h - m + 1;
    }
    sets.push_back(std::move(current));
    m += covered;
  }
  return sets;
}

// Each leading run of sets that `find` picks is replaced by one set of all
// their lines in the given mode.
template <class Find>
Band::Array mergeColumSets(const Band::Array& sets, Find find, bool columnMode) {
  Band::Array merged;
  Band::Array rest = sets;
  while (!rest.empty()) {
    Band::Array taken = find(rest);
    if (taken.empty()) taken = {rest.front()};
    removeAll(rest, taken);
    if (taken.size() == 1) {
      merged.push_back(taken.front());
      continue;
    }
    Line::Array lines;
    for (const auto& set : taken) lines.insert(lines.end(), set->lineArray().begin(), set->lineArray().end());
    merged.push_back(Band::CreateRunTextColum(lines, columnMode, taken.front()->columnRules));
  }
  return merged;
}

// The leading sets that may be joined with the first, up to a heading
// between two runs of columns.
Band::Array findMergeUpToHeading(const Band::Array& sets) {
  Band::Array taken = Band::FindMergeRunTextColumArray(sets);
  // The sets above the k-th, joined one below the other.
  std::shared_ptr<Band> above;
  for (size_t k = 1; k < taken.size(); ++k) {
    above = k == 1 ? Band::CreateRunTextColum(sets.front()->lineArray(), true, sets.front()->columnRules)
                   : Band::Joined(*above, *sets[k - 1], true);
    if (isHeadingBetweenColumnRuns(sets, k, *above)) {
      taken.resize(k);
      break;
    }
  }
  return taken;
}

// `gone` sorted.
void removeRuns(RunArray& runs, const std::vector<const VQDocxRunText*>& gone) {
  if (gone.empty()) return;
  std::erase_if(runs, [&](const auto& run) { return holds(gone, run.get()); });
}

// Every run is in one line until the lines are processed; the runs that no
// line holds afterwards were joined into another piece.
void forgetJoinedPieces(RunArray& runs, const Line::Array& lines, const std::function<void(const RunArray&)>& joined) {
  // Sorted, for a page's thousands of glyphs.
  std::vector<const VQDocxRunText*> held;
  for (const auto& line : lines)
    for (const auto& run : line->runTextArray()) held.push_back(run.get());
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  if (held.size() == runs.size()) return;
  RunArray pieces;
  pieces.reserve(runs.size() - held.size());
  size_t kept = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (!holds(held, runs[k].get())) pieces.push_back(std::move(runs[k]));
    else if (kept++ != k) runs[kept - 1] = std::move(runs[k]);
  }
  runs.resize(kept);
  joined(pieces);
}

// Whether a column group, `lines`, holds columns of its own that a line
// across them parts: the lines' pieces narrower than half the group (and a
// little more) leave a gutter, lines stand on both sides of it above such a
// line and below it, and the line reaches from the middle of the column left
// of the gutter to the middle of the one right of it (a quote spanning a
// story's columns, not a line of one of them reaching into the gutter).
bool holdsColumnsAcrossALine(Line::Array lines) {
  std::sort(lines.begin(), lines.end(),
            [](const auto& a, const auto& b) { return a->lineFrame.origin.y < b->lineFrame.origin.y; });
  std::vector<std::vector<std::pair<double, double>>> pieces;
  double left = std::numeric_limits<double>::infinity(), right = -left, size = left;
  for (const auto& line : lines) {
    const auto& p = pieces.emplace_back(pieceSpansOf(*line));
    if (p.empty()) continue;
    left = std::min(left, p.front().first);
    right = std::max(right, p.back().second);
    size = std::min(size, line->lineFrame.size.height);
  }
  if (!(left < right) || !std::isfinite(size)) return false;
  // The white between the narrow pieces, widest first.
  std::vector<std::pair<double, double>> narrow;
  for (const auto& p : pieces)
    for (const auto& s : p)
      if (s.second - s.first < 0.6 * (right - left)) narrow.push_back(s);
  std::sort(narrow.begin(), narrow.end());
  double gutterLeft = 0, gutterRight = 0, reach = left;
  for (const auto& s : narrow) {
    if (s.first - reach > gutterRight - gutterLeft) gutterLeft = reach, gutterRight = s.first;
    reach = std::max(reach, s.second);
  }
  if (gutterRight - gutterLeft < kLeastColumnGapEm * size) return false;
  double leftHi = left, rightLo = right;
  for (const auto& s : narrow) {
    if (s.second <= gutterLeft) leftHi = std::max(leftHi, s.second);
    else rightLo = std::min(rightLo, s.first);
  }
  const double from = (left + leftHi) / 2, to = (rightLo + right) / 2;
  // For each line, whether it holds text left of the gutter (1), right of
  // it (2), or runs across the columns (4).
  std::vector<unsigned> sides;
  for (const auto& p : pieces) {
    unsigned side = 0;
    for (const auto& s : p) {
      if (s.second <= gutterLeft) side |= 1;
      else if (s.first >= gutterRight) side |= 2;
      else if (s.first <= from && s.second >= to) side |= 4;
      else return false;  // a piece in the gutter: no clean columns
    }
    sides.push_back(side);
  }
  const auto both = [&](auto first, auto last) {
    size_t l = 0, r = 0;
    for (auto k = first; k != last; ++k) l += (*k & 1) != 0, r += (*k & 2) != 0;
    return l >= kLeastColumnBandLines && r >= kLeastColumnBandLines;
  };
  for (auto k = sides.begin(); k != sides.end(); ++k)
    if (*k == 4 && both(sides.begin(), k) && both(k + 1, sides.end())) return true;
  return false;
}

}  // namespace

Band::Array AssembleColumSets(RunArray& runs, const TextAssemblyMode& mode, const std::function<void()>& renumber,
                              std::vector<RunArray>& dropCapitals, const std::function<void(const RunArray&)>& joined) {
  // Text painted several times at one place keeps one copy.
  const auto duplicates = duplicateRuns(runs, mode.keepLastDuplicate);
  removeRuns(runs, duplicates);
  if ((mode.renumberAlways || !duplicates.empty()) && renumber) renumber();

  std::vector<const VQDocxRunText*> removed;
  std::vector<RunArray> lineRuns = lineRunsOf(runs, mode.trimBlanks, removed);
  std::sort(removed.begin(), removed.end());
  removeRuns(runs, removed);
  if ((mode.renumberAlways || !removed.empty()) && renumber) renumber();
  // A line's gaps tell words from columns by text order: runs that follow
  // each other in it are words of one line, a jump is text set elsewhere.
  // Numbered before the dropped runs left, the blank glyphs that words of
  // one string were spaced with would leave a jump at every word gap, and
  // every word gap would become a river. A line is processed as it is made.
  Line::Array lines;
  lines.reserve(lineRuns.size());
  for (auto& line : lineRuns) lines.push_back(std::make_shared<Line>(std::move(line)));
  lineRuns.clear();
  if (joined) forgetJoinedPieces(runs, lines, joined);
  // A note in the margin is no part of the line it stands beside: it would
  // read in the middle of the line's sentence and widen the line past the
  // column, so that the paragraph parts around it.
  for (auto& note : TakeNotesDrawnOverText(lines)) dropCapitals.push_back(std::move(note));
  for (auto& note : TakeMarginNotes(lines)) dropCapitals.push_back(std::move(note));

  // Bands of lines that overlap vertically, top to bottom.
  std::vector<Line::Array> groups;
  Line::Array working = lines;
  while (!working.empty()) {
    VQPageClock::Check();
    Line::Array band = Line::FindIntersectRunTextLineArrayY(working);
    if (band.empty()) band = {working.front()};
    removeAll(working, band);
    Line::Array group = band.size() >= 2 ? rebuildBand(band, dropCapitals) : band;
    if (group.empty()) continue;
    // In the order of the base lines most of their characters stand on: a
    // line merged with a drop capital beside it is read where its text is,
    // not where the capital's foot is.
    groups.push_back(Line::SortRunTextLineArrayByMainBaseLine(group));
  }
  const auto bandsOf = [&](const std::shared_ptr<Band::ColumnRules>& rules) {
    Band::Array bands;
    bands.reserve(groups.size());
    for (const auto& group : groups) bands.push_back(Band::CreateRunTextColum(group, mode.columnMode, rules));
    return bands;
  };

  if (!mode.joinBandsByRivers) {
    Band::Array sets = mergeColumSets(bandsOf(nullptr), &Band::FindMergeRunTextColumArray, mode.columnMode);
    for (const auto& set : sets) set->createColumGroup();
    return sets;
  }
  const auto setsOf = [&](const std::shared_ptr<Band::ColumnRules>& rules) {
    Band::Array sets = columSetsOfBands(bandsOf(rules));
    sets = mergeColumSets(sets, &findMergeUpToHeading, mode.columnMode);
    sets = mergeColumSets(sets, &Band::FindSingleRunTextColumArray, false);
    sets = detachTablesUnderColumns(sets);
    for (const auto& set : sets) {
      VQPageClock::Check();
      openRiversOfColumnsDrawnAcross(*set);
      set->createColumGroup();
      set->optimizeColumnSpaces();
      set->createColumGroup();
      set->optimizeColumnGroups();
    }
    return sets;
  };
  if (mode.columnRules.empty()) return setsOf(nullptr);
  // The rules keep rivers too narrow for columns open while the bands are
  // joined; if none of those parts the columns of a set in the end, the
  // page is joined again without them, so that the lines and rivers that a
  // rule runs beside join as they would without it.
  auto rules = std::make_shared<Band::ColumnRules>();
  rules->rules = mode.columnRules;
  Band::Array sets = setsOf(rules);
  if (!rules->keptNarrowRiver ||
      std::any_of(sets.begin(), sets.end(), [](const auto& set) { return set->hasNarrowRuledRiver(); }))
    return sets;
  return setsOf(nullptr);
}

std::vector<Sidebar> ColumnsHoldingColumns(const Band::Array& sets) {
  std::vector<Sidebar> found;
  for (const auto& set : sets) {
    const Band::GroupArray& groups = set->columGroupArray;
    if (groups.size() < 2) continue;
    std::vector<double> widths;
    for (const auto& group : groups) {
      double left = std::numeric_limits<double>::infinity(), right = -left;
      for (const auto& line : group) {
        left = std::min(left, line->lineFrame.origin.x);
        right = std::max(right, line->lineFrame.origin.x + line->lineFrame.size.width);
      }
      widths.push_back(left < right ? right - left : 0);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      const bool besideNarrow = (g > 0 && widths[g] >= kSidebarWidths * widths[g - 1]) ||
                                (g + 1 < groups.size() && widths[g] >= kSidebarWidths * widths[g + 1]);
      if (!besideNarrow || !holdsColumnsAcrossALine(groups[g])) continue;
      // The narrow neighbour (the sidebar) leaves, so that the wide column's own columns part the page.
      const size_t side = g > 0 && widths[g] >= kSidebarWidths * widths[g - 1] ? g - 1 : g + 1;
      Sidebar& sidebar = found.emplace_back();
      sidebar.setBottom = bottomOf(set->columGroupFrame);
      for (const auto& line : groups[side])
        sidebar.runs.insert(sidebar.runs.end(), line->runTextArray().begin(), line->runTextArray().end());
      break;
    }
  }
  return found;
}

namespace {

// Where a column group's lines stand, and how many there are.
struct GroupExtent {
  double left = std::numeric_limits<double>::infinity(), right = -left, top = left, bottom = -left;
  size_t lines = 0;
  bool any() const { return lines > 0; }
  void add(const Rect& r) {
    left = std::min(left, r.origin.x);
    right = std::max(right, r.origin.x + r.size.width);
    top = std::min(top, r.origin.y);
    bottom = std::max(bottom, bottomOf(r));
    ++lines;
  }
};

GroupExtent extentOf(const Line::Array& group) {
  GroupExtent e;
  for (const auto& line : group) {
    const Rect& f = line->lineFrame;
    if (docxmeasure::isFiniteRect(f)) e.add(f);
  }
  return e;
}

// The frame of `frames` drawn round `box` that keeps clear of `beside`: it
// holds the box's lines with at most `pad` to spare on each side.
const Rect* frameRound(const GroupExtent& box, const GroupExtent& beside, const std::vector<Rect>& frames, double pad) {
  constexpr double kSlack = 1.0;
  for (const Rect& f : frames) {
    const double left = f.origin.x, right = left + f.size.width, top = f.origin.y, bottom = top + f.size.height;
    const bool holds = left <= box.left + kSlack && right >= box.right - kSlack && top <= box.top + kSlack &&
                       bottom >= box.bottom - kSlack;
    const bool tight =
        box.left - left <= pad && right - box.right <= pad && box.top - top <= pad && bottom - box.bottom <= pad;
    const bool clear = right <= beside.left + kSlack || left >= beside.right - kSlack;
    if (holds && tight && clear) return &f;
  }
  return nullptr;
}

// Whether set `s`'s neighbour above or below, no more than `gap` away, has
// a group of two lines or more reaching from `left` to `right` (give or
// take `reach`): a column that goes on across a box and the text beside it.
bool goesOnAcross(const Band::Array& sets, size_t s, double left, double right, double gap, double reach) {
  const Rect& own = sets[s]->columGroupFrame;
  for (size_t n : {s + 1, s - 1}) {
    if (n >= sets.size()) continue;  // s - 1 wraps for the first set
    const Rect& other = sets[n]->columGroupFrame;
    const double apart = n > s ? other.origin.y - bottomOf(own) : own.origin.y - bottomOf(other);
    if (apart > gap || apart < -reach) continue;
    for (const auto& group : sets[n]->columGroupArray) {
      const GroupExtent e = extentOf(group);
      if (e.lines >= 2 && std::fabs(e.left - left) <= reach && std::fabs(e.right - right) <= reach) return true;
    }
  }
  return false;
}

// The runs of set `s` inside one of `frames` that the paragraph's lines run
// beside: a box floating in a one-column page, whose lines fall in the same
// column group as the paragraph's lines level with them, and are read one
// of each in turn. It is a box beside text as a group of its own would be
// when text stands clear beside the frame level with it, the frame holds
// the runs inside with at most `gap` to spare above and below them and on
// the side they are set against (a box is often wider than its lines), and
// two lines or more of the set reach across both, no more than `gap` above
// or below the frame.
RunArray boxBesideLinesOfItsGroup(const Band::Array& sets, size_t s, const std::vector<Rect>& frames, double gap,
                                  double& textTop) {
  constexpr double kSlack = 1.0;
  const auto& lines = sets[s]->lineArray();
  // The set's runs in the order they are read, and their places by top: a
  // frame looks only at the runs that can reach it, so a ruled page of
  // thousands of cells, each a frame, is not read once a cell.
  struct Placed {
    Rect rect;
    const RunArray::value_type* run;
  };
  std::vector<Placed> placed;
  double tallest = 0;
  for (const auto& line : lines)
    for (const auto& run : line->runTextArray())
      if (const Rect r = run->displayRect(); docxmeasure::isFiniteRect(r)) {
        placed.push_back({r, &run});
        tallest = std::max(tallest, r.size.height);
      }
  std::vector<uint32_t> byTop(placed.size());
  for (uint32_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  std::stable_sort(byTop.begin(), byTop.end(),
                   [&](uint32_t a, uint32_t b) { return placed[a].rect.origin.y < placed[b].rect.origin.y; });
  std::vector<uint32_t> reach;
  for (const Rect& f : frames) {
    const double left = f.origin.x, right = left + f.size.width, top = f.origin.y, bottom = top + f.size.height;
    GroupExtent box, text;
    RunArray runs;
    bool crossed = false;
    // Runs whose top lies above the frame's bottom and at most the tallest
    // run's height above its top, taken again in reading order (all of them
    // for a frame without a place, as every comparison with it fails).
    reach.clear();
    if (std::isnan(top) || std::isnan(bottom)) {
      for (uint32_t i = 0; i < placed.size(); ++i) reach.push_back(i);
    } else {
      auto it = std::partition_point(byTop.begin(), byTop.end(),
                                     [&](uint32_t i) { return placed[i].rect.origin.y < top - tallest; });
      for (; it != byTop.end() && placed[*it].rect.origin.y < bottom; ++it) reach.push_back(*it);
      std::sort(reach.begin(), reach.end());
    }
    for (const uint32_t i : reach) {
      const Rect& r = placed[i].rect;
      if (r.origin.y >= bottom || bottomOf(r) <= top) continue;
      const double x = r.origin.x + r.size.width / 2, y = r.origin.y + r.size.height / 2;
      const bool within = x > left && x < right && y > top && y < bottom;
      if (!within) crossed |= r.origin.x + r.size.width > left + kSlack && r.origin.x < right - kSlack;
      (within ? box : text).add(r);
      if (within) runs.push_back(*placed[i].run);
    }
    const bool tight =
        box.top - top <= gap && bottom - box.bottom <= gap && (box.left - left <= gap || right - box.right <= gap);
    if (!box.any() || !text.any() || crossed || !tight) continue;
    const double from = std::min(left, text.left), to = std::max(right, text.right);
    size_t across = 0;
    bool near = false;
    for (const auto& line : lines) {
      const Rect& l = line->lineFrame;
      if (!docxmeasure::isFiniteRect(l) || std::fabs(l.origin.x - from) > gap ||
          std::fabs(l.origin.x + l.size.width - to) > gap || (l.origin.y < bottom && bottomOf(l) > top))
        continue;
      ++across;
      near |= l.origin.y - bottom <= gap && top - bottomOf(l) <= gap;
    }
    textTop = text.top;
    if (across >= 2 && near) return runs;
  }
  return {};
}

}  // namespace

std::vector<Sidebar> FramedBoxesBesideText(const Band::Array& sets, const std::vector<Rect>& frames) {
  std::vector<Sidebar> found;
  if (frames.empty()) return found;
  for (size_t s = 0; s < sets.size(); ++s) {
    const Band::GroupArray& groups = sets[s]->columGroupArray;
    std::vector<double> heights;
    for (const auto& line : sets[s]->lineArray()) heights.push_back(line->lineFrame.size.height);
    const double lineHeight = MedianOf(std::move(heights));
    if (!(lineHeight > 0)) continue;
    double textTop = 0;
    if (RunArray runs = boxBesideLinesOfItsGroup(sets, s, frames, 2 * lineHeight, textTop); !runs.empty()) {
      // Read in front of the paragraph whose lines start beside it (its
      // first line may stand higher than the box's text).
      Sidebar& sidebar = found.emplace_back();
      sidebar.setBottom = std::max(0.0, textTop - 1);
      sidebar.runs = std::move(runs);
      continue;
    }
    for (size_t b = 0; b < groups.size(); ++b) {
      const GroupExtent box = extentOf(groups[b]);
      if (!box.any()) continue;
      for (const size_t t : {b - 1, b + 1}) {
        if (t >= groups.size()) continue;  // b - 1 wraps for the first group
        const GroupExtent text = extentOf(groups[t]);
        if (!text.any()) continue;
        const Rect* frame = frameRound(box, text, frames, 2 * lineHeight);
        if (!frame) continue;
        const double left = std::min(frame->origin.x, text.left);
        const double right = std::max(frame->origin.x + frame->size.width, text.right);
        if (!goesOnAcross(sets, s, left, right, 2 * lineHeight, 2 * lineHeight)) continue;
        Sidebar& sidebar = found.emplace_back();
        sidebar.setBottom = -1;
        for (const auto& line : groups[b])
          sidebar.runs.insert(sidebar.runs.end(), line->runTextArray().begin(), line->runTextArray().end());
        break;
      }
    }
  }
  return found;
}

}  // namespace vq::docxtext

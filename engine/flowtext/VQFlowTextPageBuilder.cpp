#include "flowtext/VQFlowTextPageBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

#include "common/VQAccents.h"
#include "common/VQBidi.h"
#include "common/VQFractions.h"
#include "common/VQPageClock.h"
#include "common/VQPageRules.h"
#include "common/VQRadicals.h"
#include "common/VQStableOrder.h"
#include "common/VQTextColumns.h"
#include "flowtext/VQFlowTextColumnBands.h"
#include "flowtext/VQFlowTextLayoutParts.h"

namespace vq::flowtext {
namespace {

using namespace layout;

// A trial cut of a block into columns, pointing at the block's parts.
using BandColumn = std::vector<Part*>;
// Columns of the parts that `pointers` point at, moved out of where they are.
std::vector<Column> movedColumns(const std::vector<BandColumn>& pointers) {
  std::vector<Column> columns;
  columns.reserve(pointers.size());
  for (const BandColumn& c : pointers) {
    Column& column = columns.emplace_back();
    column.reserve(c.size());
    for (Part* p : c) column.push_back(std::move(*p));
  }
  return columns;
}

// Moves the run up or down to stand on `base`.
void setOnBase(Run& r, double base) {
  const double dy = base - r.base();
  r.ctmInfo.topLeft.y += dy;
  r.ctmInfo.bottomLeft.y += dy;
  if (r.ctmInfo.base) *r.ctmInfo.base += dy;
}

// Text set after `before` on its output line, `gap` from its end, starting
// with `after`, is a word apart: the shared word-gap rule in the smaller
// displayed type of the two (condensed type's word gaps are narrow).
bool isWordGapBetween(const Run& before, const Run& after, double gap) {
  return VQPDFIsWordGap(gap, VQPDFWordGapFontBetween(before.gapFont, after.gapFont));
}

// The glyphs a run shows: its characters other than blanks.
size_t shownGlyphs(const Run& r) {
  size_t n = 0;
  for (unsigned char c : r.runText) n += (c & 0xC0) != 0x80 && c != ' ';
  return n;
}

// The first `count` (at most `N`) of `runs` by left edge, from the left or
// from the right, into `out`, in that order: what std::partial_sort puts
// first. They are kept in order as the line is read once, each run that
// goes among them moved past the few further in, where a heap moves runs at
// every turn. False where two runs it meets tie (or an edge is not a
// number): which of them partial_sort puts first is its own, and the line
// is left for it to order.
template <size_t N>
bool endRunsOf(const std::vector<Run*>& runs, size_t count, bool fromLeft, std::vector<Run*>& out) {
  Run* taken[N];
  double keys[N];  // ascending: left edges, or right to left their negations
  size_t size = 0;
  // Which runs are taken does not hang on the order they are met in: the
  // runs, mostly left to right, are read from the end sought, so that most
  // are passed over at a glance.
  for (size_t k = 0; k < runs.size(); ++k) {
    Run* r = runs[fromLeft ? k : runs.size() - 1 - k];
    const double key = fromLeft ? r->left() : -r->left();
    if (size == count) {
      if (!(key < keys[size - 1])) {
        if (!(keys[size - 1] < key)) return false;
        continue;
      }
      --size;
    }
    size_t at = size;
    for (; at > 0 && key < keys[at - 1]; --at) keys[at] = keys[at - 1], taken[at] = taken[at - 1];
    if (at > 0 && !(keys[at - 1] < key)) return false;
    keys[at] = key, taken[at] = r;
    ++size;
  }
  out.assign(taken, taken + size);
  return true;
}

// Lines are in top-down order; the line a raised or lowered glyph belongs
// to is among the few lines around it.
void joinGlyphsSetAgainstLines(std::vector<Line>& lines) {
  constexpr size_t kMostGlyphs = 2, kNeighbours = 3;
  constexpr double kTouchEm = 0.5;
  // A glyph or two of a line standing this many of their ems or more from
  // the rest of it stand apart in it (a footnote mark in one column whose
  // bottom meets a line of the next column).
  constexpr double kApartEm = 2;
  // Glyphs of each line, counted once: a line that takes glyphs in has more
  // than enough already, and a line that gives them is not looked at again.
  // Only whether a line has none, a few or more counts, so counting stops
  // past the few: most lines are read no further than their first runs.
  std::vector<size_t> glyphs(lines.size(), 0);
  for (size_t i = 0; i < lines.size(); ++i)
    for (const auto& r : lines[i]) {
      glyphs[i] += shownGlyphs(r);
      if (glyphs[i] > kMostGlyphs) break;
    }
  // What a few runs cover, and their type size.
  struct Extent {
    double top, bottom, left, right, size = 0;
  };
  const auto extentOf = [](const std::vector<Run*>& runs) {
    Extent e{runs.front()->top(), runs.front()->bottom(), runs.front()->left(), runs.front()->right()};
    for (const Run* r : runs) {
      e.top = std::min(e.top, r->top()), e.bottom = std::max(e.bottom, r->bottom());
      e.left = std::min(e.left, r->left()), e.right = std::max(e.right, r->right());
      e.size = std::max(e.size, std::fabs(r->ctmInfo.fontSize.width));
    }
    return e;
  };
  // Sets `runs` (of line `i`) on the line near it whose height holds their
  // middle and whose text they touch; whether there was one.
  const auto setOnHost = [&](size_t i, const std::vector<Run*>& runs, size_t count) {
    const Extent e = extentOf(runs);
    const double middle = (e.top + e.bottom) / 2, touch = kTouchEm * std::max(e.size, 1.0);
    const size_t from = i >= kNeighbours ? i - kNeighbours : 0, to = std::min(lines.size(), i + kNeighbours + 1);
    for (size_t k = from; k < to; ++k) {
      auto& line = lines[k];
      if (k == i || glyphs[k] <= kMostGlyphs) continue;
      const auto host = std::find_if(line.begin(), line.end(), [&](const Run& r) {
        return r.top() < middle && middle < r.bottom() && std::fabs(r.ctmInfo.fontSize.width) >= e.size &&
               e.left < r.right() + touch && e.right > r.left() - touch;
      });
      if (host == line.end()) continue;
      // Flowing text has no raised letters: the glyphs are set on the line's
      // base line, its longest text's (the letter they touch may be raised
      // too).
      const double base = std::max_element(line.begin(), line.end(), [](const Run& a, const Run& b) {
                            return a.runText.size() < b.runText.size();
                          })->base();
      for (Run* r : runs) setOnBase(*r, base);
      line.runs.insert(line.runs.end(), runs.begin(), runs.end());
      glyphs[k] += count;
      return true;
    }
    return false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    auto& small = lines[i];
    if (glyphs[i] == 0 || glyphs[i] > kMostGlyphs) continue;
    if (!setOnHost(i, small.runs, glyphs[i])) continue;
    small.runs.clear();
    glyphs[i] = 0;
  }
  // A glyph or two at either end of a longer line, far from the rest of it,
  // may be raised or lowered against a line of their own column, whose
  // text they touch: the line they were grouped with is another column's,
  // whose base line happens to meet theirs.
  // Only the few runs at each end are put in order: every line of the page
  // is looked at.
  constexpr size_t kEndRuns = 4;
  std::vector<Run*> byX, apart;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (glyphs[i] <= kMostGlyphs || lines[i].size() < 2) continue;
    for (const bool first : {true, false}) {
      const size_t ordered = std::min(lines[i].size(), kEndRuns);
      if (!endRunsOf<kEndRuns>(lines[i].runs, ordered, first, byX)) {
        byX = lines[i].runs;
        std::partial_sort(
            byX.begin(), byX.begin() + static_cast<std::ptrdiff_t>(ordered), byX.end(),
            [&](const Run* a, const Run* b) { return first ? a->left() < b->left() : a->left() > b->left(); });
      }
      // The runs at that end up to a gap of kApartEm, if they show few
      // glyphs.
      apart.clear();
      size_t shown = 0;
      double reach = 0;
      bool found = false;
      for (size_t n = 0; n + 1 < ordered && !found && shown <= kMostGlyphs; ++n) {
        const Run* r = byX[n];
        apart.push_back(byX[n]);
        shown += shownGlyphs(*r);
        reach = n == 0 ? (first ? r->right() : r->left())
                       : (first ? std::max(reach, r->right()) : std::min(reach, r->left()));
        const double gap = first ? byX[n + 1]->left() - reach : reach - byX[n + 1]->right();
        found = gap >= kApartEm * std::fabs(r->ctmInfo.fontSize.width);
      }
      if (!found || shown == 0 || shown > kMostGlyphs) continue;
      if (!setOnHost(i, apart, shown)) continue;
      auto& runs = lines[i].runs;
      runs.erase(std::remove_if(runs.begin(), runs.end(),
                                [&](Run* r) { return std::find(apart.begin(), apart.end(), r) != apart.end(); }),
                 runs.end());
    }
  }
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto& l) { return l.empty(); }), lines.end());
}

// A drop capital's type is at least this many times the text's beside it.
constexpr double kDropCapitalSizeRatio = 2;

// A drop capital, a letter or two of large type beside the first lines of
// its paragraph, shares a baseline with the last of those lines (or with
// none), and its top lies below the first line's: read by either, it would
// follow the first line. It is set on the first line beside it instead,
// before that line's text, as a reader reads it. Lines are in top-down
// order; the lines beside a capital are among the few around its own.
void setDropCapitalsOnTheirFirstLine(std::vector<Line>& lines) {
  constexpr size_t kMostGlyphs = 2, kNeighbours = 8, kLeastLinesBeside = 2;
  constexpr double kLeastSizeRatio = kDropCapitalSizeRatio;
  constexpr double kReachEm = 1;  // the text beside it starts within this many of the capital's ems
  // What a line's runs reach, so that a line with no run large enough to be
  // a capital, or none small enough or low enough to stand beside one, is
  // passed over unread. Bounds only widen: a run taken out of a line leaves
  // them as they were.
  struct Reach {
    double leastSize = std::numeric_limits<double>::infinity();
    double mostSize = 0;
    double leastBottom = std::numeric_limits<double>::infinity();
    double mostBottom = -std::numeric_limits<double>::infinity();
    void add(const Run& r) {
      const double size = std::fabs(r.ctmInfo.fontSize.width);
      leastSize = std::min(leastSize, size);
      mostSize = std::max(mostSize, size);
      leastBottom = std::min(leastBottom, r.bottom());
      mostBottom = std::max(mostBottom, r.bottom());
    }
  };
  // One reading of the page's runs gives every line's reach and both ends
  // of the page's sizes: only type twice the page's smallest can be a
  // capital beside smaller text.
  std::vector<Reach> reach(lines.size());
  double smallest = 0, largest = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    for (const auto& r : lines[i]) {
      reach[i].add(r);
      const double size = std::fabs(r.ctmInfo.fontSize.width);
      if (size > 0 && (smallest == 0 || size < smallest)) smallest = size;
    }
  for (const Reach& in : reach) largest = std::max(largest, in.mostSize);
  // A page of one size of type, or of sizes close together, has no capital.
  const auto largeEnough = [&](double size) { return size >= kLeastSizeRatio * smallest && size > 0; };
  if (!largeEnough(largest)) return;
  const auto topOf = [](const Line& line) {
    double top = line.front().top();
    for (const auto& r : line) top = std::min(top, r.top());
    return top;
  };
  std::vector<const Run*> placed;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!largeEnough(reach[i].mostSize)) continue;
    for (size_t ri = 0; ri < lines[i].size();) {
      const Run& capital = lines[i][ri];
      const double size = std::fabs(capital.ctmInfo.fontSize.width);
      if (!largeEnough(size)) {
        ++ri;
        continue;
      }
      const size_t glyphs = shownGlyphs(capital);
      // A capital set on its first line already stays there: beside that
      // line it would find the lines above as its own.
      if (glyphs == 0 || glyphs > kMostGlyphs || std::find(placed.begin(), placed.end(), &capital) != placed.end()) {
        ++ri;
        continue;
      }
      // A line whose text starts right beside the capital, its bottom within
      // the capital's height.
      const auto beside = [&](size_t k) {
        const Reach& in = reach[k];
        if (!(in.leastSize * kLeastSizeRatio <= size) || !(in.mostBottom > capital.top()) ||
            !(in.leastBottom <= capital.bottom() + kPartJoin))
          return false;
        // A line that runs over the capital's place (a heading above it
        // that its top reaches into) is not beside it.
        if (std::any_of(lines[k].begin(), lines[k].end(), [&](const Run& r) {
              return &r != &capital && r.left() < capital.right() - kPartJoin && r.right() > capital.left() + kPartJoin;
            }))
          return false;
        return std::any_of(lines[k].begin(), lines[k].end(), [&](const Run& r) {
          const double gap = r.left() - capital.right();
          return &r != &capital && gap > -kPartJoin && gap < kReachEm * size && r.bottom() > capital.top() &&
                 r.bottom() <= capital.bottom() + kPartJoin &&
                 std::fabs(r.ctmInfo.fontSize.width) * kLeastSizeRatio <= size;
        });
      };
      size_t count = 0, host = lines.size();
      const size_t from = i >= kNeighbours ? i - kNeighbours : 0, to = std::min(lines.size(), i + kNeighbours + 1);
      for (size_t k = from; k < to; ++k) {
        if (!beside(k)) continue;
        ++count;
        if (host == lines.size() || topOf(lines[k]) < topOf(lines[host])) host = k;
      }
      if (count < kLeastLinesBeside || host == i) {
        ++ri;
        continue;
      }
      Run* moved = lines[i].runs[ri];
      double base = lines[host].front().base();
      const Run* next = nullptr;  // the text right beside it
      for (const auto& r : lines[host]) {
        base = std::max(base, r.base());
        if (r.left() > moved->right() - kPartJoin && (!next || r.left() < next->left())) next = &r;
      }
      setOnBase(*moved, base);
      // The capital is its word's first letter: it reaches to the text
      // beside it, so that the two are read as one word.
      if (next && next->left() - moved->right() < kReachEm * size)
        moved->textWidth = std::max(moved->textWidth, next->left() - moved->left());
      lines[i].runs.erase(lines[i].runs.begin() + static_cast<std::ptrdiff_t>(ri));
      reach[host].add(*moved);
      lines[host].runs.push_back(moved);
      placed.push_back(moved);
    }
  }
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto& l) { return l.empty(); }), lines.end());
}

// 2. Lines: the first remaining run and every later one on its line: its
// bottom or its baseline within the tolerance (faces of one line reach
// down differently: a Latin full stop among Hangul syllables). The later
// runs of a line are found through the runs ordered by bottom and by
// baseline, so a page of many runs is not compared run against run.
std::vector<Line> groupIntoLines(std::vector<Run>& runs, const std::vector<size_t>& topDown) {
  const auto sorted = [&](size_t i) -> Run& { return runs[topDown[i]]; };
  std::vector<Line> lines;
  // Each run's bottom and baseline, worked out once and side by side, for
  // the sorts and searches below.
  std::vector<double> bottoms(runs.size()), bases(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) bottoms[i] = sorted(i).bottom(), bases[i] = sorted(i).base();
  // The runs ordered by each measure, the measure beside the run so that
  // sorting and searching read one array; only the set of runs in a range
  // is used, so the order among equal measures does not matter.
  using Keyed = std::pair<double, size_t>;
  const auto orderedBy = [&](const std::vector<double>& measure) {
    std::vector<Keyed> order(measure.size());
    for (size_t i = 0; i < measure.size(); ++i) order[i] = {measure[i], i};
    // Runs of one size down the page come with their bottoms in order.
    if (inOrder(order)) return order;
    if (std::none_of(order.begin(), order.end(), [](const Keyed& k) { return std::isnan(k.first); }))
      sortKeepingOrder(order);
    else std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) { return a.first < b.first; });
    return order;
  };
  const std::vector<Keyed> byBottom = orderedBy(bottoms), byBase = orderedBy(bases);
  // Flags a byte each: read and set for every run found, packed bits cost
  // a shift and a mask at every turn.
  std::vector<char> taken(runs.size(), false);
  // The runs found for the line, each once, and the span of their places:
  // read back in place order from a span not much longer than the line,
  // they need no sort.
  std::vector<size_t> found;
  std::vector<char> marked(runs.size(), false);
  size_t least = 0, most = 0;
  // Adds the runs after `i` whose `measure` lies within the tolerance of
  // `at`, from `order` (the runs sorted by that measure).
  auto collect = [&](const std::vector<Keyed>& order, size_t i, double at) {
    // A range wider than the tolerance; the exact test follows.
    const auto from = std::lower_bound(order.begin(), order.end(), at - 2 * kSameBaseline,
                                       [](const Keyed& k, double v) { return k.first < v; });
    const auto to = std::upper_bound(from, order.end(), at + 2 * kSameBaseline,
                                     [](double v, const Keyed& k) { return v < k.first; });
    for (auto it = from; it != to; ++it)
      if (const size_t k = it->second; k > i && !taken[k] && !marked[k] && std::fabs(it->first - at) < kSameBaseline) {
        marked[k] = true;
        least = found.empty() ? k : std::min(least, k);
        most = found.empty() ? k : std::max(most, k);
        found.push_back(k);
      }
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    if (taken[i]) continue;
    VQPageClock::Check();
    found.clear();
    collect(byBottom, i, bottoms[i]);
    collect(byBase, i, bases[i]);
    if (!found.empty() && most - least < 4 * found.size()) {
      found.clear();
      for (size_t k = least; k <= most; ++k)
        if (marked[k]) found.push_back(k);
    } else {
      std::sort(found.begin(), found.end());
    }
    for (size_t k : found) marked[k] = false;
    Line line;
    line.runs.reserve(found.size() + 1);
    line.runs.push_back(&sorted(i));
    taken[i] = true;
    for (size_t j : found) {
      line.runs.push_back(&sorted(j));
      taken[j] = true;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// 3-4. Each line in x order, cut into parts; `leftMost` comes down to the
// least left edge of the lines.
// The parts' runs are laid out in `inXOrder`, which must outlive them.
std::vector<SectLine> cutLinesIntoParts(std::vector<Line>& lines, float& leftMost, std::vector<Run*>& inXOrder) {
  std::vector<SectLine> sectLines;
  sectLines.reserve(lines.size());
  std::vector<size_t> partStarts;
  // Laid out once at its full length: the parts point into it.
  size_t count = 0;
  for (const auto& line : lines) count += line.size();
  inXOrder.clear();
  inXOrder.reserve(count);
  for (auto& line : lines) {
    VQPageClock::Check();
    // The line is read in x order where it stands, and its runs moved once,
    // into parts of their final length.
    const std::vector<size_t> xOrder = fullOrderBy(line.runs, [](const Run* r) { return r->left(); });
    leftMost = std::min(leftMost, static_cast<float>(line[xOrder.front()].left()));
    partStarts.clear();
    for (size_t k = 0; k < xOrder.size(); ++k) {
      Run& r = line[xOrder[k]];
      // A glyph set back over the one before by up to half an em (the
      // raised letter of a logo) continues it too.
      const double gap = k == 0 ? 0 : r.left() - line[xOrder[k - 1]].right();
      const double overlap = kMostOverlapEm * std::fabs(r.ctmInfo.fontSize.width);
      if (k == 0 || gap >= kPartJoin || gap <= -std::max(kPartJoin, overlap)) {
        partStarts.push_back(k);
      } else if (const Run& before = line[xOrder[k - 1]];
                 ((r.wordGapBefore && r.pdfScanIndex == before.pdfScanIndex + 1) ||
                  (gap > 0 && isWordGapBetween(before, r, gap))) &&
                 !r.runText.empty() && r.runText.front() != ' ' && !before.runText.empty() &&
                 before.runText.back() != ' ') {
        // A word gap too narrow to part the runs here (small or condensed
        // type): one the capture saw after the run drawn just before, or
        // one by the rule. The rule's least word gap is more than nothing:
        // glyphs that touch or overlap the one before, most of a word's,
        // are not measured against it. (A run drawn before the one it
        // follows on the line, as an accent before its letter, had its
        // capture's gap elsewhere.)
        r.runText.insert(r.runText.begin(), ' ');
      }
    }
    Run* const* const lineStart = inXOrder.data() + inXOrder.size();
    for (size_t k : xOrder) inXOrder.push_back(&line[k]);
    SectLine sl;
    sl.reserve(partStarts.size());
    for (size_t p = 0; p < partStarts.size(); ++p) {
      const size_t end = p + 1 < partStarts.size() ? partStarts[p + 1] : xOrder.size();
      Part& part = sl.emplace_back();
      part.runs = std::span<Run* const>(lineStart + partStarts[p], end - partStarts[p]);
      part.measure();
    }
    sectLines.push_back(std::move(sl));
  }
  return sectLines;
}

// Where a table set without padding puts its cells nearly touching (12 and
// 1,240.50 a point and a half apart at 11 pt, an item and its description
// likewise), its columns still show in the rows around: their cells start
// or end at the same x with a column's white beside them (or start their
// line there), or with as narrow a gap (every row of the table set so). A
// part that stands closer to the part before it than words do, where two
// such lines near it show an edge at either side of the narrow gap, is
// marked apart from it. Running text's word gaps and line ends show no such
// edge, however many of them a page has; a line of letter-spaced type,
// narrow gaps between all its letters, is no table's row and shows none.
void markTightColumnEdges(std::vector<SectLine>& lines) {
  constexpr double kSameEdge = 0.5;      // edges of one column this close, in points
  constexpr size_t kLeastLines = 2;      // lines near that show the edge
  constexpr size_t kNear = 12;           // lines above and below looked at
  constexpr size_t kMostTightInRow = 3;  // narrow gaps a table's row holds at most
  // Each line's narrow gaps, by the part after each, found once.
  std::vector<std::vector<size_t>> narrow(lines.size());
  bool any = false;
  for (size_t j = 0; j < lines.size(); ++j) {
    const SectLine& line = lines[j];
    for (size_t k = 1; k < line.size(); ++k) {
      const double gap = line[k].left - line[k - 1].right;
      if (gap > 0 && !isWordGapBetween(line[k - 1].back(), line[k].front(), gap) &&
          MayStartCell(line[k].front().runText))
        narrow[j].push_back(k);
    }
    any = any || !narrow[j].empty();
  }
  // Most pages have no parts so close: their edges are not gathered.
  if (!any) return;
  // Whether a line's narrow gaps may be a row's, and each line's edges with
  // a column's white (or a row's narrow gap) beside them, sorted, so that a
  // page of many close parts looks each up at a cost of its line's length's
  // logarithm.
  const auto row = [&](size_t j) { return narrow[j].size() <= kMostTightInRow; };
  std::vector<std::vector<double>> rights(lines.size()), lefts(lines.size());
  for (size_t j = 0; j < lines.size(); ++j) {
    const SectLine& line = lines[j];
    if (line.empty()) continue;
    lefts[j].push_back(line.front().left);
    const auto edge = [&](size_t m) {
      rights[j].push_back(line[m - 1].right);
      lefts[j].push_back(line[m].left);
    };
    for (size_t m = 1; m < line.size(); ++m)
      if (line[m].left - line[m - 1].right >= gutterFloor(line[m - 1].fontSize, line[m].fontSize)) edge(m);
    if (row(j))
      for (size_t m : narrow[j]) edge(m);
    std::sort(rights[j].begin(), rights[j].end());
    std::sort(lefts[j].begin(), lefts[j].end());
  }
  const auto near = [](const std::vector<double>& edges, double x) {
    const auto at = std::lower_bound(edges.begin(), edges.end(), x - kSameEdge);
    return at != edges.end() && *at <= x + kSameEdge;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!row(i)) continue;
    for (size_t k : narrow[i]) {
      const double right = lines[i][k - 1].right, left = lines[i][k].left;
      size_t shown = 0;
      for (size_t j = i > kNear ? i - kNear : 0; j < std::min(lines.size(), i + kNear + 1) && shown < kLeastLines; ++j)
        shown += j != i && (near(rights[j], right) || near(lefts[j], left));
      lines[i][k].apartFromBefore = shown >= kLeastLines;
    }
  }
}

// 5. Blocks: consecutive lines whose tops reach into the lines above.
std::vector<std::vector<SectLine>> groupIntoBlocks(std::vector<SectLine>& sectLines) {
  std::vector<std::vector<SectLine>> blocks;
  for (size_t i = 0; i < sectLines.size();) {
    float bottom = lineBottom(sectLines[i]);
    std::vector<SectLine> block;
    block.push_back(std::move(sectLines[i]));
    size_t j = i + 1;
    for (; j < sectLines.size() && lineTop(sectLines[j]) <= bottom; ++j) {
      bottom = std::max(bottom, lineBottom(sectLines[j]));
      block.push_back(std::move(sectLines[j]));
    }
    blocks.push_back(std::move(block));
    i = j;
  }
  return blocks;
}

// A block's parts cut into columns: parts further apart than a column gap
// (wider in large type) stand in different columns, each top-down.
// The parts are the block's own (moved) or pointers at them (a trial cut).
template <class P>
std::vector<std::vector<P>> cutIntoColumns(std::vector<P> parts) {
  stableSortBy(parts, [](const P& p) { return leftX(asPart(p)); });
  std::vector<std::vector<P>> columns;
  for (size_t i = 0; i < parts.size();) {
    float right = static_cast<float>(rightX(asPart(parts[i])));
    double size = partFontSize(asPart(parts[i]));
    size_t j = i + 1;
    // Large type (a slide's) sets its words further apart than the
    // column gap: only a gap of a column's width in its type's ems parts.
    for (; j < parts.size(); ++j) {
      const Part& next = asPart(parts[j]);
      const double nextSize = std::max(size, partFontSize(next));
      if (leftX(next) > right + std::max(kColumnGap, kColumnSeparation * nextSize)) break;
      right = std::max(right, static_cast<float>(rightX(next)));
      size = nextSize;
    }
    std::vector<P> col(std::make_move_iterator(parts.begin() + static_cast<std::ptrdiff_t>(i)),
                       std::make_move_iterator(parts.begin() + static_cast<std::ptrdiff_t>(j)));
    stableSortBy(col, [](const P& p) { return minTop(asPart(p)); });
    columns.push_back(std::move(col));
    i = j;
  }
  return columns;
}

// The parts of a block's lines, moved out of them.
std::vector<Part> blockParts(std::vector<SectLine>& block) {
  size_t count = 0;
  for (const auto& sl : block) count += sl.size();
  std::vector<Part> parts;
  parts.reserve(count);
  for (auto& sl : block)
    for (auto& p : sl) parts.push_back(std::move(p));
  return parts;
}

// Whether a block's columns are one row of a table whose cells a browser
// sets in the middle of the row's height: one cell's text wrapped onto
// lines above and below the line of the row's other cells, among them
// figures alone (a quantity, an amount). Read column by column, the
// row's figures came after the wrapped cell's last line, apart from the
// item beside them on their line.
bool rowBesideWrappedCell(const std::vector<BandColumn>& columns) {
  size_t wrapped = columns.size();
  double first = 0, last = 0;  // the wrapped column's first and last baselines
  std::optional<double> row;   // the baseline every other column's text stands on
  bool figures = false;
  for (size_t c = 0; c < columns.size(); ++c) {
    double top = columns[c].front()->front().base(), bottom = top;
    for (const Part* p : columns[c])
      top = std::min(top, p->front().base()), bottom = std::max(bottom, p->front().base());
    if (bottom - top >= kSameBaseline) {
      if (wrapped < columns.size()) return false;
      wrapped = c, first = top, last = bottom;
      continue;
    }
    if (row && std::fabs(*row - top) >= kSameBaseline) return false;
    row = top;
    figures = figures || std::all_of(columns[c].begin(), columns[c].end(), [](const Part* p) { return p->figures; });
  }
  return wrapped < columns.size() && row && figures && *row > first && *row < last;
}

// Lines set as close as the type is high touch one another and make one
// block; a table so set (rows one type size apart) would be cut into its
// cell columns and read column by column. Where the block's columns are
// too narrow for running text, each of its lines is a block of its own
// instead, read across as the rows of a table are, provided most of its
// lines reach into two columns or more: a column of prose beside a
// numbered listing has lines of its own and stays a column. A table set
// beside other text (a listing and the table it makes) is one too: most
// of the lines that reach into its narrow columns reach into two of them.
// The block's cut into columns is left in `cut` (pointing at its parts)
// where it was made, for the block to be cut by if it stays whole.
bool isTable(std::vector<SectLine>& block, std::vector<BandColumn>& cut) {
  if (block.size() < 2) return false;
  std::vector<Part*> parts;
  for (auto& sl : block)
    for (auto& p : sl) parts.push_back(&p);
  cut = cutIntoColumns(std::move(parts));
  const auto& columns = cut;
  if (columns.size() >= 2 && rowBesideWrappedCell(columns)) return true;
  if (columns.size() < 2 || holdsRunningText(columns)) return false;
  // Each column's extent is read once: measured again for every part, a
  // block of many parts took time cubic in them.
  std::vector<double> lefts, rights;
  std::vector<bool> narrowColumns;
  for (const auto& column : columns) {
    lefts.push_back(columnLeft(column));
    rights.push_back(columnRight(column));
    narrowColumns.push_back(column.size() > 1 &&
                            rights.back() - lefts.back() < kTextColumnWidth * columnTextSize(column));
  }
  const auto columnOf = [&](const Part& p) {
    for (size_t c = 0; c < columns.size(); ++c)
      if (leftX(p) >= lefts[c] && leftX(p) <= rights[c]) return c;
    return columns.size();
  };
  const auto narrow = [&](size_t c) { return c < columns.size() && narrowColumns[c]; };
  size_t rows = 0, narrowLines = 0, narrowRows = 0;
  for (const auto& sl : block) {
    const size_t first = columnOf(sl.front());
    rows += std::any_of(sl.begin(), sl.end(), [&](const Part& p) { return columnOf(p) != first; });
    std::vector<size_t> reached;
    for (const auto& p : sl)
      if (const size_t c = columnOf(p); narrow(c) && std::find(reached.begin(), reached.end(), c) == reached.end())
        reached.push_back(c);
    narrowLines += !reached.empty();
    narrowRows += reached.size() >= 2;
  }
  return 4 * rows >= 3 * block.size() || (narrowRows >= 2 && 4 * narrowRows >= 3 * narrowLines);
}

// Whether line `b` stands right of line `a`, beside it: their bottoms
// within a third of the lower line's height (the rows of two tables set
// beside one another, each on baselines of its own a point or two apart).
bool standsBeside(const SectLine& a, const SectLine& b) {
  if (rightX(a.back()) >= leftX(b.front())) return false;
  const auto bottomOf = [](const SectLine& l) {
    float v = maxBottom(l.front());
    for (const Part& p : l) v = std::max(v, maxBottom(p));
    return v;
  };
  const auto heightOf = [&](const SectLine& l) {
    float t = minTop(l.front());
    for (const Part& p : l) t = std::min(t, minTop(p));
    return bottomOf(l) - t;
  };
  return std::fabs(bottomOf(a) - bottomOf(b)) * 3 < std::min(heightOf(a), heightOf(b));
}

// Lines side by side come top-down, the right one first when it stands a
// little higher. Such a pair is put left to right, so that the row reads,
// and opens, where its left part stands.
void orderLinesSideBySide(std::vector<SectLine>& lines) {
  for (size_t i = 1; i < lines.size(); ++i)
    if (standsBeside(lines[i], lines[i - 1])) std::swap(lines[i - 1], lines[i]);
}

// What a block's columns are, beyond where they stand.
struct BlockKind {
  bool cells = false;  // the cells of a ruled table's row, each cell's lines its text wrapped
  // A table's row: one line, or lines that stand beside one another (two
  // tables side by side, each row of one a little lower than the other's).
  bool row = false;
};

// 6. Columns of each block; bands of column blocks joined. Each block's
// kind is added to `kinds`.
std::vector<std::vector<Column>> columnsOfBlocks(std::vector<std::vector<SectLine>>& blocks,
                                                 std::vector<BlockKind>& kinds) {
  std::vector<std::vector<Column>> blockColumns;
  for (auto& block : blocks) {
    VQPageClock::Check();
    // The cut that isTable made of a block that stays whole (pointing at
    // its parts, which stay where they are when the block moves).
    std::vector<BandColumn> cut;
    if (isTable(block, cut)) {
      // Each line is a row; lines beside one another are one.
      orderLinesSideBySide(block);
      for (size_t i = 0; i < block.size();) {
        std::vector<SectLine> row{std::move(block[i])};
        for (++i; i < block.size() && standsBeside(row.back(), block[i]); ++i) row.push_back(std::move(block[i]));
        blockColumns.push_back(cutIntoColumns(blockParts(row)));
        kinds.push_back({.row = true});
      }
      continue;
    }
    blockColumns.push_back(cut.empty() ? cutIntoColumns(blockParts(block)) : movedColumns(cut));
    kinds.emplace_back();
  }
  return blockColumns;
}

// Column lines: parts of one bottom, in x order.
std::vector<std::vector<Part>> linesOfColumn(Column& col) {
  std::vector<std::vector<Part>> columnLines;
  for (size_t i = 0; i < col.size();) {
    const float b0 = maxBottom(col[i]);
    const double base0 = col[i].front().base();
    size_t j = i + 1;
    // One bottom, or one baseline (parts of one line whose faces reach
    // down differently).
    while (j < col.size() && (std::fabs(maxBottom(col[j]) - b0) < kColumnLineBottom ||
                              std::fabs(col[j].front().base() - base0) < kSameBaseline))
      ++j;
    std::vector<Part> cl(col.begin() + static_cast<std::ptrdiff_t>(i), col.begin() + static_cast<std::ptrdiff_t>(j));
    stableSortBy(cl, [](const Part& p) { return leftX(p); });
    columnLines.push_back(std::move(cl));
    i = j;
  }
  return columnLines;
}

// The page's rules that run down it (display space), left to right.
struct DownRules {
  std::vector<Rect> rules;
  // Whether a rule stands between `from` and `to` across the height
  // `middle`.
  bool crosses(double from, double to, double middle) const {
    if (rules.empty()) return false;
    constexpr double kOverRule = 0.5;  // text may touch its rule by this much
    from -= kOverRule, to += kOverRule;
    auto it =
        std::lower_bound(rules.begin(), rules.end(), from, [](const Rect& r, double x) { return r.origin.x < x; });
    for (; it != rules.end() && it->origin.x + it->size.width <= to; ++it)
      if (it->origin.y <= middle && it->origin.y + it->size.height >= middle) return true;
    return false;
  }
};
DownRules downRulesOf(const std::vector<Rect>& rules) {
  DownRules down;
  for (const Rect& r : rules)
    if (r.size.height > r.size.width && r.size.width >= 0) down.rules.push_back(r);
  stableSortBy(down.rules, [](const Rect& r) { return r.origin.x; });
  return down;
}

// Whether a rule running down the page stands between text that ends at
// `right` and the part `next` of the same line, beside the middle of
// `next`: the two are cells of a ruled table, however close their text
// comes to the rule.
bool ruledApart(const DownRules& down, double right, const Part& next) {
  return down.crosses(right, leftX(next), (static_cast<double>(next.top) + next.bottom) / 2);
}

// The paragraphs of a column's lines, the first `top` down from where the
// block starts, `columnX` in from the page's edge. `P` and `R` end as the
// properties of the last line, which blank paragraphs after it take.
std::vector<VQFlowTextParagraph> paragraphsOfColumn(std::vector<std::vector<Part>>& columnLines, double columnX,
                                                    float top, VQFlowTextPPr& P, VQFlowTextRPr& R,
                                                    const DownRules& down) {
  float prevBottom = top;
  std::vector<VQFlowTextParagraph> list;
  for (auto& cl : columnLines) {
    const double firstRight = rightX(cl.front());
    const float firstBottom = maxBottom(cl.front());
    // The line's runs in one vector of their final length: the first part
    // starts the paragraph, the later ones follow it.
    size_t more = 0;
    for (size_t k = 1; k < cl.size(); ++k) more += cl[k].runs.size();
    std::vector<Run*> firstRuns;
    firstRuns.reserve(cl.front().runs.size() + more);
    cl.front().appendRunsTo(firstRuns);
    VQFlowTextParagraph Q(std::move(firstRuns));
    Q.xColumnPosition = columnX;
    Q.resolveXColumnProperty();
    P = Q.pProperty;
    R = Q.rProperty;
    // A drop capital on the line does not space it: the text beside it does.
    double line = P.line;
    float textBottom = firstBottom;
    {
      double smallest = std::numeric_limits<double>::infinity(), size = 0;
      float bottom = std::numeric_limits<float>::lowest();
      for (const Run* r : Q.runArray) smallest = std::min(smallest, std::fabs(r->ctmInfo.fontSize.width));
      for (const Run* r : Q.runArray) {
        const double s = std::fabs(r->ctmInfo.fontSize.width);
        if (s >= 2 * smallest && shownGlyphs(*r) <= 2) continue;
        size = std::max(size, static_cast<double>(r->rProperty.sz));
        bottom = std::max(bottom, static_cast<float>(r->bottom()));
      }
      if (size > 0 && size < line) line = size, textBottom = bottom;
    }
    const float dy = textBottom - prevBottom;
    const double diff = dy - line;
    VQFlowTextParagraph* holder = nullptr;
    if (diff > line) {
      auto blanks = VQFlowTextParagraph::BlankParagraph(diff, line, P.indLeft, R);
      list.insert(list.end(), std::make_move_iterator(blanks.begin()), std::make_move_iterator(blanks.end()));
      list.push_back(std::move(Q));
      holder = &list.back();
    } else if (diff > -kColumnGap) {
      Q.pProperty.line = dy;
      P = Q.pProperty;
      list.push_back(std::move(Q));
      holder = &list.back();
    } else if (!list.empty()) {
      // A line close below the previous one, or one whose bottom lies
      // above it (a superscript or footnote mark set after its line):
      // it continues the previous paragraph rather than being lost.
      // Words set side by side on slightly different baselines keep the
      // blank between them, as parts of one line do.
      auto& target = list.back().runArray;
      Run& T = *target.back();
      const double g = Q.runArray.front()->ctmInfo.topLeft.x - T.right();
      if (isWordGapBetween(T, *Q.runArray.front(), g)) {
        T.runText += ' ';
        T.textWidth += g;
      }
      target.reserve(target.size() + Q.runArray.size() + more);
      target.insert(target.end(), Q.runArray.begin(), Q.runArray.end());
      holder = &list.back();
    } else {
      list.push_back(std::move(Q));
      holder = &list.back();
    }

    double right = firstRight;
    for (size_t k = 1; k < cl.size(); ++k) {
      Part& G = cl[k];
      const double g = leftX(G) - right;
      if (ruledApart(down, right, G)) {
        // A cell of a ruled table whose rule stands closer to its
        // neighbours than a column gap: it goes on the line as a
        // paragraph of its own, which every format sets apart from the
        // cell before as it sets apart the cells of a column gap, never
        // by a word gap.
        right = rightX(G);
        std::vector<Run*> cellRuns;
        G.appendRunsTo(cellRuns);
        VQFlowTextParagraph cell(std::move(cellRuns));
        cell.xColumnPosition = columnX;
        cell.resolveXColumnProperty();
        cell.pProperty.line = holder->pProperty.line;
        cell.ruledCell = true;
        cell.continuesLine = true;
        list.push_back(std::move(cell));
        holder = &list.back();
        continue;
      }
      right = rightX(G);
      Run& T = *holder->runArray.back();
      if (G.apartFromBefore || isWordGapBetween(T, G.front(), g)) {
        T.runText += ' ';
        T.textWidth += g;
      }
      G.appendRunsTo(holder->runArray);
    }
    prevBottom = textBottom;
  }
  return list;
}

// The paragraphs from `first` on are the parts of one line, left to right,
// that gaps wider than a column's have parted (an item and its amount a tab
// apart). Where that line reads right to left, so do its parts: its
// right-most part is read first, and the line is opened where its left-most
// part stands. A line whose right-most part holds no right-to-left text (a
// Hebrew item left of its amount) reads from the left, as its table's other
// rows do. The cells of a ruled table keep their order: whether a table
// reads from the right its row alone does not tell (a table read from the
// left may hold Hebrew items beside their amounts).
void readRowRightToLeft(std::vector<VQFlowTextParagraph>& output, size_t first, const DownRules& down) {
  if (output.size() - first < 2 || std::any_of(output.begin() + static_cast<std::ptrdiff_t>(first), output.end(),
                                               [](const VQFlowTextParagraph& q) { return q.runArray.empty(); }))
    return;
  // A row read from the right has such a letter in its right-most part:
  // nearly every row has none, and needs no pieces gathered.
  const std::vector<Run*>& rightMost = output.back().runArray;
  if (std::none_of(rightMost.begin(), rightMost.end(), [](const Run* r) { return bidi::HasRightToLeft(r->runText); }))
    return;
  std::vector<std::string_view> pieces;
  for (size_t k = first; k < output.size(); ++k) {
    const VQFlowTextParagraph& q = output[k];
    if (k > first && down.crosses(output[k - 1].lastRunText()->right(), q.firstRunText()->left(),
                                  (q.firstRunText()->top() + q.firstRunText()->bottom()) / 2))
      return;
    for (const Run* r : q.runArray) pieces.push_back(r->runText);
  }
  if (!bidi::PartsReadRightToLeft(pieces, pieces.size() - output.back().runArray.size())) return;
  const double left = output[first].firstRunText()->left();
  std::reverse(output.begin() + static_cast<std::ptrdiff_t>(first), output.end());
  // A cell's rule parts it from the cell before it on the line, which is
  // now the one read after it.
  for (size_t k = first; k + 1 < output.size(); ++k) output[k].ruledCell = output[k + 1].ruledCell;
  output.back().ruledCell = false;
  // The line's first column now ends it.
  output.back().breakColumn = output[first].breakColumn;
  output[first].breakColumn = false;
  for (size_t k = first + 1; k < output.size(); ++k) output[k].followsOnLeft = true;
  output[first].lineLeft = left;
  output[first].xColumnPosition = 0;
  output[first].resolveXColumnProperty();
}

// The paragraphs from `first` on are the parts of a block of one line each
// column, in the order they are read: each part of a table's `row`, and
// each part that stands on the line of the part before it (their bottoms or
// their baselines as close as the runs of one line's), continues that
// output line, however low a letter of its face reaches. Parts of lines a
// little apart and no row (a column's heading beside another's first line)
// keep to their own lines.
void markPartsOfOneLine(std::vector<VQFlowTextParagraph>& output, size_t first, bool row) {
  const VQFlowTextRunText* before = nullptr;
  for (size_t k = first; k < output.size(); ++k) {
    const VQFlowTextRunText* last = output[k].lastRunText();
    if (!last) continue;
    if (before && (row || std::fabs(before->bottom() - last->bottom()) < kSameBaseline ||
                   std::fabs(before->base() - last->base()) < kSameBaseline))
      output[k].continuesLine = true;
    before = last;
  }
}

// Whether a block's columns, each as its lines of parts, are read from the
// right.
bool columnsReadRightToLeft(const std::vector<std::vector<std::vector<Part>>>& linesByColumn) {
  // Columns without a letter of such a script, nearly all, need no lines
  // gathered to be read from the left.
  const auto rightToLeft = [](const std::vector<Part>& line) {
    return std::any_of(line.begin(), line.end(), [](const Part& part) {
      return std::any_of(part.runs.begin(), part.runs.end(),
                         [](const Run* r) { return bidi::HasRightToLeft(r->runText); });
    });
  };
  if (std::none_of(linesByColumn.begin(), linesByColumn.end(), [&](const std::vector<std::vector<Part>>& column) {
        return std::any_of(column.begin(), column.end(), rightToLeft);
      }))
    return false;
  std::vector<std::vector<std::string_view>> lines;
  for (const auto& columnLines : linesByColumn)
    for (const auto& line : columnLines) {
      std::vector<std::string_view>& pieces = lines.emplace_back();
      for (const Part& part : line)
        for (const Run* r : part.runs) pieces.push_back(r->runText);
    }
  return ColumnsReadRightToLeft(lines);
}

// 7-9. Paragraphs of the blocks' columns, with blank paragraphs for the
// gaps between blocks, added to `output`.
void appendParagraphs(std::vector<std::vector<Column>>& blockColumns, const std::vector<BlockKind>& kinds,
                      std::vector<VQFlowTextParagraph>& output, const DownRules& down) {
  VQFlowTextPPr P;
  VQFlowTextRPr R;
  float prevBlockBottom = 0;
  bool previousColumned = false;
  for (size_t bi = 0; bi < blockColumns.size(); ++bi) {
    VQPageClock::Check();
    std::vector<Column>& columns = blockColumns[bi];
    const size_t blockStart = output.size();

    float top = 0, bottom = 0;
    {
      float t = minTop(columns.front().front());
      float b = maxBottom(columns.front().back());
      for (const auto& c : columns) {
        t = std::min(t, minTop(c.front()));
        b = std::max(b, maxBottom(c.back()));
      }
      top = t;
      bottom = b;
    }
    float gap = 0;
    if (bi == 0) gap = top > kFirstBlockTop ? top - static_cast<float>(kFirstBlockTop) : 0;
    else gap = top - prevBlockBottom;
    prevBlockBottom = bottom;

    if (gap > P.line) {
      auto blanks = VQFlowTextParagraph::BlankParagraph(gap, P.line, P.indLeft, R);
      output.insert(output.end(), std::make_move_iterator(blanks.begin()), std::make_move_iterator(blanks.end()));
    } else if (gap > 0) {
      top -= gap;
    }

    if (!output.empty() && columns.size() >= 2) {
      if (output.back().runArray.empty()) {
        VQFlowTextParagraph copy;
        copy.pProperty = output.back().pProperty;
        copy.rProperty = output.back().rProperty;
        output.push_back(std::move(copy));
      }
      output.back().sectionEnd = true;
    }

    // Where the block's first column starts in the output, and what a writer
    // that sets columns needs: each column's left edge, and whether any
    // column holds more than one line (a single line cut by wide gaps reads
    // along the line).
    const size_t firstColumnAt = output.size();
    std::vector<double> lefts;
    bool multiLine = false;
    std::vector<std::vector<std::vector<Part>>> linesByColumn;
    for (Column& column : columns) {
      std::vector<std::vector<Part>> columnLines = linesOfColumn(column);
      double left = leftX(columnLines.front().front());
      for (const auto& cl : columnLines) left = std::min(left, leftX(cl.front()));
      lefts.push_back(left);
      multiLine = multiLine || columnLines.size() > 1;
      linesByColumn.push_back(std::move(columnLines));
    }
    // Columns of Hebrew or Arabic are read from the right-most.
    const bool fromTheRight = multiLine && columns.size() > 1 && columnsReadRightToLeft(linesByColumn);
    for (size_t k = 0; k < columns.size(); ++k) {
      const size_t ci = fromTheRight ? columns.size() - 1 - k : k;
      const double columnX = k > 0 ? lefts[ci] : 0;
      std::vector<VQFlowTextParagraph> list = paragraphsOfColumn(linesByColumn[ci], columnX, top, P, R, down);
      // The parts of a single line (a table's row, its cells parted by
      // rules or wide gaps) go on along the line: the white above the line
      // is written once, before its first part. Each column's own blank
      // lines before its text would break the line after every part.
      if (k > 0 && !multiLine) {
        const auto text = std::find_if(list.begin(), list.end(), [](const auto& q) { return !q.runArray.empty(); });
        list.erase(list.begin(), text);
      }
      if (!list.empty()) {
        if (k > 0) list.front().breakColumn = true;
        output.insert(output.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
      }
    }
    const bool columned = lefts.size() > 1 && multiLine;
    if (lefts.size() > 1 && !multiLine) {
      readRowRightToLeft(output, firstColumnAt, down);
      markPartsOfOneLine(output, firstColumnAt, kinds[bi].row);
    }
    if (columned && firstColumnAt < output.size()) {
      output[firstColumnAt].columnLefts = lefts;
      output[firstColumnAt].columnsRightToLeft = fromTheRight;
      output[firstColumnAt].columnsAreCells = kinds[bi].cells;
    } else if (previousColumned && blockStart < output.size()) output[blockStart].columnLefts = {lefts.front()};
    previousColumned = columned;
    if (output.size() > 1) output.back().sectionEnd = true;
  }
}

// What a page's glyphs hold that the passes over its runs below look for,
// found in one reading of the runs: most pages hold no accent drawn apart,
// no radical sign and no right-to-left letter, and each pass read every run
// to find none.
struct GlyphsHeld {
  bool accents = false, radicals = false, rightToLeft = false;
  // The least type size above 0 (0 if none) and the most, of all the runs:
  // a drop capital's is twice the smallest.
  double smallestSize = 0, largestSize = 0;
};
GlyphsHeld glyphsHeld(const std::vector<Run>& runs) {
  GlyphsHeld held;
  for (const Run& r : runs) {
    const std::string_view text = r.runText;
    held.accents = held.accents || VQIsAccentGlyph(text);
    held.radicals = held.radicals || VQIsRadicalSign(text);
    held.rightToLeft = held.rightToLeft || bidi::HasRightToLeft(text);
    const double size = std::fabs(r.ctmInfo.fontSize.width);
    if (size > 0 && (held.smallestSize == 0 || size < held.smallestSize)) held.smallestSize = size;
    held.largestSize = std::max(held.largestSize, size);
  }
  return held;
}

// An accent drawn as a glyph of its own over a letter (TeX's, the stroke of
// its ł) joins that letter, a glyph of the page's runs each: the letter
// takes the accented text, and a word gap seen before either.
void joinAccentsToLetters(std::vector<Run>& runs) {
  VQJoinAccentRuns(
      runs, [](const Run& r) -> std::string_view { return r.runText; },
      [](const Run& r) {
        return VQGlyphSpan{r.left(), r.right(), r.top(), r.bottom()};
      },
      [](Run& letter, const Run& accent, std::string text) {
        letter.runText = std::move(text);
        letter.wordGapBefore = letter.wordGapBefore || accent.wordGapBefore;
      });
}

// A radical sign that hangs from the rule over its radicand (TeX's) goes on
// the radicand's base line, where it is read with the radicand instead of
// on a line of its own above it. Upright text only.
void settleHangingRadicals(std::vector<Run>& runs) {
  const auto drops = VQFindHangingRadicals(
      runs.size(), [&](size_t i) -> std::string_view { return runs[i].runText; },
      [&](size_t i) {
        const Run& r = runs[i];
        const bool upright = r.ctmInfo.topLeft.x == r.ctmInfo.bottomLeft.x && r.bottom() > r.top();
        return upright ? VQRadicalSpan{r.left(), r.right(), r.top(), r.bottom(), r.base()} : VQRadicalSpan{};
      });
  for (const VQRadicalDrop& d : drops) {
    VQFlowTextPlacement& c = runs[d.radical].ctmInfo;
    c.topLeft.y += d.drop;
    c.bottomLeft.y += d.drop;
    if (c.base) *c.base += d.drop;
  }
}

// The thin rules across the page, as the bars a fraction may be stacked
// over, and those running down it.
std::vector<VQFractionBar> barsOf(const std::vector<Rect>& rules) {
  std::vector<VQFractionBar> bars;
  for (const Rect& r : rules)
    if (r.size.width > r.size.height)
      bars.push_back({r.origin.x, r.origin.x + r.size.width, r.origin.y + r.size.height / 2});
  return bars;
}
std::vector<VQFractionPost> postsOf(const std::vector<Rect>& rules) {
  std::vector<VQFractionPost> posts;
  for (const Rect& r : rules)
    if (r.size.height > r.size.width)
      posts.push_back({r.origin.x + r.size.width / 2, r.origin.y, r.origin.y + r.size.height});
  return posts;
}

// A fraction stacked over its bar goes on its equation's base line,
// numerator then denominator where the bar stands, where it is read in its
// place instead of a line above and a line below it. Upright text only.
void settleStackedFractions(std::vector<Run>& runs, const std::vector<Rect>& rules) {
  const auto fractions = VQFindStackedFractions(
      runs.size(), [&](size_t i) -> std::string_view { return runs[i].runText; },
      [&](size_t i) {
        const Run& r = runs[i];
        const bool upright = r.ctmInfo.topLeft.x == r.ctmInfo.bottomLeft.x && r.bottom() > r.top();
        constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
        return upright ? VQFractionSpan{r.left(), r.right(), r.top(), r.bottom(), r.base()}
                       : VQFractionSpan{kNowhere, kNowhere, 0, 0, kNowhere};
      },
      barsOf(rules), postsOf(rules));
  for (const VQStackedFraction& fraction : fractions)
    for (const VQFractionGlyph& g : fraction.glyphs) {
      Run& r = runs[g.glyph];
      r.ctmInfo.topLeft.x = r.ctmInfo.bottomLeft.x = g.left;
      r.textWidth *= g.scale;
      setOnBase(r, g.base);
    }
}

// The pictures that no text stands on: a picture behind the text (a page's
// background, a scanned page under its text) stands in no column. `topDown`
// orders `runs` by their tops.
std::vector<Rect> picturesClearOfText(const std::vector<Rect>& pictures, const std::vector<Run>& runs,
                                      const std::vector<size_t>& topDown) {
  std::vector<Rect> clear;
  if (pictures.empty()) return clear;
  double tallest = 0;
  for (const Run& r : runs) tallest = std::max(tallest, r.bottom() - r.top());
  for (const Rect& picture : pictures) {
    const double top = picture.origin.y, bottom = top + picture.size.height;
    const double left = picture.origin.x, right = left + picture.size.width;
    // A run whose middle lies within the picture's height starts below its
    // top less the tallest run's height, and above its bottom.
    const auto from = std::lower_bound(topDown.begin(), topDown.end(), top - tallest,
                                       [&](size_t r, double y) { return runs[r].top() < y; });
    bool holdsText = false;
    for (auto at = from; at != topDown.end() && runs[*at].top() <= bottom && !holdsText; ++at) {
      const Run& r = runs[*at];
      const double x = (r.left() + r.right()) / 2, y = (r.top() + r.bottom()) / 2;
      holdsText = x > left && x < right && y > top && y < bottom;
    }
    if (!holdsText) clear.push_back(picture);
  }
  return clear;
}

// The page's rules and, where its lines stand in a table ruled across only
// (between every two rows, none down), rules down that table's gutters.
std::vector<Rect> withGutterRules(const std::vector<SectLine>& lines, const std::vector<Rect>& rules) {
  std::vector<VQPageRule> pageRules;
  for (const Rect& r : rules) {
    if (r.size.width >= r.size.height)
      pageRules.push_back({true, r.origin.y + r.size.height / 2, r.origin.x, r.origin.x + r.size.width});
    else pageRules.push_back({false, r.origin.x + r.size.width / 2, r.origin.y, r.origin.y + r.size.height});
  }
  // Two rules across at least part the rows of such a table.
  if (std::count_if(pageRules.begin(), pageRules.end(), [](const VQPageRule& r) { return r.across; }) < 2) return rules;
  std::vector<VQInkBand> bands;
  bands.reserve(lines.size());
  for (const SectLine& line : lines) {
    VQInkBand& band = bands.emplace_back();
    band.top = band.base = band.left = std::numeric_limits<double>::infinity();
    band.bottom = band.lastBase = band.right = -band.top;
    for (const Part& part : line)
      for (size_t k = 0; k < part.runs.size(); ++k) {
        const Run* r = part.runs[k];
        band.top = std::min(band.top, r->top()), band.bottom = std::max(band.bottom, r->bottom());
        band.base = std::min(band.base, r->base()), band.lastBase = std::max(band.lastBase, r->base());
        band.left = std::min(band.left, r->left()), band.right = std::max(band.right, r->right());
        // A blank glyph is no ink, the gap it fills a gap; but a lone blank
        // of a word's width between two words of one string is no gap: the
        // producer showed them together, as one phrase or one figure grouped
        // by a blank ("1 250,75"), never two cells.
        const auto blankRun = [&](size_t i) {
          return part.runs[i]->runText.find_first_not_of(' ') == std::string::npos;
        };
        const bool loneBlank = blankRun(k) && k > 0 && k + 1 < part.runs.size() && !blankRun(k - 1) &&
                               !blankRun(k + 1) && VQPDFClassifyGap(r->textWidth, r->gapFont) != VQPDFGapKind::Wide;
        if (!blankRun(k) || loneBlank) band.ink.emplace_back(r->left(), r->right());
        double blank = VQPDFCredibleBlankWidth(r->gapFont);
        if (!(blank > 0)) blank = kVQTypicalBlankEm * std::max(std::fabs(r->ctmInfo.fontSize.width), 1.0);
        band.blank = std::min(band.blank, blank);
      }
    std::sort(band.ink.begin(), band.ink.end());
  }
  const std::vector<VQPageRule> gutters = VQGutterRulesOfRowsRuledAcross(pageRules, bands);
  std::vector<Rect> out = rules;
  for (const VQPageRule& g : gutters)
    out.push_back(g.across ? RectMake(g.from, g.at, g.to - g.from, 0) : RectMake(g.at, g.from, 0, g.to - g.from));
  return out;
}

}  // namespace

VQFlowTextPageLayout VQFlowTextCreatParagraphs(const std::vector<VQFlowTextRunText>& runs,
                                               const std::vector<Rect>& rules, const std::vector<Rect>& pictures) {
  std::vector<VQFlowTextRunText> copy = runs;
  return VQFlowTextCreatParagraphs(std::move(copy), rules, pictures);
}

VQFlowTextPageLayout VQFlowTextCreatParagraphs(std::vector<VQFlowTextRunText>&& given, const std::vector<Rect>& rules,
                                               const std::vector<Rect>& pictures) {
  VQFlowTextPageLayout out;
  // The runs stay where they are from here on: lines, parts, columns and
  // paragraphs point at them.
  out.runs = std::move(given);
  std::vector<Run>& runs = out.runs;
  // A page without accent glyphs has nothing to join, and one without
  // radical signs nothing to settle. Joining accents rewrites letters' text,
  // so what the runs held before is not known after it.
  const GlyphsHeld held = glyphsHeld(runs);
  if (held.accents) joinAccentsToLetters(runs);
  if (held.radicals || held.accents) settleHangingRadicals(runs);
  out.mayHoldRightToLeft = held.rightToLeft || held.accents;
  settleStackedFractions(runs, rules);
  if (runs.empty()) {
    out.textMargin.left = 1000000;
    return out;
  }

  // 1. Top-down order, found on the runs' positions, rather than a sorted
  // copy of the page.
  const std::vector<size_t> topDown = fullOrderBy(runs, [](const Run& r) { return r.top(); });
  out.textMargin.top = runs[topDown.front()].top();

  // 2. Lines.
  std::vector<Line> lines = groupIntoLines(runs, topDown);

  // A glyph or two raised or lowered against a line (the letters of a logo,
  // a footnote mark) came out as a line of their own: they are set on the
  // line whose height holds their middle and whose text they touch, where
  // step 3 puts them in x order.
  joinGlyphsSetAgainstLines(lines);
  // The lines hold some of the runs read above (joining accents drops
  // some), so their sizes lie within the page's: a page whose largest type
  // is under twice its smallest has no drop capital.
  if (held.largestSize >= kDropCapitalSizeRatio * held.smallestSize && held.largestSize > 0)
    setDropCapitalsOnTheirFirstLine(lines);

  // 3-4. Each line in x order, cut into parts.
  float leftMost = 1000000;
  std::vector<Run*> inXOrder;
  std::vector<SectLine> sectLines = cutLinesIntoParts(lines, leftMost, inXOrder);
  out.textMargin.left = leftMost;
  markTightColumnEdges(sectLines);

  // A table ruled across only has its gutters ruled down, so that its cells
  // stand apart as a fully ruled table's do.
  const std::vector<Rect> withGutters = withGutterRules(sectLines, rules);

  // 5-6. Bands of text columns over the page, read column by column; the
  // other lines in blocks, and the blocks' columns.
  std::vector<std::vector<Column>> blockColumns;
  std::vector<BlockKind> kinds;
  for (LineStretch& stretch : FindColumnBands(sectLines, withGutters, picturesClearOfText(pictures, runs, topDown))) {
    if (stretch.isBand()) {
      blockColumns.push_back(std::move(stretch.columns));
      kinds.push_back({.cells = stretch.cells});
      continue;
    }
    std::vector<std::vector<SectLine>> blocks = groupIntoBlocks(stretch.lines);
    for (auto& columns : columnsOfBlocks(blocks, kinds)) blockColumns.push_back(std::move(columns));
  }

  // 7-9. Paragraphs.
  appendParagraphs(blockColumns, kinds, out.paragraphs, downRulesOf(withGutters));
  return out;
}

}  // namespace vq::flowtext

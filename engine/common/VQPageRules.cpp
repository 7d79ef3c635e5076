#include "common/VQPageRules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace vq {

namespace {
// A segment this far from level (or upright) still counts as a rule; a bar
// this thin or thinner is a rule, not an area.
constexpr double kRuleSlant = 0.5;
constexpr double kThickestRule = 3;
// A rule this close to a piece's edge, or past it by this much, still
// stands between the piece and its neighbour: a glyph's box may reach a
// little into a rule that its ink keeps clear of.
constexpr double kRuleEdgeReach = 0.5;
}  // namespace

void VQCollectPageRules(const Path& path, bool stroke, bool fill, std::vector<VQPageRule>& rules) {
  auto segment = [&](Point a, Point b) {
    if (std::fabs(a.y - b.y) <= kRuleSlant && std::fabs(a.x - b.x) > kThickestRule)
      rules.push_back({true, (a.y + b.y) / 2, std::min(a.x, b.x), std::max(a.x, b.x)});
    else if (std::fabs(a.x - b.x) <= kRuleSlant && std::fabs(a.y - b.y) > kThickestRule)
      rules.push_back({false, (a.x + b.x) / 2, std::min(a.y, b.y), std::max(a.y, b.y)});
  };
  Point start, current;
  bool curved = false;
  std::vector<Point> subpath;
  auto endSubpath = [&]() {
    // A filled bar: a rule along its middle.
    if (fill && !curved && subpath.size() >= 3) {
      double l = subpath[0].x, r = l, t = subpath[0].y, b = t;
      for (const auto& p : subpath)
        l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
      if (b - t <= kThickestRule && r - l > 2 * kThickestRule) rules.push_back({true, (t + b) / 2, l, r});
      if (r - l <= kThickestRule && b - t > 2 * kThickestRule) rules.push_back({false, (l + r) / 2, t, b});
    }
    subpath.clear();
    curved = false;
  };
  for (const auto& e : path) {
    switch (e.type) {
      case PathElementType::MoveToPoint:
        endSubpath();
        start = current = e.endPoint();
        subpath.push_back(current);
        break;
      case PathElementType::AddLineToPoint:
        if (stroke) segment(current, e.endPoint());
        current = e.endPoint();
        subpath.push_back(current);
        break;
      case PathElementType::CloseSubpath:
        if (stroke) segment(current, start);
        current = start;
        break;
      default:
        curved = true;
        current = e.endPoint();
        break;
    }
  }
  endSubpath();
}

VQUprightRules::VQUprightRules(const std::vector<VQPageRule>& rules) {
  for (const auto& r : rules)
    if (!r.across) rules_.push_back(r);
  std::sort(rules_.begin(), rules_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
}

void VQUprightRules::add(const VQPageRule& rule) {
  if (rule.across) return;
  rules_.push_back(rule);
  sorted_ = false;
}

bool VQUprightRules::between(double left, double right, double top, double bottom) const {
  if (!sorted_) {
    std::sort(rules_.begin(), rules_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    sorted_ = true;
  }
  const double middle = (top + bottom) / 2;
  auto it = std::lower_bound(rules_.begin(), rules_.end(), left - kRuleEdgeReach,
                             [](const VQPageRule& r, double x) { return r.at < x; });
  for (; it != rules_.end() && it->at <= right + kRuleEdgeReach; ++it)
    if (it->from <= middle && it->to >= middle) return true;
  return false;
}

namespace {

// Rules this far short of the text they reach along or down to still reach it.
constexpr double kRuleReach = 1.5;
// Rows ruled apart one above the other, this many or more, are a table
// ruled across; two might be lines of a form.
constexpr size_t kRuledAcrossRows = 3;
// Where such a table's rows leave a gap down through all of them, a row's
// own gap there is at least this many blanks of its type wide, in one row
// or more: a word gap is one blank, the gap between two cells their
// padding on either side and more. (The gap that all rows leave is often
// narrower, and so is a row's: a heading set flush left over a column of
// figures set flush right, a wide figure in a narrow column.)
constexpr double kGutterBlanks = 1.2;
// Narrower than this, a gap between the rows' ink is glyphs touching.
constexpr double kLeastGutter = 0.5;

}  // namespace

std::vector<VQPageRule> VQJoinedRulesAcross(const std::vector<VQPageRule>& rules) {
  std::vector<VQPageRule> across;
  for (const auto& r : rules)
    if (r.across && std::isfinite(r.at) && std::isfinite(r.from) && std::isfinite(r.to)) across.push_back(r);
  // Top down, then each line from left to right: a line is the rules less
  // than a slant below its highest. (Heights within a slant of each other
  // are no order of their own: a hair above one and a hair below the next
  // is not a hair from both, and sorting by such a likeness is no sorting.)
  const auto byHeight = [](const VQPageRule& a, const VQPageRule& b) {
    return std::tie(a.at, a.from, a.to) < std::tie(b.at, b.from, b.to);
  };
  const auto alongLine = [](const VQPageRule& a, const VQPageRule& b) {
    return std::tie(a.from, a.at, a.to) < std::tie(b.from, b.at, b.to);
  };
  std::sort(across.begin(), across.end(), byHeight);
  for (auto line = across.begin(); line != across.end();) {
    auto end = line;
    while (end != across.end() && end->at - line->at <= kRuleSlant) ++end;
    std::sort(line, end, alongLine);
    line = end;
  }
  std::vector<VQPageRule> joined;
  for (const auto& r : across) {
    if (!joined.empty() && std::fabs(joined.back().at - r.at) <= kRuleSlant && r.from <= joined.back().to + kRuleReach)
      joined.back().from = std::min(joined.back().from, r.from), joined.back().to = std::max(joined.back().to, r.to);
    else joined.push_back(r);
  }
  return joined;
}

namespace {

// The rules across of a page by their height, so that those near a line are
// found without going through every rule of the page: a form may rule
// thousands of fields, and every line of it asks.
class RulesNear {
 public:
  explicit RulesNear(const std::vector<VQPageRule>& rules) : rules_(rules) {
    for (size_t i = 0; i < rules.size(); ++i)
      if (std::isfinite(rules[i].at)) byHeight_.push_back(i);
    std::sort(byHeight_.begin(), byHeight_.end(), [&](size_t a, size_t b) { return rules_[a].at < rules_[b].at; });
  }
  // Calls `f` with every rule below `low` and above `high` (neither
  // included), and the rule's place in `rules`.
  template <class F>
  void within(double low, double high, F&& f) const {
    auto it = std::upper_bound(byHeight_.begin(), byHeight_.end(), low,
                               [&](double at, size_t i) { return at < rules_[i].at; });
    for (; it != byHeight_.end() && rules_[*it].at < high; ++it) f(rules_[*it], *it);
  }

 private:
  const std::vector<VQPageRule>& rules_;
  std::vector<size_t> byHeight_;
};

// The rule of `across` that parts `above` from `below`, the band right
// under it, along both their lengths, within a line's height of each (a
// rule under a table parts it from no heading further down): the first
// such in `across`; none when none does.
const VQPageRule* ruleApart(const VQInkBand& above, const VQInkBand& below, const RulesNear& across) {
  const VQPageRule* found = nullptr;
  size_t first = 0;
  across.within(above.lastBase, below.top + kRuleReach, [&](const VQPageRule& rule, size_t i) {
    if (rule.at < above.bottom + (above.bottom - above.top) && rule.at > below.top - (below.bottom - below.top) &&
        rule.from <= std::min(above.left, below.left) + kRuleReach &&
        rule.to >= std::max(above.right, below.right) - kRuleReach && (!found || i < first))
      found = &rule, first = i;
  });
  return found;
}
bool ruledApart(const VQInkBand& above, const VQInkBand& below, const RulesNear& across) {
  return ruleApart(above, below, across) != nullptr;
}

// Where a rule of `across` runs along `band` right above it (`above`) or
// right under it, within a line's height of it and short of the band next
// to it on that side, if any: the nearest such; none when none does.
std::optional<double> ruleAlong(const VQInkBand& band, const VQInkBand* beside, const RulesNear& across, bool above) {
  const double height = band.bottom - band.top;
  std::optional<double> at;
  const auto along = [&](const VQPageRule& rule, size_t) {
    const bool clear = above ? !beside || rule.at > beside->lastBase : !beside || rule.at < beside->top + kRuleReach;
    if (clear && rule.from <= band.left + kRuleReach && rule.to >= band.right - kRuleReach &&
        (!at || (above ? rule.at > *at : rule.at < *at)))
      at = rule.at;
  };
  if (above) across.within(band.top - height, band.base, along);
  else across.within(band.lastBase, band.bottom + height, along);
  return at;
}
bool ruledAlong(const VQInkBand& band, const VQInkBand* beside, const RulesNear& across, bool above) {
  return ruleAlong(band, beside, across, above).has_value();
}

// A row of a table ruled across wraps onto this many lines at most (an
// item wrapped in a narrow column); more lines between two rules are a
// block of text between rules, not a row.
constexpr size_t kMostRowLines = 4;

// `bands` from `from` to `to` as one band.
VQInkBand joinedBands(const std::vector<VQInkBand>& bands, size_t from, size_t to) {
  VQInkBand row = bands[from];
  for (size_t b = from + 1; b <= to; ++b) {
    const VQInkBand& band = bands[b];
    row.top = std::min(row.top, band.top), row.bottom = std::max(row.bottom, band.bottom);
    row.base = std::min(row.base, band.base), row.lastBase = std::max(row.lastBase, band.lastBase);
    row.left = std::min(row.left, band.left), row.right = std::max(row.right, band.right);
    row.ink.insert(row.ink.end(), band.ink.begin(), band.ink.end());
    row.blank = std::min(row.blank, band.blank);
  }
  std::sort(row.ink.begin(), row.ink.end());
  return row;
}

// The rows of `bands`: the lines from one rule across to the next, a rule
// running along the first's top and the last's bottom and none between
// them, are one row whose cells wrap (an item on two lines beside one-line
// amounts); every other band is a row of its own.
std::vector<VQInkBand> rowsOfBands(const std::vector<VQInkBand>& bands, const RulesNear& across) {
  std::vector<VQInkBand> rows;
  for (size_t first = 0; first < bands.size();) {
    size_t last = first;
    if (ruledAlong(bands[first], first > 0 ? &bands[first - 1] : nullptr, across, true)) {
      size_t k = first;
      while (k + 1 < bands.size() && k + 1 - first < kMostRowLines &&
             !ruledAlong(bands[k], &bands[k + 1], across, false))
        ++k;
      const VQInkBand row = joinedBands(bands, first, k);
      if (k > first && ruledAlong(row, k + 1 < bands.size() ? &bands[k + 1] : nullptr, across, false)) last = k;
    }
    rows.push_back(joinedBands(bands, first, last));
    first = last + 1;
  }
  return rows;
}

// The gap of `band` around the gap from `from` to `to` that no row has ink
// in: from its ink before to its ink after; none when it has ink on one
// side only.
std::optional<double> gapAround(const VQInkBand& band, double from, double to) {
  double before = -std::numeric_limits<double>::infinity(), after = std::numeric_limits<double>::infinity();
  for (const auto& [l, r] : band.ink) {
    if (r <= from) before = std::max(before, r);
    if (l >= to) after = std::min(after, l);
  }
  if (!std::isfinite(before) || !std::isfinite(after)) return std::nullopt;
  return after - before;
}
}  // namespace

std::vector<VQPageRule> VQGutterRulesOfRowsRuledAcross(const std::vector<VQPageRule>& rules,
                                                       const std::vector<VQInkBand>& lines) {
  const std::vector<VQPageRule> ruledAcross = VQJoinedRulesAcross(rules);
  if (ruledAcross.size() + 1 < kRuledAcrossRows) return {};
  const RulesNear across(ruledAcross);
  const std::vector<VQInkBand> bands = rowsOfBands(lines, across);
  std::vector<VQPageRule> added;
  for (size_t first = 0; first < bands.size();) {
    size_t last = first;
    while (last + 1 < bands.size() && ruledApart(bands[last], bands[last + 1], across)) ++last;
    const size_t next = last + 1;
    // Rows ruled above and below: the table's first and last rows have a
    // rule on their open side too (a row after a table's last rule is no
    // row of it).
    size_t top = first;
    if (top < last && !ruledAlong(bands[top], top > 0 ? &bands[top - 1] : nullptr, across, true)) ++top;
    if (last > top && !ruledAlong(bands[last], next < bands.size() ? &bands[next] : nullptr, across, false)) --last;
    // Those two rows, left out, are the table's head (a rule under it
    // alone) and its foot: they stand in its columns, if not in its rules.
    const size_t head = top > first ? first : bands.size(), foot = last + 1 < next ? last + 1 : bands.size();
    const size_t count = last - top + 1;
    // A table ruled down too, anywhere across its rows, has the columns its
    // rules make: a gap it leaves unruled is within one of its boxes.
    double left = bands[top].left, right = bands[top].right;
    for (size_t b = top; b <= last; ++b) left = std::min(left, bands[b].left), right = std::max(right, bands[b].right);
    const double margin = bands[top].bottom - bands[top].top;
    const auto ruledDown = [&] {
      return std::any_of(rules.begin(), rules.end(), [&](const VQPageRule& rule) {
        return !rule.across && rule.at > left - margin && rule.at < right + margin && rule.from < bands[last].bottom &&
               rule.to > bands[top].top;
      });
    };
    if (count >= kRuledAcrossRows && !ruledDown()) {
      // The gaps that no row of the stack has ink in.
      std::vector<std::pair<double, double>> ink;
      double blank = std::numeric_limits<double>::infinity();
      for (size_t b = top; b <= last; ++b) {
        ink.insert(ink.end(), bands[b].ink.begin(), bands[b].ink.end());
        blank = std::min(blank, bands[b].blank);
      }
      std::sort(ink.begin(), ink.end());
      bool headParted = false, footParted = false;
      // The rules over the first row and under the last, which every gutter
      // reaches.
      const auto over = ruleAlong(bands[top], top > 0 ? &bands[top - 1] : nullptr, across, true);
      const auto under = ruleAlong(bands[last], last + 1 < bands.size() ? &bands[last + 1] : nullptr, across, false);
      double reach = ink.empty() ? 0 : ink.front().second;
      for (size_t k = 1; k < ink.size(); ++k) {
        const double from = reach, to = ink[k].first;
        reach = std::max(reach, ink[k].second);
        if (!(to - from > kLeastGutter)) continue;
        // Text on both sides of it in two rows or more, and in half of
        // them; in one row at least as far apart as cells, not words.
        size_t around = 0;
        bool wide = false;
        for (size_t b = top; b <= last; ++b)
          if (const auto gap = gapAround(bands[b], from, to)) {
            ++around;
            wide = wide || *gap >= kGutterBlanks * blank;
          }
        if (!wide || around < 2 || 2 * around < count) continue;
        // From the rule over the first row to the rule under the last, so
        // that they close the boxes of the first and last rows' cells.
        double start = over ? std::min(*over, bands[top].top) : bands[top].top;
        double end = under ? std::max(*under, bands[last].bottom) : bands[last].bottom;
        // On through the head and foot where their text leaves the rule's
        // line clear: a head set flush the other way over its column's
        // figures is parted from the next head as the figures are.
        const double at = (from + to) / 2;
        const auto clear = [&](const VQInkBand& band) {
          return std::none_of(band.ink.begin(), band.ink.end(), [&](const auto& piece) {
            return piece.second > at - kLeastGutter && piece.first < at + kLeastGutter;
          });
        };
        if (head < bands.size() && clear(bands[head])) start = bands[head].top - kRuleReach, headParted = true;
        if (foot < bands.size() && clear(bands[foot])) end = bands[foot].bottom + kRuleReach, footParted = true;
        added.push_back({false, at, start, end});
      }
      // A head or foot so parted is closed on its open side as the rows are,
      // along the rule that parts it from them, so that its cells stand in
      // the columns of the cells under them.
      if (const VQPageRule* rule = headParted ? ruleApart(bands[head], bands[top], across) : nullptr)
        added.push_back({true, bands[head].top - kRuleReach, rule->from, rule->to});
      if (const VQPageRule* rule = footParted ? ruleApart(bands[last], bands[foot], across) : nullptr)
        added.push_back({true, bands[foot].bottom + kRuleReach, rule->from, rule->to});
    }
    first = next;
  }
  return added;
}

}  // namespace vq

namespace vq {

namespace {
// The cells of one column start (or end) this close: producers place them
// at one x, up to the rounding of their figures.
constexpr double kSameCellEdge = 0.1;
// Lines with text on either side of a shared edge that make it a column's,
// and of them those whose gap there is surely no blank between words.
constexpr size_t kUnruledColumnRows = 3, kCellGapRows = 2;
// Lines of a column's cells follow one another this closely at most (in
// lines): cells farther apart down the page are no one table's.
constexpr size_t kMostLinesBetweenCells = 8;
// Narrower than this, a gap is glyphs of one word set a little apart
// (kerned, in points, or in blanks of the line's type).
constexpr double kLeastCellGap = 0.25;
constexpr double kLeastCellGapBlanks = 0.2;
// A blank between words is this many blanks of the type wide at the least
// (a justified line's shrunk blank).
constexpr double kLeastWordGapBlanks = 0.5;

// A line's ink by where it starts, with the farthest any of it reaches up
// to each piece: where the line is white is found by halving.
class InkLine {
 public:
  explicit InkLine(const VQInkBand& band) : ink_(band.ink) {
    double reach = -std::numeric_limits<double>::infinity();
    for (const auto& piece : ink_) reach_.push_back(reach = std::max(reach, piece.second));
  }
  // The white around x `at`: from the ink before to the ink after (infinite
  // where there is none on a side); none when ink covers `at`.
  std::optional<std::pair<double, double>> whiteAround(double at) const {
    const auto after = std::lower_bound(ink_.begin(), ink_.end(), at,
                                        [](const std::pair<double, double>& p, double x) { return p.first < x; });
    const size_t before = static_cast<size_t>(after - ink_.begin());
    const double left = before == 0 ? -std::numeric_limits<double>::infinity() : reach_[before - 1];
    if (left > at) return std::nullopt;
    return std::pair(left, after == ink_.end() ? std::numeric_limits<double>::infinity() : after->first);
  }

 private:
  const std::vector<std::pair<double, double>>& ink_;
  std::vector<double> reach_;
};

struct CellEdge {
  double at = 0;
  size_t line = 0;
  bool cellGap = false;  // its gap is no blank between words
};
}  // namespace

std::vector<VQPageRule> VQGutterRulesOfUnruledColumns(const std::vector<VQInkBand>& lines) {
  std::vector<InkLine> inkLines;
  inkLines.reserve(lines.size());
  for (const auto& band : lines) inkLines.emplace_back(band);
  // The edges of the cells that have text on either side along their line:
  // the start of the ink after each gap, and the end of the ink before it.
  // A gap is surely no blank between words where it is narrower than half
  // a blank of the line's type (two pieces the producer drew apart, which
  // the line's words never are), or on a line that draws its blanks as
  // glyphs; any other may be a word gap as well as a cell's padding.
  std::vector<CellEdge> starts, ends;
  for (size_t b = 0; b < lines.size(); ++b) {
    const auto& ink = lines[b].ink;
    std::vector<std::pair<double, double>> gaps;  // from, to
    double reach = ink.empty() ? 0 : ink.front().second;
    std::vector<std::pair<double, double>> leaders = lines[b].leaders;
    std::sort(leaders.begin(), leaders.end());
    const auto leader = [&](const std::pair<double, double>& piece) {
      return std::binary_search(leaders.begin(), leaders.end(), piece);
    };
    for (size_t k = 1; k < ink.size(); ++k) {
      // A gap beside a leader's dots parts no cells.
      if (ink[k].first - reach > kLeastCellGap && !leader(ink[k]) && !leader(ink[k - 1]))
        gaps.emplace_back(reach, ink[k].first);
      reach = std::max(reach, ink[k].second);
    }
    const double blank = std::isfinite(lines[b].blank) ? lines[b].blank : 0;
    for (const auto& [from, to] : gaps) {
      if (to - from < kLeastCellGapBlanks * blank) continue;
      const bool cellGap = lines[b].drawsBlanks || to - from < kLeastWordGapBlanks * blank;
      starts.push_back({to, b, cellGap});
      ends.push_back({from, b, cellGap});
    }
  }
  std::vector<VQPageRule> added;
  for (const bool flushLeft : {true, false}) {
    std::vector<CellEdge>& edges = flushLeft ? starts : ends;
    std::stable_sort(edges.begin(), edges.end(), [](const CellEdge& a, const CellEdge& b) { return a.at < b.at; });
    for (size_t i = 0; i < edges.size();) {
      // The edges within reach of the first of them.
      size_t j = i + 1;
      while (j < edges.size() && edges[j].at - edges[i].at <= kSameCellEdge) ++j;
      std::vector<CellEdge> shared(edges.begin() + static_cast<std::ptrdiff_t>(i),
                                   edges.begin() + static_cast<std::ptrdiff_t>(j));
      // The white is looked for just off the edges, on their gap's side.
      const double probe = flushLeft ? edges[i].at - 2 * kSameCellEdge : edges[j - 1].at + 2 * kSameCellEdge;
      i = j;
      if (shared.size() < kUnruledColumnRows || std::count_if(shared.begin(), shared.end(), [](const CellEdge& e) {
                                                  return e.cellGap;
                                                }) < static_cast<std::ptrdiff_t>(kCellGapRows))
        continue;
      std::stable_sort(shared.begin(), shared.end(),
                       [](const CellEdge& a, const CellEdge& b) { return a.line < b.line; });
      // Runs of those lines with none across the edge between them: the
      // white they all leave there, the lines that have the edge and of
      // them those whose gap is no word gap.
      size_t first = 0, count = 0, last = 0, cellGaps = 0;
      double from = -std::numeric_limits<double>::infinity(), to = std::numeric_limits<double>::infinity();
      const auto close = [&] {
        if (count >= kUnruledColumnRows && cellGaps >= kCellGapRows && to - from > kLeastCellGap &&
            std::isfinite(from) && std::isfinite(to))
          added.push_back({false, (from + to) / 2, lines[first].top, lines[last].bottom});
        count = cellGaps = 0;
        from = -std::numeric_limits<double>::infinity(), to = std::numeric_limits<double>::infinity();
      };
      for (const CellEdge& edge : shared) {
        if (count > 0 && edge.line == last) {
          cellGaps += edge.cellGap ? 1 : 0;
          continue;
        }
        if (count > 0 && edge.line - last > kMostLinesBetweenCells) close();
        // The lines since the last with the edge, and this one.
        for (size_t b = count == 0 ? edge.line : last + 1; b <= edge.line; ++b) {
          const auto white = inkLines[b].whiteAround(probe);
          if (!white) {
            close();
            continue;
          }
          from = std::max(from, white->first), to = std::min(to, white->second);
        }
        if (count == 0) first = edge.line;
        ++count;
        cellGaps += edge.cellGap ? 1 : 0;
        last = edge.line;
      }
      close();
    }
  }
  // A table has columns on either side of two gutters at least, beside one
  // another down the same rows: one gutter alone is as often the gap after
  // the labels of a list or the marks of footnotes, whose texts line up.
  std::vector<VQPageRule> kept;
  for (const VQPageRule& gutter : added) {
    const bool besideAnother = std::any_of(added.begin(), added.end(), [&](const VQPageRule& other) {
      const double shared = std::min(gutter.to, other.to) - std::max(gutter.from, other.from);
      return std::fabs(other.at - gutter.at) > kLeastCellGap &&
             2 * shared >= std::min(gutter.to - gutter.from, other.to - other.from);
    });
    if (besideAnother) kept.push_back(gutter);
  }
  return kept;
}

}  // namespace vq

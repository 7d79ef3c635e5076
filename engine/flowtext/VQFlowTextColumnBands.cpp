#include "flowtext/VQFlowTextColumnBands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/VQPageClock.h"
#include "common/VQPageRules.h"
#include "common/VQStableOrder.h"
#include "common/VQTextColumns.h"

namespace vq::flowtext::layout {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A band's first lines may hold text on one side of its gutters only (a
// column that starts higher than the next): this many lines are read
// before a gutter must show.
constexpr size_t kMostHeadLines = 2;
// Lines of a band's first or last column alone, at its top or bottom, go
// with the text above or below it when they stand this much closer to it.
constexpr double kCloserBy = 1.0;
// A heading between two runs of columns has text of two columns or more
// within this many line heights above and below it, and white of this
// many line heights at least above and below.
constexpr double kSectionReachLines = 3.0, kSectionSpaceLines = 0.3;
// The columns of a run start within this many line heights of one another.
constexpr double kSectionStartLines = 1.5;
// A column's body reaches as far as this share of its lines.
constexpr double kBodyReach = 0.75;
// A line across a band's columns at its top or bottom, set apart from the
// rest by white across the band at least this many of its own heights high
// (a page's running head or foot), is read apart from the columns.
constexpr double kApartLines = 1.5;
// Text under one column of a band that is narrower than this share of the
// column is no more of it: a section of narrower columns follows.
constexpr double kNarrowerSection = 0.8;
// A list's label (a bullet, a number) is at most this many ems wide, and
// stands at most as far from its item's text.
constexpr double kLabelEms = 2.0;
// Horizontal rules shorter than this cross no gutter worth ending a band.
constexpr double kLeastRuleLength = 12.0;
// A column read for columns of its own is read by a finder of its own; past
// this many finders deep (a sidebar in a story's column, a box in that
// sidebar's story) a column is read as it stands, so that a page built as a
// staircase of narrower and narrower columns cannot run the search once per
// step, each time over all its lines.
constexpr int kDeepestNesting = 3;

// A stretch along x: text or white.
struct Span {
  double lo, hi;
  bool bounded() const { return std::isfinite(lo) && std::isfinite(hi); }
};
using Spans = std::vector<Span>;

// The text lines and horizontal rules of the page, top-down.
struct Row {
  SectLine* line = nullptr;  // null for a rule
  float top = 0, bottom = 0;
  Spans text;                  // what the row covers, left to right
  std::vector<double> ruleXs;  // where rules running down the page cross the row
  Spans ruledText;             // `text` parted at those rules, if they part it
  bool picture = false;        // a picture's row (`line` null)
  const Spans& textOf(bool ruled) const { return ruled && !ruledText.empty() ? ruledText : text; }
};

// Text may touch a rule it stops short of by this much.
constexpr double kOverRule = 0.5;

// Whether a rule crossing the row at one of `ruleXs` stands in the white
// from `lo` to `hi`.
bool ruledBetween(const std::vector<double>& ruleXs, double lo, double hi) {
  return std::any_of(ruleXs.begin(), ruleXs.end(),
                     [&](double x) { return x >= lo - kOverRule && x <= hi + kOverRule; });
}

// With `ruleXs`, a rule between two parts keeps them apart however close
// they stand (a column rule in a narrow gutter).
Spans textOf(const SectLine& line, const std::vector<double>& ruleXs = {}) {
  Spans out;
  double size = 0;
  for (const Part& p : line) {
    if (!out.empty() && p.left - out.back().hi < gutterFloor(size, p.fontSize) &&
        !(p.left > out.back().hi && ruledBetween(ruleXs, out.back().hi, p.left))) {
      out.back().hi = std::max(out.back().hi, p.right);
    } else {
      out.push_back({p.left, p.right});
    }
    size = p.fontSize;
  }
  return out;
}

// The white of `w` that is also white beside `text`, into `out`; stretches
// of white between text narrower than a column gap are no gutter and go,
// unless a rule crossing the row at one of `ruleXs` stands in them.
// `beside` holds the white beside the text on the way. Every row of a page
// is met with the white above it: the lists are the finder's own, used
// again and again.
void intersectWhite(const Spans& w, const Spans& text, const std::vector<double>& ruleXs, Spans& beside, Spans& out) {
  beside.clear();
  double from = -kInfinity;
  for (const Span& t : text) {
    if (t.lo > from) beside.push_back({from, t.lo});
    from = std::max(from, t.hi);
  }
  beside.push_back({from, kInfinity});
  out.clear();
  size_t a = 0, b = 0;
  while (a < w.size() && b < beside.size()) {
    const double lo = std::max(w[a].lo, beside[b].lo), hi = std::min(w[a].hi, beside[b].hi);
    if (hi > lo) {
      const Span s{lo, hi};
      if (!s.bounded() || hi - lo >= kColumnGap || ruledBetween(ruleXs, lo, hi)) out.push_back(s);
    }
    (w[a].hi < beside[b].hi ? a : b) += 1;
  }
}

// Whether two lists of stretches share any stretch of x.
bool spansMeet(const Spans& a, const Spans& b) {
  return std::any_of(a.begin(), a.end(), [&](const Span& s) {
    return std::any_of(b.begin(), b.end(), [&](const Span& t) { return s.lo < t.hi && t.lo < s.hi; });
  });
}

bool anyGutter(const Spans& white) {
  return std::any_of(white.begin(), white.end(), [](const Span& s) { return s.bounded(); });
}

// The bounded stretches of `white`, into `out`.
void guttersInto(const Spans& white, Spans& out) {
  out.clear();
  for (const Span& s : white)
    if (s.bounded()) out.push_back(s);
}
Spans gutters(const Spans& white) {
  Spans out;
  guttersInto(white, out);
  return out;
}

// The column of a part between `cuts` (gutters, left to right).
size_t columnOf(const Part& p, const Spans& cuts) {
  const double middle = (p.left + p.right) / 2;
  size_t c = 0;
  while (c < cuts.size() && middle > cuts[c].hi) ++c;
  return c;
}

class BandFinder {
 public:
  BandFinder(std::vector<SectLine>& lines, const std::vector<Rect>& rules, const std::vector<Rect>& pictures,
             int depth = 0)
      : rules_(rules), pictures_(pictures), depth_(depth) {
    std::vector<Rect> across, down;
    for (const Rect& r : rules) {
      if (!(r.size.width >= 0 && r.size.height >= 0)) continue;
      if (r.size.width >= r.size.height && r.size.width >= kLeastRuleLength) across.push_back(r);
      else if (r.size.height > r.size.width) down_.push_back(r);
    }
    across_ = across;
    // A picture is a row of its own as a rule across is, as wide and as
    // high as it stands.
    const size_t firstPicture = across.size();
    across.insert(across.end(), pictures.begin(), pictures.end());
    std::vector<size_t> order(across.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    stableSortBy(order, [&](size_t k) { return across[k].origin.y; });
    rows_.reserve(lines.size() + across.size());
    size_t k = 0;
    for (SectLine& l : lines) {
      const float top = lineTop(l), bottom = lineBottom(l);
      for (; k < order.size() && across[order[k]].origin.y < top; ++k)
        addRule(across[order[k]], order[k] >= firstPicture);
      std::vector<double> ruleXs = ruleXsAt((static_cast<double>(top) + bottom) / 2);
      Spans text = textOf(l), ruledText;
      if (!ruleXs.empty()) {
        ruledText = textOf(l, ruleXs);
        if (ruledText.size() == text.size()) ruledText.clear();
      }
      rows_.push_back({&l, top, bottom, std::move(text), std::move(ruleXs), std::move(ruledText)});
    }
    for (; k < order.size(); ++k) addRule(across[order[k]], order[k] >= firstPicture);
  }

  std::vector<LineStretch> stretches() {
    std::vector<LineStretch> out;
    const auto pending = [&](size_t r) {
      if (!rows_[r].line) return;
      if (out.empty() || out.back().isBand()) out.emplace_back();
      out.back().lines.push_back(std::move(*rows_[r].line));
      pendingRows_.push_back(r);
    };
    for (size_t i = 0; i < rows_.size();) {
      VQPageClock::Check();
      Band band;
      // A band may start at a picture: one at a column's top stands beside
      // the other columns' first lines.
      if ((!rows_[i].line && !rows_[i].picture) || !findBand(i, band)) {
        pending(i++);
        continue;
      }
      // A line of one stretch of text over a band (a title across its
      // columns, the last line of the paragraph before) may hide a gutter
      // of the lines below: the band is sought from the next lines too,
      // and the one with the most gutters kept (the earliest of equals).
      // So may any line that a rule starting below it does not reach (a
      // numbered heading over columns with a rule between them).
      for (size_t s = i + 1; s <= i + kMostHeadLines && s < rows_.size(); ++s) {
        if (!rows_[s - 1].line || !rows_[s].line || (rows_[s - 1].text.size() != 1 && !ruleStartsAt(s))) break;
        Band later;
        if (findBand(s, later) && later.cuts.size() > band.cuts.size()) band = later;
      }
      if (band.nested) reclaimHeads(band, i, out);
      for (size_t r = i; r < band.first; ++r) pending(r);
      if (band.nested) appendNested(band, out);
      else out.push_back(columnsOf(band));
      // Rules down every gutter that meet rules across at their ends, as a
      // table's box does, part the cells of one row.
      if (!band.nested) {
        const BandStat stat = statsOf(band.first, band.last, band.cuts);
        out.back().cells = std::all_of(band.cuts.begin(), band.cuts.end(), [&](const Span& g) {
          return RuleRunsDownGutter(down_, g.lo, g.hi, stat.top, stat.bottom) && framed(g, stat);
        });
      }
      pendingRows_.clear();
      for (size_t r = band.last; r < band.end; ++r) pending(r);
      i = band.end;
    }
    return out;
  }

 private:
  struct Band {
    size_t first = 0, last = 0;  // the rows read as columns
    size_t end = 0;              // the row after the band's stretch
    Spans cuts;                  // its gutters, left to right
    bool nested = false;         // its columns may hold columns of their own
    bool boxed = false;          // only columns a rule parts, a framed box's beside a paragraph
  };

  // Whether row `j` (text, or a rule) reaches across gutter `g` of
  // `before` (the gutters of rows [i, j)) from the middle of the column
  // left of it to the middle of the column right of it: a quote, its rule
  // or a heading across those columns, not a line of one of them reaching
  // into the gutter.
  bool spansColumnsAround(const Span& g, const Spans& before, size_t i, size_t j) const {
    const BandStat band = statsOf(i, j, before);
    size_t k = 0;
    while (k < before.size() && before[k].lo != g.lo) ++k;
    if (k == before.size()) return false;
    const ColumnStat &left = band.columns[k], &right = band.columns[k + 1];
    const double from = (left.left + left.right) / 2, to = (right.left + right.right) / 2;
    return std::any_of(rows_[j].text.begin(), rows_[j].text.end(),
                       [&](const Span& t) { return t.lo <= from && t.hi >= to; });
  }

  // Whether one of the gutters `before` row `j` that parts the columns of
  // rows [i, j) runs on through row `j` (`after`), between a wide column and
  // a narrow one (a story and its sidebar): the pages of a two-column
  // document, equal columns, each holding columns of its own now and then,
  // are read as before. The wide column's own columns may set their lines
  // at baselines of their own (a caption's smaller type beside the text),
  // so that taken as one it fills few of its lines across: the gutter then
  // parts columns among the others, and row `j` spans all the wide
  // column's own columns (a quote across the story), not some of them (a
  // heading at the left over columns of an index).
  bool keepsWiderColumns(const Spans& before, const Spans& after, size_t i, size_t j) const {
    std::optional<Spans> validBefore;
    return std::any_of(before.begin(), before.end(), [&](const Span& g) {
      const bool kept =
          std::any_of(after.begin(), after.end(), [&](const Span& a) { return a.hi > g.lo && a.lo < g.hi; });
      if (!kept) return false;
      const bool alone = !validCuts(i, j, {g}).empty();
      if (!alone) {
        if (before.size() < 2) return false;
        if (!validBefore) validBefore = validCuts(i, j, before);
        if (std::none_of(validBefore->begin(), validBefore->end(),
                         [&](const Span& v) { return v.lo == g.lo && v.hi == g.hi; }))
          return false;
      }
      // A story and its sidebar run on for lines: a row of a form whose
      // fields' frames rule its gutters (a label and a field beside a
      // label and a field) is no sidebar to the line under it.
      const BandStat band = statsOf(i, j, {g});
      if (band.lines < kMinColumnBand) return false;
      const double a = band.columns[0].right - band.columns[0].left, b = band.columns[1].right - band.columns[1].left;
      if (std::max(a, b) < kSidebarWidths * std::min(a, b)) return false;
      if (alone) return true;
      // The wide column's own columns, and the stretch from the middle of
      // its first to the middle of its last.
      const BandStat own = statsOf(i, j, *validBefore);
      const bool wideLeft = a > b;
      double from = kInfinity, to = -kInfinity;
      for (const ColumnStat& c : own.columns) {
        if (!(c.right >= c.left) || (wideLeft ? c.right > g.lo : c.left < g.hi)) continue;
        from = std::min(from, (c.left + c.right) / 2), to = std::max(to, (c.left + c.right) / 2);
      }
      return from < to && std::any_of(rows_[j].text.begin(), rows_[j].text.end(),
                                      [&](const Span& t) { return t.lo <= from && t.hi >= to; });
    });
  }
  using ColumnStat = TextColumnFill;

  void addRule(const Rect& r, bool picture) {
    rows_.push_back({nullptr,
                     static_cast<float>(r.origin.y),
                     static_cast<float>(r.origin.y + r.size.height),
                     {{r.origin.x, r.origin.x + r.size.width}},
                     ruleXsAt(r.origin.y + r.size.height / 2),
                     {},
                     picture});
  }

  // Whether a rule running down the page starts between row `r` and the
  // one above it.
  bool ruleStartsAt(size_t r) const {
    return std::any_of(down_.begin(), down_.end(), [&](const Rect& v) {
      return v.origin.y >= rows_[r - 1].bottom - kOverRule && v.origin.y <= rows_[r].top + kRuleReach;
    });
  }

  // Where the rules running down the page cross the height `y`.
  std::vector<double> ruleXsAt(double y) const {
    std::vector<double> xs;
    for (const Rect& v : down_)
      if (v.origin.y <= y && v.origin.y + v.size.height >= y) xs.push_back(v.origin.x + v.size.width / 2);
    return xs;
  }

  // Rows [first, last) with text on both sides of each gutter of `cuts`
  // that keeps them apart: the gutters that do, left to right.
  // The columns that `cuts` part rows [first, last) into, and the lines
  // and the height of those rows.
  struct BandStat {
    std::vector<ColumnStat> columns;
    // Each column's extent down the page.
    std::vector<float> tops, bottoms;
    size_t lines = 0;
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
  };
  BandStat statsOf(size_t first, size_t last, const Spans& cuts) const {
    BandStat band;
    std::vector<ColumnStat>& stats = band.columns;
    stats.resize(cuts.size() + 1);
    // A column holds a width for each line at most: its list is made once.
    for (ColumnStat& s : stats) s.widths.reserve(last - first);
    const bool ascending =
        std::is_sorted(cuts.begin(), cuts.end(), [](const Span& a, const Span& b) { return a.hi < b.hi; });
    band.tops.assign(stats.size(), std::numeric_limits<float>::max());
    band.bottoms.assign(stats.size(), std::numeric_limits<float>::lowest());
    for (size_t r = first; r < last; ++r) {
      VQPageClock::Check();
      if (!rows_[r].line) continue;
      ++band.lines;
      band.top = std::min(band.top, rows_[r].top), band.bottom = std::max(band.bottom, rows_[r].bottom);
      size_t lastColumn = stats.size();
      double from = 0;
      size_t c = 0;
      bool figures = true;  // the line's text in its last column met so far is figures alone
      for (const Part& p : *rows_[r].line) {
        // A line's parts come left to right: the search for the part's
        // column (as columnOf finds it) starts at the column of the part
        // before, where the gutters left of that one all end left of this
        // part's middle.
        const double middle = (p.left + p.right) / 2;
        if (!ascending || (c > 0 && !(middle > cuts[c - 1].hi))) c = 0;
        while (c < cuts.size() && middle > cuts[c].hi) ++c;
        band.tops[c] = std::min(band.tops[c], rows_[r].top);
        band.bottoms[c] = std::max(band.bottoms[c], rows_[r].bottom);
        ColumnStat& s = stats[c];
        s.left = std::min(s.left, p.left), s.right = std::max(s.right, p.right);
        s.textSize = std::min(s.textSize, p.leastFontSize);
        if (c != lastColumn) {
          if (lastColumn < stats.size() && figures) ++stats[lastColumn].figureLines;
          ++s.lines;
          s.widths.push_back(0);
          from = p.left;
          figures = true;
        }
        s.widths.back() = p.right - from;
        figures = figures && p.figures;
        lastColumn = c;
      }
      if (lastColumn < stats.size() && figures) ++stats[lastColumn].figureLines;
    }
    countLineWords(first, last, cuts, band);
    return band;
  }

  // The words of each line of the band's columns where one of them is too
  // narrow for running text, and may hold the short lines of a ragged
  // column all the same (its neighbours' words tell whether it stands
  // beside text or a table's rows): most bands' columns are wide, and
  // their words are not counted.
  void countLineWords(size_t first, size_t last, const Spans& cuts, BandStat& band) const {
    std::vector<ColumnStat>& stats = band.columns;
    if (std::none_of(stats.begin(), stats.end(), [](const ColumnStat& s) {
          return s.lines > 0 && s.right - s.left < kTextColumnWidth * s.textSize;
        }))
      return;
    std::vector<LineWords> counts(stats.size());
    std::vector<bool> held(stats.size());
    for (size_t r = first; r < last; ++r) {
      if (!rows_[r].line) continue;
      std::fill(counts.begin(), counts.end(), LineWords{});
      std::fill(held.begin(), held.end(), false);
      for (const Part& p : *rows_[r].line) {
        const size_t c = columnOf(p, cuts);
        held[c] = true;
        for (const Run* run : p.runs)
          counts[c].add(run->ctmInfo.topLeft.x, run->right(), std::fabs(run->ctmInfo.fontSize.width), run->runText);
      }
      for (size_t c = 0; c < stats.size(); ++c)
        if (held[c]) stats[c].words.push_back(counts[c]);
    }
  }

  // Whether a rule running down gutter `g` of the band meets rules across
  // at both its ends, as the rules of a table's box do; a rule between
  // columns of text (multicol's) stands alone.
  bool framed(const Span& g, const BandStat& band) const {
    const auto meets = [&](double x, double y) {
      return std::any_of(across_.begin(), across_.end(), [&](const Rect& r) {
        return std::fabs(r.origin.y + r.size.height / 2 - y) <= kRuleReach && r.origin.x <= x + kRuleReach &&
               r.origin.x + r.size.width >= x - kRuleReach;
      });
    };
    return std::any_of(down_.begin(), down_.end(), [&](const Rect& v) {
      const double x = v.origin.x + v.size.width / 2;
      return x >= g.lo - 1 && x <= g.hi + 1 && v.origin.y <= band.top + kRuleReach &&
             v.origin.y + v.size.height >= band.bottom - kRuleReach && meets(x, v.origin.y) &&
             meets(x, v.origin.y + v.size.height);
    });
  }

  // Whether rows [first, last), as `cuts` part them, are one row of a
  // ruled table (OneRowOfCells), each column a cell whose lines are the
  // wrapped lines of its text.
  bool oneRowOfCells(size_t first, size_t last, const Spans& cuts, const BandStat& band) const {
    std::vector<std::vector<LineWords>> columns(cuts.size() + 1);
    bool everyColumn = true;  // every line holds text in every column
    for (size_t r = first; r < last; ++r) {
      if (!rows_[r].line) continue;
      std::vector<LineWords> line(columns.size());
      for (const Part& p : *rows_[r].line)
        for (const Run* run : p.runs)
          line[columnOf(p, cuts)].add(run->ctmInfo.topLeft.x, run->right(), p.fontSize, run->runText);
      for (size_t c = 0; c < columns.size(); ++c) {
        if (line[c].words() > 0) columns[c].push_back(line[c]);
        else everyColumn = false;
      }
    }
    constexpr double kCellRuleEms = 3;  // a cell's rule stands this near its text at most
    std::vector<double> ends;
    for (size_t c = 0; c < columns.size(); ++c) {
      const ColumnStat& column = band.columns[c];
      // The cell's text ends as far short of the rule right of it as it
      // starts from the rule left of it; without rules, where its longest
      // line ends.
      double leftRule = -kInfinity, rightRule = kInfinity;
      for (const Rect& v : down_) {
        if (v.origin.y > band.bottom || v.origin.y + v.size.height < band.top) continue;
        const double x = v.origin.x + v.size.width / 2;
        if (x <= column.left + kOverRule) leftRule = std::max(leftRule, x);
        if (x >= column.right - kOverRule) rightRule = std::min(rightRule, x);
      }
      double end = column.right;
      if (std::isfinite(rightRule) && rightRule - column.right < kCellRuleEms * column.textSize)
        end = rightRule - (std::isfinite(leftRule) ? std::max(0.0, column.left - leftRule) : 0.0);
      ends.push_back(end);
    }
    return OneRowOfCells(columns, ends, everyColumn);
  }

  // Whether the text left of gutter `g` and the text right of it stand
  // side by side down the band: text only above or below the text beside
  // it (a right-to-left paragraph over a table set at the left) makes no
  // columns.
  static bool sideBySide(const BandStat& band, size_t g) {
    float leftTop = std::numeric_limits<float>::max(), leftBottom = std::numeric_limits<float>::lowest();
    float rightTop = leftTop, rightBottom = leftBottom;
    for (size_t c = 0; c < band.tops.size(); ++c) {
      float& top = c <= g ? leftTop : rightTop;
      float& bottom = c <= g ? leftBottom : rightBottom;
      top = std::min(top, band.tops[c]), bottom = std::max(bottom, band.bottoms[c]);
    }
    return std::min(leftBottom, rightBottom) > std::max(leftTop, rightTop);
  }

  // Whether columns `a` and `b` hold running text, the last of balanced
  // columns (the left one of a right-to-left page's) perhaps only a line or
  // two of it.
  static bool runningSideBySide(const ColumnStat& a, const ColumnStat& b) {
    return HoldRunningTextSideBySide(a, b) || EndsBalancedColumns(a, b) || EndsBalancedColumns(b, a);
  }

  // Whether gutter `g` of `cuts` is narrower than the white that parts
  // columns of their type: only a rule in it keeps it.
  static bool narrowGutter(const Spans& cuts, const BandStat& band, size_t g) {
    const double size = std::max(band.columns[g].textSize, band.columns[g + 1].textSize);
    return cuts[g].hi - cuts[g].lo < std::max(kColumnGap, kColumnSeparation * size);
  }

  // Two gutters with no text of the rows between them, only drawn lines
  // (the frame of a picture set in a column beside a paragraph's lines) are
  // one gutter: the picture stands in the white between two columns. Joins
  // the first two such of `cuts`, whose columns `band` holds; false for none.
  static bool joinAcrossBlank(Spans& cuts, const BandStat& band) {
    for (size_t c = 1; c < cuts.size(); ++c)
      if (band.columns[c].lines == 0) {
        cuts[c - 1].hi = cuts[c].hi;
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(c));
        return true;
      }
    return false;
  }
  // A list's label, a bullet or a number set a tab apart from the first
  // line of its item, stands alone between the white left of the item and
  // the white of the tab, which runs down the item's lines under it: a
  // column of one line no wider than a label, a label's gap from the text
  // on its right and nearer that text than the text on its left, is that
  // text's (a page number after an entry's leaders stands nearer the
  // entry). Joins the first such of `cuts`, whose columns `band` holds, to
  // the column on its right; false for none.
  static bool joinLabel(Spans& cuts, const BandStat& band) {
    for (size_t c = 0; c < cuts.size(); ++c) {
      const ColumnStat &label = band.columns[c], &item = band.columns[c + 1];
      const double em = label.textSize, gap = cuts[c].hi - cuts[c].lo;
      if (label.lines == 1 && item.lines > 1 && label.right - label.left <= kLabelEms * em && gap <= kLabelEms * em &&
          (c == 0 || gap < cuts[c - 1].hi - cuts[c - 1].lo)) {
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(c));
        return true;
      }
    }
    return false;
  }
  Spans joinedAcrossBlanks(size_t first, size_t last, Spans cuts) const {
    while (cuts.size() >= 2 && joinAcrossBlank(cuts, statsOf(first, last, cuts))) {
    }
    return cuts;
  }

  // Whether rows [first, last) hold too few lines for a band of columns
  // and no rule runs down the stretch from the first gutter of `cuts` to
  // the last: then each gutter, and each that two of them joined across a
  // blank column make, is one that only a rule could keep, and none of
  // them is kept, whatever the columns they part hold. Most chance
  // stretches of white, the word gaps of two lines that meet, are such.
  bool fewLinesUnruled(size_t first, size_t last, const Spans& cuts) const {
    size_t lines = 0;
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    for (size_t r = first; r < last; ++r) {
      if (!rows_[r].line) continue;
      ++lines;
      top = std::min(top, rows_[r].top), bottom = std::max(bottom, rows_[r].bottom);
    }
    if (lines >= kMinColumnBand) return false;
    Span reach{kInfinity, -kInfinity};
    for (const Span& g : cuts) reach.lo = std::min(reach.lo, g.lo), reach.hi = std::max(reach.hi, g.hi);
    return !RuleRunsDownGutter(down_, reach.lo, reach.hi, top, bottom);
  }

  Spans validCuts(size_t first, size_t last, Spans cuts) const {
    if (!cuts.empty() && fewLinesUnruled(first, last, cuts)) return {};
    while (!cuts.empty()) {
      const BandStat band = statsOf(first, last, cuts);
      const std::vector<ColumnStat>& stats = band.columns;
      const size_t lines = band.lines;
      if (joinAcrossBlank(cuts, band) || joinLabel(cuts, band)) continue;
      size_t bad = cuts.size();
      std::optional<bool> rowOfCells;  // asked once, where a framed rule keeps a gutter
      const auto cells = [&] {
        if (!rowOfCells) rowOfCells = oneRowOfCells(first, last, cuts, band);
        return *rowOfCells;
      };
      for (size_t g = 0; g < cuts.size() && bad == cuts.size(); ++g) {
        const ColumnStat &a = stats[g], &b = stats[g + 1];
        const bool ruled = RuleRunsDownGutter(down_, cuts[g].lo, cuts[g].hi, band.top, band.bottom);
        const bool running = lines >= kMinColumnBand && runningSideBySide(a, b);
        // The cells of a ruled table's row stand as close to their rules as
        // their padding leaves them, a gutter narrower than a column gap.
        const bool cellsApart = ruled && a.lines > 0 && b.lines > 0 && framed(cuts[g], band) && cells();
        const bool valid =
            narrowGutter(cuts, band, g)
                ? NarrowGutterParts(ruled, lines, a, b) || (lines > 1 && cellsApart)
                : (ruled ? a.lines > 0 && b.lines > 0 && (running || !framed(cuts[g], band) || cells()) : running);
        if (!valid || !sideBySide(band, g)) bad = g;
      }
      if (bad == cuts.size()) return cuts;
      cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(bad));
    }
    return cuts;
  }

  // The band that starts at row `i`, if there is one. A gutter narrower
  // than a column gap, kept open by a rule in it, may run down the band; if
  // none of those parts its columns, the band is sought without them, so
  // that lines that cross a rule here and there end the band where they
  // would without it.
  bool findBand(size_t i, Band& band) {
    narrowRuled_ = false;
    const bool found = findBand(i, band, true);
    if (!narrowRuled_) return found;
    if (found) {
      const BandStat stat = statsOf(band.first, band.last, band.cuts);
      for (size_t g = 0; g < band.cuts.size(); ++g)
        if (narrowGutter(band.cuts, stat, g)) return true;
    }
    return findBand(i, band, false);
  }
  bool findBand(size_t i, Band& band, bool ruled) {
    static const std::vector<double> kNoRules;
    // The white above row `r` with the row's text, into `out`.
    const auto meet = [&](const Spans& w, size_t r, Spans& out) {
      intersectWhite(w, rows_[r].textOf(ruled), ruled ? rows_[r].ruleXs : kNoRules, beside_, out);
      if (ruled && !narrowRuled_)
        narrowRuled_ = !rows_[r].ruledText.empty() || std::any_of(out.begin(), out.end(), [](const Span& s) {
          return s.bounded() && s.hi - s.lo < kColumnGap;
        });
    };
    Spans& white = white_;
    Spans& next = next_;
    white.assign(1, Span{-kInfinity, kInfinity});
    meet(white, i, next);
    std::swap(white, next);
    size_t headLines = 1, j = i + 1;
    bool nested = false;
    size_t nestedAt = 0;
    Spans innerCuts;  // the gutters of the rows above nestedAt, the wide columns' own among them
    for (; j < rows_.size(); ++j) {
      VQPageClock::Check();
      meet(white, j, next);
      const bool guttersBefore = anyGutter(white), guttersAfter = anyGutter(next);
      if (!guttersAfter) {
        if (guttersBefore || headLines >= kMostHeadLines) break;
      } else if (guttersBefore) {
        // A gutter the row closes that already parts columns ends the band
        // there; one that only parted words goes. A gutter parts columns
        // alone, or among the others: beside three columns whose lines stand
        // at baselines of their own (type of other sizes, another script),
        // the two columns on one side of a gutter, taken as one, fill few
        // of their lines across.
        // Gutters that only a picture parts are one (joinedAcrossBlanks),
        // looked for only where a gutter closes.
        Spans &before = before_, &after = after_;
        guttersInto(next, after);
        const auto kept = [&](const Span& g) {
          return std::any_of(after.begin(), after.end(), [&](const Span& a) { return a.hi > g.lo && a.lo < g.hi; });
        };
        guttersInto(white, before);
        if (!std::all_of(before.begin(), before.end(), kept)) before = joinedAcrossBlanks(i, j, before);
        bool closesColumns = false;
        Span closed{0, 0};
        std::optional<Spans> validBefore;
        for (const Span& g : before) {
          if (kept(g)) continue;
          if (!validCuts(i, j, {g}).empty()) closesColumns = true;
          else if (before.size() > 1) {
            if (!validBefore) validBefore = validCuts(i, j, before);
            closesColumns = std::any_of(validBefore->begin(), validBefore->end(),
                                        [&](const Span& v) { return v.lo == g.lo && v.hi == g.hi; });
          }
          if (closesColumns) {
            closed = g;
            break;
          }
        }
        // A gutter that parts columns and runs on through the row (between
        // a story and the sidebar beside it, where a quote spans the
        // story's own columns) keeps the band going, its columns wider: each
        // is read for columns of its own.
        if (closesColumns && !(depth_ < kDeepestNesting && spansColumnsAround(closed, before, i, j) &&
                               keepsWiderColumns(before, after, i, j)))
          break;
        if (closesColumns && !nested) nested = true, nestedAt = j, innerCuts = before;
      }
      std::swap(white, next);
      if (rows_[j].line && !anyGutter(white)) ++headLines;
    }
    band = {i, j, j, gutters(white), nested};
    // The wider columns part the rows above the first that spans narrower
    // ones: below it, a wide column's lines are those of its own columns.
    // A wide column whose own columns set their lines at baselines of their
    // own fills few of its lines across: a gutter that does not part it from
    // its neighbour so parts it among the gutters of its own columns.
    const auto wideCuts = [&](const Spans& cuts) {
      const size_t until = nested ? std::max(band.first + 1, std::min(band.last, nestedAt)) : band.last;
      Spans valid = validCuts(band.first, until, cuts);
      if (!nested || valid.size() == cuts.size()) return valid;
      Spans all = cuts;
      for (const Span& g : innerCuts)
        if (std::none_of(cuts.begin(), cuts.end(), [&](const Span& c) { return c.hi > g.lo && c.lo < g.hi; }))
          all.push_back(g);
      stableSortBy(all, [](const Span& g) { return g.lo; });
      const Spans validAll = validCuts(band.first, until, all);
      valid.clear();
      for (const Span& c : cuts)
        if (std::any_of(validAll.begin(), validAll.end(), [&](const Span& v) { return v.lo == c.lo && v.hi == c.hi; }))
          valid.push_back(c);
      return valid;
    };
    if (band.cuts.empty()) return false;
    detachStrays(band);
    band.cuts = wideCuts(band.cuts);
    if (band.cuts.empty()) return false;
    cutAtSectionBreak(band);
    endWhereRulesEnd(band);
    detachEnds(band);
    detachTableBelow(band);
    band.cuts = wideCuts(band.cuts);
    // A wide column beside a narrow one, both of running text (a section of
    // unequal columns), may hold a framed box with a paragraph's lines
    // beside it: the wide column is read for columns a rule parts.
    if (band.cuts.size() == 1 && !band.nested && depth_ < kDeepestNesting) {
      const BandStat stat = statsOf(band.first, band.last, band.cuts);
      const double a = stat.columns[0].right - stat.columns[0].left, b = stat.columns[1].right - stat.columns[1].left;
      band.nested = band.boxed = std::max(a, b) >= kSidebarWidths * std::min(a, b) &&
                                 HoldsRunningText(stat.columns[0]) && HoldsRunningText(stat.columns[1]);
    }
    return !band.cuts.empty();
  }

  // A table under balanced columns, below them all, comes after the
  // columns, not at the first one's end: the band ends above it. A wide
  // column that holds columns of its own (a story beside its sidebar) goes
  // on in them below the sidebar's end: its lines there, each parted in
  // two, are its columns', no table's.
  void detachTableBelow(Band& band) const {
    if (band.nested) return;
    const std::vector<size_t> rows = textRows(band.first, band.last);
    std::vector<ColumnBandRow> weighed;
    weighed.reserve(rows.size());
    for (size_t r : rows)
      weighed.push_back({.top = rows_[r].top,
                         .bottom = rows_[r].bottom,
                         .columns = columnsHeld(r, band.cuts),
                         .pieces = rows_[r].text.size()});
    if (const size_t table = TableUnderBalancedColumns(weighed); table < rows.size())
      band.last = band.end = rows[table];
  }

  // Rules in the band's gutters that run down it from its top to its last
  // lines of text end it there: a line or two below the rules' end, set
  // apart from them by white across the band (the page's number under the
  // middle of three ruled columns), are the page's text after the columns.
  void endWhereRulesEnd(Band& band) const {
    const std::vector<size_t> rows = textRows(band.first, band.last);
    if (rows.size() <= kMinColumnBand) return;
    const double top = rows_[rows.front()].top;
    double ruleBottom = -kInfinity;
    for (const Rect& v : down_) {
      const double x = v.origin.x + v.size.width / 2;
      const bool inGutter = std::any_of(band.cuts.begin(), band.cuts.end(),
                                        [&](const Span& g) { return x >= g.lo - 1 && x <= g.hi + 1; });
      if (inGutter && v.origin.y <= top + kRuleReach && v.origin.y + v.size.height >= top)
        ruleBottom = std::max(ruleBottom, v.origin.y + v.size.height);
    }
    size_t kept = rows.size();
    while (kept > kMinColumnBand && rows_[rows[kept - 1]].top > ruleBottom + kRuleReach) --kept;
    if (kept == rows.size() || rows.size() - kept > kMostHeadLines) return;
    double keptBottom = -kInfinity;
    for (size_t k = 0; k < kept; ++k) keptBottom = std::max(keptBottom, static_cast<double>(rows_[rows[k]].bottom));
    const Row& below = rows_[rows[kept]];
    if (ruleBottom + kRuleReach < keptBottom || below.top - keptBottom < kApartLines * (below.bottom - below.top))
      return;
    band.last = band.end = rows[kept];
  }

  // Lines of one column at the band's top or bottom that reach out of it
  // into the gutter, further than its other lines (a short line of the
  // page's text above or below the columns, narrow enough to miss the next
  // column), are not the column's.
  void detachStrays(Band& band) const {
    const std::vector<size_t> rows = textRows(band.first, band.last);
    if (rows.size() < kMinColumnBand) return;
    struct Reach {
      double left, right, size;
      size_t column;
    };
    // Each row's reach in its column, for rows of one column.
    std::vector<std::optional<Reach>> reach(rows.size());
    std::vector<std::vector<double>> lefts(band.cuts.size() + 1), rights(band.cuts.size() + 1);
    for (size_t k = 0; k < rows.size(); ++k) {
      VQPageClock::Check();
      std::vector<Reach> in(band.cuts.size() + 1, Reach{kInfinity, -kInfinity, 0, 0});
      uint64_t held = 0;
      for (const Part& p : *rows_[rows[k]].line) {
        const size_t c = columnOf(p, band.cuts);
        held |= uint64_t{1} << std::min<size_t>(c, 63);
        in[c].left = std::min(in[c].left, p.left), in[c].right = std::max(in[c].right, p.right);
        in[c].size = std::max(in[c].size, p.fontSize), in[c].column = c;
      }
      for (size_t c = 0; c < in.size(); ++c)
        if (in[c].right > in[c].left) lefts[c].push_back(in[c].left), rights[c].push_back(in[c].right);
      if (std::popcount(held) == 1)
        for (const Reach& r : in)
          if (r.right > r.left) reach[k] = r;
    }
    const auto quantile = [](std::vector<double> v, double q) {
      const auto at = v.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(v.size() - 1));
      std::nth_element(v.begin(), at, v.end());
      return *at;
    };
    const auto strays = [&](size_t k) {
      if (!reach[k]) return false;
      const Reach& r = *reach[k];
      if (lefts[r.column].size() < kMinColumnBand) return false;
      return r.right > quantile(rights[r.column], kBodyReach) + r.size ||
             r.left < quantile(lefts[r.column], 1 - kBodyReach) - r.size;
    };
    size_t last = rows.size();
    while (last > 1 && strays(last - 1)) --last;
    size_t first = 0;
    while (first + 1 < last && strays(first)) ++first;
    if (last < rows.size()) band.last = band.end = rows[last];
    if (first > 0) band.first = rows[first];
  }

  // The columns each row of the band holds text in, as bits (the first 64).
  uint64_t columnsHeld(size_t r, const Spans& cuts) const {
    uint64_t bits = 0;
    if (rows_[r].line)
      for (const Part& p : *rows_[r].line) bits |= uint64_t{1} << std::min<size_t>(columnOf(p, cuts), 63);
    return bits;
  }

  // The text rows of [first, last).
  std::vector<size_t> textRows(size_t first, size_t last) const {
    std::vector<size_t> out;
    for (size_t r = first; r < last; ++r)
      if (rows_[r].line) out.push_back(r);
    return out;
  }
  static double medianHeight(const std::vector<Row>& rows, const std::vector<size_t>& which) {
    std::vector<double> heights;
    for (size_t r : which) heights.push_back(rows[r].bottom - rows[r].top);
    return MedianOf(std::move(heights));
  }

  // The white between one line of a column and the next, the commonest
  // (the median) over the band's columns: `rows` are its text rows
  // top-down, `held` the columns each holds.
  double lineWhite(const std::vector<size_t>& rows, const std::vector<uint64_t>& held) const {
    std::vector<double> whites;
    for (size_t k = 0; k < rows.size(); ++k)
      for (size_t n = k + 1; n < rows.size(); ++n)
        if (held[k] & held[n]) {
          // The next row of a column the row holds (a row of one column
          // alone meets the next of its column).
          if (std::popcount(held[k]) == 1 || held[n] == held[k])
            whites.push_back(static_cast<double>(rows_[rows[n]].top) - rows_[rows[k]].bottom);
          break;
        }
    return std::max(0.0, MedianOf(std::move(whites)));
  }

  // A line of one column alone, with no text of another column beside it
  // and space above and below, under which two columns or more start
  // together (a heading between two runs of columns), ends the band: the
  // columns above it are read before it, and those below after. Below a
  // heading in a column that goes on under a short neighbour, that column
  // alone goes on.
  void cutAtSectionBreak(Band& band) const {
    const std::vector<size_t> rows = textRows(band.first, band.last);
    if (rows.size() < 3) return;
    const double height = medianHeight(rows_, rows), reach = kSectionReachLines * height;
    std::vector<uint64_t> held(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) held[k] = columnsHeld(rows[k], band.cuts);
    // A heading stands apart from the text above it by more (or less) than
    // the lines of a column stand apart: a line at the column's pitch from
    // the line above it, in its column or beside it (a paragraph's end in
    // the next column), has white about it all the same.
    const double white = lineWhite(rows, held), pitchTolerance = kSectionSpaceLines * height;
    const auto atPitch = [&](double above) { return std::fabs(above - white) < pitchTolerance; };
    const auto goesOnFromAbove = [&](size_t k) {
      for (size_t n = k; n-- > 0;)
        if (held[n] & held[k]) return atPitch(static_cast<double>(rows_[rows[k]].top) - rows_[rows[n]].bottom);
      return false;
    };
    for (size_t k = 1; k + 1 < rows.size(); ++k) {
      if (std::popcount(held[k]) != 1) continue;
      const Row& s = rows_[rows[k]];
      uint64_t above = 0, below = 0;
      float textAbove = std::numeric_limits<float>::lowest(), textBelow = std::numeric_limits<float>::max();
      float lastStart = std::numeric_limits<float>::lowest();  // where the last column to go on below starts
      bool beside = false;
      for (size_t t = 0; t < rows.size() && !beside; ++t) {
        if (t == k) continue;
        const Row& o = rows_[rows[t]];
        if (o.top < s.bottom && o.bottom > s.top) {
          // Text of another column beside it (the row may reach into its
          // height through its own column's taller type, a drop capital).
          beside = std::any_of(o.line->begin(), o.line->end(), [&](const Part& p) {
            return !((uint64_t{1} << std::min<size_t>(columnOf(p, band.cuts), 63)) & held[k]) && p.top < s.bottom &&
                   p.bottom > s.top;
          });
          continue;
        }
        if (t < k && o.bottom <= s.top) {
          textAbove = std::max(textAbove, o.bottom);
          if (s.top - o.bottom <= reach) above |= held[t];
        } else if (t > k && o.top >= s.bottom) {
          textBelow = std::min(textBelow, o.top);
          if (o.top - s.bottom <= reach && (held[t] & ~below)) {
            below |= held[t];
            lastStart = std::max(lastStart, o.top);
          }
        }
      }
      // Every column goes on below it, all about as high: a run of columns
      // starts there.
      if (beside || above == 0 || std::popcount(below) < 2 || lastStart - textBelow > kSectionStartLines * height)
        continue;
      if (s.top - textAbove < kSectionSpaceLines * height || textBelow - s.bottom < kSectionSpaceLines * height ||
          atPitch(s.top - textAbove) || goesOnFromAbove(k))
        continue;
      band.last = band.end = rows[k];
      return;
    }
  }

  // Lines of one column alone at the band's ends that stand closer to the
  // text outside it (a heading over what follows the band, a running head
  // over the columns) are read outside it.
  void detachEnds(Band& band) {
    const auto nextInColumn = [&](size_t r, uint64_t column, int step) -> long {
      for (long k = static_cast<long>(r) + step; k >= static_cast<long>(band.first) && k < static_cast<long>(band.last);
           k += step)
        if (columnsHeld(static_cast<size_t>(k), band.cuts) & column) return k;
      return -1;
    };
    // A line across the columns at the bottom or top, white across the
    // band between it and the rest.
    if (const std::vector<size_t> rows = textRows(band.first, band.last); rows.size() >= 3) {
      const Row &last = rows_[rows.back()], &first = rows_[rows.front()];
      float above = std::numeric_limits<float>::lowest(), below = std::numeric_limits<float>::max();
      for (size_t k = 0; k + 1 < rows.size(); ++k) above = std::max(above, rows_[rows[k]].bottom);
      for (size_t k = 1; k < rows.size(); ++k) below = std::min(below, rows_[rows[k]].top);
      if (std::popcount(columnsHeld(rows.back(), band.cuts)) >= 2 &&
          last.top - above >= kApartLines * (last.bottom - last.top))
        band.last = rows.back();
      if (std::popcount(columnsHeld(rows.front(), band.cuts)) >= 2 &&
          below - first.bottom >= kApartLines * (first.bottom - first.top))
        band.first = rows.front() + 1;
    }
    // Bottom: while the band goes on into more text below. A rule under
    // another column (a border of a quote set there) stands between the
    // band and that text only where it reaches under the line.
    const auto textBelow = [&](size_t r) -> std::optional<size_t> {
      for (size_t k = band.end; k < rows_.size(); ++k) {
        if (rows_[k].line) return k;
        if (spansMeet(rows_[k].text, rows_[r].text)) break;
      }
      return std::nullopt;
    };
    const bool detached = band.last != band.end;  // a line across the columns went
    while (!detached && band.last > band.first + 1) {
      const size_t r = band.last - 1;
      const uint64_t held = columnsHeld(r, band.cuts);
      if (!rows_[r].line || std::popcount(held) != 1) break;
      const std::optional<size_t> next = textBelow(r);
      if (!next) break;
      const size_t below = band.last < band.end ? band.last : *next;
      const long above = nextInColumn(r, held, -1);
      if (above < 0) break;
      const double gapBelow = rows_[below].top - rows_[r].bottom;
      const double gapAbove = rows_[r].top - rows_[static_cast<size_t>(above)].bottom;
      if (!(gapBelow + kCloserBy < gapAbove)) break;
      --band.last;
    }
    if (!detached) detachSectionBelow(band);
    // Top: a line far above the rest of its column, or closer to the text
    // before the band.
    for (size_t detached = 0; detached < kMostHeadLines && band.first + 1 < band.last; ++detached) {
      const size_t r = band.first;
      const uint64_t held = columnsHeld(r, band.cuts);
      if (!rows_[r].line || std::popcount(held) != 1) break;
      const long below = nextInColumn(r, held, 1);
      if (below < 0) break;
      const double height = rows_[r].bottom - rows_[r].top;
      const double gapBelow = rows_[static_cast<size_t>(below)].top - rows_[r].bottom;
      long above = -1;
      for (long k = static_cast<long>(r) - 1; k >= 0 && above < 0; --k)
        if (rows_[static_cast<size_t>(k)].line) above = k;
      const bool closerAbove =
          above >= 0 && rows_[r].top - rows_[static_cast<size_t>(above)].bottom + kCloserBy < gapBelow;
      if (!closerAbove && !(gapBelow > 2 * height)) break;
      ++band.first;
    }
  }

  // Bottom: lines of one column alone, set apart by white from the rest of
  // their column and standing below the end of every other column by as
  // much, and narrower than the column below their first line, start what
  // follows the band (a section of narrower columns whose text stands under
  // one column of the band, under its heading), not the column's end.
  void detachSectionBelow(Band& band) const {
    const std::vector<size_t> rows = textRows(band.first, band.last);
    size_t tail = rows.size();
    uint64_t column = 0;
    for (; tail > 0; --tail) {
      const uint64_t held = columnsHeld(rows[tail - 1], band.cuts);
      if (std::popcount(held) != 1 || (column && held != column)) break;
      column = held;
    }
    if (tail < kMinColumnBand) return;
    float othersBottom = std::numeric_limits<float>::lowest();
    for (size_t k = 0; k < tail; ++k)
      if (columnsHeld(rows[k], band.cuts) & ~column) othersBottom = std::max(othersBottom, rows_[rows[k]].bottom);
    // The column's extent above the tail, and the tail's from each row down.
    Span above{kInfinity, -kInfinity};
    for (size_t k = 0; k < tail; ++k)
      for (const Part& p : *rows_[rows[k]].line)
        if (column & (uint64_t{1} << std::min<size_t>(columnOf(p, band.cuts), 63)))
          above.lo = std::min(above.lo, p.left), above.hi = std::max(above.hi, p.right);
    std::vector<Span> below(rows.size() + 1, Span{kInfinity, -kInfinity});
    for (size_t k = rows.size(); k-- > tail;)
      for (const Part& p : *rows_[rows[k]].line)
        below[k] =
            Span{std::min({below[k].lo, below[k + 1].lo, p.left}), std::max({below[k].hi, below[k + 1].hi, p.right})};
    for (size_t k = tail; k < rows.size(); ++k) {
      const Row& row = rows_[rows[k]];
      const float apart = static_cast<float>(kApartLines) * (row.bottom - row.top);
      // What follows the row, its heading perhaps, is narrower.
      const Span& body = below[k + 1 < rows.size() ? k + 1 : k];
      const bool narrower = body.hi - body.lo < kNarrowerSection * (above.hi - above.lo);
      // A caption under a picture in the column is no section: a section
      // runs on for lines.
      const bool runsOn = rows.size() - k > kMinColumnBand;
      if (narrower && runsOn && row.top - othersBottom >= apart && row.top - rows_[rows[k - 1]].bottom >= apart) {
        band.last = rows[k];
        return;
      }
    }
  }

  // Lines just over a band of wide columns, each within one of them (a
  // sidebar's heading beside the story's), head their columns: they are
  // taken back from the stretch before the band. Rows from `start` on are
  // still the finder's; those above it have gone to that stretch, and are
  // taken back only as the lines that end it: a band's column read for
  // columns of its own ends in lines that are no row's whole.
  void reclaimHeads(Band& band, size_t start, std::vector<LineStretch>& out) {
    for (size_t taken = 0; taken < kMostHeadLines + 1 && band.first > 0; ++taken) {
      const size_t r = band.first - 1;
      if (!rows_[r].line) return;
      const bool gone = r < start;
      if (gone && (pendingRows_.empty() || pendingRows_.back() != r || out.empty() || out.back().isBand() ||
                   out.back().lines.empty()))
        return;
      SectLine& line = gone ? out.back().lines.back() : *rows_[r].line;
      if (line.empty()) return;
      const bool within = std::all_of(line.begin(), line.end(), [&](const Part& p) {
        return std::none_of(band.cuts.begin(), band.cuts.end(),
                            [&](const Span& g) { return p.right > g.lo && p.left < g.hi; }) &&
               columnOf(p, band.cuts) == columnOf(line.front(), band.cuts);
      });
      const Row& next = rows_[band.first];
      if (!within || next.top - rows_[r].bottom > 2 * (rows_[r].bottom - rows_[r].top)) return;
      if (gone) {
        *rows_[r].line = std::move(line);
        out.back().lines.pop_back();
        pendingRows_.pop_back();
        if (out.back().lines.empty()) out.pop_back();
      }
      band.first = r;
    }
  }

  // Whether a rule running down the page stands between each two of
  // `columns` beside one another, as high as the shorter (a framed box's
  // border beside the paragraph it floats in).
  bool ruledApart(const std::vector<Column>& columns) const {
    for (size_t c = 0; c + 1 < columns.size(); ++c) {
      const auto extent = [](const Column& col) {
        Span x{kInfinity, -kInfinity}, y{kInfinity, -kInfinity};
        for (const Part& p : col) {
          x = {std::min(x.lo, p.left), std::max(x.hi, p.right)};
          y = {std::min(y.lo, static_cast<double>(p.top)), std::max(y.hi, static_cast<double>(p.bottom))};
        }
        return std::pair{x, y};
      };
      const auto [ax, ay] = extent(columns[c]);
      const auto [bx, by] = extent(columns[c + 1]);
      const double top = std::max(ay.lo, by.lo), bottom = std::min(ay.hi, by.hi);
      if (!RuleRunsDownGutter(down_, ax.hi, bx.lo, top, bottom)) return false;
    }
    return true;
  }

  // The band's columns, each read for a band of its own: a column that
  // holds one (a story's columns, a quote across them, and its columns
  // again) is read as the stretches it holds, in place of the column.
  void appendNested(const Band& band, std::vector<LineStretch>& out) {
    std::vector<std::vector<SectLine>> columnLines(band.cuts.size() + 1);
    for (size_t r = band.first; r < band.last; ++r) {
      if (!rows_[r].line) continue;
      std::vector<SectLine*> started(columnLines.size(), nullptr);
      for (Part& p : *rows_[r].line) {
        const size_t c = columnOf(p, band.cuts);
        if (!started[c]) started[c] = &columnLines[c].emplace_back();
        started[c]->push_back(std::move(p));
      }
      rows_[r].line->clear();
    }
    const auto holds = [&](const LineStretch& s) { return s.isBand() && (!band.boxed || ruledApart(s.columns)); };
    std::vector<std::vector<LineStretch>> inner;
    bool any = false;
    for (std::vector<SectLine>& lines : columnLines) {
      inner.push_back(lines.empty() ? std::vector<LineStretch>{}
                                    : BandFinder(lines, rules_, pictures_, depth_ + 1).stretches());
      any = any || std::any_of(inner.back().begin(), inner.back().end(), holds);
    }
    // A column read as one, whatever its stretches found.
    const auto whole = [](std::vector<LineStretch>& stretches) {
      Column column;
      for (LineStretch& stretch : stretches) {
        for (SectLine& line : stretch.lines)
          for (Part& p : line) column.push_back(std::move(p));
        for (Column& c : stretch.columns)
          for (Part& p : c) column.push_back(std::move(p));
      }
      stableSortBy(column, [](const Part& p) { return minTop(p); });
      return column;
    };
    if (!any) {
      // No column holds columns of its own: the band is read as it is.
      LineStretch& s = out.emplace_back();
      for (std::vector<LineStretch>& stretches : inner)
        if (Column column = whole(stretches); !column.empty()) s.columns.push_back(std::move(column));
      return;
    }
    for (std::vector<LineStretch>& stretches : inner) {
      if (stretches.empty()) continue;
      if (std::any_of(stretches.begin(), stretches.end(), holds)) {
        for (LineStretch& s : stretches) out.push_back(std::move(s));
        continue;
      }
      out.emplace_back().columns.push_back(whole(stretches));
    }
  }

  LineStretch columnsOf(const Band& band) {
    LineStretch s;
    s.columns.resize(band.cuts.size() + 1);
    for (size_t r = band.first; r < band.last; ++r) {
      if (!rows_[r].line) continue;
      for (Part& p : *rows_[r].line) s.columns[columnOf(p, band.cuts)].push_back(std::move(p));
      rows_[r].line->clear();
    }
    s.columns.erase(std::remove_if(s.columns.begin(), s.columns.end(), [](const Column& c) { return c.empty(); }),
                    s.columns.end());
    for (Column& c : s.columns) stableSortBy(c, [](const Part& p) { return minTop(p); });
    return s;
  }

  std::vector<Row> rows_;
  const std::vector<Rect>& rules_;
  const std::vector<Rect>& pictures_;
  const int depth_;  // finders this one is read within
  // The rows whose lines, in order, end the last stretch read so far (none
  // when it ends in a band's or a nested column's lines).
  std::vector<size_t> pendingRows_;
  std::vector<Rect> down_;
  std::vector<Rect> across_;  // the rules across the page
  // The white above the row met, and the white with the row's text, as a
  // band is sought; the white beside the row's text; the gutters of the
  // white above the row and with it.
  Spans white_, next_, beside_, before_, after_;
  bool narrowRuled_ = false;  // a gutter only a rule keeps open came up in the search
};

}  // namespace

std::vector<LineStretch> FindColumnBands(std::vector<SectLine>& lines, const std::vector<Rect>& rules,
                                         const std::vector<Rect>& pictures) {
  return BandFinder(lines, rules, pictures).stretches();
}

}  // namespace vq::flowtext::layout

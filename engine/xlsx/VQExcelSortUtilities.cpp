#include "xlsx/VQExcelSortUtilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "common/VQBidi.h"
#include "common/VQConverterUtilities.h"
#include "platform/text/Utf8.h"
#include "xlsx/VQExcelNumber.h"

namespace vq {

namespace {
// `runs` in stable order of `key`; runs already in order (a line's by x,
// its glyphs' by their common top) are only looked through.
template <class Key>
VQExcelRuns sortedBy(VQExcelRuns runs, Key key) {
  const auto before = [&](const VQExcelRunPtr& a, const VQExcelRunPtr& b) { return key(*a) < key(*b); };
  if (!std::is_sorted(runs.begin(), runs.end(), before)) std::stable_sort(runs.begin(), runs.end(), before);
  return runs;
}
}  // namespace

VQExcelRuns VQExcelSortUtilities::SortRunTextsByX(VQExcelRuns runs) {
  return sortedBy(std::move(runs), [](const VQExcelRunText& r) { return r.xLeft(); });
}

VQExcelRuns VQExcelSortUtilities::SortRunTextsByY(VQExcelRuns runs) {
  return sortedBy(std::move(runs), [](const VQExcelRunText& r) { return r.yTop(); });
}

VQExcelRuns VQExcelSortUtilities::FindRunTextsCrossedInHeight(const VQExcelRuns& runs) {
  VQExcelRuns g;
  if (runs.empty()) return g;
  g.push_back(runs.front());
  double bottom = runs.front()->yBase();
  for (size_t i = 1; i < runs.size(); ++i) {
    if (runs[i]->yTop() < bottom) {
      g.push_back(runs[i]);
      bottom = std::max(bottom, runs[i]->yBase());
    }
  }
  return g;
}

VQExcelRuns VQExcelSortUtilities::FindRunTextsCrossedInWidth(const VQExcelRuns& runs) {
  VQExcelRuns g;
  if (runs.empty()) return g;
  g.push_back(runs.front());
  double right = runs.front()->spanRight();
  for (size_t i = 1; i < runs.size(); ++i) {
    if (runs[i]->spanLeft() < right) {
      g.push_back(runs[i]);
      right = std::max(right, runs[i]->spanRight());
    }
  }
  return g;
}

namespace {
// The groups `find` takes from `runs` one after another, a group's runs
// overlapping along the line from `start` to `end` of each. Runs in order
// of `start` (none unknown) make each group the runs from the first left
// up to the first one it does not take: every later run starts past the
// group's reach too, which grows only by the runs taken.
template <class Start, class End, class Find>
std::vector<VQExcelRuns> cutCrossed(const VQExcelRuns& runs, Start start, End end, Find find) {
  std::vector<VQExcelRuns> out;
  bool ordered = true;
  for (size_t i = 0; i < runs.size() && ordered; ++i)
    ordered = !std::isnan(start(*runs[i])) && (i == 0 || !(start(*runs[i]) < start(*runs[i - 1])));
  if (!ordered) {
    for (VQExcelRuns left = runs; !left.empty();) {
      out.push_back(find(left));
      left = VQExcelSortUtilities::Without(left, out.back());
    }
    return out;
  }
  for (size_t i = 0; i < runs.size();) {
    double reach = end(*runs[i]);
    size_t j = i + 1;
    for (; j < runs.size() && start(*runs[j]) < reach; ++j) reach = std::max(reach, end(*runs[j]));
    out.emplace_back(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
  return out;
}
}  // namespace

std::vector<VQExcelRuns> VQExcelSortUtilities::CutRunTextsCrossedInHeight(const VQExcelRuns& runs) {
  return cutCrossed(
      runs, [](const VQExcelRunText& r) { return r.yTop(); }, [](const VQExcelRunText& r) { return r.yBase(); },
      FindRunTextsCrossedInHeight);
}

std::vector<VQExcelRuns> VQExcelSortUtilities::CutRunTextsCrossedInWidth(const VQExcelRuns& runs) {
  return cutCrossed(
      runs, [](const VQExcelRunText& r) { return r.spanLeft(); }, [](const VQExcelRunText& r) { return r.spanRight(); },
      FindRunTextsCrossedInWidth);
}

namespace {
// Scripts written without blanks between words.
bool isIdeograph(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// Whether ideographs or kana stand either side of a gap. A justified line
// of them is stretched between all its characters, never much at one gap:
// beside them a paragraph's line leaves no more than the white it sets
// around a Latin word or a formula, an em or so, and a wider gap is the
// white between columns (an item two tab stops from its amount). Full-width
// brackets do not count: a pair of them may stand a blank to fill in apart.
bool besideIdeographs(std::string_view before, std::string_view after) {
  const auto letter = [](char32_t c) { return isIdeograph(c) && c < 0xFF00; };
  return (!before.empty() && letter(text::utf8LastCodePoint(before))) ||
         (!after.empty() && letter(text::utf8FirstCodePoint(after)));
}

// The farthest a glyph is set back over the one before it (a logo's kerning).
constexpr double kMostKernEm = 0.5;
// The widest gap of a paragraph's line: a loosely justified line with a
// sentence gap. Column gaps of tables are told apart by the lines around,
// not by their width. Beside ideographs, a formula's or a Latin word's white
// a little stretched.
constexpr double kMostParagraphGapEm = 3;
constexpr double kMostIdeographGapEm = 2;
// Lines farther apart than this (baseline to baseline) are not one
// paragraph's.
constexpr double kMostLineSpacingEm = 2;
// How far past the middle of a gap a neighbouring line's text must reach.
constexpr double kCrossingMargin = 0.5;
// Blanks of one justified line are one width, up to rounding: this close
// (points, and a share of the gap).
constexpr double kSameGapPoints = 0.1;
constexpr double kSameGapShare = 0.02;
// A gap this share of another's on one line, or wider, is a blank of the
// same justified line.
constexpr double kLooseShare = 0.75;
// Pieces of two lines whose edges are this close stand in one column.
constexpr double kColumnEdge = 1;
// Cells of one column start this close: producers place them at one x, up
// to the rounding of their figures.
constexpr double kSameCellStart = 0.1;
// Type sizes this close (a share of the size) are one size, up to rounding.
constexpr double kSameSizeShare = 0.02;
// Words of two scripts on one base line are often set in sizes a point
// apart (a word processor's complex-script or Asian size beside its Latin
// one): this close, they are words of one line.
constexpr double kScriptSizeShare = 0.15;

// True when some text of `line` within `reach` of `base` runs across the
// middle of [left, right], in type of size `size` where that is given. Only
// the middle counts: a column's next paragraph, indented, leaves the line
// above reaching into the indent.
bool lineCrosses(VQExcelRunSpan line, double base, double reach, double left, double right, double size = 0) {
  const double middle = (left + right) / 2;
  for (const auto& r : line) {
    if (std::fabs(r->yBase() - base) > reach) continue;
    if (size > 0 && std::fabs(r->rPr.sz - size) > kSameSizeShare * size) continue;
    if (r->xLeft() <= middle - kCrossingMargin && r->xRight() >= middle + kCrossingMargin) return true;
  }
  return false;
}

// The runs of `line` within `reach` of `base`, left to right.
VQExcelRuns runsNear(VQExcelRunSpan line, double base, double reach) {
  VQExcelRuns on;
  for (const auto& r : line)
    if (std::fabs(r->yBase() - base) <= reach) on.push_back(r);
  std::stable_sort(on.begin(), on.end(), [](const auto& a, const auto& b) { return a->xLeft() < b->xLeft(); });
  return on;
}

// How far off the middle of the columns under it a head spanning them may
// stand, as a share of their width: centred over the columns' full width,
// it is off the middle of heads narrower than their columns.
constexpr double kHeadOffCentre = 0.12;

// True when `line` runs across the gap from `left` to `right` only with a
// head set over the two columns the gap parts: a run centred over the
// span from `spanLeft` to `spanRight` of the runs on either side and
// within it, its own neighbours on its line a column gap or more away (a
// head centred over "Budget" and "Actual", as tables span it over their
// two columns). A line of a paragraph runs on past such a span.
bool spannedHeadOver(VQExcelRunSpan line, double base, double reach, double left, double right, double spanLeft,
                     double spanRight) {
  const VQExcelRuns on = runsNear(line, base, reach);
  const double middle = (left + right) / 2;
  for (size_t k = 0; k < on.size(); ++k) {
    const VQExcelRunText& head = *on[k];
    if (!(head.xLeft() < middle && head.xRight() > middle)) continue;
    // A head has words; a leader's dots or a lone mark between an index's
    // columns is none.
    if (std::none_of(head.text.begin(), head.text.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80) != 0; }))
      return false;
    // It stands clear of the span's ends (a line of a paragraph above as
    // long as this one is no head), about its middle.
    if (head.xLeft() <= spanLeft + kColumnEdge || head.xRight() >= spanRight - kColumnEdge ||
        std::fabs(head.xLeft() + head.xRight() - spanLeft - spanRight) / 2 > kHeadOffCentre * (spanRight - spanLeft))
      return false;
    const auto apart = [&](const VQExcelRunText& a, const VQExcelRunText& b) {
      return VQPDFClassifyGap(b.xLeft() - a.xRight(), VQExcelSortUtilities::GapFontBetween(a, b)) == VQPDFGapKind::Wide;
    };
    return (k == 0 || apart(*on[k - 1], head)) && (k + 1 == on.size() || apart(head, *on[k + 1]));
  }
  return false;
}

// The widest gap between words of `line` within `reach` of `base`, between
// its pieces or inside them, leaving out the gap across the middle of
// [left, right].
double widestOtherGap(VQExcelRunSpan line, double base, double reach, double left, double right) {
  const double middle = (left + right) / 2;
  const VQExcelRuns on = runsNear(line, base, reach);
  double widest = 0;
  for (size_t k = 0; k < on.size(); ++k) {
    for (const auto& seam : on[k]->seams) widest = std::max(widest, seam.rightStart - seam.leftEnd);
    if (k == 0) continue;
    const double from = on[k - 1]->xRight(), to = on[k]->xLeft();
    if (!(from <= middle && to >= middle)) widest = std::max(widest, to - from);
  }
  return widest;
}

// True when a line whose gap from `left` to `right` is as wide as its
// widest other gap, or nearly: a justified line, whose blanks are stretched
// alike, where a row of a table sets its columns farther apart than its
// words.
bool setLoosely(VQExcelRunSpan line, double base, double reach, double left, double right) {
  return widestOtherGap(line, base, reach, left, right) >= kLooseShare * (right - left);
}

// The right end of the phrase that `runs[i]` starts on its line: the
// pieces after it up to the next gap wider than a word's (a figure set in
// two pieces a thin space apart, "1" and "250,75", ends with the second).
double phraseRightOf(VQExcelRunSpan runs, size_t i) {
  const VQExcelRunText* last = runs[i].get();
  double right = last->xRight();
  for (size_t k = i + 1; k < runs.size(); ++k) {
    if (std::fabs(runs[k]->yBase() - runs[i]->yBase()) >= 1) continue;
    const double between = runs[k]->xLeft() - right;
    if (between < -1 ||
        VQPDFClassifyGap(between, VQExcelSortUtilities::GapFontBetween(*last, *runs[k])) == VQPDFGapKind::Wide)
      break;
    right = std::max(right, runs[k]->xRight());
    last = runs[k].get();
  }
  return right;
}

// Whether `text` is a leader's dots alone: they lead along an index's or a
// contents' line to its page, lined up with the dots of the next lines.
bool leaderDots(const std::string& text) {
  return text.find('.') != std::string::npos && text.find_first_not_of(". ") == std::string::npos;
}

// True when `line`, whose text runs across the middle of a gap from `left`
// to `right` on the line at `base`, is the next row of a table all the same:
// it has a gap as wide as columns are that shares some of that white, and
// the phrase after its gap lines up with the one after the other (from
// `afterLeft` to `afterRight`) at its left or its right edge. The items of
// a table's rows are as long as they are, and its amounts set flush right,
// so the gaps of two rows need not share their middles.
bool rowGoesOnInColumns(VQExcelRunSpan line, double base, double reach, double left, double right, double afterLeft,
                        double afterRight) {
  const VQExcelRuns on = runsNear(line, base, reach);
  size_t best = 0;
  double most = 0, reached = on.empty() ? 0 : on.front()->xRight();
  for (size_t k = 1; k < on.size(); ++k) {
    const double shared = std::min(on[k]->xLeft(), right) - std::max(reached, left);
    if (on[k]->xLeft() > reached && shared > most) most = shared, best = k;
    reached = std::max(reached, on[k]->xRight());
  }
  if (best == 0) return false;
  double from = on.front()->xRight();
  for (size_t k = 1; k < best; ++k) from = std::max(from, on[k]->xRight());
  const VQExcelRunText& next = *on[best];
  if (leaderDots(next.text) ||
      VQPDFClassifyGap(next.xLeft() - from, VQExcelSortUtilities::GapFontBetween(*on[best - 1], next)) !=
          VQPDFGapKind::Wide ||
      setLoosely(line, base, reach, from, next.xLeft()))
    return false;
  return std::fabs(next.xLeft() - afterLeft) <= kColumnEdge ||
         std::fabs(phraseRightOf(on, best) - afterRight) <= kColumnEdge;
}

// True when `line` goes on in columns through a gap from `left` to `right`
// on the line at `base` whose text after the gap is `after`: within `reach`
// the line leaves the middle of the gap open, between two of its pieces as
// far apart as columns are, and the piece after its own gap lines up with
// `after` at its left or its right edge (a table's next row, its column set
// flush left or flush right). A paragraph's wide gap has no such gap below
// or above it, and a leader's dots are set a word gap apart.
bool lineGoesOnInColumns(VQExcelRunSpan line, double base, double reach, double left, double right,
                         const VQExcelRunText& after) {
  const double middle = (left + right) / 2;
  const VQExcelRunText *before = nullptr, *next = nullptr;
  for (const auto& r : line) {
    if (std::fabs(r->yBase() - base) > reach) continue;
    if (r->xLeft() < middle && r->xRight() > middle) return false;
    if (r->xRight() <= middle && (!before || r->xRight() > before->xRight())) before = r.get();
    if (r->xLeft() >= middle && (!next || r->xLeft() < next->xLeft())) next = r.get();
  }
  if (!before || !next) return false;
  if (VQPDFClassifyGap(next->xLeft() - before->xRight(), VQExcelSortUtilities::GapFontBetween(*before, *next)) !=
      VQPDFGapKind::Wide)
    return false;
  const bool leftEdges = std::fabs(next->xLeft() - after.xLeft()) <= kColumnEdge;
  const bool rightEdges = std::fabs(next->xRight() - after.xRight()) <= kColumnEdge;
  // An amount of the same width right under `after` is a column's next
  // value, however loosely the rest of its row stands (its item's column
  // as far from the next as these are); a justified line's word lines up
  // with one above it at one edge now and then, hardly at both, and an
  // index's page numbers stand flush right under each other as they fall.
  const auto amount = [](const std::string& text) {
    return VQExcelNumber(text, ",", true).looksLikeAmount() || VQExcelNumber(text, ".", true).looksLikeAmount();
  };
  if (leftEdges && rightEdges && amount(after.text) && amount(next->text)) return true;
  return (leftEdges || rightEdges) && !setLoosely(line, base, reach, before->xRight(), next->xLeft());
}

// True when `after`, the text after a gap from `left` to `right` as wide as
// columns are, heads a column of the lines `next` and `beyond` on the side
// of its line that no line runs across the gap (the nearest and the one
// past it): a word that starts where a piece of each of them starts, to a
// producer's rounding, the nearest's a column gap after its text before.
// Its column's cells may be set loosely (a paragraph wrapped in one, the
// gaps of other columns) and its line's other heads far apart; the words
// after a paragraph's blanks hardly ever start so in two lines running.
// A leader's dots stand on a grid, and a typewriter's marks too: a head
// starts with a letter.
bool headsColumn(const VQExcelRunText& after, double left, double right, double reach, double base,
                 const VQExcelRuns* next, const VQExcelRuns* beyond) {
  if (!next || !beyond || after.text.empty() || !std::isalpha(static_cast<unsigned char>(after.text.front())) ||
      after.text.find(". .") != std::string::npos)
    return false;
  const auto startsThere = [&](const VQExcelRunText& r) {
    return std::fabs(r.xLeft() - after.xLeft()) <= kSameCellStart && r.rPr.sz == after.rPr.sz && !leaderDots(r.text) &&
           r.text.find(". .") == std::string::npos;
  };
  const double middle = (left + right) / 2;
  const VQExcelRunText *before = nullptr, *under = nullptr;
  for (const auto& r : *next) {
    if (std::fabs(r->yBase() - base) > reach) continue;
    if (r->xLeft() < middle && r->xRight() > middle) return false;
    if (r->xRight() <= middle && (!before || r->xRight() > before->xRight())) before = r.get();
    if (startsThere(*r)) under = r.get();
  }
  if (!before || !under ||
      VQPDFClassifyGap(under->xLeft() - before->xRight(), VQExcelSortUtilities::GapFontBetween(*before, *under)) !=
          VQPDFGapKind::Wide)
    return false;
  return std::any_of(beyond->begin(), beyond->end(), [&](const VQExcelRunPtr& r) {
    return std::fabs(r->yBase() - base) <= 2 * reach && startsThere(*r);
  });
}

// True when `line`, whose text runs across the middle of the gap between
// the runs `before` and `after` of the line `mine` (its runs left to
// right), is the next row of a table whose cells stand flush left or flush
// right: its run across the gap reaches into the gap from one side only,
// lining up with `before` or `after` at an edge (a figure wider than the
// head above it), and runs of `line` past gaps as wide as columns line
// up with `after` and with another run of `mine`, at the same edges. The
// words of a paragraph, an index's page numbers run on from the line
// before, bridge the gap whole.
bool columnGoesOnUnder(VQExcelRunSpan line, double base, double reach, VQExcelRunSpan mine,
                       const VQExcelRunText& before, const VQExcelRunText& after) {
  const VQExcelRuns on = runsNear(line, base, reach);
  const auto edgeAlike = [](const VQExcelRunText& p, const VQExcelRunText& q) {
    return std::fabs(p.xLeft() - q.xLeft()) <= kColumnEdge || std::fabs(p.xRight() - q.xRight()) <= kColumnEdge;
  };
  const double left = before.xRight(), right = after.xLeft(), middle = (left + right) / 2;
  const auto across = std::find_if(on.begin(), on.end(),
                                   [&](const VQExcelRunPtr& q) { return q->xLeft() < middle && q->xRight() > middle; });
  if (across == on.end()) return false;
  const VQExcelRunText& bridge = **across;
  if (bridge.xLeft() <= left + kColumnEdge && bridge.xRight() >= right - kColumnEdge) return false;
  // Runs of `line` that start past a column gap.
  std::vector<const VQExcelRunText*> inner;
  double reached = on.empty() ? 0 : on.front()->xRight();
  for (size_t k = 1; k < on.size(); ++k) {
    if (VQPDFClassifyGap(on[k]->xLeft() - reached, VQExcelSortUtilities::GapFontBetween(*on[k - 1], *on[k])) ==
        VQPDFGapKind::Wide)
      inner.push_back(on[k].get());
    reached = std::max(reached, on[k]->xRight());
  }
  const auto isInner = [&](const VQExcelRunText* q) { return std::find(inner.begin(), inner.end(), q) != inner.end(); };
  // The run across stands in the column of `before`, a column gap before
  // the next run of its line, or in the column of `after`, a column gap
  // after the run before it: a label longer than the one above, a word
  // gap from its value, puts no column between them.
  const auto afterBridge = std::next(across);
  const bool inBefore = edgeAlike(bridge, before) && (afterBridge == on.end() || isInner(afterBridge->get()));
  const bool inAfter = edgeAlike(bridge, after) && isInner(&bridge);
  if (!inBefore && !inAfter) return false;
  // Lined up at the left edges, or at the right ones: a narrow justified
  // column's lines share both its margins, the left with one run and the
  // right with the next.
  const auto lined = [&](const VQExcelRunText& p, bool leftEdges) {
    return std::any_of(inner.begin(), inner.end(), [&](const VQExcelRunText* q) {
      return std::fabs(leftEdges ? p.xLeft() - q->xLeft() : p.xRight() - q->xRight()) <= kColumnEdge;
    });
  };
  for (const bool leftEdges : {true, false})
    if (lined(after, leftEdges) && std::any_of(mine.begin(), mine.end(), [&](const VQExcelRunPtr& p) {
          return p.get() != &after && lined(*p, leftEdges);
        }))
      return true;
  return false;
}

// True when `line`, whose text runs across the middle of the gap between
// the heads `before` and `after` of a head row, is a row of figures under
// them: a figure under each head, overlapping it, the two a column gap
// apart where the heads' gap is, and neither head a figure. A head set
// flush left over figures set flush right and narrower than their column
// lines up with none of them, and the figure under the first head reaches
// into the heads' gap; a paragraph's words are no figures.
bool figuresUnderHeads(VQExcelRunSpan line, double base, double reach, const VQExcelRunText& before,
                       const VQExcelRunText& after) {
  const auto amount = [](const std::string& text) {
    return VQExcelNumber(text, ",", true).looksLikeAmount() || VQExcelNumber(text, ".", true).looksLikeAmount();
  };
  if (amount(before.text) || amount(after.text)) return false;
  const auto overlaps = [](const VQExcelRunText& p, const VQExcelRunText& q) {
    return p.xLeft() < q.xRight() && p.xRight() > q.xLeft();
  };
  const VQExcelRuns on = runsNear(line, base, reach);
  double reached = on.empty() ? 0 : on.front()->xRight();
  for (size_t k = 1; k < on.size(); ++k) {
    const VQExcelRunText &p = *on[k - 1], &q = *on[k];
    const double from = reached;
    reached = std::max(reached, q.xRight());
    if (!(q.xLeft() > from) || std::min(q.xLeft(), after.xLeft()) <= std::max(from, before.xRight())) continue;
    if (VQPDFClassifyGap(q.xLeft() - from, VQExcelSortUtilities::GapFontBetween(p, q)) != VQPDFGapKind::Wide) continue;
    if (overlaps(p, before) && overlaps(q, after) && amount(p.text) && amount(q.text)) return true;
  }
  return false;
}

bool sameGap(double a, double b) {
  return std::fabs(a - b) <= kSameGapPoints + kSameGapShare * std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

bool VQExcelSortUtilities::IsMarkBefore(const VQExcelRunText& mark, const VQExcelRunText& text) {
  const double middle = (mark.yTop() + mark.yBottom()) / 2;
  return mark.rPr.sz < text.rPr.sz && mark.yBase() < text.yBase() - 1 && middle > text.yTop() &&
         middle < (text.yTop() + text.yBottom()) / 2 && mark.xLeft() < text.xLeft();
}

VQExcelRuns VQExcelSortUtilities::FindRunTextsMergedInWidth(VQExcelRunSpan runs, int option,
                                                            const VQExcelNeighbourLines& around,
                                                            const VQExcelUprightRules* rules) {
  VQExcelRuns g;
  if (runs.empty()) return g;
  const auto& first = runs.front();
  g.push_back(first);
  // The run whose base line and type the line is measured by: the first,
  // or the first word after a footnote's mark.
  const VQExcelRunText* lead = first.get();
  double right = first->xRight();
  const VQExcelRunText* rightmost = first.get();
  double lastGap = std::numeric_limits<double>::quiet_NaN();  // the gap before the last piece taken on the line
  auto take = [&](const VQExcelRunPtr& r, double gap) {
    g.push_back(r);
    if (r->xRight() > right) rightmost = r.get();
    right = std::max(right, r->xRight());
    lastGap = gap;
  };
  auto onLine = [&](const VQExcelRunText& r) { return std::fabs(r.yBase() - lead->yBase()) < 1; };
  // Where the next piece of the line after piece `i` starts; NaN when none follows.
  auto nextStart = [&](size_t i) {
    for (size_t k = i + 1; k < runs.size(); ++k)
      if (onLine(*runs[k])) return runs[k]->xLeft();
    return std::numeric_limits<double>::quiet_NaN();
  };
  for (size_t i = 1; i < runs.size(); ++i) {
    const auto& r = runs[i];
    const double gap = r->xLeft() - right;
    // A rule between is a cell's edge: nothing beyond it on the line joins.
    if (rules && rules->between(right, r->xLeft(), r->yTop(), r->yBottom())) {
      if (onLine(*r)) break;
      continue;
    }
    const VQPDFWordGapFont font = GapFontBetween(*rightmost, *r);
    // How far a glyph may be set back over the one before and still touch
    // it: up to half an em of the line's type (the raised letter of a logo
    // is smaller than what it tucks under).
    const double mostSetBack = kMostKernEm * std::max(font.fontSize, lead->rPr.sz);
    const bool touching = gap > -mostSetBack && !VQPDFIsWordGap(gap, font);
    // A footnote's mark, raised before the footnote's first word, goes
    // with it, touching or a blank apart; the line is measured by that word
    // from there on.
    if (g.size() == 1 && gap > -mostSetBack && VQPDFClassifyGap(gap, font) != VQPDFGapKind::Wide &&
        IsMarkBefore(*first, *r) && r->rPr.rgbColor == first->rPr.rgbColor) {
      take(r, std::numeric_limits<double>::quiet_NaN());
      lead = r.get();
      continue;
    }
    if (!onLine(*r)) {
      // A raised or lowered glyph set against the line (a footnote mark, the
      // letters of a logo) in the colour of the word it touches is part of
      // that word, whatever its size.
      // It is never larger than the line.
      const double middle = (r->yTop() + r->yBottom()) / 2;
      const bool againstLine = middle > lead->yTop() && middle < lead->yBottom() && r->rPr.sz <= lead->rPr.sz;
      if (againstLine && touching && r->rPr.rgbColor == rightmost->rPr.rgbColor) take(r, lastGap);
      continue;
    }
    // Words of one phrase belong to one cell whatever the overlap choice.
    const VQPDFGapKind kind = VQPDFClassifyGap(gap, font);
    bool word = kind == VQPDFGapKind::Word;
    // A wider gap inside a paragraph: a line next to it has text across
    // it, where a table's column gap runs down through its rows. (A line's
    // own gaps of a loosely set paragraph may fall under one of the other
    // line's, hardly under both.)
    const double mostParagraphGap =
        (besideIdeographs(rightmost->text, r->text) ? kMostIdeographGapEm : kMostParagraphGapEm) * font.fontSize;
    if (kind == VQPDFGapKind::Wide && gap <= mostParagraphGap) {
      const double reach = kMostLineSpacingEm * font.fontSize;
      const VQExcelRuns* const next[2] = {around.above[0], around.below[0]};
      bool crosses[2] = {false, false};
      const double phraseRight = phraseRightOf(runs, i);
      for (size_t k = 0; k < 2; ++k)
        crosses[k] =
            next[k] && lineCrosses(*next[k], lead->yBase(), reach, right, r->xLeft()) &&
            !spannedHeadOver(*next[k], lead->yBase(), reach, right, r->xLeft(), rightmost->xLeft(), phraseRight);
      // A neighbour that runs across the gap's middle may still be the
      // next row of a table whose rows' gaps only overlap.
      bool goesOn[2] = {false, false};
      VQExcelRuns mine;
      for (const auto& run : runs)
        if (onLine(*run)) mine.push_back(run);
      // Rows of a table on every side that crosses, their cells flush
      // with this line's: no paragraph runs across.
      bool tableRows[2] = {false, false};
      for (size_t k = 0; k < 2; ++k)
        tableRows[k] = crosses[k] && (columnGoesOnUnder(*next[k], lead->yBase(), reach, mine, *rightmost, *r) ||
                                      figuresUnderHeads(*next[k], lead->yBase(), reach, *rightmost, *r));
      if ((tableRows[0] || tableRows[1]) && tableRows[0] == crosses[0] && tableRows[1] == crosses[1])
        for (size_t k = 0; k < 2; ++k)
          if (crosses[k]) {
            crosses[k] = false;
            goesOn[k] = true;
          }
      for (size_t k = 0; k < 2; ++k)
        if (crosses[k] && crosses[1 - k] && !leaderDots(r->text)) {
          goesOn[k] = rowGoesOnInColumns(*next[k], lead->yBase(), reach, right, r->xLeft(), r->xLeft(), phraseRight);
          crosses[k] = !goesOn[k];
        }
      word = word || crosses[0] || crosses[1];
      // A row of a table just above or below a paragraph: the paragraph's
      // line runs across the gap, the table's next row on the other side
      // goes on in the same columns. Neither row is justified: its columns
      // stand farther apart than its words.
      bool columns = false;
      if (crosses[0] != crosses[1]) {
        const VQExcelRuns* other = next[crosses[0] ? 1 : 0];
        const size_t open = crosses[0] ? 1 : 0;
        columns =
            other && (((goesOn[open] || lineGoesOnInColumns(*other, lead->yBase(), reach, right, r->xLeft(), *r)) &&
                       !setLoosely(runs, lead->yBase(), 1, right, r->xLeft())) ||
                      headsColumn(*r, right, r->xLeft(), reach, lead->yBase(), other,
                                  open == 1 ? around.below[1] : around.above[1]));
      }
      if (columns) word = false;
      // As wide as the blank the line's last word was taken at: a blank of
      // a justified line, unless the lines two away leave it open too.
      auto openTwoAway = [&](double from, double to, double size) {
        for (const VQExcelRuns* line : {around.above[1], around.below[1]})
          if (line && lineCrosses(*line, lead->yBase(), 2 * reach, from, to, size)) return false;
        return true;
      };
      if (!word && !columns && sameGap(gap, lastGap)) word = !openTwoAway(right, r->xLeft(), 0);
      // As wide as the gap after the piece, where the line's first blanks
      // follow a label set apart by a blank of its own: both, where lines
      // two away in the line's own type run across both (column gaps of one
      // width do not, a heading over the columns may).
      if (!word && !columns) {
        const double next = nextStart(i);
        if (sameGap(gap, next - r->xRight()))
          word = !openTwoAway(right, r->xLeft(), lead->rPr.sz) && !openTwoAway(r->xRight(), next, lead->rPr.sz);
      }
    }
    bool near;
    switch (option) {
      case 2:
        near = std::fabs(gap) < 2;
        break;
      case 1:
        near = gap < 3;
        break;
      default:
        near = (gap >= 0 && gap < 2) || (gap > -3 && gap < 0);
        break;
    }
    // A word in another colour or face is still a word of the line: the
    // cell keeps its look in rich text. Type of another size is not, but for
    // a word of another script set a little larger or smaller beside it.
    // The letter after a raised or lowered one of a logo (the X of TEX) is
    // set back under it like the raised letter itself.
    const bool afterOffLine = !onLine(*rightmost) && !word && gap > -mostSetBack;
    const bool sameSize = r->rPr.sz == lead->rPr.sz ||
                          ((near || word) && std::fabs(r->rPr.sz - lead->rPr.sz) <= kScriptSizeShare * lead->rPr.sz &&
                           bidi::HasRightToLeft(r->text) != bidi::HasRightToLeft(rightmost->text));
    if ((near || word || afterOffLine) && sameSize) take(r, gap);
    // Text of the line that is not taken and stands after the group (type
    // of another size, a wider gap) ends it: joining what lies beyond would
    // leap over that text and put the line out of order.
    else if (r->xLeft() > right - 1) break;
  }
  return g;
}

VQExcelRuns VQExcelSortUtilities::FindRunTextsMergedInHeight(VQExcelRunSpan runs) {
  VQExcelRuns g;
  if (runs.empty()) return g;
  const auto& first = runs.front();
  g.push_back(first);
  double bottom = first->yBottom();
  for (size_t i = 1; i < runs.size(); ++i) {
    const auto& r = runs[i];
    // Runs come by their tops: none from here on starts near enough below
    // what the cell has taken, which only a run taken lowers.
    if (r->yTop() >= bottom + 2) break;
    if (first->xRight() - r->xLeft() > 1 && std::fabs(r->yTop() - bottom) < 2 && r->rPr.isSameToRPr(first->rPr)) {
      g.push_back(r);
      bottom = std::max(bottom, r->yBottom());
    }
  }
  return g;
}

namespace {
void unionBox(VQExcelRunText& first, const VQExcelRunText& r) {
  auto& c = first.ctmInfo;
  c.yTop = std::min(c.yTop, r.ctmInfo.yTop);
  c.yBase = std::max(c.yBase, r.ctmInfo.yBase);
  c.yBottom = std::max(c.yBottom, r.ctmInfo.yBottom);
  c.xLeft = std::min(c.xLeft, r.ctmInfo.xLeft);
  c.xRight = std::max(c.xRight, r.ctmInfo.xRight);
}
}  // namespace

VQExcelRunPtr VQExcelSortUtilities::MergeRunTextsInWidth(const VQExcelRuns& runs) {
  if (runs.empty()) return nullptr;
  auto& first = *runs.front();
  // Each gap is told from the pieces as they were, before the first grows.
  std::vector<bool> wordGaps(runs.size(), false);
  double right = first.xRight();
  for (size_t i = 1; i < runs.size(); ++i) {
    // A footnote's mark stands apart from the text it labels, as a list's label does.
    wordGaps[i] = VQPDFIsWordGap(runs[i]->xLeft() - right, GapFontBetween(*runs[i - 1], *runs[i])) ||
                  (i == 1 && IsMarkBefore(first, *runs[1]));
    right = std::max(right, runs[i]->xRight());
  }
  for (size_t i = 1; i < runs.size(); ++i) {
    AppendPiece(first, *runs[i], wordGaps[i]);
    unionBox(first, *runs[i]);
  }
  first.textWidth = first.xRight() - first.xLeft();
  return runs.front();
}

namespace {
// Joins the others into the first run as further lines, `between` telling
// what goes between the text so far and the next line.
template <typename Between>
VQExcelRunPtr joinLines(const VQExcelRuns& runs, Between between) {
  if (runs.empty()) return nullptr;
  auto& first = *runs.front();
  for (size_t i = 1; i < runs.size(); ++i) {
    const auto& r = *runs[i];
    const std::string_view separator = between(first, r);
    const size_t start = first.text.size() + separator.size();
    VQExcelSortUtilities::AppendStyled(first, r, separator);
    first.lineStarts.push_back(start);
    for (size_t s : r.lineStarts) first.lineStarts.push_back(start + s);
    unionBox(first, r);
    first.lines += r.lines;
  }
  first.textWidth = first.xRight() - first.xLeft();
  return runs.front();
}
}  // namespace

namespace {
// Takes the last character off `run`'s text, with whatever of its styles,
// seams and line starts lay past the text left.
void dropLastCharacter(VQExcelRunText& run) {
  size_t end = run.text.size();
  while (end > 0 && (static_cast<unsigned char>(run.text[end - 1]) & 0xC0) == 0x80) --end;
  if (end > 0) --end;
  run.text.resize(end);
  std::erase_if(run.restyles, [end](const auto& r) { return r.at >= end; });
  std::erase_if(run.seams, [end](const auto& s) { return s.at > end; });
  std::erase_if(run.lineStarts, [end](size_t at) { return at >= end; });
}

// Joins the others into the first run as lines of one text: a blank between
// two lines in one size and colour (none between Chinese lines), a line
// break between others. A hyphen at a line's end is told by the line-end
// rule every format shares (in a table cell, where `inTableCell` says so):
// it stays, the words either side of it joined, or, where it breaks a
// word, goes.
VQExcelRunPtr joinTextLines(const VQExcelRuns& runs, bool inTableCell) {
  return joinLines(runs, [inTableCell](VQExcelRunText& first, const VQExcelRunText& r) -> std::string_view {
    if (!r.rPr.isSameToRPr(first.rPr)) return "\n";
    if (!first.text.empty() && VQConverterUtilities::IsWordHyphen(text::utf8LastCodePoint(first.text))) {
      const auto join = VQConverterUtilities::LineEndHyphenJoin(text::utf8ToCodePoints(first.text),
                                                                text::utf8ToCodePoints(r.text), inTableCell);
      if (join == VQConverterUtilities::HyphenJoin::Drop) {
        dropLastCharacter(first);
        return "";
      }
      if (join == VQConverterUtilities::HyphenJoin::Keep) return "";
    }
    // Chinese lines run on without a blank between them.
    return VQExcelSortUtilities::HaveNoneEnglishString(first.text) ? "" : " ";
  });
}
}  // namespace

VQExcelRunPtr VQExcelSortUtilities::MergeRunTextsInHeight(const VQExcelRuns& runs) {
  // A cell's hyphen at a line end stays, the words either side of it
  // joined, as in every format.
  return joinTextLines(runs, true);
}

VQExcelRunPtr VQExcelSortUtilities::MergeWrappedLines(const VQExcelRuns& runs) { return joinTextLines(runs, false); }

VQExcelRunPtr VQExcelSortUtilities::MergeRunTextsAsLines(const VQExcelRuns& runs) {
  return joinLines(runs, [](const VQExcelRunText&, const VQExcelRunText&) { return "\n"; });
}

bool VQExcelSortUtilities::HaveNoneEnglishString(std::string_view text) {
  for (char32_t c : text::utf8ToCodePoints(text))
    if (c >= 0x4E01 && c <= 0x9FFE) return true;
  return false;
}

VQPDFWordGapFont VQExcelSortUtilities::GapFontBetween(const VQExcelRunText& a, const VQExcelRunText& b) {
  VQPDFWordGapFont f = VQPDFWordGapFontBetween(a.gapFont, b.gapFont);
  const size_t chars = a.tally.characters(a.text) + b.tally.characters(b.text);
  if (chars > 0) f.averageGlyphWidth = (a.textWidth + b.textWidth) / static_cast<double>(chars);
  return f;
}

namespace {
bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000; }
}  // namespace

bool VQExcelSortUtilities::NeedsBlankBetween(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return false;
  // Only the characters that meet matter; a cell's text grows by this
  // question once per piece, so it never reads the whole text.
  const char32_t b = text::utf8LastCodePoint(before), a = text::utf8FirstCodePoint(after);
  if (isBlank(b) || isBlank(a)) return false;
  return !(isIdeograph(b) && isIdeograph(a));
}

void VQExcelSortUtilities::AppendPiece(VQExcelRunText& into, const VQExcelRunText& piece, bool wordGap) {
  AppendStyled(into, piece, wordGap && NeedsBlankBetween(into.text, piece.text) ? " " : "");
}

void VQExcelSortUtilities::AppendStyled(VQExcelRunText& into, const VQExcelRunText& piece, std::string_view between) {
  into.text += between;
  const size_t at = into.text.size();
  // The piece keeps its own face and colour in the cell's rich text.
  if (!piece.rPr.looksLike(into.lastProperty())) into.restyles.push_back({at, piece.rPr});
  for (const auto& r : piece.restyles)
    if (!r.rPr.looksLike(into.lastProperty())) into.restyles.push_back({at + r.at, r.rPr});
  into.text += piece.text;
}

VQExcelRuns VQExcelSortUtilities::Without(const VQExcelRuns& runs, const VQExcelRuns& group) {
  std::unordered_set<const VQExcelRunText*> taken;
  for (const auto& r : group) taken.insert(r.get());
  VQExcelRuns out;
  for (const auto& r : runs)
    if (!taken.count(r.get())) out.push_back(r);
  return out;
}

}  // namespace vq

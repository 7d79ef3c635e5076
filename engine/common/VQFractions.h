#pragma once
// A fraction stacked over its bar, as TeX and the math editors set a
// displayed one: the numerator stands above a short rule, the denominator
// below it, and the text of the equation goes on beside the rule, its base
// line between the two. Read line by line, the numerator comes a line
// before its equation and the denominator a line after. Set on the
// equation's base line where the bar stands, numerator first, a word gap
// before the denominator, the fraction is read in its place. The bar is
// told from an underline or a table's rule by the text beside it, which
// stands below it (on the base line a little under the bar, the maths'
// axis) and not above it as an underlined line's own text does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace vq {

// Where a glyph stands on the display page (y grows downwards): its advance
// along an upright line, its type's height, and its base line. A glyph that
// is not upright has no finite span.
struct VQFractionSpan {
  double left = 0, right = 0, top = 0, bottom = 0, base = 0;
};

// A thin rule across the page, in display space: from `left` to `right`,
// its middle at `middle`.
struct VQFractionBar {
  double left = 0, right = 0, middle = 0;
};

// A thin rule running down the page, in display space: at `x`, from `top`
// to `bottom`.
struct VQFractionPost {
  double x = 0, top = 0, bottom = 0;
};

// Where a glyph of a fraction goes: its new left edge and base line, its
// advance multiplied by `scale` (below 1 where the fraction must be pressed
// to stay clear of the text after it).
struct VQFractionGlyph {
  size_t glyph = 0;
  double left = 0, base = 0, scale = 1;
};

// A fraction found: the bar it was stacked over, and where its glyphs go,
// numerator first.
struct VQStackedFraction {
  size_t bar = 0;
  std::vector<VQFractionGlyph> glyphs;
};

// In the type heights of the glyphs measured: how far above the bar the
// numerator's base line stands, how far below it the denominator's, and
// how far below it the base line of the text beside it (the maths' axis
// stands a quarter of an em above the base line).
inline constexpr double kVQNumeratorLeastRise = 0.15, kVQNumeratorMostRise = 0.9;
inline constexpr double kVQDenominatorLeastDrop = 0.4, kVQDenominatorMostDrop = 1.3;
inline constexpr double kVQBesideLeastDrop = 0.1, kVQBesideMostDrop = 0.45;
// How far the numerator and denominator may stand out past the bar's ends,
// and how far from its ends the text beside it starts, at most.
inline constexpr double kVQOverBarEnd = 0.2, kVQBesideReach = 1.5;
// How much longer the bar may be than the wider of its numerator and
// denominator, and how far off its centre either may stand.
inline constexpr double kVQBarOverParts = 0.6, kVQOffCentre = 0.4;
// An index set on a numerator or a denominator reaches this share of its
// own height into theirs.
inline constexpr double kVQIndexReach = 0.25;
// The word gap set before the denominator and kept before the text after
// the fraction.
inline constexpr double kVQFractionGap = 0.4;
// A fraction pressed to less than this share of its width stays as it is.
inline constexpr double kVQLeastFractionScale = 0.3;
// How near an end of a bar a rule running down may pass, in points, before
// the bar is taken for a table cell's edge between the cell's rules down.
inline constexpr double kVQPostReach = 2;
// How many glyphs, rows of glyphs and rules down all bars of a page look
// at, at most.
inline constexpr size_t kVQFractionLooks = size_t{1} << 22;

// `textOf(i)` and `spanOf(i)` give glyph i's text and span, of `count`
// glyphs; `bars` are the page's thin rules across, `posts` its thin rules
// down. Each bar with glyphs stacked above and below it within its length,
// none crossing it there, and text beside it on a base line a little below
// it, is a fraction; a glyph belongs to one fraction at most, the first
// bar's that takes it. A bar that a rule down meets at an end is a ruled
// table cell's edge (numbers over one another in cells beside one spanning
// both rows), no fraction's bar.
template <class TextOf, class SpanOf>
std::vector<VQStackedFraction> VQFindStackedFractions(size_t count, TextOf textOf, SpanOf spanOf,
                                                      const std::vector<VQFractionBar>& bars,
                                                      std::vector<VQFractionPost> posts = {}) {
  std::vector<VQStackedFraction> found;
  if (bars.empty()) return found;
  std::erase_if(posts, [](const VQFractionPost& p) {
    return !std::isfinite(p.x) || !std::isfinite(p.top) || !std::isfinite(p.bottom) || !(p.bottom >= p.top);
  });
  std::sort(posts.begin(), posts.end(), [](const VQFractionPost& a, const VQFractionPost& b) { return a.x < b.x; });
  struct Placed {
    double base;
    size_t index;
    VQFractionSpan span;
  };
  std::vector<Placed> glyphs;
  glyphs.reserve(count);
  double tallest = 0;
  for (size_t i = 0; i < count; ++i) {
    if (textOf(i).find_first_not_of(' ') == std::string_view::npos) continue;
    const VQFractionSpan s = spanOf(i);
    const double height = s.bottom - s.top;
    if (!std::isfinite(s.left) || !std::isfinite(s.right) || !std::isfinite(s.base) || !(height > 0) ||
        !std::isfinite(height) || !(s.right >= s.left))
      continue;
    glyphs.push_back({s.base, i, s});
    tallest = std::max(tallest, height);
  }
  if (glyphs.empty()) return found;
  const double reach = 2 * tallest;
  // A bar looks only at the glyphs whose base line lies within `reach` of
  // its middle: the others are dropped before the glyphs are sorted (a
  // page of running text with a rule or two sorted all its glyphs for the
  // few lines beside them).
  std::vector<double> middles;
  middles.reserve(bars.size());
  for (const VQFractionBar& bar : bars)
    if (std::isfinite(bar.middle)) middles.push_back(bar.middle);
  std::sort(middles.begin(), middles.end());
  std::erase_if(glyphs, [&](const Placed& p) {
    const auto m =
        std::lower_bound(middles.begin(), middles.end(), p.base, [&](double mid, double y) { return mid + reach < y; });
    return m == middles.end() || *m - reach > p.base;
  });
  if (glyphs.empty()) return found;
  std::sort(glyphs.begin(), glyphs.end(), [](const Placed& a, const Placed& b) {
    return a.base < b.base || (a.base == b.base && a.index < b.index);
  });
  // The glyphs in rows of base lines less than kRowDepth apart from the
  // row's first, each row in order of left edges, with its tallest and
  // widest glyph: a bar looks at a row's glyphs near its own ends only, so a
  // page of many rules and many glyphs (a ruled form, a table of thousands
  // of cells) is not looked at whole for every rule.
  struct Row {
    size_t from, to;
    double base, tallest, widest;
  };
  constexpr double kRowDepth = 0.5;
  std::vector<Row> rows;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Placed& g = glyphs[i];
    if (rows.empty() || g.base - rows.back().base > kRowDepth) rows.push_back({i, i, g.base, 0, 0});
    Row& row = rows.back();
    row.to = i + 1;
    row.tallest = std::max(row.tallest, g.span.bottom - g.span.top);
    row.widest = std::max(row.widest, g.span.right - g.span.left);
  }
  for (const Row& row : rows)
    std::sort(glyphs.begin() + static_cast<std::ptrdiff_t>(row.from),
              glyphs.begin() + static_cast<std::ptrdiff_t>(row.to), [](const Placed& a, const Placed& b) {
                return a.span.left < b.span.left || (a.span.left == b.span.left && a.index < b.index);
              });
  std::vector<char> taken(count, false);
  size_t looks = 0;
  // Glyphs within the bar's length above the numerator's base lines and
  // below the denominator's: an index of the one or the other, or a line
  // of text above or below the fraction.
  std::vector<const Placed*> numerator, denominator, raised, lowered;
  for (size_t b = 0; b < bars.size(); ++b) {
    const VQFractionBar& bar = bars[b];
    if (!(bar.right > bar.left) || !std::isfinite(bar.middle) || !std::isfinite(bar.right - bar.left)) continue;
    bool met = false;
    for (const double end : {bar.left, bar.right}) {
      auto post = std::lower_bound(posts.begin(), posts.end(), end - kVQPostReach,
                                   [](const VQFractionPost& p, double x) { return p.x < x; });
      for (; post != posts.end() && post->x <= end + kVQPostReach && !met; ++post) {
        if (++looks > kVQFractionLooks) return found;
        met = post->top <= bar.middle + kVQPostReach && post->bottom >= bar.middle - kVQPostReach;
      }
    }
    if (met) continue;
    numerator.clear(), denominator.clear(), raised.clear(), lowered.clear();
    const Placed* before = nullptr;  // the text beside the bar nearest its left end
    const Placed* after = nullptr;   // ... and its right end
    bool crossed = false;            // text stands across the bar within its length
    // The nearest ends of text beside the bar level with its numerator or
    // its denominator.
    constexpr double kFar = std::numeric_limits<double>::infinity();
    double levelLeft = -kFar, levelRight = kFar;
    // Rows of glyphs whose base lines may stand within reach of the bar;
    // of each, the glyphs from those that may end beside its left end (as
    // far off as the row's tallest glyph reaches, the row's widest glyph
    // long) to those that may start beside its right end.
    auto row = std::lower_bound(rows.begin(), rows.end(), bar.middle - reach - kRowDepth,
                                [](const Row& r, double y) { return r.base < y; });
    for (; row != rows.end() && row->base <= bar.middle + reach && !crossed; ++row) {
      if (++looks > kVQFractionLooks) return found;
      const auto rowEnd = glyphs.begin() + static_cast<std::ptrdiff_t>(row->to);
      const auto byLeft = [](const Placed& p, double x) { return p.span.left < x; };
      const double farRight = bar.right + kVQBesideReach * row->tallest;
      for (auto it = std::lower_bound(glyphs.begin() + static_cast<std::ptrdiff_t>(row->from), rowEnd,
                                      bar.left - kVQBesideReach * row->tallest - row->widest, byLeft);
           it != rowEnd && it->span.left <= farRight && !crossed; ++it) {
        if (++looks > kVQFractionLooks) return found;
        if (it->base < bar.middle - reach || it->base > bar.middle + reach) continue;
        if (taken[it->index]) continue;
        const VQFractionSpan& s = it->span;
        const double size = s.bottom - s.top, drop = s.base - bar.middle, over = kVQOverBarEnd * size;
        const bool within = s.left >= bar.left - over && s.right <= bar.right + over;
        if (within) {
          if (drop <= -kVQNumeratorLeastRise * size && drop >= -kVQNumeratorMostRise * size) numerator.push_back(&*it);
          else if (drop >= kVQDenominatorLeastDrop * size && drop <= kVQDenominatorMostDrop * size)
            denominator.push_back(&*it);
          else if (drop < 0) raised.push_back(&*it);
          else if (drop > kVQDenominatorMostDrop * size) lowered.push_back(&*it);
          else crossed = drop > -kVQNumeratorLeastRise * size && drop < kVQDenominatorLeastDrop * size;
          continue;
        }
        const double besideReach = kVQBesideReach * size;
        const bool onLeft = s.right <= bar.left + over && bar.left - s.right <= besideReach;
        const bool onRight = !onLeft && s.left >= bar.right - over && s.left - bar.right <= besideReach;
        if (!onLeft && !onRight) continue;
        // Text beside the bar as high as what stands over it or under it
        // (nearer than the equation's text on that side) is of a line the bar
        // underlines or overlines, not a fraction's.
        if ((drop <= -kVQNumeratorLeastRise * size && drop >= -kVQNumeratorMostRise * size) ||
            (drop >= kVQDenominatorLeastDrop * size && drop <= kVQDenominatorMostDrop * size)) {
          if (onLeft) levelLeft = std::max(levelLeft, s.right);
          else levelRight = std::min(levelRight, s.left);
          continue;
        }
        if (drop < kVQBesideLeastDrop * size || drop > kVQBesideMostDrop * size || !(s.top < bar.middle) ||
            !(s.bottom > bar.middle))
          continue;
        if (onLeft && (!before || s.right > before->span.right)) before = &*it;
        else if (onRight && (!after || s.left < after->span.left)) after = &*it;
      }
    }
    if ((levelLeft > -kFar && (!before || levelLeft >= before->span.right)) ||
        (levelRight < kFar && (!after || levelRight <= after->span.left)))
      continue;
    if (crossed || numerator.empty() || denominator.empty() || (!before && !after)) continue;
    // An index reaches well into the height of the text it is set on; a
    // line above or below the fraction does not.
    const auto indices = [](const std::vector<const Placed*>& of, const std::vector<const Placed*>& candidates,
                            std::vector<const Placed*>& into, bool above) {
      double reachTop = std::numeric_limits<double>::infinity(), reachBottom = -reachTop;
      for (const Placed* p : of)
        reachTop = std::min(reachTop, p->span.top), reachBottom = std::max(reachBottom, p->span.bottom);
      for (const Placed* c : candidates) {
        const double depth = kVQIndexReach * (c->span.bottom - c->span.top);
        if (above ? c->span.bottom > reachTop + depth : c->span.top < reachBottom - depth) into.push_back(c);
      }
    };
    indices(numerator, raised, numerator, true);
    indices(denominator, lowered, denominator, false);
    const auto extent = [](const std::vector<const Placed*>& part, double& left, double& right, double& size) {
      left = std::numeric_limits<double>::infinity(), right = -left, size = 0;
      for (const Placed* p : part) {
        left = std::min(left, p->span.left), right = std::max(right, p->span.right);
        size = std::max(size, p->span.bottom - p->span.top);
      }
    };
    double numLeft, numRight, numSize, denLeft, denRight, denSize;
    extent(numerator, numLeft, numRight, numSize);
    extent(denominator, denLeft, denRight, denSize);
    // The bar is as long as the wider part, the narrower one centred on it.
    const double em = std::max(numSize, denSize), middle = (bar.left + bar.right) / 2;
    if (std::max(numRight - numLeft, denRight - denLeft) < bar.right - bar.left - kVQBarOverParts * em ||
        std::fabs((numLeft + numRight) / 2 - middle) > kVQOffCentre * em ||
        std::fabs((denLeft + denRight) / 2 - middle) > kVQOffCentre * em)
      continue;
    const double gap = kVQFractionGap * em;
    const double start = std::min({bar.left, numLeft, denLeft});
    const double need = (numRight - numLeft) + gap + (denRight - denLeft);
    // The text after the fraction keeps a word gap before it.
    double scale = 1;
    if (after) {
      const double room = after->span.left - gap - start;
      if (need > room) scale = room / need;
    }
    if (!(scale >= kVQLeastFractionScale)) continue;
    const double base = (before ? before : after)->span.base;
    VQStackedFraction& fraction = found.emplace_back();
    fraction.bar = b;
    const auto place = [&](const std::vector<const Placed*>& part, double partLeft, double from) {
      std::vector<const Placed*> inOrder = part;
      std::sort(inOrder.begin(), inOrder.end(), [](const Placed* a, const Placed* b) {
        return a->span.left < b->span.left || (a->span.left == b->span.left && a->index < b->index);
      });
      for (const Placed* p : inOrder) {
        fraction.glyphs.push_back({p->index, start + (from + p->span.left - partLeft) * scale, base, scale});
        taken[p->index] = true;
      }
    };
    place(numerator, numLeft, 0);
    place(denominator, denLeft, numRight - numLeft + gap);
  }
  return found;
}

}  // namespace vq

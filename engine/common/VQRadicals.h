#pragma once
// A radical sign as TeX sets it, and the math faces made after TeX's: the
// sign hangs from the rule over its radicand, its origin near that rule and
// its ink reaching down to the radicand's base line. Read as a glyph on its
// own base line, the sign stands a line above the text it belongs to, and
// set again in a text face it is drawn there: raised above its radicand, or
// alone on a line of its own that splits the paragraph. Which radicand a sign
// belongs to is told by where the two stand: the radicand starts where the
// sign ends, on a base line below the sign's by less than the sign's type is
// high. Faces that set the sign on the base line (a word processor's) leave
// nothing to settle.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

namespace vq {

// True when `text` is one radical sign: square, cube or fourth root.
inline bool VQIsRadicalSign(std::string_view text) { return text == "\u221A" || text == "\u221B" || text == "\u221C"; }

// Where a glyph stands on the display page (y grows downwards): its advance
// along an upright line, its type's height, and its base line.
struct VQRadicalSpan {
  double left = 0, right = 0, top = 0, bottom = 0, base = 0;
};

// A hanging sign found among a page's glyphs: glyph `radical` belongs on the
// base line of glyph `radicand`, `drop` points further down the page.
struct VQRadicalDrop {
  size_t radical = 0, radicand = 0;
  double drop = 0;
};

// How far from the sign's end the radicand may start, and how far below
// the sign's base line its own may stand, in the sign's type heights; a base
// line less than this far below is the sign's own.
inline constexpr double kVQRadicandReach = 0.25;
inline constexpr double kVQRadicalLeastDrop = 0.2;
inline constexpr double kVQRadicalMostDrop = 1.5;

// How many glyphs all signs of a page look at, at most: a page of glyphs
// stacked at one place, many of them signs, would otherwise have every sign
// look at every glyph. The signs past it stay where they are.
inline constexpr size_t kVQRadicandLooks = size_t{1} << 22;

// `textOf(i)` and `spanOf(i)` give glyph i's text and span, of `count`
// glyphs. Each radical sign whose radicand stands below it is given the
// radicand that starts nearest its end (of equals, the last).
template <class TextOf, class SpanOf>
std::vector<VQRadicalDrop> VQFindHangingRadicals(size_t count, TextOf textOf, SpanOf spanOf) {
  std::vector<VQRadicalDrop> drops;
  std::vector<size_t> signs, radicands;
  for (size_t i = 0; i < count; ++i)
    if (VQIsRadicalSign(textOf(i))) signs.push_back(i);
  // Most pages have no sign: their glyphs are not gathered as radicands.
  if (signs.empty()) return drops;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view text = textOf(i);
    if (!VQIsRadicalSign(text) && text.find_first_not_of(' ') != std::string_view::npos) radicands.push_back(i);
  }
  if (radicands.empty()) return drops;
  // The glyphs a radicand may be, by their left edges: a sign looks only at
  // those that start within its reach of its end.
  struct Start {
    double left;
    size_t index;
    VQRadicalSpan span;
  };
  std::vector<Start> starts;
  starts.reserve(radicands.size());
  for (const size_t k : radicands) {
    const VQRadicalSpan span = spanOf(k);
    if (std::isfinite(span.left)) starts.push_back({span.left, k, span});
  }
  std::sort(starts.begin(), starts.end(),
            [](const Start& a, const Start& b) { return a.left < b.left || (a.left == b.left && a.index < b.index); });
  size_t looks = 0;
  for (const size_t i : signs) {
    const VQRadicalSpan sign = spanOf(i);
    const double height = sign.bottom - sign.top;
    if (!(height > 0) || !std::isfinite(height) || !std::isfinite(sign.right)) continue;
    const double reach = kVQRadicandReach * height;
    // Twice the reach wide: the gap itself is what decides.
    auto it = std::lower_bound(starts.begin(), starts.end(), sign.right - 2 * reach,
                               [](const Start& s, double x) { return s.left < x; });
    VQRadicalDrop found{i, i, 0};
    double nearest = reach;
    for (; it != starts.end() && it->left <= sign.right + 2 * reach; ++it) {
      if (++looks > kVQRadicandLooks) return drops;
      const VQRadicalSpan& radicand = it->span;
      const double gap = std::fabs(radicand.left - sign.right), drop = radicand.base - sign.base;
      if (!(gap <= reach) || !(drop > kVQRadicalLeastDrop * height) || !(drop < kVQRadicalMostDrop * height)) continue;
      if (found.radicand != i && (gap > nearest || (gap == nearest && it->index < found.radicand))) continue;
      nearest = gap;
      found = {i, it->index, drop};
    }
    if (found.radicand != i) drops.push_back(found);
  }
  return drops;
}

}  // namespace vq

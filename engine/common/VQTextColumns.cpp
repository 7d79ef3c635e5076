#include "common/VQTextColumns.h"

#include <algorithm>
#include <cmath>

namespace vq {
namespace {

// A column of running text has at least this share of its lines reaching
// across this share of its width.
constexpr double kFilledLines = 0.4, kFilledWidth = 0.6;
// A rule is at most this thick and at least this long, in points.
constexpr double kThickestRule = 4, kShortestRule = 6;

}  // namespace

bool HoldsRunningText(const TextColumnFill& s) {
  const double width = s.right - s.left;
  const auto full = static_cast<size_t>(
      std::count_if(s.widths.begin(), s.widths.end(), [&](double w) { return w >= kFilledWidth * width; }));
  return s.lines >= 2 && width >= kLeastColumnWidthEm * s.textSize && full >= 2 &&
         full >= kFilledLines * static_cast<double>(s.lines);
}

bool RuleRunsDownGutter(const std::vector<Rect>& rules, double lo, double hi, double top, double bottom) {
  return std::any_of(rules.begin(), rules.end(), [&](const Rect& v) {
    const double x = v.origin.x + v.size.width / 2;
    return x >= lo - 1 && x <= hi + 1 && v.origin.y <= top + kRuleReach &&
           v.origin.y + v.size.height >= bottom - kRuleReach;
  });
}

bool NarrowGutterParts(bool ruled, size_t lines, const TextColumnFill& a, const TextColumnFill& b) {
  return ruled && lines >= kLeastColumnBandLines && HoldsRunningText(a) && HoldsRunningText(b);
}

bool RunsDownThePage(const Rect& r) {
  const double thin = r.size.width, length = r.size.height;
  return std::isfinite(thin) && std::isfinite(length) && thin >= 0 && thin <= kThickestRule &&
         length >= kShortestRule && length >= 2 * thin;
}

}  // namespace vq

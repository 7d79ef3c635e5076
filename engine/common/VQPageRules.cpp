#include "common/VQPageRules.h"

#include <algorithm>
#include <cmath>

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

}  // namespace vq

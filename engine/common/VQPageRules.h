#pragma once
// The straight rules a page draws (a table's cell edges, a column rule),
// read from its paths in display space: the converters that rebuild text
// from where it stands tell by them where one cell ends and the next
// begins, however close the text of the two stands.
#include <vector>

#include "platform/graphics/VQPath.h"

namespace vq {

// A rule the page draws, in display space: a line across (at y, from x
// `from` to `to`) or down (at x, from y `from` to `to`).
struct VQPageRule {
  bool across = true;
  double at = 0, from = 0, to = 0;
};

// Appends to `rules` the straight rules that `path` (in display space)
// draws: its level and upright segments when stroked, its thin bars when
// filled.
void VQCollectPageRules(const Path& path, bool stroke, bool fill, std::vector<VQPageRule>& rules);

// The rules of a page that run down it, by their x: a cell's edge, which no
// text joins across.
class VQUprightRules {
 public:
  VQUprightRules() = default;
  explicit VQUprightRules(const std::vector<VQPageRule>& rules);
  // Takes in one more rule of the page (one across is left out).
  void add(const VQPageRule& rule);
  // True when a rule runs down between x `left` and `right` past the middle
  // of the line from `top` to `bottom`.
  bool between(double left, double right, double top, double bottom) const;

 private:
  // By `at` while `sorted_`: rules added one by one are sorted once, at the
  // next question, as a page may draw tens of thousands of them before its
  // text and putting each in place moves all those after it.
  mutable std::vector<VQPageRule> rules_;
  mutable bool sorted_ = true;
};

}  // namespace vq

#pragma once
// Small measures the DOCX capture and layout take of page rectangles and
// values: edges of display-space rectangles as they stand (not standardised:
// a frame's own origin and size are what the layout compares), numbers that
// must not reach a written record unless finite, and the characters that
// count as blank or control.
#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/graphics/VQGeometry.h"

namespace vq::docxmeasure {

inline double bottomOf(const Rect& r) { return r.origin.y + r.size.height; }
inline double rightOf(const Rect& r) { return r.origin.x + r.size.width; }
inline double middleX(const Rect& r) { return r.origin.x + r.size.width / 2; }

inline bool isFiniteRect(const Rect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// The value, or `fallback` when it is no number.
inline double finiteOr(double value, double fallback = 0) { return std::isfinite(value) ? value : fallback; }

// White space, line breaks and control characters.
inline bool isBlankOrControl(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The items in the order of taking, again and again, the one of the
// smallest key left, the first of equals. Where every key is a number that
// is a stable sort by the key; a key that is no number compares as neither
// smaller nor larger than any, and the items are then taken one by one.
template <class T, class Key>
std::vector<std::shared_ptr<T>> takenBySmallestKey(std::vector<std::shared_ptr<T>> items, Key key) {
  const auto isNumber = [&](const std::shared_ptr<T>& item) {
    const auto k = key(*item);
    if constexpr (std::is_floating_point_v<decltype(k)>) return !std::isnan(k);
    else return true;
  };
  if (std::all_of(items.begin(), items.end(), isNumber)) {
    // Most often they come in order already.
    const auto before = [&](const auto& a, const auto& b) { return key(*a) < key(*b); };
    if (!std::is_sorted(items.begin(), items.end(), before)) std::stable_sort(items.begin(), items.end(), before);
    return items;
  }
  std::vector<std::shared_ptr<T>> taken;
  taken.reserve(items.size());
  while (!items.empty()) {
    auto found = items.begin();
    for (auto it = items.begin(); it != items.end(); ++it)
      if (key(**it) < key(**found)) found = it;
    taken.push_back(std::move(*found));
    items.erase(found);
  }
  return taken;
}

}  // namespace vq::docxmeasure

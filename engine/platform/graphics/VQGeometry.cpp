/*
 * Implements the rectangle and transform helpers that are not inline. Edge queries standardise
 * first, so a negative width or height gives the same edges as the flipped rectangle. Integral
 * rounding and transforming pass null and infinite rectangles through unchanged; inset and offset
 * pass null through. Inversion hands back its input whenever the matrix cannot be inverted.
 */
#include "platform/graphics/VQGeometry.h"

#include <algorithm>

namespace vq {

// Null counts as empty, but a negative nonzero size does not.
bool RectIsEmpty(const Rect& r) { return RectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

double RectGetMinX(const Rect& r) { return RectStandardize(r).origin.x; }
double RectGetMinY(const Rect& r) { return RectStandardize(r).origin.y; }
double RectGetMaxX(const Rect& r) {
  Rect s = RectStandardize(r);
  return s.origin.x + s.size.width;
}
double RectGetMaxY(const Rect& r) {
  Rect s = RectStandardize(r);
  return s.origin.y + s.size.height;
}
double RectGetMidX(const Rect& r) {
  Rect s = RectStandardize(r);
  return s.origin.x + s.size.width / 2;
}
double RectGetMidY(const Rect& r) {
  Rect s = RectStandardize(r);
  return s.origin.y + s.size.height / 2;
}
double RectGetWidth(const Rect& r) { return std::fabs(r.size.width); }
double RectGetHeight(const Rect& r) { return std::fabs(r.size.height); }

// Example: (0.5, 1.2, 2, 1) floors its origin to (0, 1) and ceils its far edges 2.5 and 2.2 to 3,
// giving (0, 1, 3, 2).
Rect RectIntegral(const Rect& r) {
  if (RectIsNull(r) || RectIsInfinite(r)) return r;
  Rect s = RectStandardize(r);
  double x0 = std::floor(s.origin.x), y0 = std::floor(s.origin.y);
  double x1 = std::ceil(s.origin.x + s.size.width), y1 = std::ceil(s.origin.y + s.size.height);
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}

// Far edges are exclusive: (10, 5) is not inside (0, 0, 10, 10).
bool RectContainsPoint(const Rect& r, const Point& p) {
  if (RectIsNull(r)) return false;
  Rect s = RectStandardize(r);
  return p.x >= s.origin.x && p.x < s.origin.x + s.size.width && p.y >= s.origin.y && p.y < s.origin.y + s.size.height;
}

// Example: (0, 0, 4, 4) inset by 2 gives a zero-size rectangle at (2, 2), which is still not null;
// inset by 3 gives width -2, so null.
Rect RectInset(const Rect& r, double dx, double dy) {
  if (RectIsNull(r)) return RectNull;
  Rect s = RectStandardize(r);
  s.origin.x += dx;
  s.origin.y += dy;
  s.size.width -= 2 * dx;
  s.size.height -= 2 * dy;
  if (s.size.width < 0 || s.size.height < 0) return RectNull;
  return s;
}

Rect RectOffset(const Rect& r, double dx, double dy) {
  if (RectIsNull(r)) return RectNull;
  Rect s = RectStandardize(r);
  s.origin.x += dx;
  s.origin.y += dy;
  return s;
}

Rect RectFromPoints(const Point& p1, const Point& p2) {
  double x0 = std::min(p1.x, p2.x), y0 = std::min(p1.y, p2.y);
  return RectMake(x0, y0, std::max(p1.x, p2.x) - x0, std::max(p1.y, p2.y) - y0);
}

// Each of the four corners is mapped, because under rotation or shear any one of them can be the
// extreme.
Rect RectApplyAffineTransform(const Rect& r, const AffineTransform& t) {
  if (RectIsNull(r) || RectIsInfinite(r)) return r;
  Rect s = RectStandardize(r);
  const Point corners[4] = {
      PointApplyAffineTransform(s.origin, t),
      PointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y}, t),
      PointApplyAffineTransform({s.origin.x, s.origin.y + s.size.height}, t),
      PointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y + s.size.height}, t),
  };
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransformMakeRotation(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  // Maps (1, 0) to (cos, sin), so in y-up space a positive angle turns points counterclockwise.
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, double radians) {
  // The rotation acts on points first, then t.
  return AffineTransformConcat(AffineTransformMakeRotation(radians), t);
}

bool AffineTransformIsInvertible(const AffineTransform& t) {
  // A zero or non-finite determinant, or a non-finite translation, counts as not invertible.
  double det = t.a * t.d - t.b * t.c;
  return det != 0 && std::isfinite(det) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
  if (!AffineTransformIsInvertible(t)) return t;
  double det = t.a * t.d - t.b * t.c;
  AffineTransform r;
  r.a = t.d / det;
  r.b = -t.b / det;
  r.c = -t.c / det;
  r.d = t.a / det;
  // The translation is the original one mapped through the inverted linear part and then negated,
  // so t followed by r sends every point back to itself.
  r.tx = -(t.tx * r.a + t.ty * r.c);
  r.ty = -(t.tx * r.b + t.ty * r.d);
  return r;
}

// Exact comparison: a matrix holding values only near 1 and 0 after rounding is not the identity.
bool AffineTransformIsIdentity(const AffineTransform& t) { return t == AffineTransformIdentity; }

}  // namespace vq

#pragma once
// Geometry value types of the platform layer. Semantics follow the usual
// desktop graphics conventions the converters were designed around:
// rectangles may be null (no area, position meaningless) or infinite,
// negative sizes are standardised before any test, and transforms built with
// translate/scale/rotate *prepend* the new operation (the new operation acts
// first on points, then the existing transform).
#include <algorithm>
#include <cmath>
#include <limits>

namespace vq {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Point PointMake(double x, double y) { return Point{x, y}; }
inline constexpr Size SizeMake(double w, double h) { return Size{w, h}; }
inline constexpr Rect RectMake(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

// The affine matrix [a b 0; c d 0; tx ty 1]; a point maps as
// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

inline constexpr AffineTransform AffineTransformIdentity{};
inline constexpr AffineTransform AffineTransformMake(double a, double b, double c, double d, double tx, double ty) {
  return AffineTransform{a, b, c, d, tx, ty};
}

// ---- Special rectangles -------------------------------------------------

inline constexpr Point PointZero{};
inline constexpr Size SizeZero{};
inline constexpr Rect RectZero{};
// The null rectangle: the result of intersecting disjoint rectangles. Its
// origin is at +infinity so that no coordinate test can ever succeed on it.
inline constexpr Rect RectNull{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
                               {0, 0}};
// A rectangle with no bounds: every point lies inside it.
inline constexpr Rect RectInfinite{{-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2},
                                   {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};

// The tests, standardising, union, intersection and containment are inline:
// the office layouts run them millions of times a document.
inline bool RectIsNull(const Rect& r) {
  return (std::isinf(r.origin.x) && r.origin.x > 0) || (std::isinf(r.origin.y) && r.origin.y > 0);
}
inline bool RectIsInfinite(const Rect& r) { return r == RectInfinite; }
// Null, or zero width or zero height.
bool RectIsEmpty(const Rect& r);
// Same rectangle with non-negative width and height; null stays null.
inline Rect RectStandardize(const Rect& r) {
  if (RectIsNull(r)) return RectNull;
  Rect s = r;
  if (s.size.width < 0) {
    s.origin.x += s.size.width;
    s.size.width = -s.size.width;
  }
  if (s.size.height < 0) {
    s.origin.y += s.size.height;
    s.size.height = -s.size.height;
  }
  return s;
}

// Edges and centre of the standardised rectangle.
double RectGetMinX(const Rect& r);
double RectGetMidX(const Rect& r);
double RectGetMaxX(const Rect& r);
double RectGetMinY(const Rect& r);
double RectGetMidY(const Rect& r);
double RectGetMaxY(const Rect& r);
double RectGetWidth(const Rect& r);   // always >= 0
double RectGetHeight(const Rect& r);  // always >= 0

// Smallest rectangle with whole-number edges that contains r.
Rect RectIntegral(const Rect& r);
// The null rectangle is the identity of union.
inline Rect RectUnion(const Rect& r1, const Rect& r2) {
  if (RectIsNull(r1)) return RectStandardize(r2);
  if (RectIsNull(r2)) return RectStandardize(r1);
  if (RectIsInfinite(r1) || RectIsInfinite(r2)) return RectInfinite;
  Rect a = RectStandardize(r1), b = RectStandardize(r2);
  double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
  double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}
// Rectangles that only touch give a zero-size (not null) rectangle; disjoint
// ones give the null rectangle.
inline Rect RectIntersection(const Rect& r1, const Rect& r2) {
  if (RectIsNull(r1) || RectIsNull(r2)) return RectNull;
  if (RectIsInfinite(r1)) return RectStandardize(r2);
  if (RectIsInfinite(r2)) return RectStandardize(r1);
  Rect a = RectStandardize(r1), b = RectStandardize(r2);
  double x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
  double x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  double y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  if (x1 < x0 || y1 < y0) return RectNull;
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}
// Min edges inclusive, max edges exclusive.
bool RectContainsPoint(const Rect& r, const Point& p);
// True when r2 lies inside r1, edges included. Nothing contains more than a
// null r1 does (nothing); every non-null rectangle contains the null one.
inline bool RectContainsRect(const Rect& r1, const Rect& r2) {
  if (RectIsNull(r1)) return false;
  if (RectIsNull(r2)) return true;
  if (RectIsInfinite(r1)) return true;
  Rect a = RectStandardize(r1), b = RectStandardize(r2);
  return b.origin.x >= a.origin.x && b.origin.y >= a.origin.y &&
         b.origin.x + b.size.width <= a.origin.x + a.size.width &&
         b.origin.y + b.size.height <= a.origin.y + a.size.height;
}
inline bool RectIntersectsRect(const Rect& r1, const Rect& r2) { return !RectIsNull(RectIntersection(r1, r2)); }
// Moves each edge inwards by dx / dy (outwards for negative values); a
// rectangle inset past zero size becomes null.
Rect RectInset(const Rect& r, double dx, double dy);
Rect RectOffset(const Rect& r, double dx, double dy);
inline bool RectEqualToRect(const Rect& a, const Rect& b) {
  return (RectIsNull(a) && RectIsNull(b)) || RectStandardize(a) == RectStandardize(b);
}
// A rectangle through the two points (any order).
Rect RectFromPoints(const Point& p1, const Point& p2);

// ---- Transforms ---------------------------------------------------------

// The small transforms are inline: the content interpreter runs several of
// them for every glyph it places.
inline Point PointApplyAffineTransform(const Point& p, const AffineTransform& t) {
  return Point{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// Sizes are vectors: the translation does not act on them.
inline Size SizeApplyAffineTransform(const Size& s, const AffineTransform& t) {
  return Size{t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// Bounding box of the four transformed corners; null and infinite rectangles
// stay what they are.
Rect RectApplyAffineTransform(const Rect& r, const AffineTransform& t);

inline AffineTransform AffineTransformMakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
inline AffineTransform AffineTransformMakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
AffineTransform AffineTransformMakeRotation(double radians);
// t1 first, then t2.
inline AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
  return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
          t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// These prepend: the result applies the new operation first, then t.
inline AffineTransform AffineTransformTranslate(const AffineTransform& t, double tx, double ty) {
  return AffineTransformConcat(AffineTransformMakeTranslation(tx, ty), t);
}
inline AffineTransform AffineTransformScale(const AffineTransform& t, double sx, double sy) {
  return AffineTransformConcat(AffineTransformMakeScale(sx, sy), t);
}
AffineTransform AffineTransformRotate(const AffineTransform& t, double radians);
// A singular (or non-finite) transform is returned unchanged.
AffineTransform AffineTransformInvert(const AffineTransform& t);
bool AffineTransformIsInvertible(const AffineTransform& t);
bool AffineTransformIsIdentity(const AffineTransform& t);

}  // namespace vq

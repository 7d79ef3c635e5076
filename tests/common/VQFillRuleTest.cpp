// A nonzero fill told in even-odd terms: which paths shapes can show as they
// stand, which once sub-paths are left out, and which only a picture shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "common/VQFillRule.h"

namespace {

using vq::Path;
using Kind = vq::VQFillRule::EvenOdd::Kind;

// A square of side `s` at (x, y), turning one way or the other.
void Square(Path& p, double x, double y, double s, bool reversed = false) {
  if (!reversed) {
    p.moveTo(x, y), p.lineTo(x + s, y), p.lineTo(x + s, y + s), p.lineTo(x, y + s);
  } else {
    p.moveTo(x, y), p.lineTo(x, y + s), p.lineTo(x + s, y + s), p.lineTo(x + s, y);
  }
  p.closeSubpath();
}

// A five-pointed star drawn as one outline, each point joined to the second
// next: its middle is wound round twice.
void Star(Path& p, double cx, double cy, double r) {
  for (int k = 0; k < 5; ++k) {
    const double a = 2 * std::numbers::pi * k * 2 / 5;
    const vq::Point q{cx + r * std::sin(a), cy + r * std::cos(a)};
    if (k == 0) p.moveTo(q);
    else p.lineTo(q);
  }
  p.closeSubpath();
}

// A circle of four curves, turning one way or the other.
void Circle(Path& p, double cx, double cy, double r, bool reversed = false) {
  constexpr double k = 0.5523;
  const double s = reversed ? -1 : 1;
  p.moveTo(cx + r, cy);
  p.curveTo({cx + r, cy + s * k * r}, {cx + k * r, cy + s * r}, {cx, cy + s * r});
  p.curveTo({cx - k * r, cy + s * r}, {cx - r, cy + s * k * r}, {cx - r, cy});
  p.curveTo({cx - r, cy - s * k * r}, {cx - k * r, cy - s * r}, {cx, cy - s * r});
  p.curveTo({cx + k * r, cy - s * r}, {cx + r, cy - s * k * r}, {cx + r, cy});
  p.closeSubpath();
}

size_t SubPaths(const Path& p) {
  size_t n = 0;
  for (const auto& e : p) n += e.type == vq::PathElementType::MoveToPoint;
  return n;
}

struct Case {
  const char* name;
  std::function<void(Path&)> draw;
  Kind kind;
  size_t kept = 0;  // sub-paths of a rewritten path
};

TEST(VQFillRule, NonzeroFillsToldInEvenOddTerms) {
  const Case cases[] = {
      {"one square", [](Path& p) { Square(p, 0, 0, 10); }, Kind::Same},
      {"a bow tie winds once round each half",
       [](Path& p) { p.moveTo(0, 0), p.lineTo(10, 10), p.lineTo(10, 0), p.lineTo(0, 10), p.closeSubpath(); },
       Kind::Same},
      {"a square in one turning the other way is a hole either way",
       [](Path& p) { Square(p, 0, 0, 100), Square(p, 25, 25, 50, true); }, Kind::Same},
      {"squares apart", [](Path& p) { Square(p, 0, 0, 10), Square(p, 20, 0, 10); }, Kind::Same},
      {"squares sharing an edge", [](Path& p) { Square(p, 0, 0, 10), Square(p, 10, 0, 10); }, Kind::Same},
      {"overlapping squares turning opposite ways leave their overlap empty either way",
       [](Path& p) { Square(p, 0, 0, 20), Square(p, 10, 10, 20, true); }, Kind::Same},
      {"a ring of two circles with an island turning as the outer one",
       [](Path& p) { Circle(p, 0, 0, 100), Circle(p, 0, 0, 60, true), Circle(p, 0, 0, 30); }, Kind::Same},
      {"an open sub-path is closed by the fill",
       [](Path& p) { p.moveTo(0, 0), p.lineTo(10, 0), p.lineTo(10, 10), p.lineTo(0, 10); }, Kind::Same},
      {"a square in one turning the same way", [](Path& p) { Square(p, 0, 0, 100), Square(p, 25, 25, 50); },
       Kind::Rewritten, 1},
      {"three squares inside one another, the middle one turning back",
       [](Path& p) { Square(p, 0, 0, 100), Square(p, 10, 10, 80), Square(p, 20, 20, 60, true); }, Kind::Rewritten, 1},
      {"a ring of circles turning the same way, beside a square",
       [](Path& p) { Circle(p, 0, 0, 100), Circle(p, 0, 0, 50), Square(p, 200, 0, 10); }, Kind::Rewritten, 2},
      {"a star", [](Path& p) { Star(p, 0, 0, 100); }, Kind::Differs},
      {"overlapping squares turning the same way", [](Path& p) { Square(p, 0, 0, 20), Square(p, 10, 10, 20); },
       Kind::Differs},
      {"a square overlapping another along part of its edges",
       [](Path& p) { Square(p, 0, 0, 20), Square(p, 10, 0, 20); }, Kind::Differs},
      {"a square inside a star", [](Path& p) { Star(p, 0, 0, 100), Square(p, -5, -5, 10); }, Kind::Differs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path path;
    c.draw(path);
    const auto answer = vq::VQFillRule::NonzeroAsEvenOdd(path);
    EXPECT_EQ(answer.kind, c.kind);
    if (c.kind == Kind::Rewritten) {
      EXPECT_EQ(SubPaths(answer.path), c.kept);
      // The sub-paths kept are as the page drew them, curves and all.
      EXPECT_EQ(answer.path.containsCurves(), path.containsCurves());
      EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(answer.path).kind, Kind::Same);
    }
  }
}

TEST(VQFillRule, PathsTooLargeToWorkOutAreLeftAsDrawn) {
  Path path;
  for (int k = 0; k < 12000; ++k) Square(path, k * 3.0, 0, 2);
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(path).kind, Kind::Unknown);
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(Path()).kind, Kind::Same);
  // One outline of a million large curves, told too large before it is cut
  // into its lines, which would take a gigabyte.
  Path curves;
  curves.moveTo(0, 0);
  for (int k = 0; k < 1000000; ++k) curves.curveTo({1000, 1000}, {-1000, 1000}, {0, k % 2 ? 0.0 : 1.0});
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(curves).kind, Kind::Unknown);
}

TEST(VQFillRule, APageSpendsItsWorkAcrossItsPaths) {
  Path star, rows;
  Star(star, 0, 0, 100);
  // Squares in a staircase, each row of them a slab of its own.
  for (int k = 0; k < 200; ++k) Square(rows, k * 3.0, k * 3.0, 2);
  vq::VQFillRule::PageWork page(1200);
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(star, page).kind, Kind::Differs);
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(rows, page).kind, Kind::Same);
  // The page's work is spent: its further paths are taken as drawn.
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(rows, page).kind, Kind::Unknown);
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(star, page).kind, Kind::Unknown);
  // Each page has work of its own.
  vq::VQFillRule::PageWork next;
  EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(star, next).kind, Kind::Differs);
}

TEST(VQFillRule, PathsFarOffOrNotNumbersAreLeftAsDrawn) {
  // Far from the origin neighbouring heights are more than a sliver apart
  // with none between them, where a crossing's slab was halved for ever;
  // far enough, sums of corners overflow and are no numbers.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a star a million points down is still worked out", [](Path& p) { Star(p, 0, 1e6, 100); }, Kind::Differs},
      {"a star 1e14 points down", [](Path& p) { Star(p, 0, 1e14, 100); }, Kind::Unknown},
      {"a star far to the right", [](Path& p) { Star(p, 1e300, 0, 100); }, Kind::Unknown},
      {"a star and a curve reaching the ends of the numbers",
       [](Path& p) {
         Star(p, 0, 0, 100);
         p.moveTo(-1e308, -1e308), p.quadCurveTo({1e308, 1e308}, {-1e308, 1e308}), p.closeSubpath();
       },
       Kind::Unknown},
      {"a star with a corner that is no number",
       [nan](Path& p) { Star(p, 0, 0, 100), p.moveTo(0, 0), p.lineTo(nan, 5), p.lineTo(5, 5), p.closeSubpath(); },
       Kind::Unknown},
      {"a star with an infinite corner",
       [](Path& p) {
         Star(p, 0, 0, 100);
         p.moveTo(0, 0), p.lineTo(5, std::numeric_limits<double>::infinity()), p.lineTo(5, 5), p.closeSubpath();
       },
       Kind::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path path;
    c.draw(path);
    EXPECT_EQ(vq::VQFillRule::NonzeroAsEvenOdd(path).kind, c.kind);
  }
}

}  // namespace

#include "pdf/VQPDFTransform.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "pdf/VQPDFLastAnswer.h"

namespace vq {

namespace {

// Ascent and descent as fractions of the glyph height. A font whose ascent
// equals its descent (a broken descriptor) gets the usual 0.8 / -0.2 split.
void NormaliseAscentDescent(double* ascent, double* descent) {
  double a = *ascent, d = *descent;
  double h = a - d;
  if (h == 0 || !std::isfinite(h)) {
    *ascent = 0.8;
    *descent = -0.2;
    return;
  }
  if (h != 1) {
    *ascent = a / h;
    *descent = d / h;
  }
}

// Degrees of a vector in [0, 360), rounded half away from zero in single
// precision; 360 itself is the same direction as 0.
float WholeDegrees(float x, float y) {
  float deg = std::atan2(y, x) * 180.0f / std::numbers::pi_v<float>;
  while (deg < 0) deg += 360.0f;
  while (deg >= 360.0f) deg -= 360.0f;
  float r = std::round(deg);
  return r >= 360.0f ? 0.0f : r;
}

Point Apply(const AffineTransform& m, double x, double y) {
  return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

}  // namespace

Size VQPDFTransformGetFontSize(double s, double a, double d, const AffineTransform& m) {
  return {s * std::hypot(m.a, m.b), s * std::fabs(a - d) * std::hypot(m.c, m.d)};
}

float VQPDFTransformGetRotation(const AffineTransform& m) {
  return WholeDegrees(static_cast<float>(m.a), static_cast<float>(m.b));
}

float VQPDFTransformGetShear(float rotation, const AffineTransform& m) {
  float deg = std::atan2(static_cast<float>(-m.d), static_cast<float>(-m.c)) * 180.0f / std::numbers::pi_v<float>;
  deg -= rotation;
  while (deg < 0) deg += 360.0f;
  while (deg >= 360.0f) deg -= 360.0f;
  float r = std::round(deg);
  return r >= 360.0f ? 0.0f : r;
}

float VQPDFTwoPointDirectionAngle(double x1, double y1, double x2, double y2) {
  return WholeDegrees(static_cast<float>(x2 - x1), static_cast<float>(y2 - y1));
}

VQPDFGlyphMeasures VQPDFTransformGetFontMeasures(double s, double ascent, double descent, const AffineTransform& m,
                                                 double leastSize) {
  NormaliseAscentDescent(&ascent, &descent);
  // A line's glyphs share their size and turn, which only the linear part
  // of the transform and the type's measures give: the last ones asked for
  // on this thread are kept.
  struct Measured {
    float rotation = 0;
    Size fontSize;
  };
  thread_local VQPDFLastAnswer<8, Measured> lastMeasured;
  const Measured& last = lastMeasured.get({s, ascent, descent, m.a, m.b, m.c, m.d, leastSize}, [&] {
    const Size size = VQPDFTransformGetFontSize(s, ascent, descent, m);
    const auto least = static_cast<float>(leastSize);
    auto atLeast = [least](double v) {
      float f = static_cast<float>(v);
      if (std::isnan(f) || f < least) f = least;
      return static_cast<double>(f);
    };
    return Measured{VQPDFTransformGetRotation(m), {atLeast(size.width), atLeast(size.height)}};
  });
  return VQPDFGlyphMeasures{
      // Display space turns y downwards, so a glyph drawn as the reader
      // expects has a negative determinant there; a positive one shows it
      // mirrored.
      .flip = static_cast<char>((m.a * m.d - m.b * m.c) > 0 ? 1 : 0),
      .rotation = last.rotation,
      .fontSize = last.fontSize,
      .top = s * ascent,
      .bottom = s * descent,
  };
}

VQPDFGlyphCorners VQPDFTransformGetFontCorners(const VQPDFGlyphMeasures& g, const AffineTransform& m) {
  return VQPDFGlyphCorners{
      .flip = g.flip,
      .rotation = g.rotation,
      .yBase = m.ty,
      .topLeft = Apply(m, 0, g.top),
      .bottomLeft = Apply(m, 0, g.bottom),
      .fontSize = g.fontSize,
  };
}

VQPDFGlyphCorners VQPDFTransformGetFontCorners(double s, double ascent, double descent, const AffineTransform& m) {
  return VQPDFTransformGetFontCorners(VQPDFTransformGetFontMeasures(s, ascent, descent, m), m);
}

VQPDF_CTMInfo VQPDFTransformGetFontCTMInfo(const VQPDFGlyphMeasures& g, const AffineTransform& m) {
  const VQPDFGlyphCorners c = VQPDFTransformGetFontCorners(g, m);
  const Point p = c.topLeft, q = c.bottomLeft;
  // Every field is given here, once: the placement is made for every glyph.
  const double xRight = m.a + m.tx;
  return VQPDF_CTMInfo{
      .flip = c.flip,
      .rotation = c.rotation,
      .yTop = p.y,
      .yBase = c.yBase,
      .yBottom = q.y,
      .xBase = m.tx,
      .xLeft = m.tx,
      .xRight = xRight,
      .frame = RectMake(m.tx, p.y, xRight - m.tx, q.y - p.y),
      .topLeft = p,
      .bottomLeft = q,
      .fontSize = c.fontSize,
  };
}

VQPDF_CTMInfo VQPDFTransformGetFontCTMInfo(double s, double ascent, double descent, const AffineTransform& m) {
  return VQPDFTransformGetFontCTMInfo(VQPDFTransformGetFontMeasures(s, ascent, descent, m), m);
}

Point VQPDFTransformGetFontTopLeft(double s, double ascent, double descent, const AffineTransform& m) {
  NormaliseAscentDescent(&ascent, &descent);
  return Apply(m, 0, s * ascent);
}

Rect VQPDFTransformGetFontFrame(double s, double ascent, double descent, const AffineTransform& m1,
                                const AffineTransform& m2) {
  NormaliseAscentDescent(&ascent, &descent);
  Point origin = Apply(m1, 0, s * ascent);
  Point bottom = Apply(m1, 0, s * descent);
  return RectMake(origin.x, origin.y, std::fabs(m2.tx - origin.x), std::fabs(bottom.y - origin.y));
}

VQPDF_CTMInfo VQPDFCTMInfo_UpdateWithNewTextWidthFront(double w, VQPDF_CTMInfo info) {
  double delta = w - info.frame.size.width;
  info.frame.origin.x -= delta;
  info.xLeft -= delta;
  info.topLeft.x -= delta;
  info.bottomLeft.x -= delta;
  info.frame.size.width = w;
  return info;
}

VQPDF_CTMInfo VQPDFCTMInfo_AddSpaceBehind(double w, VQPDF_CTMInfo info) {
  info.frame.size.width += w;
  info.xRight = info.xLeft + info.frame.size.width;
  return info;
}

AffineTransform VQPDFTransformGetTransfromForRotatedPage(int angle, double w, double h) {
  angle %= 360;
  if (angle < 0) angle += 360;
  AffineTransform t = AffineTransformScale(AffineTransformTranslate(AffineTransformIdentity, 0, h), 1, -1);
  switch (angle) {
    case 90:
      t = AffineTransformRotate(AffineTransformTranslate(t, 0, h), -std::numbers::pi / 2);
      break;
    case 180:
      t = AffineTransformRotate(AffineTransformTranslate(t, w, h), std::numbers::pi);
      break;
    case 270:
      t = AffineTransformRotate(AffineTransformTranslate(t, w, 0), std::numbers::pi / 2);
      break;
    default:
      break;
  }
  return t;
}

std::string NSStringFromCGRect_VQLib(const Rect& r) {
  return fmt::format("[{:f}, {:f}, {:f}, {:f}]", r.origin.x, r.origin.y, r.size.width, r.size.height);
}
std::string NSStringFromCGPoint_VQLib(const Point& p) { return fmt::format("[{:f}, {:f}]", p.x, p.y); }
std::string NSStringFromCGSize_VQLib(const Size& s) { return fmt::format("[{:f}, {:f}]", s.width, s.height); }

namespace {

std::vector<float> ReadParts(const std::string& text) {
  std::vector<float> parts;
  if (text.size() < 2) return parts;
  std::string inner = text.substr(1, text.size() - 2);
  size_t pos = 0;
  while (pos <= inner.size()) {
    size_t next = inner.find(", ", pos);
    std::string part = inner.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    // from_chars ignores the process locale, as the writer above does.
    float value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    parts.push_back(value);
    if (next == std::string::npos) break;
    pos = next + 2;
  }
  return parts;
}

}  // namespace

Point CGPointFromString_VQLib(const std::string& text) {
  auto parts = ReadParts(text);
  Point p;
  if (parts.size() >= 2) p = {parts[0], parts[1]};
  return p;
}

Rect CGRectFromString_VQLib(const std::string& text) {
  auto parts = ReadParts(text);
  Rect r;
  if (parts.size() >= 4) r = RectMake(parts[0], parts[1], parts[2], parts[3]);
  return r;
}

}  // namespace vq

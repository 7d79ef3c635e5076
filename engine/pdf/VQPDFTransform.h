#pragma once
// The glyph placement record every writer stores in its text runs, and the
// small transform and angle functions the writers share.
#include <string>

#include "platform/graphics/VQGeometry.h"

namespace vq {

struct VQPDF_CTMInfo {
  // 1 when the reader sees the glyph mirrored. The transforms are in display
  // space (y downwards), where an upright glyph has a negative determinant.
  char flip = 0;
  float rotation = 0;
  // A record is kept for every glyph a writer captures: it holds only what
  // the writers read.
  double yTop = 0, yBase = 0, yBottom = 0;
  double xBase = 0;
  double xLeft = 0, xRight = 0;
  Rect frame;
  Point topLeft;
  Point bottomLeft;
  Size fontSize;
};

// Moves a glyph's placement by `dx` across and `dy` down the page, every
// position it holds with it (a sign or a fraction's part set on another
// line than the one it was drawn on).
inline void VQPDFMovePlacement(VQPDF_CTMInfo& c, double dx, double dy) {
  c.xLeft += dx, c.xRight += dx, c.xBase += dx;
  c.frame.origin.x += dx, c.topLeft.x += dx, c.bottomLeft.x += dx;
  c.yTop += dy, c.yBase += dy, c.yBottom += dy;
  c.frame.origin.y += dy, c.topLeft.y += dy, c.bottomLeft.y += dy;
}

// m maps glyph space to display space (y downwards).
VQPDF_CTMInfo VQPDFTransformGetFontCTMInfo(double fontSize, double ascent, double descent, const AffineTransform& m);
// The part of that placement a line of text is built from, as it computes
// it: the glyph's turn, whether it is mirrored, its base line, its top-left
// and bottom-left corners and its size. Made for every glyph of a page,
// without the rest.
struct VQPDFGlyphCorners {
  char flip = 0;
  float rotation = 0;
  double yBase = 0;
  Point topLeft;
  Point bottomLeft;
  Size fontSize;
};
VQPDFGlyphCorners VQPDFTransformGetFontCorners(double fontSize, double ascent, double descent,
                                               const AffineTransform& m);
// What that placement takes from the linear part of m and the type's
// measures alone, the same for every glyph of a run (which differ in their
// position only): worked out once for the run, then each glyph's corners
// and placement come from it and the glyph's m, as the functions above
// make them.
struct VQPDFGlyphMeasures {
  char flip = 0;
  float rotation = 0;
  Size fontSize;
  // Where the top-left and bottom-left corners lie on the glyph's y axis:
  // the size times the normalised ascent and descent.
  double top = 0, bottom = 0;
};
// The size is taken as `leastSize` display points where it is less (or not
// a number): 3, or the least as a page scaled down sets it.
VQPDFGlyphMeasures VQPDFTransformGetFontMeasures(double fontSize, double ascent, double descent,
                                                 const AffineTransform& m, double leastSize = 3);
VQPDFGlyphCorners VQPDFTransformGetFontCorners(const VQPDFGlyphMeasures& measures, const AffineTransform& m);
VQPDF_CTMInfo VQPDFTransformGetFontCTMInfo(const VQPDFGlyphMeasures& measures, const AffineTransform& m);
// The top-left corner alone of that placement, as it computes it (for the
// position after a glyph, where nothing else is needed).
Point VQPDFTransformGetFontTopLeft(double fontSize, double ascent, double descent, const AffineTransform& m);
Size VQPDFTransformGetFontSize(double fontSize, double ascent, double descent, const AffineTransform& m);
// Whole degrees in [0, 360); an angle that rounds up to 360 is 0.
float VQPDFTransformGetRotation(const AffineTransform& m);
float VQPDFTransformGetShear(float rotation, const AffineTransform& m);
float VQPDFTwoPointDirectionAngle(double x1, double y1, double x2, double y2);
Rect VQPDFTransformGetFontFrame(double fontSize, double ascent, double descent, const AffineTransform& m1,
                                const AffineTransform& m2);
VQPDF_CTMInfo VQPDFCTMInfo_UpdateWithNewTextWidthFront(double width, VQPDF_CTMInfo info);
VQPDF_CTMInfo VQPDFCTMInfo_AddSpaceBehind(double width, VQPDF_CTMInfo info);
AffineTransform VQPDFTransformGetTransfromForRotatedPage(int angle, double width, double height);

std::string NSStringFromCGRect_VQLib(const Rect& r);
std::string NSStringFromCGPoint_VQLib(const Point& p);
std::string NSStringFromCGSize_VQLib(const Size& s);
Point CGPointFromString_VQLib(const std::string& text);
Rect CGRectFromString_VQLib(const std::string& text);

}  // namespace vq

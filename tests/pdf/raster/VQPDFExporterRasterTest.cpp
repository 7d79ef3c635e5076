/*
 * Checks the raster exporter's static entry points, each of which takes an output page size,
 * transforms and a clip stack and answers with a bitmap, a rectangle in output space or a
 * visibility. Shading and pattern pictures are drawn into the clip's box and their pixels probed
 * at known points. Clipped images and stencils must be cut to their visible box, or reported as
 * needing no cut. Paths are tested for whether they reach the clip, on a rotated, offset page and
 * with their line width. Sizes below a pixel are rounded up, while zero, NaN and huge sizes are
 * refused with a diagnostic.
 */
#include "pdf/raster/VQPDFExporterRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/PdfFixture.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/images/VQPDFImageDecoder.h"
#include "pdf/shading/VQPDFPatternDrawable.h"
#include "pdf/shading/VQPDFShadingDrawable.h"

namespace {

using vq::AffineTransform;
using vq::AffineTransformIdentity;
using vq::AffineTransformMake;
using vq::Bitmap;
using vq::Path;
using vq::Rect;
using vq::RectMake;
using vq::SizeMake;
using vq::VQPDFClipStack;
using vq::VQPDFExporterRaster;

using Px = std::array<int, 4>;
// Reads pixel (x, y) as four channels, assuming four bytes a pixel as in RGBA8; neither the
// coordinates nor the format are checked.
Px At(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}
// Two pixels are near when every channel, alpha included, differs by no more than the tolerance.
bool Near(const Px& a, const Px& b, int tolerance = 3) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}
std::string Show(const Px& p) {
  return "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
         std::to_string(p[3]) + ")";
}

Path RectPath(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}
// Pushes one clip record for each pair in the order given, using the pair's int as the clip type.
VQPDFClipStack Clips(std::initializer_list<std::pair<Path, int>> records) {
  VQPDFClipStack stack;
  for (const auto& [path, type] : records) stack.push_back(vq::VQPDFClipPath::NewClipPath(path, type));
  return stack;
}

// A 100 x 20 page whose output space is its PDF space turned upright.
const AffineTransform kFlip = AffineTransformMake(1, 0, 0, -1, 0, 20);
const Px kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

// Builds a DeviceRGB shading whose type 2 function runs linearly (N 1) from red at 0 to blue at 1,
// so a point halfway along reads about (128, 0, 127); the caller's body adds the type, coordinates
// and extends. EXPECT_TRUE is used because a gtest ASSERT cannot stand in a function returning a
// value, and callers assert the result.
std::shared_ptr<vq::VQPDFDrawableShading> Shading(vqtest::PdfFixture& pdf, const std::string& body) {
  auto s = vq::VQPDFDrawableShading::ShadingWithObject(
      pdf.object("<< /ColorSpace /DeviceRGB /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 "
                 ">> " +
                 body + " >>"),
      "Sh");
  EXPECT_TRUE(s);
  return s;
}

TEST(Raster, ShadingsFillTheClipWithTheirExtends) {
  vqtest::PdfFixture pdf;
  Path ring;
  ring.addRect(RectMake(0, 0, 100, 20));
  // The second rectangle lies inside the first, so under even-odd the ring has a hole spanning x
  // 40 to 60 and y 5 to 15, and the probe at (50, 10) falls in it.
  ring.addRect(RectMake(40, 5, 20, 10));
  struct Probe {
    int x, y;
    Px color;
  };
  struct Row {
    const char* name;
    std::string shading;
    VQPDFClipStack clips;
    std::vector<Probe> probes;
  } rows[] = {
      {"axial, end extended",
       "/ShadingType 2 /Coords [20 0 80 0] /Extend [false true]",
       {},
       {{10, 10, kClear}, {20, 3, kRed}, {50, 10, {128, 0, 127, 255}}, {79, 18, kBlue}, {97, 10, kBlue}}},
      {"axial, start extended",
       "/ShadingType 2 /Coords [20 0 80 0] /Extend [true false]",
       {},
       {{2, 10, kRed}, {90, 10, kClear}}},
      {"radial, both circles extended",
       "/ShadingType 3 /Coords [50 10 3 50 10 8] /Extend [true true]",
       {},
       {{50, 10, kRed}, {80, 10, kBlue}, {50, 0, kBlue}}},
      {"radial, not extended",
       "/ShadingType 3 /Coords [50 10 3 50 10 8] /Extend [false false]",
       {},
       {{50, 10, kClear}, {55, 10, {128, 0, 127, 255}}, {70, 10, kClear}}},
      {"even-odd clip cuts a hole",
       "/ShadingType 2 /Coords [20 0 80 0] /Extend [true true]",
       Clips({{ring, vq::VQPDFClipTypeEvenOdd}}),
       {{50, 10, kClear}, {2, 10, kRed}, {97, 10, kBlue}}},
      {"non-zero clip of the same path has no hole",
       "/ShadingType 2 /Coords [20 0 80 0] /Extend [true true]",
       Clips({{ring, vq::VQPDFClipTypeWinding}}),
       {{50, 10, {128, 0, 127, 255}}}},
  };
  // On the axial rows x 20 is t = 0 and x 80 is t = 1, so x 50 shows about the midpoint colour; x
  // 10 lies before the start and stays clear unless the start is extended, and x 90 likewise past
  // the end.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto shading = Shading(pdf, row.shading);
    ASSERT_TRUE(shading);
    Rect clip;
    auto image = VQPDFExporterRaster::DrawShadingInContextSize(SizeMake(100, 20), kFlip, AffineTransformIdentity, kFlip,
                                                               row.clips, &clip, *shading);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 100);
    ASSERT_EQ(image->height, 20);
    // Each clip's outer edge is the page's, so every row, clipped or not, reports the whole 100 x
    // 20 page as its clip.
    EXPECT_EQ(clip, RectMake(0, 0, 100, 20));
    for (const auto& p : row.probes) {
      // Output rows run from the top; PDF y = 20 - row.
      const Px got = At(*image, p.x, 19 - p.y);
      EXPECT_TRUE(Near(got, p.color, 4)) << p.x << "," << p.y << " got " << Show(got) << " want " << Show(p.color);
    }
  }
}

// The middle transform doubles every length, so the 30 x 10 point clip becomes a 60 x 20 pixel
// picture while the clip rectangle stays in points.
TEST(Raster, ShadingPictureIsCutToTheClipAtTheOutputScale) {
  vqtest::PdfFixture pdf;
  auto shading = Shading(pdf, "/ShadingType 2 /Coords [0 0 100 0] /Extend [true true]");
  Rect clip;
  auto image = VQPDFExporterRaster::DrawShadingInContextSize(
      SizeMake(100, 20), kFlip, AffineTransformMake(2, 0, 0, 2, 0, 0), kFlip,
      Clips({{RectPath(RectMake(10, 0, 30, 10)), 1}}), &clip, *shading);
  ASSERT_TRUE(image);
  EXPECT_EQ(clip, RectMake(10, 10, 30, 10));  // output space: the lower half, turned upright
  EXPECT_EQ(image->width, 60);
  EXPECT_EQ(image->height, 20);
  // The first pixel sits at x 10 of a shading running from 0 to 100, about t = 0.1, so red is
  // about 230 and blue about 25.
  EXPECT_TRUE(Near(At(*image, 0, 0), {230, 0, 25, 255}, 8)) << Show(At(*image, 0, 0));
}

// Decides whether a clipped image needs cutting, and to which box and pixel size, for a solid red
// 10 x 10 image placed on a 40 x 40 point square.
TEST(Raster, ClippedImagesAreCutToTheirVisibleBox) {
  Bitmap red = Bitmap::make(10, 10, vq::PixelFormat::RGBA8);
  // Sets the red and alpha byte of each four-byte pixel.
  for (size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = 255, red.pixels[i + 3] = 255;
  // The image's unit square onto (10, 10, 40, 40) of output space, upright.
  const AffineTransform placement = AffineTransformMake(40, 0, 0, -40, 10, 50);
  const Rect imageRect = RectMake(10, 10, 40, 40);
  struct Row {
    const char* name;
    VQPDFClipStack clips;
    AffineTransform scale;
    bool noClippingNeeded;
    Rect clipRect;
    int width, height;
  } rows[] = {
      {"no clip at all", {}, AffineTransformIdentity, true, {}, 0, 0},
      {"a clip around the image",
       Clips({{RectPath(RectMake(5, 5, 60, 60)), 1}}),
       AffineTransformIdentity,
       true,
       {},
       0,
       0},
      // A picture whose clip falls short of its edges by half a point (one set
      // flush with its clip, at a fraction of a point) is whole.
      {"a clip half a point inside the image's edges",
       Clips({{RectPath(RectMake(10.5, 10.5, 39, 39)), 1}}),
       AffineTransformIdentity,
       true,
       {},
       0,
       0},
      {"a clip over the left part", Clips({{RectPath(RectMake(0, 0, 30, 100)), 1}}), AffineTransformIdentity, false,
       RectMake(10, 10, 20, 40), 20, 40},
      {"a clip one point inside the left edge", Clips({{RectPath(RectMake(11, 0, 100, 100)), 1}}),
       AffineTransformIdentity, false, RectMake(11, 10, 39, 40), 39, 40},
      {"the same at twice the resolution", Clips({{RectPath(RectMake(0, 0, 30, 100)), 1}}),
       AffineTransformMake(2, 0, 0, 2, 0, 0), false, RectMake(10, 10, 20, 40), 40, 80},
      // Cut to the output's pixels, not to whole points: the picture stands
      // where its clip has it.
      {"a clip half a point inside the left edge, at twice the resolution",
       Clips({{RectPath(RectMake(11.5, 0, 100, 100)), 1}}), AffineTransformMake(2, 0, 0, 2, 0, 0), false,
       RectMake(11.5, 10, 38.5, 40), 77, 80},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Rect clipRect;
    bool noClip = false;
    auto image =
        VQPDFExporterRaster::ClipImageInContextSize(SizeMake(100, 100), red, row.scale, AffineTransformIdentity,
                                                    placement, imageRect, row.clips, &clipRect, &noClip);
    // A clip enclosing the image, or within half a point of its edges, sets noClip and gives no
    // picture. Otherwise the box is the overlap with the clip: a clip from x 0 to 30 over the
    // image's x 10 to 50 gives (10, 10, 20, 40) and 20 x 40 pixels, or 40 x 80 at twice the scale,
    // and a left edge at 11.5 gives 38.5 points, or 77 pixels.
    EXPECT_EQ(noClip, row.noClippingNeeded);
    if (row.noClippingNeeded) {
      EXPECT_FALSE(image);
      continue;
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(clipRect, row.clipRect);
    EXPECT_EQ(image->width, row.width);
    EXPECT_EQ(image->height, row.height);
    // Both corners being red shows the cut holds only image pixels, with no clear margin.
    EXPECT_EQ(At(*image, 0, 0), kRed);
    EXPECT_EQ(At(*image, image->width - 1, image->height - 1), kRed);
  }
}

// A stencil's bits (0 where it paints), with blocks, lines and single
// samples, as scans and drawings have.
Bitmap Stencil(int w, int h) {
  Bitmap bits = Bitmap::make(w, h, vq::PixelFormat::Mono1);
  // All bits start set, meaning not painted; each painted sample then clears its bit.
  std::fill(bits.pixels.begin(), bits.pixels.end(), uint8_t{0xFF});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The painted samples are diagonal bands of 7 x 5 blocks, the diagonal x == y, scattered
      // single samples and the middle row.
      const bool painted = ((x / 7 + y / 5) % 3 == 0) || x == y || (x * 31 + y * 17) % 23 == 0 || y == h / 2;
      // Bits are packed eight to a byte with the leftmost sample in the high bit: x 10 clears bit
      // 0x20 of byte 1.
      if (painted) bits.row(y)[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
    }
  return bits;
}

// A stencil drawn upright or mirrored, at its own resolution or below it,
// through rectangular clips is cut straight from its bits: its picture is
// the one drawing the painted stencil makes, but for a box filter in place
// of the drawing's, and is in the paint colour throughout. Drawn any other
// way (a clip that is no rectangle, a turn, a stencil coarser than the
// pixels) it is the painted stencil's drawing exactly.
TEST(Raster, StencilsAreCutStraightFromTheirBits) {
  const vq::VQPDFRGB teal{0, 128, 128};
  // Two output pixels a point: 300 samples over the 50-point width make three samples a pixel, 100
  // make one, and 40 make 0.4, coarser than the pixels.
  const auto scale = vq::AffineTransformMakeScale(2, 2);
  // A 50 x 30 point box at (10.3, 12.7) of output space.
  const AffineTransform upright = AffineTransformMake(50, 0, 0, -30, 10.3, 42.7);
  const AffineTransform flippedRows = AffineTransformMake(50, 0, 0, 30, 10.3, 12.7);
  const AffineTransform flippedBoth = AffineTransformMake(-50, 0, 0, 30, 60.3, 12.7);
  const AffineTransform turned = AffineTransformMake(0, 30, 50, 0, 10.3, 12.7);
  const Rect box = RectMake(10.3, 12.7, 50, 30);
  // The two rectangles overlap from x 15.5 to 45.25, so the clip is still a rectangle, but at
  // twice the scale its right edge falls at 90.5, off the pixel grid.
  const auto twoRects = Clips({{RectPath(RectMake(0, 0, 45.25, 100)), 1}, {RectPath(RectMake(15.5, 0, 100, 100)), 1}});
  // The triangle supplies a clip that is not a rectangle.
  Path triangle;
  triangle.moveTo(0, 0);
  triangle.lineTo(45, 0);
  triangle.lineTo(0, 100);
  triangle.closeSubpath();
  struct Row {
    const char* name;
    int width, height;  // the stencil's samples
    AffineTransform placement;
    VQPDFClipStack clips;
    bool fromBits;
  } rows[] = {
      {"three samples a pixel", 300, 180, upright, twoRects, true},
      {"rows mirrored", 300, 180, flippedRows, twoRects, true},
      {"rows and columns mirrored", 300, 180, flippedBoth, twoRects, true},
      {"a sample a pixel, off the pixel grid", 100, 60, upright, twoRects, true},
      {"a clip that is no rectangle", 300, 180, upright, Clips({{triangle, 1}}), false},
      {"turned a quarter", 300, 180, turned, twoRects, false},
      {"coarser than the pixels", 40, 24, upright, twoRects, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bitmap bits = Stencil(row.width, row.height);
    // The painted stencil, drawn the ordinary way, is the reference each cut is compared with.
    const Bitmap painted = vq::VQPDFImageDecoder::PaintedStencil(bits, teal);
    Rect cutRect, paintedRect;
    // Passing the raw bits together with the paint colour lets the exporter cut from the bits; no
    // noClip flag is asked for here.
    auto cut = VQPDFExporterRaster::ClipImageInContextSize(SizeMake(100, 100), bits, scale, AffineTransformIdentity,
                                                           row.placement, box, row.clips, &cutRect, nullptr, teal);
    auto drawn = VQPDFExporterRaster::ClipImageInContextSize(
        SizeMake(100, 100), painted, scale, AffineTransformIdentity, row.placement, box, row.clips, &paintedRect);
    ASSERT_TRUE(cut && drawn);
    // Both ways must agree on box and size before any pixel is compared.
    EXPECT_EQ(cutRect, paintedRect);
    ASSERT_EQ(cut->width, drawn->width);
    ASSERT_EQ(cut->height, drawn->height);
    // Rows that are not cut from the bits must match the drawing byte for byte.
    if (!row.fromBits) {
      EXPECT_EQ(cut->pixels, drawn->pixels);
      continue;
    }
    double total = 0;
    int largest = 0, shown = 0;
    for (int y = 0; y < cut->height; ++y)
      for (int x = 0; x < cut->width; ++x) {
        const Px a = At(*cut, x, y), b = At(*drawn, x, y);
        // Every pixel of a cut, shown or not, carries the teal colour; only alpha varies.
        EXPECT_EQ((Px{a[0], a[1], a[2]}), (Px{0, 128, 128})) << x << "," << y;
        const int difference = std::abs(a[3] - b[3]);
        total += difference;
        largest = std::max(largest, difference);
        shown += a[3] > 0;
      }
    // Most of the cut shows something, and looks as the drawing does.
    EXPECT_GT(shown, cut->width * cut->height / 4);
    EXPECT_LT(total / (cut->width * cut->height), 2.0);
    EXPECT_LE(largest, 64);
    // Outside the clips nothing shows: the cut ends with the pixel the
    // clip's right edge runs through (45.25 points, halfway through pixel
    // 90), which shows half of what it would at most.
    EXPECT_EQ(cutRect.origin.x * 2 + cut->width, 91);
    for (int y = 0; y < cut->height; ++y) EXPECT_LE(At(*cut, cut->width - 1, y)[3], 128) << y;
  }
}

// The tiling pattern's 10 x 10 cell paints only its lower-left 5 x 5 square; PaintType 2 leaves
// the colour to the paint, so fills come out blue and strokes red.
TEST(Raster, PatternFillsAreClippedToTheirPath) {
  vqtest::PdfFixture pdf;
  auto pattern = vq::VQPDFDrawablePattern::PatternWithObject(
      pdf.stream("<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                 "/Resources << >> >>",
                 "0 0 5 5 re f"),
      "P");
  ASSERT_TRUE(pattern);
  VQPDFExporterRaster::PatternPaint paint;
  paint.fillPattern = pattern;
  paint.fill = true;
  paint.fillColor = vq::ColorMakeRGB(0, 0, 1);
  Rect clip;
  auto image = VQPDFExporterRaster::DrawPatternInContextSize(SizeMake(100, 20), kFlip, AffineTransformIdentity, kFlip,
                                                             {}, &clip, RectPath(RectMake(20, 0, 40, 20)), paint);
  ASSERT_TRUE(image);
  // The fill path's 40 x 20 point box is the picture's clip, at one pixel a point.
  EXPECT_EQ(clip, RectMake(20, 0, 40, 20));
  ASSERT_EQ(image->width, 40);
  // Page (22, 2) is in a painted quarter of a cell; (27, 2) and (22, 7) are not.
  EXPECT_EQ(At(*image, 2, 17), kBlue);
  EXPECT_EQ(At(*image, 7, 17), kClear);
  EXPECT_EQ(At(*image, 2, 12), kClear);
  EXPECT_EQ(At(*image, 32, 7), kBlue);  // page (52, 12)

  paint.fill = false;
  // Stroking a horizontal line at y 2 with width 2 covers y 1 to 3, which is output rows 17 to 19,
  // so the box is 2 rows high and as long as the line.
  paint.stroke = true;
  paint.strokePattern = pattern;
  paint.strokeColor = vq::ColorMakeRGB(1, 0, 0);
  paint.lineWidth = 2;
  Path line;
  line.moveTo(0, 2);
  line.lineTo(100, 2);
  auto stroked = VQPDFExporterRaster::DrawPatternInContextSize(SizeMake(100, 20), kFlip, AffineTransformIdentity, kFlip,
                                                               {}, &clip, line, paint);
  ASSERT_TRUE(stroked);
  EXPECT_EQ(clip, RectMake(0, 17, 100, 2));
  ASSERT_EQ(stroked->height, 2);
  EXPECT_EQ(At(*stroked, 2, 0), kRed);
  // Page x 2 lies in a cell's painted square and x 7 lies past it.
  EXPECT_EQ(At(*stroked, 7, 0), kClear);
}

// A page with the crop box (100, 200, 300 x 400) and /Rotate 90: page space
// (x, y) shows at output (y - 200, x - 100) on a 400 x 300 output page.
const AffineTransform kRotated = AffineTransformMake(0, 1, 1, 0, -200, -100);

TEST(Raster, ClipRectAndVisibilityOnARotatedOffsetPage) {
  const auto clips = Clips({{RectPath(RectMake(150, 250, 50, 100)), 1}});
  // Clip x 150 to 200 maps to output y 50 to 100, and clip y 250 to 350 to output x 50 to 150,
  // giving (50, 50, 100, 50).
  EXPECT_EQ(VQPDFExporterRaster::ClipRectInContextSize(SizeMake(400, 300), kRotated, clips), RectMake(50, 50, 100, 50));
  // An empty stack leaves the whole 400 x 300 output page.
  EXPECT_EQ(VQPDFExporterRaster::ClipRectInContextSize(SizeMake(400, 300), kRotated, {}), RectMake(0, 0, 400, 300));

  struct Row {
    const char* name;
    Path path;
    double lineWidth;
    bool visible;
  } rows[] = {
      {"inside the clip", RectPath(RectMake(160, 260, 10, 10)), 1, true},
      {"on the page, outside the clip", RectPath(RectMake(110, 210, 20, 20)), 1, false},
      {"overlapping the clip's edge", RectPath(RectMake(190, 340, 30, 30)), 1, true},
      {"off the page", RectPath(RectMake(500, 700, 10, 10)), 1, false},
  };
  for (const auto& row : rows) {
    Rect bound;
    // Visibility is judged against the clip in output space; a visible path comes back unchanged,
    // and bound receives the clip rectangle whether or not the path shows.
    auto visible = VQPDFExporterRaster::ClipPathInContextSize(SizeMake(400, 300), row.path, row.lineWidth, kRotated,
                                                              clips, &bound);
    EXPECT_EQ(visible.has_value(), row.visible) << row.name;
    EXPECT_EQ(bound, RectMake(50, 50, 100, 50)) << row.name;
    if (visible) {
      EXPECT_EQ(*visible, row.path) << row.name;
    }
  }
}

// The rows match a line widened by half its line width before it is tested against the clip's y
// range of 10 to 60. At y 9.8 a width of 1 reaches 10.3 and shows, while a width of 0 leaves it
// outside; at y 61 a width of 3 reaches back to 59.5, but at y 62 only to 60.5.
TEST(Raster, HairlinesCountWithTheirLineWidth) {
  const auto clips = Clips({{RectPath(RectMake(10, 10, 50, 50)), 1}});
  struct Row {
    double y, lineWidth;
    bool visible;
  } rows[] = {{5, 1, false}, {9.8, 1, true}, {9.8, 0, false}, {30, 0, true}, {61, 3, true}, {62, 3, false}};
  for (const auto& row : rows) {
    Path line;
    line.moveTo(20, row.y);
    line.lineTo(40, row.y);
    auto visible = VQPDFExporterRaster::ClipPathInContextSize(SizeMake(100, 100), line, row.lineWidth,
                                                              AffineTransformIdentity, clips, nullptr);
    EXPECT_EQ(visible.has_value(), row.visible) << "y " << row.y << " width " << row.lineWidth;
  }
}

// A width of 0.3 rounds up to one pixel; zero and NaN give an empty rectangle, and a 1e9 square is
// refused.
TEST(Raster, SizesAreRoundedUpAndTooSmallOnesRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(VQPDFExporterRaster::ClipRectInContextSize(SizeMake(0.3, 100), AffineTransformIdentity, {}),
            RectMake(0, 0, 1, 100));
  EXPECT_EQ(VQPDFExporterRaster::ClipRectInContextSize(SizeMake(0, 100), AffineTransformIdentity, {}), vq::RectZero);
  EXPECT_EQ(VQPDFExporterRaster::ClipRectInContextSize(SizeMake(NAN, 100), AffineTransformIdentity, {}), vq::RectZero);
  vqtest::PdfFixture pdf;
  auto shading = Shading(pdf, "/ShadingType 2 /Coords [0 0 1 0] /Extend [true true]");
  Rect clip;
  auto thin = VQPDFExporterRaster::DrawShadingInContextSize(SizeMake(0.3, 100), AffineTransformIdentity,
                                                            AffineTransformIdentity, AffineTransformIdentity, {}, &clip,
                                                            *shading);
  ASSERT_TRUE(thin);
  EXPECT_EQ(thin->width, 1);
  EXPECT_EQ(thin->height, 100);
  EXPECT_FALSE(VQPDFExporterRaster::DrawShadingInContextSize(SizeMake(1e9, 1e9), AffineTransformIdentity,
                                                             AffineTransformIdentity, AffineTransformIdentity, {},
                                                             &clip, *shading));
  // Both diagnostics must appear in stderr, though the test does not tie each one to a particular
  // call.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Context Size Zero!"), std::string::npos);
  EXPECT_NE(err.find("Context not created!"), std::string::npos);
}

}  // namespace

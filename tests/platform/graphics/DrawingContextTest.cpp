/*
 * Tests a drawing context that paints into a premultiplied RGBA surface, together with the bitmap
 * helpers around it. The context starts in a y-up space whose origin is the bottom-left pixel,
 * while bitmaps it hands back keep row 0 at the top, so many expectations convert between the two.
 * Separate tests cover creating contexts (plain, for taking, as a window of a larger bitmap, or as
 * coverage only), the transform and state stack, fills, clips and masks, strokes, pictures,
 * shadings and tiling patterns. Several tests draw the same scene through two routes and require
 * identical bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/graphics/VQDrawingContext.h"

using namespace vq;

namespace {

using RGBA8 = std::array<uint8_t, 4>;

// Reads one four-byte pixel, so it only fits RGBA8 bitmaps; it does no bounds check, and y counts
// bitmap rows from the top.
RGBA8 pixel(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

constexpr RGBA8 kClear{0, 0, 0, 0};
constexpr RGBA8 kRed{255, 0, 0, 255};

// Passes forTaking straight to create. On failure it records the error text as a test failure and
// returns null.
std::unique_ptr<DrawingContext> make(int w, int h, bool forTaking = false) {
  std::string error;
  auto ctx = DrawingContext::create(w, h, &error, forTaking);
  EXPECT_TRUE(ctx) << error;
  return ctx;
}

// Both squares run the same way, so points inside the inner square have winding number 2: nonzero
// fills them, but even-odd leaves them empty. (15, 15) is such a point, and (2, 2) lies only in
// the outer ring.
Path concentricSquares() {
  Path p;
  p.addRect(RectMake(0, 0, 30, 30));
  p.addRect(RectMake(10, 10, 10, 10));  // same winding direction as the outer square
  return p;
}

}  // namespace

// Each side must be 1 to 32767. 20000 x 20000 is refused even though each side fits, so a limit on
// the whole surface applies as well, and it is checked before any memory is taken.
TEST(DrawingContext, RefusesSizesBeforeAllocating) {
  const std::pair<int, int> bad[] = {{0, 10}, {10, 0}, {-1, 5}, {32768, 1}, {1, 32768}, {20000, 20000}};
  for (auto [w, h] : bad) {
    std::string error;
    EXPECT_EQ(nullptr, DrawingContext::create(w, h, &error)) << w << " x " << h;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_NE(nullptr, DrawingContext::create(1, 1));
  EXPECT_NE(nullptr, DrawingContext::create(32767, 1));
}

// In the default space user y = 0 is the bottom row, so a 10 x 5 fill at the origin covers rows 15
// to 19 of a 20-row bitmap. Translating by 20 and then scaling y by -1 maps user y to 20 - y; in
// the other order the content would land outside the surface.
TEST(DrawingContext, DefaultSpaceIsBottomUpAndFlipMakesItTopDown) {
  auto ctx = make(40, 20);
  ctx->fillRect(RectMake(0, 0, 10, 5), ColorMakeRGB(1, 0, 0));
  Bitmap b = ctx->toBitmap();
  EXPECT_EQ(kRed, pixel(b, 0, 19));
  EXPECT_EQ(kClear, pixel(b, 0, 0));

  auto flipped = make(40, 20);
  flipped->translateCTM(0, 20);
  flipped->scaleCTM(1, -1);
  flipped->fillRect(RectMake(0, 0, 10, 5), ColorMakeRGB(1, 0, 0));
  b = flipped->toBitmap();
  EXPECT_EQ(kRed, pixel(b, 0, 0));
  EXPECT_EQ(kClear, pixel(b, 0, 19));
  EXPECT_EQ(PixelFormat::RGBA8, b.format);
  // Rows are packed tightly: 40 pixels x 4 bytes.
  EXPECT_EQ(160u, b.stride);
}

TEST(DrawingContext, FillAndClipRules) {
  struct Case {
    const char* what;
    FillRule rule;
    bool clip;
    bool centreFilled;
  } cases[] = {
      {"fill nonzero", FillRule::Winding, false, true},
      {"fill even-odd", FillRule::EvenOdd, false, false},
      {"clip nonzero", FillRule::Winding, true, true},
      {"clip even-odd", FillRule::EvenOdd, true, false},
  };
  for (const Case& c : cases) {
    auto ctx = make(30, 30);
    ctx->setFillColor(ColorMakeGray(0));
    if (c.clip) {
      ctx->clipToPath(concentricSquares(), c.rule);
      ctx->fillRect(RectMake(0, 0, 30, 30));
    } else {
      ctx->fillPath(concentricSquares(), c.rule);
    }
    const Bitmap b = ctx->toBitmap();
    // The outer ring is covered under both rules, whether filled or clipped, so only the centre
    // tells the rules apart.
    EXPECT_EQ(255, pixel(b, 2, 2)[3]) << c.what;
    EXPECT_EQ(c.centreFilled ? 255 : 0, pixel(b, 15, 15)[3]) << c.what;
  }
}

// The clip box is reported in current user space and shrinks to the bounding box of each clip
// intersected with the last one.
TEST(DrawingContext, ClipBoundingBoxInUserSpace) {
  auto ctx = make(100, 50);
  EXPECT_EQ(RectMake(0, 0, 100, 50), ctx->clipBoundingBox());
  ctx->saveGState();
  ctx->scaleCTM(2, 2);
  // Scaled by 2, the 100 x 50 device space spans 50 x 25 user units.
  EXPECT_EQ(RectMake(0, 0, 50, 25), ctx->clipBoundingBox());
  ctx->clipToRect(RectMake(10.5, 5, 20, 10));
  EXPECT_EQ(RectMake(10.5, 5, 20, 10), ctx->clipBoundingBox());
  Path tri;
  tri.addLines({{0, 0}, {15, 0}, {0, 12}});
  ctx->clipToPath(tri, FillRule::Winding);
  // The triangle's box is 0..15 x 0..12. Meeting the rectangle's 10.5..30.5 x 5..15 leaves
  // 10.5..15 x 5..12, i.e. 4.5 x 7, which is the bounding box and not the triangle's exact area.
  EXPECT_EQ(RectMake(10.5, 5, 4.5, 7), ctx->clipBoundingBox());
  ctx->clipToRect(RectMake(40, 0, 1, 1));
  // This rectangle lies wholly outside the current box, so the clip becomes empty and the box
  // reports null.
  EXPECT_TRUE(RectIsNull(ctx->clipBoundingBox()));
  ctx->restoreGState();
  EXPECT_EQ(RectMake(0, 0, 100, 50), ctx->clipBoundingBox());
  ctx->restoreGState();  // unmatched: ignored
  // After the extra restore the context still draws; in the default space user (0, 0) is bottom
  // row 49.
  ctx->fillRect(RectMake(0, 0, 1, 1), ColorMakeGray(0));
  EXPECT_EQ(255, pixel(ctx->toBitmap(), 0, 49)[3]);
}

// The context is flipped top-down first, so y values here match bitmap rows.
TEST(DrawingContext, StrokeWidthAndDash) {
  auto ctx = make(40, 20);
  ctx->translateCTM(0, 20);
  ctx->scaleCTM(1, -1);
  ctx->setStrokeColor(ColorMakeRGB(0, 0, 1));
  ctx->setLineWidth(4);
  Path line;
  line.addLines({{0, 5}, {40, 5}});
  ctx->strokePath(line);
  ctx->setLineDash(0, {5, 5});
  Path dashed;
  dashed.addLines({{0, 15}, {40, 15}});
  ctx->strokePath(dashed);
  const Bitmap b = ctx->toBitmap();
  // A width-4 line centred on y = 5 covers y 3 to 7, so rows 3 and 6 are solid and row 8 is clear.
  EXPECT_EQ((RGBA8{0, 0, 255, 255}), pixel(b, 20, 3));
  EXPECT_EQ((RGBA8{0, 0, 255, 255}), pixel(b, 20, 6));
  EXPECT_EQ(kClear, pixel(b, 20, 8));
  // The {5, 5} dash with phase 0 is on for x 0..5 and off for 5..10, so x = 2 is inked and x = 7
  // is not.
  EXPECT_EQ(255, pixel(b, 2, 15)[3]);
  EXPECT_EQ(0, pixel(b, 7, 15)[3]);
}

TEST(DrawingContext, BadStateValuesLeaveTheContextUsable) {
  auto ctx = make(10, 10);
  ctx->saveGState();
  // Scaling x by 0 makes the transform singular: nothing draws, and the clip box reads null rather
  // than failing.
  ctx->scaleCTM(0, 1);  // singular: nothing can be drawn
  ctx->fillRect(RectMake(0, 0, 10, 10), ColorMakeGray(0));
  EXPECT_TRUE(RectIsNull(ctx->clipBoundingBox()));
  ctx->restoreGState();
  // Negative or all-zero dashes, a negative width and a NaN point must each be dropped without
  // spoiling later drawing; the closing fill only has to come out fully opaque.
  ctx->setLineDash(0, {-1, 2});
  ctx->setLineDash(0, {0, 0});
  ctx->setLineWidth(-3);
  Path nan;
  nan.addLines({{0, 0}, {std::nan(""), 3}, {10, 10}});
  ctx->strokePath(nan);
  ctx->fillRect(RectMake(0, 0, 10, 10), ColorMakeGray(0));
  EXPECT_EQ(255, pixel(ctx->toBitmap(), 5, 5)[3]);
}

TEST(DrawingContext, DrawBitmapUprightIntoRect) {
  Bitmap src;
  src.width = 2;
  src.height = 2;
  src.format = PixelFormat::RGBA8;
  src.stride = 8;
  // Rows run top first, four bytes per pixel; the last pixel has alpha 128.
  src.pixels = {255, 0, 0,   255, 0,   255, 0,  255,   // red, green
                0,   0, 255, 255, 200, 100, 50, 128};  // blue, half-transparent orange
  auto ctx = make(4, 4);
  // With no interpolation, each source pixel becomes a sharp 2 x 2 block in the 4 x 4 target.
  ctx->setInterpolationQuality(InterpolationQuality::None);
  ctx->drawBitmap(src, RectMake(0, 0, 4, 4));
  const Bitmap b = ctx->toBitmap();
  // The picture is drawn upright: its first row lands on bitmap row 0 even in the y-up default
  // space, so green is top-right (3, 1) and blue bottom-left (0, 3).
  EXPECT_EQ(kRed, pixel(b, 0, 0));
  EXPECT_EQ((RGBA8{0, 255, 0, 255}), pixel(b, 3, 1));
  EXPECT_EQ((RGBA8{0, 0, 255, 255}), pixel(b, 0, 3));
  const RGBA8 orange = pixel(b, 3, 3);
  EXPECT_EQ(128, orange[3]);
  // The translucent pixel passes through premultiplied storage and back, so its colour may drift
  // by a unit or two while its alpha stays 128.
  EXPECT_NEAR(200, orange[0], 2);
  EXPECT_NEAR(100, orange[1], 2);
  EXPECT_NEAR(50, orange[2], 2);

  // Other pixel formats, upright through the page-style flip as well.
  Bitmap gray;
  gray.width = 1;
  gray.height = 2;
  gray.format = PixelFormat::Gray8;
  gray.stride = 1;
  gray.pixels = {0, 255};
  Bitmap mono = gray;
  mono.format = PixelFormat::Mono1;
  // Mono1 reads the top bit as the first pixel, and here a set bit comes out white, so the second
  // row is white like the grey one.
  mono.pixels = {0x00, 0x80};
  for (const Bitmap* bm : {&gray, &mono}) {
    auto c = make(1, 2);
    c->drawBitmap(*bm, RectMake(0, 0, 1, 2));
    const Bitmap out = c->toBitmap();
    EXPECT_EQ((RGBA8{0, 0, 0, 255}), pixel(out, 0, 0));
    EXPECT_EQ((RGBA8{255, 255, 255, 255}), pixel(out, 0, 1));
  }
  // Three bytes are far fewer than the 16 that stride 8 x height 2 need, so drawBitmap must refuse
  // the picture and not read past its pixels.
  Bitmap broken = src;
  broken.pixels.resize(3);
  ctx->drawBitmap(broken, RectMake(0, 0, 4, 4));  // refused, no read past the end
}

TEST(DrawingContext, CropToIntegralRect) {
  Bitmap rgb;
  rgb.width = 4;
  rgb.height = 3;
  rgb.format = PixelFormat::RGB8;
  rgb.stride = 12;
  rgb.dpiX = 150;
  // Each byte holds its own offset, so the first byte of a crop tells where the crop starts: row
  // r, column c gives 12 r + 3 c.
  for (int i = 0; i < 36; ++i) rgb.pixels.push_back(static_cast<uint8_t>(i));
  struct Case {
    const char* what;
    Rect rect;
    int w, h;
    uint8_t firstByte;
  } cases[] = {
      {"inside", RectMake(1, 1, 2, 2), 2, 2, 15},
      {"fractional grows outwards", RectMake(1.5, 0.2, 1, 0.5), 2, 1, 3},
      {"cut to the bitmap", RectMake(-5, 2, 100, 100), 4, 1, 24},
      {"outside", RectMake(10, 10, 2, 2), 0, 0, 0},
      {"null", RectNull, 0, 0, 0},
  };
  // Crop rectangles are in bitmap rows from the top and grow outwards to whole pixels. For example
  // 1.5..2.5 x 0.2..0.7 becomes columns 1..2 of row 0, 2 x 1 starting at byte 3, and a rectangle
  // hanging over the edge is cut to the bitmap. No overlap, or a null rectangle, gives no bitmap.
  for (const Case& c : cases) {
    auto out = BitmapCropToRect(rgb, c.rect);
    if (c.w == 0) {
      EXPECT_FALSE(out) << c.what;
      continue;
    }
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(c.w, out->width) << c.what;
    EXPECT_EQ(c.h, out->height) << c.what;
    EXPECT_EQ(c.firstByte, out->pixels[0]) << c.what;
    // The crop keeps the source's resolution.
    EXPECT_EQ(150, out->dpiX);
  }
  Bitmap mono;
  mono.width = 10;
  mono.height = 1;
  mono.format = PixelFormat::Mono1;
  mono.stride = 2;
  // Set bits mark pixels 2 and 3 in the first byte and pixel 9 in the second.
  mono.pixels = {0b00110000, 0b01000000};
  auto m = BitmapCropToRect(mono, RectMake(2, 0, 8, 1));
  ASSERT_TRUE(m);
  ASSERT_EQ(1u, m->stride);
  // After cropping from x = 2, those pixels become 0, 1 and 7 of a single repacked byte.
  EXPECT_EQ(0b11000001, m->pixels[0]);  // source pixels 2, 3 and 9
}

TEST(DrawingContext, RegionOfTheSurfaceIsTheCropOfTheWhole) {
  // Opaque, translucent (premultiplied in the surface) and clear pixels.
  auto ctx = make(30, 20);
  ctx->fillRect(RectMake(0, 0, 12, 20), ColorMakeRGB(1, 0, 0));
  ctx->fillRect(RectMake(8, 4, 15, 9), ColorMakeRGB(0.2, 0.6, 1, 0.35));
  const Bitmap whole = ctx->toBitmap();
  // The regions include fractional, overhanging, exact-whole, disjoint and null ones; each must
  // match BitmapCropToRect on the whole copy, down to the stride and the bytes, or be refused by
  // both.
  const Rect regions[] = {RectMake(5, 3, 10, 8),  RectMake(7.5, 0.2, 9.1, 4.4), RectMake(-4, 10, 100, 100),
                          RectMake(0, 0, 30, 20), RectMake(40, 40, 2, 2),       RectNull};
  for (const Rect& region : regions) {
    SCOPED_TRACE(testing::Message() << region.origin.x << "," << region.origin.y << " " << region.size.width << "x"
                                    << region.size.height);
    const auto expected = BitmapCropToRect(whole, region);
    const auto part = ctx->toBitmap(region);
    ASSERT_EQ(expected.has_value(), part.has_value());
    if (!part) continue;
    EXPECT_EQ(expected->width, part->width);
    EXPECT_EQ(expected->height, part->height);
    EXPECT_EQ(expected->stride, part->stride);
    EXPECT_EQ(expected->pixels, part->pixels);
  }
}

// The bitmap taken from a context, made for taking or not, is the one
// toBitmap copies, and the drawing is the same in both: opaque, translucent
// and clear pixels, on odd widths.
TEST(DrawingContext, TakenBitmapIsTheCopy) {
  // Width 1 and width 7 are narrower than the fills, so the drawing is clipped at the right edge
  // as well.
  for (const int width : {1, 7, 30}) {
    std::vector<uint8_t> drawn[2];
    for (const bool forTaking : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << width << (forTaking ? " for taking" : ""));
      auto ctx = make(width, 20, forTaking);
      ctx->fillRect(RectMake(0, 0, 12, 20), ColorMakeRGB(1, 0, 0));
      ctx->fillRect(RectMake(0, 4, 15, 9), ColorMakeRGB(0.2, 0.6, 1, 0.35));
      Path path;
      path.addEllipseInRect(RectMake(1, 2, 9.5, 13.25));
      ctx->setFillColor(ColorMakeRGB(0, 0.5, 0, 0.5));
      ctx->fillPath(path, FillRule::Winding);
      // The copy is made first, because takeBitmap hands over the surface, and this test then
      // drops the context.
      const Bitmap copy = ctx->toBitmap();
      const Bitmap taken = ctx->takeBitmap();
      EXPECT_EQ(copy.width, taken.width);
      EXPECT_EQ(copy.height, taken.height);
      EXPECT_EQ(copy.stride, taken.stride);
      EXPECT_EQ(copy.format, taken.format);
      EXPECT_EQ(copy.pixels, taken.pixels);
      drawn[forTaking ? 1 : 0] = taken.pixels;
    }
    // A context made for taking must draw the very same bytes as an ordinary one.
    EXPECT_EQ(drawn[0], drawn[1]) << "width " << width;
  }
}

TEST(DrawingContext, AxialShadingHonoursItsEnds) {
  // The shading colour runs from black at t = 0 to white at t = 1; the tests read alpha, which
  // shows where the shading painted at all.
  const auto grey = [](double t) { return ColorMakeGray(t); };
  struct Case {
    const char* what;
    Point start, end;
    bool extendStart, extendEnd;
    int alphaLeft, alphaRight;  // at x = 10 and x = 90
  } cases[] = {
      {"whole width", {0, 5}, {100, 5}, false, false, 255, 255},
      {"no extension", {25, 5}, {75, 5}, false, false, 0, 0},
      {"start extended", {25, 5}, {75, 5}, true, false, 255, 0},
      {"end extended", {25, 5}, {75, 5}, false, true, 0, 255},
      {"reversed axis", {75, 5}, {25, 5}, true, false, 0, 255},
      {"coincident ends", {50, 5}, {50, 5}, true, true, 0, 0},
  };
  // Outside the axis ends only extended sides paint. With the axis reversed, its start lies at x =
  // 75, so extending the start covers x = 90 and not x = 10. Coincident ends paint nothing, even
  // with both ends extended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ctx = make(100, 10);
    ctx->drawAxialShading(c.start, c.end, grey, c.extendStart, c.extendEnd);
    const Bitmap b = ctx->toBitmap();
    EXPECT_EQ(c.alphaLeft, pixel(b, 10, 5)[3]);
    EXPECT_EQ(c.alphaRight, pixel(b, 90, 5)[3]);
  }
  // The clip limits the shading to x < 50 while t still runs over 0..100, so x = 25 gives t near
  // 0.25, about 64 of 255.
  auto ctx = make(100, 10);
  ctx->clipToRect(RectMake(0, 0, 50, 10));
  ctx->drawAxialShading({0, 0}, {100, 0}, grey, false, false);
  const Bitmap b = ctx->toBitmap();
  EXPECT_NEAR(0, pixel(b, 0, 5)[0], 3);
  EXPECT_NEAR(64, pixel(b, 25, 5)[0], 3);
  EXPECT_EQ(0, pixel(b, 75, 5)[3]) << "the clip still applies";
}

TEST(DrawingContext, TilingPatternRepeatsItsCell) {
  TilingPattern pattern;
  pattern.cell.width = 2;
  pattern.cell.height = 2;
  pattern.cell.stride = 8;
  // The cell's first row is red then blue; its second row is green then transparent.
  pattern.cell.pixels = {255, 0,   0, 255, 0, 0, 255, 255,  // red, blue
                         0,   255, 0, 255, 0, 0, 0,   0};   // green, transparent
  pattern.bounds = RectMake(0, 0, 2, 2);
  pattern.xStep = 2;
  pattern.yStep = 2;
  // Scaling by 2 turns each two-unit cell into a 4 x 4 pixel tile, with each cell pixel a 2 x 2
  // block.
  pattern.matrix = AffineTransformMakeScale(2, 2);
  auto ctx = make(8, 8);
  ctx->setInterpolationQuality(InterpolationQuality::None);
  ctx->fillRectWithTilingPattern(RectMake(0, 0, 8, 8), pattern);
  Bitmap b = ctx->toBitmap();
  // Checks the tiles on the diagonal at 0 and 4, one sample in each quarter of each tile.
  for (int tile = 0; tile < 8; tile += 4) {
    EXPECT_EQ(kRed, pixel(b, tile + 1, tile + 1)) << "the cell's first row is at the top of each tile";
    EXPECT_EQ((RGBA8{0, 0, 255, 255}), pixel(b, tile + 2, tile));
    EXPECT_EQ((RGBA8{0, 255, 0, 255}), pixel(b, tile, tile + 3));
    EXPECT_EQ(kClear, pixel(b, tile + 3, tile + 3));
  }

  // With a stencil colour set, the cell acts only as a shape: its opaque pixels are painted yellow
  // and its transparent one stays clear. At identity scale the tiles are 2 x 2 pixels, so (3, 3)
  // is the transparent corner of the second tile.
  pattern.stencilColor = ColorMakeRGB(1, 1, 0);
  pattern.matrix = AffineTransformIdentity;
  auto stencil = make(4, 4);
  stencil->fillRectWithTilingPattern(RectMake(0, 0, 4, 4), pattern);
  b = stencil->toBitmap();
  EXPECT_EQ((RGBA8{255, 255, 0, 255}), pixel(b, 0, 0));
  EXPECT_EQ(kClear, pixel(b, 3, 3));

  // An x step of 0 leaves nothing to repeat, so nothing is drawn and no error stops the test.
  pattern.xStep = 0;  // no step: nothing to repeat
  auto none = make(4, 4);
  none->fillRectWithTilingPattern(RectMake(0, 0, 4, 4), pattern);
  EXPECT_EQ(kClear, pixel(none->toBitmap(), 0, 0));
}

namespace {

// A 2 x 2 grey mask that lets through only its top-left pixel (as seen with
// its first row on top).
Bitmap topLeftMask() {
  // Only the first byte of row 0 is set. The expectations that use this mask count on the other
  // three bytes from make being zero.
  Bitmap m = Bitmap::make(2, 2, PixelFormat::Gray8);
  m.row(0)[0] = 255;
  return m;
}

}  // namespace

// The mask stands upright in the default y-up space like a drawn bitmap:
// its first row along the rectangle's top edge, its first column on the
// left, and nothing shows outside its rectangle.
TEST(DrawingContext, ClipToMaskStandsUprightInItsRectangle) {
  auto ctx = make(40, 30);
  ctx->setInterpolationQuality(InterpolationQuality::None);
  // The y-up span 5..15 of a 30-row surface is rows 15..25, and the mask's top-left quarter covers
  // x 10..20 and rows 15..20.
  ctx->clipToMask(RectMake(10, 5, 20, 10), topLeftMask());  // y-up 5..15, i.e. rows 15..25
  ctx->fillRect(RectMake(0, 0, 40, 30), ColorMakeRGB(1, 0, 0));
  const Bitmap b = ctx->toBitmap();
  EXPECT_EQ(kRed, pixel(b, 12, 17)) << "top-left quarter of the rectangle";
  EXPECT_EQ(kClear, pixel(b, 25, 17)) << "top-right quarter";
  EXPECT_EQ(kClear, pixel(b, 12, 22)) << "bottom-left quarter";
  EXPECT_EQ(kClear, pixel(b, 5, 17)) << "left of the rectangle";
  EXPECT_EQ(kClear, pixel(b, 12, 5)) << "above the rectangle";
  // The clip box is the mask's rectangle.
  const Rect box = ctx->clipBoundingBox();
  EXPECT_EQ(RectMake(10, 5, 20, 10), box);
}

// A picture drawn through a mask of its own shape in the same rectangle
// shows where the mask is white, also in a context turned top-down.
TEST(DrawingContext, ClipToMaskAgreesWithDrawBitmapWhenFlipped) {
  auto ctx = make(40, 30);
  ctx->translateCTM(0, 30);
  ctx->scaleCTM(1, -1);
  ctx->setInterpolationQuality(InterpolationQuality::None);
  Bitmap picture = Bitmap::make(2, 2, PixelFormat::RGBA8);
  // Sets only the alpha byte of each pixel, which makes the picture opaque black.
  for (int i = 0; i < 4; ++i) picture.pixels[4 * i + 3] = 255;
  picture.row(0)[0] = 255;  // red top-left (first row), black elsewhere
  const Rect rect = RectMake(4, 6, 20, 10);
  ctx->clipToMask(rect, topLeftMask());
  ctx->drawBitmap(picture, rect);
  const Bitmap b = ctx->toBitmap();
  int red = 0, other = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const RGBA8 p = pixel(b, x, y);
      if (p == kRed) ++red;
      else if (p != kClear) ++other;
    }
  // Mask and picture are both placed upright in the same 20 x 10 rectangle, so only the picture's
  // red quarter shows: 10 x 5 pixels.
  EXPECT_EQ(red, 10 * 5);
  EXPECT_EQ(other, 0) << "the black parts of the picture stay masked";
}

// Masks multiply, keep the path being built, and go with the state they
// were set in; grey levels let part of the paint through.
TEST(DrawingContext, ClipToMaskGreyLevelsMultiplyAndRestore) {
  auto ctx = make(10, 10);
  Bitmap half = Bitmap::make(1, 1, PixelFormat::Gray8);
  half.pixels[0] = 128;
  // The rectangle is added to the current path before the masks, and fillPath() with no arguments
  // must still find it there.
  ctx->addRect(RectMake(0, 0, 10, 10));
  ctx->saveGState();
  ctx->clipToMask(RectMake(0, 0, 10, 10), half);
  ctx->clipToMask(RectMake(0, 0, 10, 10), half);
  ctx->setFillColor(ColorMakeRGB(0, 0, 1));
  ctx->fillPath();  // the rectangle added before the masks
  ctx->restoreGState();
  // Two masks of 128 multiply: 128/255 x 128/255 x 255 is about 64.
  EXPECT_NEAR(pixel(ctx->toBitmap(), 5, 5)[3], 64, 2);
  ctx->fillRect(RectMake(0, 0, 5, 10), ColorMakeRGB(0, 0, 1));
  // An opaque fill over the earlier translucent one reaches full alpha, which shows that
  // restoreGState removed both masks.
  EXPECT_EQ(255, pixel(ctx->toBitmap(), 2, 5)[3]) << "no mask after the restore";

  auto refused = make(10, 10);
  // A mask rectangle with zero width clips everything away instead of being ignored.
  refused->clipToMask(RectMake(0, 0, 0, 10), half);  // no area: nothing shows
  refused->fillRect(RectMake(0, 0, 10, 10), ColorMakeRGB(0, 0, 1));
  EXPECT_EQ(kClear, pixel(refused->toBitmap(), 5, 5));
}

// A context that keeps a window of its bitmap draws, clips and measures as
// the whole bitmap does (its size, clip box and transform are the whole
// bitmap's), and its pixels are the whole bitmap's pixels of the window:
// fills, rectangular clips, scaled pictures and masks alike, also across
// the window's edges. Curved clips, strokes, tiling patterns and cairo's
// own gradients are worked out from the window's corner, and may differ in
// their last bits.
TEST(DrawingContext, WindowKeepsTheWholeBitmapsPixelsOfTheWindow) {
  Bitmap picture = Bitmap::make(3, 2, PixelFormat::RGBA8);
  // The bytes wrap modulo 256, which gives varied colours and alphas.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(37 * i + 11);
  TilingPattern tiling;
  tiling.cell = picture;
  tiling.bounds = RectMake(0, 0, 3, 2);
  tiling.xStep = 4;
  tiling.yStep = 3;
  tiling.matrix = AffineTransformMake(1.3, 0.2, -0.1, 1.1, 0.4, 0.7);
  // Draws the same scene into any context and returns the final clip box. Without lastBit it uses
  // only operations expected to match a whole bitmap exactly; with lastBit it adds the curved
  // clip, tiling, shading and stroke that may differ slightly.
  const auto draw = [&](DrawingContext& ctx, bool lastBit) {
    ctx.translateCTM(0, 30);
    ctx.scaleCTM(1, -1);
    Path clip;
    if (lastBit) clip.addEllipseInRect(RectMake(2.5, 1.25, 34, 27));
    else clip.addRect(RectMake(2.5, 1.25, 34, 27));
    ctx.clipToPath(clip, FillRule::Winding);
    ctx.fillRect(RectMake(0, 0, 12.3, 20), ColorMakeRGB(1, 0, 0));
    ctx.drawBitmap(picture, RectMake(9.7, 3.1, 17.2, 11.9));
    if (lastBit) {
      ctx.fillRectWithTilingPattern(RectMake(20.2, 2, 15, 20.5), tiling);
      ctx.drawAxialShading(
          {5, 5}, {35, 25}, [](double t) { return ColorMakeRGB(t, 0.5, 1 - t, 0.8); }, true, false);
      ctx.setStrokeColor(ColorMakeRGB(0, 0.4, 0, 0.6));
      ctx.setLineWidth(2.5);
      Path line;
      line.moveTo(0, 0);
      line.lineTo(40, 29);
      ctx.strokePath(line);
    }
    ctx.clipToMask(RectMake(4, 4, 30, 20), topLeftMask());
    ctx.setFillColor(ColorMakeRGB(0, 0.4, 0, 0.6));
    Path band;
    band.addEllipseInRect(RectMake(-3, 6.6, 46, 9.3));
    ctx.fillPath(band, FillRule::EvenOdd);
    return ctx.clipBoundingBox();
  };
  // The windows include a fractional one, the whole surface, one hanging past the bottom-right
  // corner and one along the left edge.
  const Rect windows[] = {RectMake(6, 4, 15, 11), RectMake(0, 0, 40, 30), RectMake(30.5, 20.2, 20, 20),
                          RectMake(0, 17, 9, 13)};
  for (const bool lastBit : {false, true}) {
    auto whole = make(40, 30);
    const Rect wholeClip = draw(*whole, lastBit);
    const Bitmap all = whole->toBitmap();
    for (const Rect& window : windows) {
      SCOPED_TRACE(testing::Message() << window.origin.x << "," << window.origin.y << (lastBit ? " last bit" : ""));
      std::string error;
      auto part = DrawingContext::createWindow(40, 30, window, &error);
      ASSERT_TRUE(part) << error;
      EXPECT_EQ(part->width(), 40);
      EXPECT_EQ(part->height(), 30);
      // The window kept is the given one made integral and cut to the 40 x 30 bounds; for example
      // 30.5, 20.2, 20 x 20 keeps 30..40 x 20..30.
      const Rect kept = RectIntersection(RectIntegral(window), RectMake(0, 0, 40, 30));
      EXPECT_EQ(part->window(), kept);
      // Drawing through a window reports the same clip box as drawing the whole, because the
      // transform and size are the whole bitmap's.
      EXPECT_EQ(draw(*part, lastBit), wholeClip);
      const auto expected = BitmapCropToRect(all, kept);
      ASSERT_TRUE(expected);
      const Bitmap got = part->toBitmap();
      ASSERT_EQ(got.width, expected->width);
      ASSERT_EQ(got.height, expected->height);
      if (!lastBit) {
        EXPECT_EQ(got.pixels, expected->pixels);
      } else {
        int largest = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i)
          largest = std::max(largest, std::abs(got.pixels[i] - expected->pixels[i]));
        // The inexact operations may differ from the whole drawing by at most 4 in any byte.
        EXPECT_LE(largest, 4);
      }
      // A region is read within the window alone.
      const auto region = part->toBitmap(RectMake(0, 0, 40, 30));
      ASSERT_TRUE(region);
      EXPECT_EQ(region->pixels, got.pixels);
      EXPECT_EQ(part->takeBitmap().pixels, got.pixels);
    }
  }
  std::string error;
  // A window wholly outside the surface is refused with an error, and so is a null window.
  EXPECT_FALSE(DrawingContext::createWindow(40, 30, RectMake(50, 50, 5, 5), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DrawingContext::createWindow(40, 30, RectNull));
}

// A coverage context keeps what a colour drawing keeps in its alpha, pixel
// for pixel, whatever the colours and opacities drawn: fills, strokes,
// clips and pictures; its coverage is handed over with the stride of its
// rows, and read as a bitmap it is black at that alpha.
TEST(DrawingContext, CoverageIsTheAlphaOfTheColourDrawing) {
  Bitmap picture = Bitmap::make(3, 2, PixelFormat::RGBA8);
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(37 * i + 11);
  // The scene mixes translucent colour, global alpha, a picture with varied alpha, a stroke and a
  // curved clip, so coverage must follow alpha compositing and not merely shapes.
  const auto draw = [&](DrawingContext& ctx) {
    Path clip;
    clip.addEllipseInRect(RectMake(1.5, 1.25, 27, 20));
    ctx.clipToPath(clip, FillRule::Winding);
    ctx.fillRect(RectMake(0, 0, 12.3, 20), ColorMakeRGB(1, 0, 0, 0.6));
    ctx.setAlpha(0.5);
    ctx.fillRect(RectMake(8, 4, 15, 9), ColorMakeRGB(0.2, 0.6, 1));
    ctx.setAlpha(1);
    ctx.drawBitmap(picture, RectMake(9.7, 3.1, 7.2, 5.9));
    ctx.setStrokeColor(ColorMakeRGB(0, 0.4, 0));
    ctx.setLineWidth(1.5);
    Path line;
    line.moveTo(0, 0);
    line.lineTo(29, 22);
    ctx.strokePath(line);
  };
  auto colour = make(29, 22);
  draw(*colour);
  const Bitmap drawn = colour->toBitmap();
  std::string error;
  auto coverage = DrawingContext::createCoverage(29, 22, &error);
  ASSERT_TRUE(coverage) << error;
  draw(*coverage);
  const Bitmap asBitmap = coverage->toBitmap();
  const Bitmap alpha = coverage->takeCoverage();
  ASSERT_EQ(alpha.format, PixelFormat::Gray8);
  ASSERT_EQ(alpha.width, 29);
  ASSERT_EQ(alpha.height, 22);
  // Coverage rows may be padded, so each row is read through its own stride.
  EXPECT_GE(alpha.stride, 29u);
  int partial = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 29; ++x) {
      EXPECT_EQ(alpha.row(y)[x], pixel(drawn, x, y)[3]) << x << "," << y;
      EXPECT_EQ(pixel(asBitmap, x, y), (RGBA8{0, 0, 0, alpha.row(y)[x]})) << x << "," << y;
      partial += alpha.row(y)[x] > 0 && alpha.row(y)[x] < 255;
    }
  // More than 50 partly covered pixels make sure the antialiased edges are compared too, not only
  // full and empty pixels.
  EXPECT_GT(partial, 50);
  // Coverage can be taken once; a second call returns an empty bitmap.
  EXPECT_TRUE(coverage->takeCoverage().empty()) << "spent";
  EXPECT_TRUE(make(4, 4)->takeCoverage().empty()) << "a colour drawing has no coverage to hand over";
}

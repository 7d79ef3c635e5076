#include "pdf/raster/VQPDFExporterRaster.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "pdf/VQPDFRenderState.h"
#include "pdf/VQPDFShading.h"
#include "pdf/images/VQPDFImageDecoder.h"
#include "pdf/shading/VQPDFPatternDrawable.h"
#include "pdf/shading/VQPDFShadingDrawable.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/graphics/VQDrawingContext.h"

namespace vq {

namespace {

// Each side rounded up (in single precision, as sizes travel); false with
// "Context Size Zero!" when a side is below 1 or not a number.
bool RoundUpSize(Size size, Size* out) {
  const double w = std::ceil(static_cast<float>(size.width));
  const double h = std::ceil(static_cast<float>(size.height));
  if (!(w >= 1) || !(h >= 1) || !std::isfinite(w) || !std::isfinite(h)) {
    VQDiagnose(VQDiagnosticCategory::Render, "Context Size Zero!");
    return false;
  }
  *out = SizeMake(w, h);
  return true;
}

// A bitmap of the output area at the scale's resolution, turned so that rows
// run from the top, with output units as its user space. With a `reach`
// (output units) it keeps only the pixels around it, where all that is read
// back of it lies: a drawing cut to a small box of a large page needs the
// memory of the box alone, and its pixels come out as in the whole bitmap.
// With `probe` it keeps a single pixel: its clip box and transforms are
// still the whole bitmap's, for what is asked before anything is drawn.
std::unique_ptr<DrawingContext> MakeOutputContext(Size size, const AffineTransform& scaleTransform,
                                                  const Rect& reach = RectNull, bool probe = false) {
  Size rounded;
  if (!RoundUpSize(size, &rounded)) return nullptr;
  const Size pixels = SizeApplyAffineTransform(rounded, scaleTransform);
  const double pw = std::ceil(std::fabs(pixels.width)), ph = std::ceil(std::fabs(pixels.height));
  if (!(pw >= 1) || !(ph >= 1) || !std::isfinite(pw) || !std::isfinite(ph)) {
    VQDiagnose(VQDiagnosticCategory::Render, "Context Size Zero!");
    return nullptr;
  }
  // A pixel more on each side keeps whatever rounding puts at the reach's edges.
  const Rect all = RectMake(0, 0, pw, ph);
  Rect window = all;
  if (!RectIsNull(reach) && !RectIsEmpty(reach)) {
    const Rect around = RectIntegral(RectInset(RectApplyAffineTransform(reach, scaleTransform), -1, -1));
    if (std::isfinite(around.origin.x + around.origin.y + around.size.width + around.size.height))
      window = RectIntersection(around, all);
    if (RectIsNull(window) || RectIsEmpty(window)) window = all;
  }
  if (probe) window = RectMake(0, 0, 1, 1);
  std::string error;
  auto context = (pw > kMaxBitmapSide || ph > kMaxBitmapSide) ? nullptr
                 : RectEqualToRect(window, all)
                     ? DrawingContext::create(static_cast<int>(pw), static_cast<int>(ph), &error)
                     : DrawingContext::createWindow(static_cast<int>(pw), static_cast<int>(ph), window, &error);
  if (!context) {
    VQDiagnose(VQDiagnosticCategory::Render, "Context not created!");
    return nullptr;
  }
  context->translateCTM(0, ph);
  context->scaleCTM(1, -1);
  context->concatCTM(scaleTransform);
  return context;
}

// Bitmaps of output areas past this many bytes are drawn one at a time,
// whatever the number of page threads: such a bitmap (a page-sized scan, a
// pattern over a page) with the pictures it is drawn from is the largest
// thing a page holds, and pages that draw two of them at once on two
// threads would need both at the same moment. Smaller ones, by far the most,
// never wait.
constexpr double kLargeRasterBytes = 8.0 * 1024 * 1024;

// The turn of one drawing of a large bitmap. A thread that already has the
// turn (a pattern drawn inside a clipped picture) keeps it for the drawings
// it makes meanwhile.
class LargeRasterTurn {
 public:
  LargeRasterTurn(Size size, const AffineTransform& scaleTransform) {
    const Size pixels = SizeApplyAffineTransform(size, scaleTransform);
    const double bytes = 4.0 * std::fabs(pixels.width) * std::fabs(pixels.height);
    if (held_ > 0 || !(bytes >= kLargeRasterBytes)) return;
    Mutex().lock();
    owner_ = true;
    ++held_;
  }
  ~LargeRasterTurn() {
    if (!owner_) return;
    --held_;
    Mutex().unlock();
  }
  LargeRasterTurn(const LargeRasterTurn&) = delete;
  LargeRasterTurn& operator=(const LargeRasterTurn&) = delete;

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static inline thread_local int held_ = 0;
  bool owner_ = false;
};

FillRule RuleOf(int clipType) { return clipType == VQPDFClipTypeEvenOdd ? FillRule::EvenOdd : FillRule::Winding; }

void ClipByStack(DrawingContext& context, const AffineTransform& pageTransform, const VQPDFClipStack& clips) {
  for (const auto& clip : clips) {
    if (clip) context.clipToPath(clip->path.transformed(pageTransform), RuleOf(clip->clipType));
  }
}

// The visible box of the clip stack inside the output area, in output space;
// null when nothing is visible.
Rect ClipBoxInOutput(Size rounded, const AffineTransform& pageTransform, const VQPDFClipStack& clips) {
  Rect box = RectMake(0, 0, rounded.width, rounded.height);
  for (const auto& clip : clips) {
    if (!clip) continue;
    const Rect pathBox = clip->path.transformed(pageTransform).boundingBox();
    box = RectIntersection(box, pathBox);
    if (RectIsNull(box) || RectIsEmpty(box)) return RectNull;
  }
  return box;
}

// The part of `area` (output units; the whole output area when null) that
// the clip stack leaves, by the boxes of its paths: what a drawing there
// may show. Null when nothing is left, or the size is below 1.
Rect ReachWithinClips(Size size, const AffineTransform& pageTransform, const VQPDFClipStack& clips,
                      const Rect& area = RectNull) {
  // Sized as RoundUpSize sizes, which tells of a size below 1 where the
  // drawing's bitmap is made.
  const double w = std::ceil(static_cast<float>(size.width)), h = std::ceil(static_cast<float>(size.height));
  if (!(w >= 1) || !(h >= 1) || !std::isfinite(w) || !std::isfinite(h)) return RectNull;
  const Rect box = ClipBoxInOutput(SizeMake(w, h), pageTransform, clips);
  if (RectIsNull(box) || RectIsNull(area)) return box;
  return RectIntersection(box, RectStandardize(area));
}

// The pixels a box in output units covers. A box already set on pixel edges
// keeps them: the scale's rounding must not add a row.
Rect PixelsOfBox(const Rect& box, const AffineTransform& scaleTransform) {
  Rect pixels = RectApplyAffineTransform(box, scaleTransform);
  const auto snap = [](double& v) {
    if (std::fabs(v - std::round(v)) < 1e-6) v = std::round(v);
  };
  snap(pixels.origin.x);
  snap(pixels.origin.y);
  snap(pixels.size.width);
  snap(pixels.size.height);
  return pixels;
}

// The pixels of `box` (output units) of a finished drawing; a box that is
// the whole surface takes the context's own memory, and the context is spent.
std::optional<Bitmap> CropToOutputBox(DrawingContext& context, const Rect& box, const AffineTransform& scaleTransform) {
  const Rect pixels = PixelsOfBox(box, scaleTransform);
  if (!(pixels.size.width > 0) ||
      RectEqualToRect(RectIntegral(pixels), RectMake(0, 0, context.width(), context.height())))
    return context.takeBitmap();
  // Only the box's pixels are converted: the surface is the page's size.
  return context.toBitmap(pixels);
}

// Points by which a picture may stand past its clip and still be whole.
constexpr double kWholeTolerance = 0.5;

double LinearScale(const AffineTransform& t) {
  const double f = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  return std::isfinite(f) ? f : 1.0;
}

// The samples of a stencil that cover each pixel of a run of output pixels
// along one axis, and by how much: sample k spans [origin + k * step,
// origin + (k + 1) * step) (a negative step runs backwards), the pixels
// [first, first + count), each cut to the window [lo, hi).
struct SampleWeights {
  std::vector<int> start;     // per pixel: its first entry in `sample` and `weight`
  std::vector<int> sample;    // sample indices
  std::vector<float> weight;  // the length of the sample's span inside the pixel

  void build(double origin, double step, int samples, int first, int count, double lo, double hi) {
    start.assign(static_cast<size_t>(count) + 1, 0);
    sample.clear();
    weight.clear();
    const double a = std::fabs(step);
    // Where the samples' spans begin, increasing: a backward run is read
    // from its far end.
    const double begin = step >= 0 ? origin : origin + step * samples;
    for (int p = 0; p < count; ++p) {
      start[static_cast<size_t>(p)] = static_cast<int>(sample.size());
      const double p0 = std::max<double>(first + p, lo), p1 = std::min<double>(first + p + 1, hi);
      if (p1 > p0) {
        const int k0 = std::max(0, static_cast<int>(std::floor((p0 - begin) / a)));
        const int k1 = std::min(samples - 1, static_cast<int>(std::floor((p1 - begin) / a)));
        for (int k = k0; k <= k1; ++k) {
          const double s0 = begin + k * a, s1 = s0 + a;
          const double w = std::min(s1, p1) - std::max(s0, p0);
          if (!(w > 0)) continue;
          sample.push_back(step >= 0 ? k : samples - 1 - k);
          weight.push_back(static_cast<float>(w));
        }
      }
    }
    start[static_cast<size_t>(count)] = static_cast<int>(sample.size());
  }
};

// The cut of a stencil (Mono1 bits, 0 where it paints) painted in `paint`,
// made straight from its bits where that gives the drawing's pixels: the
// stencil upright or mirrored (`toPixels` maps its unit square to the cut's
// pixel space without a turn), no sample larger than a pixel, and every
// clip a rectangle. Each pixel is
// covered by the area the painted samples cover of it within the clip box
// (`clipBox`, pixels), as a box filter of the samples at the pixel's size; the colour
// fills the transparent pixels too. `cut` is the pixel box answered.
// Nothing when the stencil is drawn otherwise.
std::optional<Bitmap> StencilCut(const Bitmap& stencil, const VQPDFRGB& paint, const AffineTransform& toPixels,
                                 const Rect& clipBox, const Rect& cut) {
  const AffineTransform& S = toPixels;
  const double w = stencil.width, h = stencil.height;
  // A sample larger than a pixel is left to the drawing, whose filter
  // smooths its edges as it is enlarged.
  constexpr double kMostPixelsASample = 1 + 1e-6;
  if (stencil.format != PixelFormat::Mono1 || stencil.empty() || S.b != 0 || S.c != 0 || !(std::fabs(S.a) > 0) ||
      !(std::fabs(S.d) > 0) || !std::isfinite(S.a + S.d + S.tx + S.ty) || std::fabs(S.a) / w > kMostPixelsASample ||
      std::fabs(S.d) / h > kMostPixelsASample || stencil.stride < Bitmap::rowBytes(stencil.width, PixelFormat::Mono1) ||
      stencil.pixels.size() < stencil.stride * static_cast<size_t>(stencil.height))
    return std::nullopt;
  const int cx = static_cast<int>(cut.origin.x), cy = static_cast<int>(cut.origin.y);
  const int cw = static_cast<int>(cut.size.width), ch = static_cast<int>(cut.size.height);
  if (cw <= 0 || ch <= 0) return std::nullopt;
  // Column i spans x from S.tx + i * S.a / w; row 0 lies at the unit
  // square's top (v = 1), row j at v = 1 - j / h.
  SampleWeights columns, rows;
  columns.build(S.tx, S.a / w, stencil.width, cx, cw, RectGetMinX(clipBox), RectGetMaxX(clipBox));
  rows.build(S.d + S.ty, -S.d / h, stencil.height, cy, ch, RectGetMinY(clipBox), RectGetMaxY(clipBox));

  Bitmap out = Bitmap::make(cw, ch, PixelFormat::RGBA8);
  const uint8_t r = static_cast<uint8_t>(std::clamp<int>(paint.r, 0, 255));
  const uint8_t g = static_cast<uint8_t>(std::clamp<int>(paint.g, 0, 255));
  const uint8_t b = static_cast<uint8_t>(std::clamp<int>(paint.b, 0, 255));
  // The columns the cut reads, and per column the painted share of the
  // rows that make the output row: rows first, a byte of white samples
  // (most of a scan) at a time, then columns, a few taps a pixel.
  int lowest = stencil.width, highest = -1;
  for (int s : columns.sample) lowest = std::min(lowest, s), highest = std::max(highest, s);
  // Whole bytes are read: the padding of a row's last byte has a place too.
  std::vector<float> share(stencil.stride * 8, 0.0f);
  for (int y = 0; y < ch; ++y) {
    uint8_t* p = out.row(y);
    for (int x = 0; x < cw; ++x, p += 4) p[0] = r, p[1] = g, p[2] = b;
    if (highest < 0) continue;
    bool inked = false;
    for (int e = rows.start[static_cast<size_t>(y)]; e < rows.start[static_cast<size_t>(y) + 1]; ++e) {
      const uint8_t* bits = stencil.row(rows.sample[static_cast<size_t>(e)]);
      const float weight = rows.weight[static_cast<size_t>(e)];
      for (int byte = lowest >> 3; byte <= highest >> 3; ++byte) {
        const unsigned ink = static_cast<uint8_t>(~bits[byte]);
        if (!ink) continue;
        inked = true;
        for (int bit = 0; bit < 8; ++bit)
          if (ink & (0x80u >> bit)) share[static_cast<size_t>(byte * 8 + bit)] += weight;
      }
    }
    if (!inked) continue;
    p = out.row(y);
    for (int x = 0; x < cw; ++x, p += 4) {
      float sum = 0;
      for (int k = columns.start[static_cast<size_t>(x)]; k < columns.start[static_cast<size_t>(x) + 1]; ++k)
        sum +=
            columns.weight[static_cast<size_t>(k)] * share[static_cast<size_t>(columns.sample[static_cast<size_t>(k)])];
      p[3] = static_cast<uint8_t>(std::clamp(sum * 255.0f + 0.5f, 0.0f, 255.0f));
    }
    std::fill(share.begin() + (lowest >> 3) * 8, share.begin() + ((highest >> 3) + 1) * 8, 0.0f);
  }
  return out;
}

// StencilCut for a stencil drawn as ClipImageInContextSize draws it into
// `context`, cut to `visible` (output units); nothing when a clip is no
// rectangle or the drawing turns.
std::optional<Bitmap> StencilCutInOutput(const DrawingContext& context, const Bitmap& stencil, const VQPDFRGB& paint,
                                         const AffineTransform& scaleTransform, const AffineTransform& pageTransform,
                                         const AffineTransform& imageTransform, const VQPDFClipStack& clips,
                                         const Rect& visible) {
  if (scaleTransform.b != 0 || scaleTransform.c != 0) return std::nullopt;
  // Output units map onto the bitmap's pixels, rows from the top, by the scale.
  Rect clipBox = RectMake(0, 0, context.width(), context.height());
  for (const auto& clip : clips) {
    if (!clip) continue;
    Rect box;
    if (!clip->path.transformed(pageTransform).isRect(&box)) return std::nullopt;
    clipBox = RectIntersection(clipBox, RectApplyAffineTransform(RectStandardize(box), scaleTransform));
    if (RectIsNull(clipBox) || RectIsEmpty(clipBox)) return std::nullopt;
  }
  // The pixels toBitmap would answer for the visible box.
  const Rect cut = RectIntersection(RectIntegral(PixelsOfBox(visible, scaleTransform)),
                                    RectMake(0, 0, context.width(), context.height()));
  if (RectIsNull(cut) || RectIsEmpty(cut)) return std::nullopt;
  return StencilCut(stencil, paint, AffineTransformConcat(imageTransform, scaleTransform), clipBox, cut);
}
}  // namespace

double VQPDFExporterRaster::ClippedPictureScale(int pixelWidth, int pixelHeight, double displayWidth,
                                                double displayHeight, const Size& page, double minScale) {
  constexpr double kMaxScale = 300.0 / 72.0, kMaxPagePixels = 36e6;
  minScale = std::min(minScale, kMaxScale);
  double own = 0;
  if (displayWidth > 0) own = std::max(own, pixelWidth / displayWidth);
  if (displayHeight > 0) own = std::max(own, pixelHeight / displayHeight);
  double scale = std::clamp(std::isfinite(own) ? own : minScale, minScale, kMaxScale);
  const double area = page.width * page.height;
  if (area > 0 && area * scale * scale > kMaxPagePixels) scale = std::max(1.0, std::sqrt(kMaxPagePixels / area));
  return scale;
}

std::optional<Bitmap> VQPDFExporterRaster::ClipImageInContextSize(
    Size size, const Bitmap& image, const AffineTransform& scaleTransform, const AffineTransform& pageTransform,
    const AffineTransform& imageTransform, const Rect& imageRect, const VQPDFClipStack& clipBezierPaths, Rect* clipRect,
    bool* noClippingNeeded, const std::optional<VQPDFRGB>& stencilPaint) {
  return ClipImageInContextSize(
      size, [&image]() { return &image; }, scaleTransform, pageTransform, imageTransform, imageRect, clipBezierPaths,
      clipRect, noClippingNeeded, stencilPaint);
}

std::optional<Bitmap> VQPDFExporterRaster::ClipImageInContextSize(
    Size size, const std::function<const Bitmap*()>& loadImage, const AffineTransform& scaleTransform,
    const AffineTransform& pageTransform, const AffineTransform& imageTransform, const Rect& imageRect,
    const VQPDFClipStack& clipBezierPaths, Rect* clipRect, bool* noClippingNeeded,
    const std::optional<VQPDFRGB>& stencilPaint) {
  if (noClippingNeeded) *noClippingNeeded = false;
  const LargeRasterTurn turn(size, scaleTransform);
  // Most clips hold the whole picture, and a stencil is cut from its bits:
  // the clip is measured on a bitmap of one pixel, and a bitmap of the page
  // is made only for a picture drawn through it.
  auto probe = MakeOutputContext(size, scaleTransform, RectNull, true);
  if (!probe) return std::nullopt;
  ClipByStack(*probe, pageTransform, clipBezierPaths);
  const Rect clip = probe->clipBoundingBox();
  if (RectIsNull(clip) || RectIsEmpty(clip)) return std::nullopt;
  const Rect rounded = RectMake(std::round(clip.origin.x), std::round(clip.origin.y), std::ceil(clip.size.width),
                                std::ceil(clip.size.height));
  // A picture the clip holds to within half a point is whole: one set flush
  // with an edge of its clip (a margin, a column) stood past the rounded clip
  // by a fraction of a point, and was drawn again, cut by that fraction.
  if (RectContainsRect(RectInset(clip, -kWholeTolerance, -kWholeTolerance), RectStandardize(imageRect)) ||
      RectContainsRect(rounded, RectStandardize(imageRect))) {
    if (noClippingNeeded) *noClippingNeeded = true;
    return std::nullopt;
  }
  const Bitmap* image = loadImage();
  if (!image || image->empty()) return std::nullopt;
  // Only the visible part of the picture is kept, to the output's pixels
  // around it: a picture cut at a fraction of a point (a scan's page inside
  // its margins) stands where its clip has it, not moved to whole points.
  Rect visible = RectIntersection(clip, RectStandardize(imageRect));
  if (RectIsNull(visible) || RectIsEmpty(visible)) return std::nullopt;
  if (scaleTransform.b == 0 && scaleTransform.c == 0 && AffineTransformIsInvertible(scaleTransform))
    visible = RectApplyAffineTransform(RectIntegral(RectApplyAffineTransform(visible, scaleTransform)),
                                       AffineTransformInvert(scaleTransform));
  else visible = RectIntegral(visible);
  if (clipRect) *clipRect = visible;
  const VQPDFRGB paint = stencilPaint.value_or(VQPDFRGB{});
  if (image->format == PixelFormat::Mono1)
    if (auto cut = StencilCutInOutput(*probe, *image, paint, scaleTransform, pageTransform, imageTransform,
                                      clipBezierPaths, visible))
      return cut;
  probe.reset();
  auto context = MakeOutputContext(size, scaleTransform);
  if (!context) return std::nullopt;
  ClipByStack(*context, pageTransform, clipBezierPaths);
  context->concatCTM(imageTransform);
  if (image->format == PixelFormat::Mono1)
    context->drawBitmap(VQPDFImageDecoder::PaintedStencil(*image, paint), RectMake(0, 0, 1, 1));
  else context->drawBitmap(*image, RectMake(0, 0, 1, 1));
  return CropToOutputBox(*context, visible, scaleTransform);
}

std::optional<Bitmap> VQPDFExporterRaster::DrawShadingInContextSize(Size size, const AffineTransform& transform,
                                                                    const AffineTransform& scaleTransform,
                                                                    const AffineTransform& pageTransform,
                                                                    const VQPDFClipStack& clipBezierPaths,
                                                                    Rect* clipRect, VQPDFDrawableShading& shading) {
  const LargeRasterTurn turn(size, scaleTransform);
  auto context = MakeOutputContext(size, scaleTransform, ReachWithinClips(size, pageTransform, clipBezierPaths));
  if (!context) return std::nullopt;
  ClipByStack(*context, pageTransform, clipBezierPaths);
  const Rect clip = context->clipBoundingBox();
  if (RectIsNull(clip) || RectIsEmpty(clip)) return std::nullopt;
  if (clipRect) *clipRect = clip;
  context->concatCTM(transform);
  shading.drawInContext(*context, AffineTransformIdentity);
  return CropToOutputBox(*context, clip, scaleTransform);
}

std::optional<Bitmap> VQPDFExporterRaster::DrawShadingInContextSize(Size size, const AffineTransform& transform,
                                                                    const AffineTransform& scaleTransform,
                                                                    const AffineTransform& pageTransform,
                                                                    const VQPDFClipStack& clipBezierPaths,
                                                                    Rect* clipRect,
                                                                    const std::shared_ptr<VQPDFShading>& shading) {
  auto drawable = VQPDFDrawableShading::ShadingForResource(shading);
  if (!drawable) return std::nullopt;
  return DrawShadingInContextSize(size, transform, scaleTransform, pageTransform, clipBezierPaths, clipRect, *drawable);
}

std::optional<Bitmap> VQPDFExporterRaster::DrawPatternInContextSize(Size size, const AffineTransform& transform,
                                                                    const AffineTransform& scaleTransform,
                                                                    const AffineTransform& pageTransform,
                                                                    const VQPDFClipStack& clipBezierPaths,
                                                                    Rect* clipRect, const Path& cgPath,
                                                                    const PatternPaint& paint) {
  const bool fill = paint.fill && paint.fillPattern;
  const bool stroke = paint.stroke && paint.strokePattern && paint.lineWidth > 0;
  if ((!fill && !stroke) || cgPath.isEmpty()) return std::nullopt;
  const LargeRasterTurn turn(size, scaleTransform);
  const Path path = cgPath.transformed(pageTransform);
  Rect painted = path.boundingBox();
  if (stroke) painted = RectInset(painted, -paint.lineWidth / 2, -paint.lineWidth / 2);
  // A stroke, which a window may draw a last bit apart, keeps page-sized
  // bitmaps.
  const Rect reach = stroke ? RectNull : ReachWithinClips(size, pageTransform, clipBezierPaths, painted);
  auto context = MakeOutputContext(size, scaleTransform, reach);
  if (!context) return std::nullopt;
  ClipByStack(*context, pageTransform, clipBezierPaths);
  const Rect box = RectIntersection(painted, context->clipBoundingBox());
  if (RectIsNull(box) || RectIsEmpty(box)) return std::nullopt;

  if (fill) {
    context->saveGState();
    context->clipToPath(path, paint.evenOdd ? FillRule::EvenOdd : FillRule::Winding);
    context->concatCTM(transform);
    paint.fillPattern->drawInContext(*context, scaleTransform, paint.fillColor);
    context->restoreGState();
  }
  if (stroke) {
    // The stroke's outline cannot be a clip here: the pattern is painted
    // over the stroke's box into a layer, and the layer keeps only the
    // pixels a plain stroke of the path covers.
    auto layer = MakeOutputContext(size, scaleTransform, reach);
    auto coverage = MakeOutputContext(size, scaleTransform, reach);
    if (layer && coverage && RectEqualToRect(layer->window(), context->window()) &&
        RectEqualToRect(coverage->window(), context->window())) {
      layer->clipToRect(box);
      layer->concatCTM(transform);
      paint.strokePattern->drawInContext(*layer, scaleTransform, paint.strokeColor);
      coverage->setStrokeColor(ColorMakeGray(0));
      coverage->setLineWidth(paint.lineWidth);
      coverage->strokePath(path);
      Bitmap top = layer->toBitmap();
      const Bitmap mask = coverage->toBitmap();
      for (size_t i = 3; i < top.pixels.size(); i += 4)
        top.pixels[i] = static_cast<uint8_t>((top.pixels[i] * mask.pixels[i] + 127) / 255);
      // The layer's pixels go where they lie, in the default space (y up).
      const Rect window = context->window();
      context->saveGState();
      context->concatCTM(AffineTransformInvert(context->getCTM()));
      context->drawBitmap(top,
                          RectMake(window.origin.x, context->height() - RectGetMaxY(window), top.width, top.height));
      context->restoreGState();
    }
  }
  if (clipRect) *clipRect = box;
  return CropToOutputBox(*context, box, scaleTransform);
}

std::optional<Bitmap> VQPDFExporterRaster::DrawPathInContextSize(Size size, const AffineTransform& scaleTransform,
                                                                 const AffineTransform& pageTransform,
                                                                 const VQPDFClipStack& clipBezierPaths, Rect* clipRect,
                                                                 const Path& cgPath, const PathPaint& paint) {
  const bool fill = paint.fill && paint.fillAlpha > 0;
  const bool stroke = paint.stroke && paint.strokeAlpha > 0 && paint.lineWidth > 0;
  if ((!fill && !stroke) || cgPath.isEmpty()) return std::nullopt;
  const LargeRasterTurn turn(size, scaleTransform);
  const Path path = cgPath.transformed(pageTransform);
  Rect painted = path.boundingBox();
  // A mitred corner may reach past half the width; the limit bounds it.
  const double reachOut = paint.lineWidth / 2 * (paint.lineJoin == 0 ? std::max(1.0, paint.miterLimit) : 1.5);
  if (stroke) painted = RectInset(painted, -reachOut, -reachOut);
  auto context =
      MakeOutputContext(size, scaleTransform, ReachWithinClips(size, pageTransform, clipBezierPaths, painted));
  if (!context) return std::nullopt;
  ClipByStack(*context, pageTransform, clipBezierPaths);
  const Rect box = RectIntersection(painted, context->clipBoundingBox());
  if (RectIsNull(box) || RectIsEmpty(box)) return std::nullopt;
  if (fill) {
    context->setFillColor(paint.fillColor);
    context->setAlpha(paint.fillAlpha);
    context->fillPath(path, paint.evenOdd ? FillRule::EvenOdd : FillRule::Winding);
  }
  if (stroke) {
    context->setStrokeColor(paint.strokeColor);
    context->setAlpha(paint.strokeAlpha);
    context->setLineWidth(paint.lineWidth);
    context->setLineCap(paint.lineCap == 1 ? LineCap::Round : paint.lineCap == 2 ? LineCap::Square : LineCap::Butt);
    context->setLineJoin(paint.lineJoin == 1   ? LineJoin::Round
                         : paint.lineJoin == 2 ? LineJoin::Bevel
                                               : LineJoin::Miter);
    context->setMiterLimit(paint.miterLimit);
    if (!paint.dashes.empty()) context->setLineDash(paint.dashPhase, paint.dashes);
    context->strokePath(path);
  }
  if (clipRect) *clipRect = box;
  return CropToOutputBox(*context, box, scaleTransform);
}

std::unique_ptr<DrawingContext> VQPDFExporterRaster::OutputContext(Size size, const AffineTransform& scaleTransform) {
  return MakeOutputContext(size, scaleTransform);
}

Rect VQPDFExporterRaster::ClipRectInContextSize(Size size, const AffineTransform& pageTransform,
                                                const VQPDFClipStack& clipBezierPaths) {
  Size rounded;
  if (!RoundUpSize(size, &rounded)) return RectZero;
  const Rect box = ClipBoxInOutput(rounded, pageTransform, clipBezierPaths);
  return RectIsNull(box) ? RectZero : box;
}

std::optional<Path> VQPDFExporterRaster::ClipPathInContextSize(Size size, const Path& orginalCGPath, double lineWidth,
                                                               const AffineTransform& pageTransform,
                                                               const VQPDFClipStack& clipBezierPaths, Rect* clipBound) {
  Size rounded;
  if (!RoundUpSize(size, &rounded)) return std::nullopt;
  const Rect clip = ClipBoxInOutput(rounded, pageTransform, clipBezierPaths);
  if (clipBound) *clipBound = RectIsNull(clip) ? RectZero : clip;
  if (RectIsNull(clip) || orginalCGPath.isEmpty()) return std::nullopt;
  Rect box = orginalCGPath.transformed(pageTransform).boundingBox();
  if (RectIsNull(box)) return std::nullopt;
  // A hairline has no area; the line width it is drawn with gives it one.
  const double width = std::max(lineWidth, 0.0) * LinearScale(pageTransform);
  if (box.size.width < width) box = RectInset(box, -(width - box.size.width) / 2, 0);
  if (box.size.height < width) box = RectInset(box, 0, -(width - box.size.height) / 2);
  if (RectContainsRect(clip, box) || RectIntersectsRect(clip, box)) return orginalCGPath;
  return std::nullopt;
}

VQPDFExporterRaster::PatternPaint VQPDFExporterRaster::PatternPaintForState(const VQPDFRenderState& state, bool stroke,
                                                                            bool fill, double lineWidth) {
  PatternPaint paint;
  paint.fillPattern = fill ? VQPDFDrawablePattern::PatternForResource(state.fillPattern) : nullptr;
  paint.strokePattern = stroke ? VQPDFDrawablePattern::PatternForResource(state.strokePattern) : nullptr;
  paint.fill = fill && paint.fillPattern;
  paint.stroke = stroke && paint.strokePattern;
  paint.evenOdd = state.usesEvenOddFillRule;
  paint.lineWidth = lineWidth;
  paint.fillColor = VQPDFPatternStencilColor(state, false);
  paint.strokeColor = VQPDFPatternStencilColor(state, true);
  return paint;
}

}  // namespace vq

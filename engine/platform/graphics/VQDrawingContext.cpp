/*
 * Draws into an in-memory picture through cairo, which is reached by a table of functions that
 * opens the library on first use. User space runs upwards while device rows run downwards. A
 * DrawingContext owns one image surface (ARGB32 for colour, A8 for coverage, optionally over
 * memory it holds itself) and one cairo drawing state. Its stack of State records moves in step
 * with cairo_save and cairo_restore: cairo keeps line style and the exact clip, while State keeps
 * the transform, colours, alpha, a device-space clip box and the soft mask. Paths are replayed
 * into cairo element by element with their device box tracked, each fill, stroke or clip consumes
 * them, and every painting call but clearRect goes through paintThroughMask so a soft mask applies
 * to each operation alone. Helpers turn bitmaps into premultiplied surfaces and surfaces back into
 * straight RGBA, and the take methods end the context, adopting its memory when nothing else
 * refers to it.
 */
#include "platform/graphics/VQDrawingContext.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "platform/graphics/VQCairoFunctions.h"
#include "platform/loader/VQSystemLibrary.h"

namespace vq {

namespace {

// cairo is opened on the first drawing (see platform/loader/VQSystemLibrary.h).
VQ_SYSTEM_LIBRARY(CairoLibrary, cairoLibrary, VQ_CAIRO_SONAME, VQ_CAIRO_FUNCTIONS)

struct SurfaceDeleter {
  // Lets a unique_ptr give up its surface reference through the loaded table, so early returns in
  // the helpers below release surfaces without explicit destroy calls.
  void operator()(cairo_surface_t* s) const { cairoLibrary().cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
// Owns paths from cairo_copy_path, which the methods below use to set a caller's path aside while
// they draw something else, then append it back.
struct PathDeleter {
  void operator()(cairo_path_t* p) const { cairoLibrary().cairo_path_destroy(p); }
};
using CairoPathPtr = std::unique_ptr<cairo_path_t, PathDeleter>;

// Both coordinates must be finite; path elements and placement rectangles with a NaN or infinite
// coordinate are dropped instead of reaching cairo.
bool finitePoint(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// cairo_matrix_init takes xx, yx, xy, yy, x0, y0, so a point maps to (a*x + c*y + tx, b*x + d*y +
// ty), the same convention as AffineTransform.
cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairoLibrary().cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// Default, Medium and any value outside the switch all end at the GOOD filter after the switch.
cairo_filter_t filterFor(InterpolationQuality q) {
  switch (q) {
    case InterpolationQuality::None:
      return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
      return CAIRO_FILTER_FAST;
    case InterpolationQuality::High:
      return CAIRO_FILTER_BEST;
    case InterpolationQuality::Default:
    case InterpolationQuality::Medium:
      break;
  }
  return CAIRO_FILTER_GOOD;
}

// Rounded c*a/255: c = 200, a = 128 gives (25600 + 127) / 255 = 100.
inline uint8_t premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// Four pixels of bytes R G B A turned into cairo's native B G R A, or back
// (the same swap), when all four are opaque (their colour as it is) or all
// clear (nothing): true then, with the four written; false, with nothing
// written, for the scalar loop to take them. Pictures are mostly opaque
// or clear, and run to millions of pixels.
inline bool swapFourOpaqueOrClear(const uint8_t* in, uint8_t* out) {
#if defined(__SSE2__)
  // Unaligned load of sixteen bytes, four pixels; callers call this only when at least four pixels
  // remain in the row.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // With SSE2's little-endian lanes, each pixel's fourth byte (alpha) is the top byte of its
  // 32-bit lane.
  const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i alpha = _mm_and_si128(v, alphaBits);
  // cmpeq_epi32 sets a lane to all ones only when its alpha byte is 0xFF, so the 16-bit movemask
  // is 0xFFFF only when all four pixels are opaque.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xFFFF) {
    const __m128i low = _mm_set1_epi32(0xFF);
    // Bytes 1 and 3 (green and alpha) stay where they are.
    const __m128i kept = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF00FF00u)));
    // Byte 2 moves down to byte 0 and, on the next line, byte 0 moves up to byte 2: bytes 10 20 30
    // 255 become 30 20 10 255.
    const __m128i down = _mm_and_si128(_mm_srli_epi32(v, 16), low);
    const __m128i up = _mm_slli_epi32(_mm_and_si128(v, low), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(kept, _mm_or_si128(down, up)));
    return true;
  }
  // Four clear pixels are written as all-zero bytes whatever their colour bytes held, which is
  // clear both premultiplied and straight.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_setzero_si128());
    return true;
  }
#else
  (void)in;
  (void)out;
#endif
  // Mixed alphas, or a build without SSE2, leave every pixel to the caller's scalar code.
  return false;
}

// A new image surface of the bitmap's size, when the bitmap holds all the
// bytes its size and format need.
SurfacePtr surfaceForBitmap(const Bitmap& bm, cairo_format_t format) {
  // Sizes that are not positive or are over BitmapSizeAllowed's limits make no surface.
  if (bm.width <= 0 || bm.height <= 0 || !BitmapSizeAllowed(bm.width, bm.height)) return nullptr;
  const size_t rowBytes = Bitmap::rowBytes(bm.width, bm.format);
  // The last row needs only its own bytes, not a full stride: stride 12, height 2 and 9 row bytes
  // need 12 + 9 = 21 bytes.
  if (bm.stride < rowBytes || bm.pixels.size() < bm.stride * (bm.height - 1) + rowBytes) return nullptr;
  SurfacePtr s(cairoLibrary().cairo_image_surface_create(format, bm.width, bm.height));
  // cairo reports a failed creation through the surface's status, not a null pointer; the
  // SurfacePtr still releases that error surface on return.
  if (cairoLibrary().cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Flushed before its memory is written directly; the callers call mark_dirty when they are done.
  cairoLibrary().cairo_surface_flush(s.get());
  return s;
}

// Copies a bitmap of any format into a new premultiplied ARGB32 surface.
SurfacePtr surfaceFromBitmap(const Bitmap& bm) {
  SurfacePtr s = surfaceForBitmap(bm, CAIRO_FORMAT_ARGB32);
  if (!s) return nullptr;
  uint8_t* data = cairoLibrary().cairo_image_surface_get_data(s.get());
  const int stride = cairoLibrary().cairo_image_surface_get_stride(s.get());
  // One native-endian 32-bit word per pixel, alpha in the top byte, as ARGB32 stores it; the
  // colour passed in must already be premultiplied.
  const auto pack = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; };
  // One loop per format: pictures run to millions of pixels.
  for (int y = 0; y < bm.height; ++y) {
    const uint8_t* in = bm.row(y);
    // Rows are addressed by cairo's stride, which can be wider than four bytes per pixel.
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    switch (bm.format) {
      case PixelFormat::Gray8:
        // Grey becomes an opaque pixel with three equal channels; opaque colour needs no
        // premultiplying.
        for (int x = 0; x < bm.width; ++x) out[x] = pack(255, in[x], in[x], in[x]);
        break;
      case PixelFormat::RGB8:
        for (int x = 0; x < bm.width; ++x) out[x] = pack(255, in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        break;
      case PixelFormat::RGBA8:
        for (int x = 0; x < bm.width; ++x) {
          // Four pixels at a time when they are all opaque or all clear; the x += 3 plus the
          // loop's ++x moves on by four.
          if (x + 4 <= bm.width && swapFourOpaqueOrClear(in + 4 * x, reinterpret_cast<uint8_t*>(out + x))) {
            x += 3;
            continue;
          }
          const uint8_t a = in[4 * x + 3];
          // Opaque and clear pixels, most of any picture, need no products.
          if (a == 255) out[x] = pack(255, in[4 * x], in[4 * x + 1], in[4 * x + 2]);
          else if (a == 0) out[x] = 0;
          else
            out[x] = pack(a, premultiply(in[4 * x], a), premultiply(in[4 * x + 1], a), premultiply(in[4 * x + 2], a));
        }
        // Any other mix of alphas falls to the per-pixel code above, one pixel at a time.
        break;
      case PixelFormat::Mono1:
      default:
        for (int x = 0; x < bm.width; ++x) {
          // Bits run from the high bit of each byte: x = 10 reads byte 1 at bit 5 (mask 0x20); a
          // set bit is white. Formats not listed above are read the same way.
          const uint32_t v = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
          out[x] = pack(255, v, v, v);
        }
        break;
    }
  }
  // Tells cairo its memory was changed outside its own drawing, so it does not reuse anything it
  // derived from the surface earlier.
  cairoLibrary().cairo_surface_mark_dirty(s.get());
  return s;
}

// A bitmap's coverage as an A8 surface: grey levels as they are, colour by
// its luminance, transparent parts black.
SurfacePtr alphaSurfaceFromBitmap(const Bitmap& bm) {
  SurfacePtr s = surfaceForBitmap(bm, CAIRO_FORMAT_A8);
  if (!s) return nullptr;
  uint8_t* data = cairoLibrary().cairo_image_surface_get_data(s.get());
  const int stride = cairoLibrary().cairo_image_surface_get_stride(s.get());
  // The weights add up to 256, so white stays full: (255*256 + 128) >> 8 = 255.
  auto luminance = [](uint32_t r, uint32_t g, uint32_t b) { return (r * 77 + g * 150 + b * 29 + 128) >> 8; };
  for (int y = 0; y < bm.height; ++y) {
    const uint8_t* in = bm.row(y);
    uint8_t* out = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < bm.width; ++x) {
      switch (bm.format) {
        case PixelFormat::Gray8:
          out[x] = in[x];
          break;
        case PixelFormat::RGB8:
          out[x] = static_cast<uint8_t>(luminance(in[3 * x], in[3 * x + 1], in[3 * x + 2]));
          break;
        case PixelFormat::RGBA8:
          // Luminance scaled by alpha: white at alpha 128 gives 255*128/255 = 128.
          out[x] = static_cast<uint8_t>(luminance(in[4 * x], in[4 * x + 1], in[4 * x + 2]) * in[4 * x + 3] / 255);
          break;
        case PixelFormat::Mono1:
          // A set bit is full coverage and a clear bit none, with the same bit order as above.
          out[x] = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
          break;
      }
    }
  }
  cairoLibrary().cairo_surface_mark_dirty(s.get());
  return s;
}

// A drawing state on `surface`; null, with cairo's reason in `error`, when
// the surface or the state failed.
cairo_t* DrawingStateOn(cairo_surface_t* surface, std::string* error) {
  // A failed surface is reported with its own status rather than whatever cairo_create would give
  // back for it.
  if (cairoLibrary().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairoLibrary().cairo_status_to_string(cairoLibrary().cairo_surface_status(surface));
    return nullptr;
  }
  // On success the caller owns the drawing state and must destroy it; on failure it is destroyed
  // here.
  cairo_t* cr = cairoLibrary().cairo_create(surface);
  if (cairoLibrary().cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairoLibrary().cairo_status_to_string(cairoLibrary().cairo_status(cr));
    cairoLibrary().cairo_destroy(cr);
    return nullptr;
  }
  return cr;
}

}  // namespace

// The checks run in order and the first failure is the one reported; `error` is written only on
// failure.
bool BitmapSizeAllowed(int64_t width, int64_t height, std::string* error) {
  std::string why;
  if (width < 1 || height < 1) why = fmt::format("bitmap size {} x {} is below one pixel", width, height);
  else if (width > kMaxBitmapSide || height > kMaxBitmapSide)
    why = fmt::format("bitmap size {} x {} exceeds {} pixels a side", width, height, kMaxBitmapSide);
  else if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > kMaxBitmapBytes)
    why = fmt::format("bitmap size {} x {} needs more than {} bytes", width, height, kMaxBitmapBytes);
  // Past the first check both sides are positive, so the unsigned product is the byte count at
  // four bytes a pixel.
  if (why.empty()) return true;
  if (error) *error = why;
  return false;
}

// One level of the save stack; saveGState copies it whole, restoreGState drops it.
struct DrawingContext::State {
  AffineTransform ctm;      // user space to device pixels (rows from the top)
  bool degenerate = false;  // the CTM is singular: nothing can be drawn
  // Colours are kept unscaled; the current alpha multiplies their alpha only when a paint sets the
  // source.
  RGBA fill{0, 0, 0, 1};
  RGBA stroke{0, 0, 0, 1};
  double alpha = 1;
  // Only a device-space bounding box of the clip, shrinking with each clip; cairo holds the exact
  // shape. RectNull means nothing is inside.
  Rect clipDevice;
  InterpolationQuality interpolation = InterpolationQuality::Default;
  // The soft masks set so far, multiplied, over the whole bitmap (A8, device
  // pixels); shared between saved states, never changed once made.
  std::shared_ptr<cairo_surface_t> mask;
};

// forTaking draws over memory the context holds, which takeBitmap can hand over without a copy.
std::unique_ptr<DrawingContext> DrawingContext::create(int width, int height, std::string* error, bool forTaking) {
  return createSurface(width, height, error, forTaking, false);
}

// Always over memory of its own, so takeCoverage can adopt the rows.
std::unique_ptr<DrawingContext> DrawingContext::createCoverage(int width, int height, std::string* error) {
  return createSurface(width, height, error, true, true);
}

std::unique_ptr<DrawingContext> DrawingContext::createSurface(int width, int height, std::string* error, bool forTaking,
                                                              bool coverage) {
  // The size is checked before any stride or memory is worked out.
  if (!BitmapSizeAllowed(width, height, error)) return nullptr;
  const cairo_format_t format = coverage ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
  // For taking, the surface draws into memory of ours, which takeBitmap
  // hands over as the bitmap's own instead of copying it.
  const int stride = forTaking ? cairoLibrary().cairo_format_stride_for_width(format, width) : 0;
  // pixels stays empty unless the stride is positive; cairo gives -1 for a width it cannot take,
  // and then cairo allocates the surface itself. An empty pixels_ later tells the take methods
  // that the memory is not ours.
  std::vector<uint8_t> pixels;
  if (stride > 0) pixels.resize(static_cast<size_t>(stride) * static_cast<size_t>(height));
  // Either way a failed surface is caught by DrawingStateOn's status check below, and the
  // SurfacePtr releases it.
  SurfacePtr surface(
      stride > 0 ? cairoLibrary().cairo_image_surface_create_for_data(pixels.data(), format, width, height, stride)
                 : cairoLibrary().cairo_image_surface_create(format, width, height));
  cairo_t* cr = DrawingStateOn(surface.get(), error);
  if (!cr) return nullptr;
  // Cairo knows a surface it allocated to be clear, and composites its first
  // drawings onto it as such; a clear paint tells it the same of ours, so
  // that every pixel comes out as on a surface of its own.
  if (!pixels.empty()) {
    // CLEAR then back to OVER, cairo's default operator, so the first real drawing composites
    // normally.
    cairoLibrary().cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairoLibrary().cairo_paint(cr);
    cairoLibrary().cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // The context takes the surface and the drawing state; the vector is moved after, and a move
  // keeps its buffer where the surface points.
  auto context = std::unique_ptr<DrawingContext>(new DrawingContext(width, height, surface.release(), cr));
  context->pixels_ = std::move(pixels);
  context->coverage_ = coverage;
  return context;
}

// A context the size of the whole bitmap whose surface keeps only the pixels of `window`.
std::unique_ptr<DrawingContext> DrawingContext::createWindow(int width, int height, const Rect& window,
                                                             std::string* error) {
  if (!BitmapSizeAllowed(width, height, error)) return nullptr;
  // The window is snapped with RectIntegral and cut to the bitmap: on a 100 x 100 bitmap a
  // whole-pixel window at (-10, 5) of 30 x 20 keeps (0, 5) of 20 x 20.
  const Rect kept = RectIntersection(RectIntegral(window), RectMake(0, 0, width, height));
  if (RectIsNull(kept) || RectIsEmpty(kept)) {
    if (error) *error = "no pixel of the window lies in the bitmap";
    return nullptr;
  }
  const int x = static_cast<int>(kept.origin.x), y = static_cast<int>(kept.origin.y);
  const int w = static_cast<int>(kept.size.width), h = static_cast<int>(kept.size.height);
  // The surface is only the kept part; a failed creation is caught by DrawingStateOn.
  SurfacePtr surface(cairoLibrary().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // Device pixel (x, y) is the surface's first: everything else about the
  // context (its transform, its clip box, its size) is the whole bitmap's.
  cairoLibrary().cairo_surface_set_device_offset(surface.get(), -x, -y);
  cairo_t* cr = DrawingStateOn(surface.get(), error);
  if (!cr) return nullptr;
  auto context = std::unique_ptr<DrawingContext>(new DrawingContext(width, height, surface.release(), cr));
  // window_ is what toBitmap and pixelsOf subtract to find a device pixel in this smaller surface.
  context->window_ = kept;
  return context;
}

// The first state flips y: with height 100, user point (10, 30) maps to device pixel (10, 70) and
// y = 100 to row 0.
DrawingContext::DrawingContext(int width, int height, cairo_surface_t* surface, cairo_t* cr)
    : width_(width), height_(height), window_(RectMake(0, 0, width, height)), surface_(surface), cr_(cr) {
  State s;
  s.ctm = AffineTransformMake(1, 0, 0, -1, 0, height);
  s.clipDevice = RectMake(0, 0, width, height);
  states_.push_back(s);
  // Sends the flip to cairo, which starts out with the identity.
  applyMatrix();
}

// take* leave cr_ and surface_ null, so only what is left is destroyed here.
DrawingContext::~DrawingContext() {
  if (cr_) cairoLibrary().cairo_destroy(cr_);
  if (surface_) cairoLibrary().cairo_surface_destroy(surface_);
}

// The stack is never empty: the constructor pushes one level and restoreGState never pops the
// last.
DrawingContext::State& DrawingContext::state() { return states_.back(); }
const DrawingContext::State& DrawingContext::state() const { return states_.back(); }

// A singular transform is never handed to cairo, which rejects one; cairo keeps its last matrix,
// and the degenerate flag stops drawing instead.
void DrawingContext::applyMatrix() {
  if (state().degenerate) return;
  cairo_matrix_t m = toCairo(state().ctm);
  cairoLibrary().cairo_set_matrix(cr_, &m);
}

// cairo's level keeps line style, dash, antialiasing, the exact clip and the matrix; the State
// copy keeps the rest, including the shared mask.
void DrawingContext::saveGState() {
  cairoLibrary().cairo_save(cr_);
  states_.push_back(states_.back());
}

void DrawingContext::restoreGState() {
  // A restore with no matching save changes neither stack, keeping the two in step.
  if (states_.size() < 2) return;
  cairoLibrary().cairo_restore(cr_);
  states_.pop_back();
}

// The flip takes away the device rows: for the first state, ctm composed with the flip is the
// identity.
AffineTransform DrawingContext::getCTM() const {
  // The device flip is its own inverse.
  return AffineTransformConcat(state().ctm, AffineTransformMake(1, 0, 0, -1, 0, height_));
}

// t is applied before the transform already in place.
void DrawingContext::concatCTM(const AffineTransform& t) {
  State& s = state();
  s.ctm = AffineTransformConcat(t, s.ctm);
  // Non-finite scale or skew terms also count as degenerate; the flag is not cleared by later
  // concatenations, only by restoring a level saved before it was set.
  if (!AffineTransformIsInvertible(s.ctm) || !std::isfinite(s.ctm.a) || !std::isfinite(s.ctm.b) ||
      !std::isfinite(s.ctm.c) || !std::isfinite(s.ctm.d))
    s.degenerate = true;
  applyMatrix();
}

// Converted once here; alpha is applied at paint time by setSource.
void DrawingContext::setFillColor(const Color& c) { state().fill = ColorToRGBA(c); }
void DrawingContext::setStrokeColor(const Color& c) { state().stroke = ColorToRGBA(c); }
void DrawingContext::setAlpha(double alpha) {
  // NaN or infinite alpha becomes 1; anything else is clamped, so 1.5 becomes 1 and -0.2 becomes
  // 0.
  state().alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void DrawingContext::setLineWidth(double width) {
  // A non-finite or non-positive width is passed as 0.
  cairoLibrary().cairo_set_line_width(cr_, std::isfinite(width) && width > 0 ? width : 0);
}

void DrawingContext::setLineCap(LineCap cap) {
  // Any cap other than Round or Square becomes butt.
  cairoLibrary().cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                         : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                  : CAIRO_LINE_CAP_BUTT);
}

void DrawingContext::setLineJoin(LineJoin join) {
  // Any join other than Round or Bevel becomes miter.
  cairoLibrary().cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                          : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                    : CAIRO_LINE_JOIN_MITER);
}

void DrawingContext::setMiterLimit(double limit) {
  // A limit below 1 or non-finite is ignored and the previous one stays.
  if (std::isfinite(limit) && limit >= 1) cairoLibrary().cairo_set_miter_limit(cr_, limit);
}

void DrawingContext::setLineDash(double phase, const std::vector<double>& lengths) {
  // cairo enters a permanent error state on negative or all-zero dashes;
  // such a pattern cannot be drawn anyway, so the line is drawn solid.
  double sum = 0;
  // A non-finite phase invalidates the pattern as much as a bad length does.
  bool valid = std::isfinite(phase);
  for (double v : lengths) {
    if (!std::isfinite(v) || v < 0) valid = false;
    else sum += v;
  }
  // {0, 0} sums to 0 and {3, -1} has a negative length; both, and an empty list, draw solid.
  if (!valid || sum <= 0) {
    cairoLibrary().cairo_set_dash(cr_, nullptr, 0, 0);
    return;
  }
  cairoLibrary().cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void DrawingContext::setShouldAntialias(bool antialias) {
  cairoLibrary().cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Kept only in State; images, masks and tiles read it when they set their filters.
void DrawingContext::setInterpolationQuality(InterpolationQuality q) { state().interpolation = q; }

// A new path simply drops whatever path was under construction.
void DrawingContext::beginPath() { consumePath(); }

// Every fill, stroke and clip ends here, so a path never carries over into the next operation.
void DrawingContext::consumePath() {
  cairoLibrary().cairo_new_path(cr_);
  pathDeviceBox_ = RectNull;
  pathHasPoints_ = false;
}

bool DrawingContext::isPathEmpty() const { return !pathHasPoints_; }

// Nothing is added under a degenerate transform, and the path box stays as it was.
void DrawingContext::replayPath(const Path& path) {
  if (state().degenerate) return;
  // cur and start follow cairo's current point so quadratics can be converted and a close can
  // return to its subpath's start.
  Point cur{}, start{};
  bool have = false;
  for (const PathElement& e : path) {
    bool ok = true;
    for (int i = 0; i < e.pointCount(); ++i) ok = ok && finitePoint(e.points[i]);
    // An element with any non-finite point is skipped whole; the elements around it are still
    // added.
    if (!ok) continue;
    switch (e.type) {
      case PathElementType::MoveToPoint:
        cairoLibrary().cairo_move_to(cr_, e.points[0].x, e.points[0].y);
        cur = start = e.points[0];
        have = true;
        break;
      case PathElementType::AddLineToPoint:
        cairoLibrary().cairo_line_to(cr_, e.points[0].x, e.points[0].y);
        cur = e.points[0];
        have = true;
        break;
      case PathElementType::AddQuadCurveToPoint: {
        const Point q = e.points[0], p = e.points[1];
        // A quadratic with no current point starts at its own control point.
        if (!have) {
          cairoLibrary().cairo_move_to(cr_, q.x, q.y);
          cur = start = q;
        }
        // A quadratic is the cubic with control points 2/3 of the way from
        // each end point towards the quadratic's control point.
        cairoLibrary().cairo_curve_to(cr_, cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y),
                                      p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y), p.x, p.y);
        // From cur (0, 0) with control (3, 3) to (6, 0), the cubic's control points are (2, 2) and
        // (4, 2).
        cur = p;
        have = true;
        break;
      }
      // cairo starts a cubic with no current point at its first control point, as if moved there
      // first.
      case PathElementType::AddCurveToPoint:
        cairoLibrary().cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                                      e.points[2].y);
        cur = e.points[2];
        have = true;
        break;
      // Closing returns the current point to the subpath's start; whether a point exists does not
      // change.
      case PathElementType::CloseSubpath:
        cairoLibrary().cairo_close_path(cr_);
        cur = start;
        break;
    }
  }
  // The box is the whole path's, carried to device pixels by the transform; a non-empty path marks
  // the context as having points even when every element was skipped.
  if (!path.isEmpty()) {
    pathDeviceBox_ = RectUnion(pathDeviceBox_, path.transformed(state().ctm).boundingBox());
    pathHasPoints_ = true;
  }
}

void DrawingContext::addPath(const Path& path) { replayPath(path); }

// Going through a Path gives rectangles the same finiteness filtering and box tracking as any
// path.
void DrawingContext::addRect(const Rect& rect) {
  Path p;
  p.addRect(rect);
  replayPath(p);
}

// The source's alpha is the colour's times the current alpha: 0.5 and 0.5 paint at 0.25.
void DrawingContext::setSource(bool stroke) {
  const RGBA& c = stroke ? state().stroke : state().fill;
  cairoLibrary().cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * state().alpha);
}

// Nothing is painted for an empty path or a degenerate transform, but the path is consumed either
// way.
void DrawingContext::fillPath(FillRule rule) {
  if (pathHasPoints_ && !state().degenerate) {
    cairoLibrary().cairo_set_fill_rule(cr_,
                                       rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // The lambda may run inside a group that paintThroughMask masks afterwards.
    paintThroughMask([&] {
      setSource(false);
      cairoLibrary().cairo_fill(cr_);
    });
  }
  consumePath();
}

void DrawingContext::strokePath() {
  // Same rules as fillPath; line style comes from cairo's own state.
  if (pathHasPoints_ && !state().degenerate) {
    paintThroughMask([&] {
      setSource(true);
      cairoLibrary().cairo_stroke(cr_);
    });
  }
  consumePath();
}

// The device box shrinks by the path's box, an over-estimate of the shape; cairo clips to the
// shape itself.
void DrawingContext::clip(FillRule rule) {
  State& s = state();
  if (s.degenerate || !pathHasPoints_) {
    // Nothing is inside an empty or collapsed path.
    clipToNothing();
  } else {
    s.clipDevice = RectIntersection(s.clipDevice, pathDeviceBox_);
    cairoLibrary().cairo_set_fill_rule(cr_,
                                       rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairoLibrary().cairo_clip(cr_);
  }
  consumePath();
}

// The box is null and cairo clips to a zero-size rectangle, so nothing is visible until a restore.
void DrawingContext::clipToNothing() {
  state().clipDevice = RectNull;
  // cairo_clip consumes the current path, so a path under construction is copied first and
  // appended back last.
  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  cairoLibrary().cairo_save(cr_);
  // The rectangle is built at the device origin; cairo_restore brings back the matrix but not the
  // path, so the clip still sees the rectangle.
  cairoLibrary().cairo_identity_matrix(cr_);
  cairoLibrary().cairo_new_path(cr_);
  cairoLibrary().cairo_rectangle(cr_, 0, 0, 0, 0);
  cairoLibrary().cairo_restore(cr_);
  cairoLibrary().cairo_clip(cr_);
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
}

// Multiplies a bitmap's coverage, placed in `rect`, into the state's soft mask, and clips cairo to
// the rectangle as well.
void DrawingContext::clipToMask(const Rect& rect, const Bitmap& mask) {
  State& s = state();
  const Rect r = RectStandardize(rect);
  // Placing needs a usable transform and a finite rectangle with positive width and height after
  // standardising.
  const bool placeable = !s.degenerate && !RectIsNull(rect) && finitePoint(r.origin) && std::isfinite(r.size.width) &&
                         std::isfinite(r.size.height) && r.size.width > 0 && r.size.height > 0;
  SurfacePtr coverage = placeable ? alphaSurfaceFromBitmap(mask) : nullptr;
  // The mask surface covers the whole bitmap in device pixels, whatever the clip.
  SurfacePtr combined(placeable ? cairoLibrary().cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_)
                                : nullptr);
  // A failed creation shows in the surface status, not as null.
  if (!coverage || !combined || cairoLibrary().cairo_surface_status(combined.get()) != CAIRO_STATUS_SUCCESS) {
    // A mask that cannot be placed lets nothing through.
    clipToNothing();
    return;
  }
  // The mask is drawn in device pixels with the same transform as the drawing, so it lines up with
  // later paints.
  cairo_t* mc = cairoLibrary().cairo_create(combined.get());
  const cairo_matrix_t m = toCairo(s.ctm);
  cairoLibrary().cairo_set_matrix(mc, &m);
  // Mask rows run downwards; user space runs upwards: row 0 goes to max y.
  cairoLibrary().cairo_translate(mc, r.origin.x, r.origin.y + r.size.height);
  cairoLibrary().cairo_scale(mc, r.size.width / mask.width, -r.size.height / mask.height);
  cairo_pattern_t* pattern = cairoLibrary().cairo_pattern_create_for_surface(coverage.get());
  cairoLibrary().cairo_pattern_set_filter(pattern, filterFor(s.interpolation));
  // Padding keeps filtering from fading the mask's edge pixels towards zero.
  cairoLibrary().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairoLibrary().cairo_set_source(mc, pattern);
  // Clipping to the mask's own extent keeps the padding from spreading beyond `rect`, where
  // coverage stays zero.
  cairoLibrary().cairo_rectangle(mc, 0, 0, mask.width, mask.height);
  cairoLibrary().cairo_clip(mc);
  cairoLibrary().cairo_paint(mc);
  cairoLibrary().cairo_pattern_destroy(pattern);
  // DEST_IN multiplies the new coverage by the earlier mask: two masks of half coverage let a
  // quarter through.
  if (s.mask) {
    // The earlier mask applies over the whole surface in device pixels, so the rectangle clip and
    // the transform are dropped first.
    cairoLibrary().cairo_reset_clip(mc);
    cairoLibrary().cairo_identity_matrix(mc);
    cairoLibrary().cairo_set_operator(mc, CAIRO_OPERATOR_DEST_IN);
    cairoLibrary().cairo_set_source_surface(mc, s.mask.get(), 0, 0);
    cairoLibrary().cairo_paint(mc);
  }
  cairoLibrary().cairo_destroy(mc);
  cairoLibrary().cairo_surface_flush(combined.get());
  // The surface is shared by every saved level that copies this state; the last owner releases it
  // through cairo.
  s.mask = std::shared_ptr<cairo_surface_t>(combined.release(), cairoLibrary().cairo_surface_destroy);

  // The clip's box shrinks to the mask's rectangle, as nothing shows beyond it.
  s.clipDevice = RectIntersection(s.clipDevice, RectApplyAffineTransform(r, s.ctm));
  // The path under construction survives the rectangle clip as in clipToNothing.
  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  cairoLibrary().cairo_new_path(cr_);
  cairoLibrary().cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairoLibrary().cairo_clip(cr_);
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
}

// Without a soft mask the paint runs as it is.
void DrawingContext::paintThroughMask(const std::function<void()>& paint) {
  cairo_surface_t* mask = state().mask.get();
  if (!mask) {
    paint();
    return;
  }
  // The operation paints into a group of its own, which then reaches the
  // bitmap through the mask: each operation is masked on its own, as if the
  // mask were a clip.
  CairoPathPtr path(cairoLibrary().cairo_copy_path(cr_));
  cairoLibrary().cairo_push_group(cr_);
  cairoLibrary().cairo_new_path(cr_);
  if (path) cairoLibrary().cairo_append_path(cr_, path.get());
  paint();
  // The group becomes the source; the mask then decides how much of it reaches the surface.
  cairoLibrary().cairo_pop_group_to_source(cr_);
  cairoLibrary().cairo_save(cr_);
  // The mask is in device pixels, so it is applied with the identity matrix; the restore brings
  // back the drawing transform.
  cairoLibrary().cairo_identity_matrix(cr_);
  cairoLibrary().cairo_mask_surface(cr_, mask, 0, 0);
  cairoLibrary().cairo_restore(cr_);
}

// Starts from an empty path, so anything under construction is discarded first.
void DrawingContext::fillPath(const Path& path, FillRule rule) {
  consumePath();
  addPath(path);
  fillPath(rule);
}

void DrawingContext::strokePath(const Path& path) {
  consumePath();
  addPath(path);
  strokePath();
}

// Same as clip(), from an empty path.
void DrawingContext::clipToPath(const Path& path, FillRule rule) {
  consumePath();
  addPath(path);
  clip(rule);
}

// A rectangle is one subpath, so the winding rule gives its plain interior.
void DrawingContext::clipToRect(const Rect& rect) {
  consumePath();
  addRect(rect);
  clip(FillRule::Winding);
}

// Only the fill colour is swapped for the call and put back; alpha and the mask still apply.
void DrawingContext::fillRect(const Rect& rect, const Color& color) {
  const RGBA saved = state().fill;
  state().fill = ColorToRGBA(color);
  fillRect(rect);
  state().fill = saved;
}

// The rectangle is filled through fillPath, with the path under construction, its box and its flag
// set aside and restored after.
void DrawingContext::fillRect(const Rect& rect) {
  // The rectangle is drawn without disturbing a path under construction.
  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  const Rect keptBox = pathDeviceBox_;
  const bool keptPoints = pathHasPoints_;
  consumePath();
  addRect(rect);
  fillPath(FillRule::Winding);
  // fillPath consumed the rectangle, so the kept path is appended onto an empty path.
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
  pathDeviceBox_ = keptBox;
  pathHasPoints_ = keptPoints;
}

// Clears to transparent black; the cairo save puts back the operator and the clip added here.
void DrawingContext::clearRect(const Rect& rect) {
  if (state().degenerate) return;
  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  cairoLibrary().cairo_save(cr_);
  cairoLibrary().cairo_new_path(cr_);
  const Rect r = RectStandardize(rect);
  cairoLibrary().cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
  // Without a mask CLEAR fills the rectangle; with one, DEST_OUT removes as much alpha as the mask
  // lets through: a quarter mask leaves an opaque pixel three quarters opaque.
  if (cairo_surface_t* mask = state().mask.get()) {
    // Under a mask, clearing takes away only as much as the mask lets through.
    cairoLibrary().cairo_clip(cr_);
    // The rectangle clip is kept; the identity matrix lines the device-pixel mask up with the
    // surface.
    cairoLibrary().cairo_identity_matrix(cr_);
    cairoLibrary().cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
    cairoLibrary().cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    cairoLibrary().cairo_mask_surface(cr_, mask, 0, 0);
  } else {
    cairoLibrary().cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairoLibrary().cairo_fill(cr_);
  }
  cairoLibrary().cairo_restore(cr_);
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
}

// The device box is carried back to user space by the inverse transform; null when clipped to
// nothing or under a degenerate transform.
Rect DrawingContext::clipBoundingBox() const {
  const State& s = state();
  if (RectIsNull(s.clipDevice) || s.degenerate) return RectNull;
  return RectApplyAffineTransform(s.clipDevice, AffineTransformInvert(s.ctm));
}

// Draws the whole bitmap stretched into `rect`, filtered by the current interpolation quality, at
// the current alpha.
void DrawingContext::drawBitmap(const Bitmap& bitmap, const Rect& rect) {
  if (state().degenerate || RectIsNull(rect)) return;
  const Rect r = RectStandardize(rect);
  if (!(r.size.width > 0) || !(r.size.height > 0) || !std::isfinite(r.size.width) || !std::isfinite(r.size.height) ||
      !finitePoint(r.origin))
    return;
  // The bitmap is converted to a premultiplied surface on each call; a bitmap that fails
  // surfaceForBitmap's checks draws nothing.
  SurfacePtr image = surfaceFromBitmap(bitmap);
  if (!image) return;
  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  cairoLibrary().cairo_save(cr_);
  cairoLibrary().cairo_new_path(cr_);
  // Image rows run downwards; user space runs upwards: row 0 goes to max y.
  cairoLibrary().cairo_translate(cr_, r.origin.x, r.origin.y + r.size.height);
  // Rect (10, 20, 100, 50) with a 200 x 100 bitmap translates to (10, 70) and scales by (0.5,
  // -0.5): pixel (0, 0) lands at (10, 70), pixel (200, 100) at (110, 20).
  cairoLibrary().cairo_scale(cr_, r.size.width / bitmap.width, -r.size.height / bitmap.height);
  cairoLibrary().cairo_set_source_surface(cr_, image.get(), 0, 0);
  // The pattern that set_source_surface made is the source now, so its filter and extend can be
  // set.
  cairo_pattern_t* pattern = cairoLibrary().cairo_get_source(cr_);
  cairoLibrary().cairo_pattern_set_filter(pattern, filterFor(state().interpolation));
  // Padding keeps the outermost pixels opaque instead of fading them into
  // transparent black at the picture's edges.
  cairoLibrary().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // Clipping to the picture's extent in pixel units stops the padding from spreading beyond
  // `rect`.
  cairoLibrary().cairo_rectangle(cr_, 0, 0, bitmap.width, bitmap.height);
  cairoLibrary().cairo_clip(cr_);
  // The picture's alpha comes from paint_with_alpha, as it carries no colour of ours.
  paintThroughMask([&] { cairoLibrary().cairo_paint_with_alpha(cr_, state().alpha); });
  // The restore drops the picture's translation, scale, clip and source; the temporary surface is
  // released at the end of the method.
  cairoLibrary().cairo_restore(cr_);
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
}

// Fills the clip region with colours sampled along the axis from start to end, stretched into a
// linear gradient.
void DrawingContext::drawAxialShading(Point start, Point end, const std::function<Color(double)>& colorAt,
                                      bool extendStart, bool extendEnd, int samples) {
  if (state().degenerate || !colorAt || !finitePoint(start) || !finitePoint(end)) return;
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double length = std::hypot(dx, dy);
  // start and end must be distinct and finite.
  if (!(length > 0) || !std::isfinite(length)) return;
  const Rect clipBox = clipBoundingBox();
  // Nothing is drawn when the clip leaves nothing.
  if (RectIsNull(clipBox)) return;
  // Axis frame: s runs 0..1 from start to end, w across the axis in user units.
  const AffineTransform frame = AffineTransformMake(dx, dy, -dy / length, dx / length, start.x, start.y);
  if (!AffineTransformIsInvertible(frame)) return;
  // The clip box in frame coordinates gives the s and w ranges that cover everything visible.
  const Rect inFrame = RectApplyAffineTransform(clipBox, AffineTransformInvert(frame));
  // Without extension the fill stops at the axis ends; with it, it reaches the clip box's far
  // side: clip s from -0.5 to 2 with only the end extended gives s0 = 0 and s1 = 2.
  const double s0 = extendStart ? std::min(RectGetMinX(inFrame), 0.0) : 0.0;
  const double s1 = extendEnd ? std::max(RectGetMaxX(inFrame), 1.0) : 1.0;
  const double w0 = RectGetMinY(inFrame), w1 = RectGetMaxY(inFrame);
  if (!(s1 > s0) || !(w1 > w0)) return;

  // At least two samples put stops at exactly 0 and 1: three samples give t = 0, 0.5 and 1.
  samples = std::clamp(samples, 2, 4096);
  // The gradient runs along frame x, which is s.
  cairo_pattern_t* gradient = cairoLibrary().cairo_pattern_create_linear(0, 0, 1, 0);
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / (samples - 1);
    const RGBA c = ColorToRGBA(colorAt(t));
    cairoLibrary().cairo_pattern_add_color_stop_rgba(gradient, t, c.r, c.g, c.b, c.a * state().alpha);
  }
  // Padding continues the end colours over the extended parts beyond s = 0 and s = 1.
  cairoLibrary().cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);

  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  cairoLibrary().cairo_save(cr_);
  cairoLibrary().cairo_new_path(cr_);
  const cairo_matrix_t m = toCairo(frame);
  // The frame is applied after the current transform, so the rectangle and the gradient are both
  // in frame units.
  cairoLibrary().cairo_transform(cr_, &m);
  cairoLibrary().cairo_rectangle(cr_, s0, w0, s1 - s0, w1 - w0);
  paintThroughMask([&] {
    cairoLibrary().cairo_set_source(cr_, gradient);
    cairoLibrary().cairo_fill(cr_);
  });
  cairoLibrary().cairo_restore(cr_);
  // The pattern is released only after the restore, once the drawing state no longer uses it as
  // source.
  cairoLibrary().cairo_pattern_destroy(gradient);
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
}

// Renders one cell of the tiling pattern into a tile surface at device resolution, then repeats it
// over `rect`.
void DrawingContext::fillRectWithTilingPattern(const Rect& rect, const TilingPattern& pattern) {
  // The step's sign is ignored; only its size sets the tile.
  const double xs = std::fabs(pattern.xStep), ys = std::fabs(pattern.yStep);
  if (state().degenerate || RectIsNull(rect) || !(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys) ||
      !AffineTransformIsInvertible(pattern.matrix) || RectIsNull(pattern.bounds))
    return;
  SurfacePtr cell = surfaceFromBitmap(pattern.cell);
  if (!cell) return;

  // The tile is rasterised at the resolution the fill will show it at, within
  // sane limits: a huge step at a huge scale must not allocate gigabytes.
  const AffineTransform toDevice = AffineTransformConcat(pattern.matrix, state().ctm);
  const double kx = std::hypot(toDevice.a, toDevice.b), ky = std::hypot(toDevice.c, toDevice.d);
  constexpr double kMaxTileSide = 4096;
  // A 10-unit step at 2.5 pixels per unit gives a 25-pixel tile; 10000 units at scale 10 is capped
  // at 4096.
  const int tw = static_cast<int>(std::clamp(std::ceil(xs * kx), 1.0, kMaxTileSide));
  const int th = static_cast<int>(std::clamp(std::ceil(ys * ky), 1.0, kMaxTileSide));
  SurfacePtr tile(cairoLibrary().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th));
  if (cairoLibrary().cairo_surface_status(tile.get()) != CAIRO_STATUS_SUCCESS) return;

  // Tile pixels to pattern space: the tile spans one step from the bounds'
  // origin, rows from the top.
  const AffineTransform pixelToPattern =
      AffineTransformMake(xs / tw, 0, 0, -ys / th, pattern.bounds.origin.x, pattern.bounds.origin.y + ys);
  {
    // The tile's drawing state uses the inverse of pixelToPattern, which maps tile pixel (0, 0) to
    // (bounds.x, bounds.y + ys) and (tw, th) to (bounds.x + xs, bounds.y), so drawing in pattern
    // units lands in tile pixels.
    cairo_t* tc = cairoLibrary().cairo_create(tile.get());
    const cairo_matrix_t toTile = toCairo(AffineTransformInvert(pixelToPattern));
    cairoLibrary().cairo_set_matrix(tc, &toTile);
    // Nothing of the cell shows outside the pattern's bounds.
    const Rect b = RectStandardize(pattern.bounds);
    cairoLibrary().cairo_rectangle(tc, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairoLibrary().cairo_clip(tc);
    // The picture upright in the y-up pattern space.
    cairoLibrary().cairo_translate(tc, 0, pattern.cell.height);
    cairoLibrary().cairo_scale(tc, 1, -1);
    cairo_pattern_t* picture = cairoLibrary().cairo_pattern_create_for_surface(cell.get());
    cairoLibrary().cairo_pattern_set_filter(picture, filterFor(state().interpolation));
    cairoLibrary().cairo_pattern_set_extend(picture, CAIRO_EXTEND_PAD);
    // The clip to the cell's extent keeps the padded edges from spreading across the tile.
    cairoLibrary().cairo_rectangle(tc, 0, 0, pattern.cell.width, pattern.cell.height);
    cairoLibrary().cairo_clip(tc);
    // With a stencil colour, the picture's alpha decides where that flat colour goes; otherwise
    // the picture is painted as it is.
    if (pattern.stencilColor) {
      const RGBA c = ColorToRGBA(*pattern.stencilColor);
      cairoLibrary().cairo_set_source_rgba(tc, c.r, c.g, c.b, c.a);
      cairoLibrary().cairo_mask(tc, picture);
    } else {
      cairoLibrary().cairo_set_source(tc, picture);
      cairoLibrary().cairo_paint(tc);
    }
    cairoLibrary().cairo_pattern_destroy(picture);
    cairoLibrary().cairo_destroy(tc);
  }
  // Flushed so the drawing into the tile is complete before it becomes a repeating source.
  cairoLibrary().cairo_surface_flush(tile.get());

  cairo_pattern_t* source = cairoLibrary().cairo_pattern_create_for_surface(tile.get());
  // Repeating gives one tile per step in both directions.
  cairoLibrary().cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
  cairoLibrary().cairo_pattern_set_filter(source, filterFor(state().interpolation));
  // A pattern matrix maps user space to the pattern's pixels, so it is the inverse of tile pixel
  // to pattern space to user space.
  const cairo_matrix_t userToTile =
      toCairo(AffineTransformInvert(AffineTransformConcat(pixelToPattern, pattern.matrix)));
  cairoLibrary().cairo_pattern_set_matrix(source, &userToTile);

  CairoPathPtr kept(pathHasPoints_ ? cairoLibrary().cairo_copy_path(cr_) : nullptr);
  cairoLibrary().cairo_save(cr_);
  cairoLibrary().cairo_new_path(cr_);
  const Rect r = RectStandardize(rect);
  // The repeated tile is clipped to the standardised rectangle.
  cairoLibrary().cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairoLibrary().cairo_clip(cr_);
  paintThroughMask([&] {
    cairoLibrary().cairo_set_source(cr_, source);
    // The current alpha is applied to the whole tiled fill at once.
    cairoLibrary().cairo_paint_with_alpha(cr_, state().alpha);
  });
  cairoLibrary().cairo_restore(cr_);
  cairoLibrary().cairo_pattern_destroy(source);
  if (kept) cairoLibrary().cairo_append_path(cr_, kept.get());
}

// The whole window, which is the whole bitmap unless the context was made by createWindow.
Bitmap DrawingContext::toBitmap() const {
  return pixelsOf(static_cast<int>(window_.origin.x), static_cast<int>(window_.origin.y),
                  static_cast<int>(window_.size.width), static_cast<int>(window_.size.height));
}

std::optional<Bitmap> DrawingContext::toBitmap(const Rect& region) const {
  // The region is snapped and cut to the window; an empty result gives nothing.
  const Rect r = RectIntersection(RectIntegral(region), window_);
  if (width_ <= 0 || height_ <= 0 || RectIsEmpty(r)) return std::nullopt;
  return pixelsOf(static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
                  static_cast<int>(r.size.height));
}

namespace {

// Cairo's premultiplied native-endian ARGB to straight RGBA bytes, for `w`
// pixels from `in` to `o` (which may be the same memory: each pixel is read
// whole before its bytes are written).
void StraightRowOf(const uint32_t* in, uint8_t* o, int w) {
  // Undoes premultiplication with rounding: alpha 128 and red 100 give (100*255 + 64) / 128 = 199.
  for (int x = 0; x < w; ++x, o += 4) {
    // The same byte swap turns native B G R A back into R G B A for four opaque or clear pixels.
    if (x + 4 <= w && swapFourOpaqueOrClear(reinterpret_cast<const uint8_t*>(in + x), o)) {
      x += 3;
      // Twelve bytes here plus the loop's four move on by four pixels.
      o += 12;
      continue;
    }
    const uint32_t px = in[x];
    const uint32_t a = px >> 24;
    if (a == 255) {
      // In the native word red is bits 16 to 23, green 8 to 15, blue 0 to 7.
      o[0] = static_cast<uint8_t>(px >> 16);
      o[1] = static_cast<uint8_t>(px >> 8);
      o[2] = static_cast<uint8_t>(px);
      o[3] = 255;
    } else if (a == 0) {
      o[0] = o[1] = o[2] = o[3] = 0;
    } else {
      // The minimum caps channels that were stored larger than their alpha.
      o[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (((px >> 16) & 0xff) * 255 + a / 2) / a));
      o[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (((px >> 8) & 0xff) * 255 + a / 2) / a));
      o[2] = static_cast<uint8_t>(std::min<uint32_t>(255, ((px & 0xff) * 255 + a / 2) / a));
      o[3] = static_cast<uint8_t>(a);
    }
  }
}

}  // namespace

// The w x h pixels of the surface from device pixel (x0, y0) on (within the
// window), as straight RGBA bytes.
Bitmap DrawingContext::pixelsOf(int x0, int y0, int w, int h) const {
  // Device coordinates become surface coordinates: with the window at (40, 30), device column 50
  // is surface column 10.
  x0 -= static_cast<int>(window_.origin.x);
  y0 -= static_cast<int>(window_.origin.y);
  Bitmap out;
  out.width = w;
  out.height = h;
  out.format = PixelFormat::RGBA8;
  // Output rows are packed four bytes per pixel, without cairo's padding.
  out.stride = static_cast<size_t>(w) * 4;
  out.pixels.resize(out.stride * static_cast<size_t>(h));
  // Flushed so everything drawn is in memory before it is read.
  cairoLibrary().cairo_surface_flush(surface_);
  const uint8_t* data = cairoLibrary().cairo_image_surface_get_data(surface_);
  const int stride = cairoLibrary().cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < out.height; ++y) {
    if (coverage_) {
      // Coverage is black at that alpha.
      const uint8_t* in = data + static_cast<size_t>(y0 + y) * stride + x0;
      uint8_t* o = out.row(y);
      // resize zeroed the bytes, so red, green and blue stay 0 and only alpha takes the coverage.
      for (int x = 0; x < out.width; ++x) o[4 * x + 3] = in[x];
      continue;
    }
    StraightRowOf(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y0 + y) * stride) + x0, out.row(y),
                  out.width);
  }
  return out;
}

// Ends the context: the drawing state and surface are released, and later take calls give an empty
// bitmap.
Bitmap DrawingContext::takeCoverage() {
  Bitmap out;
  if (!cr_ || !surface_ || !coverage_) return out;
  cairoLibrary().cairo_surface_flush(surface_);
  out.width = width_;
  out.height = height_;
  out.format = PixelFormat::Gray8;
  // The bitmap keeps cairo's stride, which can be wider than the width.
  out.stride = static_cast<size_t>(cairoLibrary().cairo_image_surface_get_stride(surface_));
  const bool own = !pixels_.empty() && cairoLibrary().cairo_image_surface_get_data(surface_) == pixels_.data();
  // The drawing state goes first so that its reference to the surface no longer counts.
  cairoLibrary().cairo_destroy(cr_);
  cr_ = nullptr;
  // Memory of ours that no other reference holds is moved into the bitmap; cairo does not free
  // memory a surface was created over.
  if (own && cairoLibrary().cairo_surface_get_reference_count(surface_) == 1) {
    out.pixels = std::move(pixels_);
    pixels_.clear();
  } else {
    // Otherwise the rows are copied out before the surface is released.
    const uint8_t* data = cairoLibrary().cairo_image_surface_get_data(surface_);
    out.pixels.assign(data, data + out.stride * static_cast<size_t>(height_));
  }
  cairoLibrary().cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return out;
}

Bitmap DrawingContext::takeBitmap() {
  // An ended context gives an empty bitmap.
  if (!cr_ || !surface_) return Bitmap{};
  if (coverage_) {
    // Its pixels are not of the bitmap's layout: they are converted.
    Bitmap copy = toBitmap();
    cairoLibrary().cairo_destroy(cr_);
    cr_ = nullptr;
    cairoLibrary().cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return copy;
  }
  cairoLibrary().cairo_surface_flush(surface_);
  const int stride = cairoLibrary().cairo_image_surface_get_stride(surface_);
  // Memory of ours that only this context's surface refers to (cairo keeps
  // one reference for the drawing state besides ours) becomes the bitmap's;
  // anything else is copied.
  const bool own = !pixels_.empty() && cairoLibrary().cairo_image_surface_get_data(surface_) == pixels_.data() &&
                   stride == width_ * 4;
  // Not our memory, or rows padded beyond four bytes a pixel: the pixels are copied and the
  // context stays open for drawing.
  if (!own) return toBitmap();
  cairoLibrary().cairo_destroy(cr_);
  cr_ = nullptr;
  const bool alone = cairoLibrary().cairo_surface_get_reference_count(surface_) == 1;
  // Another reference to the surface, such as a pattern still holding it, means the pixels are
  // copied out before our reference goes.
  if (!alone) {
    Bitmap copy = pixelsOf(0, 0, width_, height_);
    cairoLibrary().cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return copy;
  }
  cairoLibrary().cairo_surface_destroy(surface_);
  surface_ = nullptr;
  Bitmap out;
  out.width = width_;
  out.height = height_;
  out.format = PixelFormat::RGBA8;
  out.stride = static_cast<size_t>(width_) * 4;
  // Each row is turned straight in place: StraightRowOf reads every pixel whole before writing its
  // bytes.
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * out.stride;
    StraightRowOf(reinterpret_cast<const uint32_t*>(row), row, width_);
  }
  out.pixels = std::move(pixels_);
  pixels_.clear();
  return out;
}

// Cuts a bitmap of any format to a snapped rectangle within it, keeping the format and resolution;
// nothing for an empty or short bitmap or an empty cut.
std::optional<Bitmap> BitmapCropToRect(const Bitmap& bitmap, const Rect& rect) {
  // Every row, the last included, must hold a full stride.
  if (bitmap.empty() || bitmap.pixels.size() < bitmap.stride * bitmap.height) return std::nullopt;
  const Rect r = RectIntersection(RectIntegral(rect), RectMake(0, 0, bitmap.width, bitmap.height));
  if (RectIsEmpty(r)) return std::nullopt;
  const int x0 = static_cast<int>(r.origin.x), y0 = static_cast<int>(r.origin.y);
  const int w = static_cast<int>(r.size.width), h = static_cast<int>(r.size.height);
  Bitmap out;
  out.width = w;
  out.height = h;
  out.format = bitmap.format;
  out.dpiX = bitmap.dpiX;
  out.dpiY = bitmap.dpiY;
  // One bit at a time, as the cut may start in the middle of a byte: width 10 needs 2 bytes a row,
  // and source x = 13 reads byte 1 with mask 0x04.
  if (bitmap.format == PixelFormat::Mono1) {
    out.stride = (static_cast<size_t>(w) + 7) / 8;
    out.pixels.assign(out.stride * h, 0);
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = bitmap.row(y0 + y);
      uint8_t* o = out.row(y);
      for (int x = 0; x < w; ++x) {
        const int sx = x0 + x;
        if ((in[sx >> 3] >> (7 - (sx & 7))) & 1) o[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    return out;
  }
  // Grey is one byte a pixel, RGB three, anything else four.
  const size_t bpp = bitmap.format == PixelFormat::Gray8 ? 1 : bitmap.format == PixelFormat::RGB8 ? 3 : 4;
  out.stride = static_cast<size_t>(w) * bpp;
  out.pixels.resize(out.stride * h);
  // Each cut row is one contiguous run starting x0 pixels into its source row.
  for (int y = 0; y < h; ++y) std::memcpy(out.row(y), bitmap.row(y0 + y) + x0 * bpp, out.stride);
  return out;
}

}  // namespace vq

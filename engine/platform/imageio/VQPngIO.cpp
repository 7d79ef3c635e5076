// PNG through libpng. As with libjpeg, errors longjmp out of the library, so
// the libpng sessions below keep only plain data inside their setjmp frames.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <zlib.h>

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/imageio/VQAdler32.h"
#include "platform/imageio/VQImageIOInternal.h"
#include "platform/imageio/VQRunDeflate.h"

namespace vq::imageio::detail {

namespace {

struct PngContext {
  char message[256] = {0};
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
};

void pngError(png_structp png, png_const_charp msg) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  if (ctx) std::snprintf(ctx->message, sizeof ctx->message, "%s", msg ? msg : "error");
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  if (length > ctx->size - ctx->offset) png_error(png, "file is truncated");
  std::memcpy(out, ctx->data + ctx->offset, length);
  ctx->offset += length;
}

// The colours of an RGB or RGBA picture that has no more than 256 of them,
// in the order they first appear, with a table from colour to index. Such a
// picture (a stencil in its one colour, flat drawings, grey text) is written
// with a palette: a pixel of one to eight bits instead of three or four
// bytes deflates many times faster, and reads back as the same pixels.
class Palette {
 public:
  static constexpr size_t kMostColours = 256;

  // False when the picture has more colours than a palette holds. The
  // pixels' indices are kept as they are found, a byte each, for pack.
  bool collect(const Bitmap& image) {
    if (image.format == PixelFormat::RGBA8) return collect(image, rgbaAt);
    if (image.format == PixelFormat::RGB8) return collect(image, rgbAt);
    return false;
  }
  // The picture of `rgb` (red in the low byte) whose alpha is the grey
  // level of `coverage`: a pixel of level 0 is clear black, as a drawing's
  // bitmap has it. It never has more colours than a palette holds: each
  // grey level is one colour, so the colours are the levels in the order
  // they first appear, and the rows are packed from the coverage through a
  // table of levels, without indices kept for every pixel.
  bool collectCoverage(const Bitmap& coverage, uint32_t rgb) {
    if (coverage.format != PixelFormat::Gray8) return false;
    rgb &= 0xFFFFFFu;
    std::fill(std::begin(levelIndex_), std::end(levelIndex_), uint8_t{0});
    bool seen[256] = {};
    const size_t width = static_cast<size_t>(coverage.width);
    for (int y = 0; y < coverage.height && colours_.size() < kMostColours; ++y) {
      const uint8_t* p = coverage.row(y);
      for (size_t x = 0; x < width;) {
        const uint8_t a = p[x];
        if (!seen[a]) {
          seen[a] = true;
          levelIndex_[a] = static_cast<uint8_t>(colours_.size());
          colours_.push_back(a ? rgb | uint32_t{a} << 24 : 0u);
        }
        // Coverage runs in long stretches of one level (mostly none or
        // whole): they are passed over eight pixels at a time.
        ++x;
        const uint64_t eight = a * uint64_t{0x0101010101010101};
        for (uint64_t next; x + 8 <= width; x += 8) {
          std::memcpy(&next, p + x, 8);
          if (next != eight) break;
        }
        while (x < width && p[x] == a) ++x;
      }
    }
    if (colours_.empty()) return false;
    coverage_ = &coverage;
    rgb_ = rgb;
    for (int a = 255; a >= 0; --a)
      if (seen[a]) {
        highestLevel_ = a;
        break;
      }
    width_ = width;
    return true;
  }

  // A coverage of more levels than four bits index (a byte an index
  // whatever their order) takes its levels for its indices: the palette
  // lists every level up to the highest, in order, and rows go as they are,
  // unpacked. False for anything else.
  bool takeLevelsAsIndices() {
    if (!coverage_ || bitDepth() != 8) return false;
    colours_.clear();
    for (int a = 0; a <= highestLevel_; ++a) colours_.push_back(a ? rgb_ | static_cast<uint32_t>(a) << 24 : 0u);
    levelsAsIndices_ = true;
    return true;
  }
  // Row `y` as packed indices: the coverage's own row when its levels are
  // the indices, else packed into `scratch` (see pack).
  const uint8_t* packedRow(int y, uint8_t* scratch, size_t bytes) const {
    if (levelsAsIndices_) return coverage_->row(y);
    pack(y, scratch, bytes);
    return scratch;
  }

  const std::vector<uint32_t>& colours() const { return colours_; }
  bool opaque() const {
    for (uint32_t c : colours_)
      if ((c >> 24) != 255) return false;
    return true;
  }
  int bitDepth() const {
    const size_t n = colours_.size();
    return n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  }

  // Row `y` of the picture collected as packed palette indices into `out`.
  void pack(int y, uint8_t* out, size_t outBytes) const {
    const int depth = bitDepth();
    const uint8_t* in = nullptr;
    if (coverage_) {
      // The row's indices from its levels, at eight bits straight into the row.
      const uint8_t* levels = coverage_->row(y);
      uint8_t* indices = out;
      size_t count = std::min(outBytes, width_);
      if (depth != 8) {
        levelRow_.resize(width_);
        indices = levelRow_.data();
        count = width_;
      }
      // Stretches of one level, most of a coverage, are filled whole (eight
      // pixels looked at a time) rather than looked up pixel by pixel.
      for (size_t x = 0; x < count;) {
        const uint8_t a = levels[x];
        size_t end = x + 1;
        const uint64_t eight = a * uint64_t{0x0101010101010101};
        for (uint64_t next; end + 8 <= count; end += 8) {
          std::memcpy(&next, levels + end, 8);
          if (next != eight) break;
        }
        while (end < count && levels[end] == a) ++end;
        std::memset(indices + x, levelIndex_[a], end - x);
        x = end;
      }
      if (depth == 8) return;
      in = indices;
    } else {
      in = indices_.data() + static_cast<size_t>(y) * width_;
      if (depth == 8) {
        std::memcpy(out, in, std::min(outBytes, width_));
        return;
      }
    }
    std::memset(out, 0, outBytes);
    // Pixels per byte is 8, 4 or 2: positions go by shifts and masks.
    const int perByteShift = depth == 1 ? 3 : depth == 2 ? 2 : 1;
    const size_t inByteMask = (size_t{1} << perByteShift) - 1;
    for (size_t x = 0; x < width_; ++x) {
      // Index 0 adds nothing to the zeroed byte.
      if (in[x] == 0) continue;
      const int shift = 8 - depth * (static_cast<int>(x & inByteMask) + 1);
      out[x >> perByteShift] |= static_cast<uint8_t>(in[x] << shift);
    }
  }

 private:
  // `pixelAt(row, x)` gives a pixel as one number (see rgbaAt).
  template <typename PixelAt>
  bool collect(const Bitmap& image, const PixelAt& pixelAt) {
    width_ = static_cast<size_t>(image.width);
    // Grown a row at a time: a picture of many colours is given up early,
    // before its indices took memory.
    indices_.reserve(width_ * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* p = image.row(y);
      indices_.resize(static_cast<size_t>(y + 1) * width_);
      uint8_t* out = indices_.data() + static_cast<size_t>(y) * width_;
      for (int x = 0; x < image.width;) {
        const uint32_t c = pixelAt(p, x);
        int index = indexOf(c);
        if (index < 0) {
          if (colours_.size() == kMostColours) return false;
          index = insert(c);
        }
        // Pictures run in long stretches of one colour: the rest of a
        // stretch is passed over without looking anything up.
        const int start = x++;
        while (x < image.width && pixelAt(p, x) == c) ++x;
        std::memset(out + start, index, static_cast<size_t>(x - start));
      }
    }
    return !colours_.empty();
  }
  static constexpr size_t kSlots = 1024;  // a power of two, at least four times kMostColours

  // A pixel as one number, red in the low byte, alpha (255 for RGB) in the high one.
  static uint32_t rgbaAt(const uint8_t* row, int x) {
    const uint8_t* q = row + 4 * static_cast<size_t>(x);
    return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 | uint32_t{q[3]} << 24;
  }
  static uint32_t rgbAt(const uint8_t* row, int x) {
    const uint8_t* q = row + 3 * static_cast<size_t>(x);
    return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 | uint32_t{255} << 24;
  }
  static size_t slotOf(uint32_t c) { return (c * 2654435761u) >> 22 & (kSlots - 1); }
  int indexOf(uint32_t c) const {
    for (size_t i = slotOf(c);; i = (i + 1) & (kSlots - 1)) {
      if (index_[i] < 0) return -1;
      if (keys_[i] == c) return index_[i];
    }
  }
  int insert(uint32_t c) {
    size_t i = slotOf(c);
    while (index_[i] >= 0) i = (i + 1) & (kSlots - 1);
    keys_[i] = c;
    index_[i] = static_cast<int16_t>(colours_.size());
    colours_.push_back(c);
    return index_[i];
  }

  std::vector<uint32_t> colours_;
  std::vector<uint32_t> keys_ = std::vector<uint32_t>(kSlots, 0);
  std::vector<int16_t> index_ = std::vector<int16_t>(kSlots, -1);
  size_t width_ = 0;
  std::vector<uint8_t> indices_;  // a byte a pixel, rows one after another
  // A coverage's pixels are its levels, each level's index in levelIndex_;
  // levelRow_ holds a row's indices before they are packed below a byte.
  const Bitmap* coverage_ = nullptr;
  uint8_t levelIndex_[256] = {};
  uint32_t rgb_ = 0;
  int highestLevel_ = 0;
  bool levelsAsIndices_ = false;
  mutable std::vector<uint8_t> levelRow_;
};

struct PngWriteJob {
  const Bitmap* image;
  FILE* out;
  int colorType;
  int bitDepth;
  bool stripFiller;                  // RGBA input written as RGB
  const Palette* palette = nullptr;  // written as palette indices
  uint8_t* packedRow = nullptr;      // a row of indices, packed
  size_t packedRowBytes = 0;
  // The rows are deflated by RunRowsWriter, after compress has written the
  // chunks before them.
  bool runs = false;
  uint32_t ppmX, ppmY;
};

bool compress(const PngWriteJob& job, PngContext& ctx) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, job.out);
  if (job.palette) {
    // Differences between palette indices mean nothing: their rows go as
    // they are, at a low deflate level.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    // Page images and drawn pictures are mostly flat areas and smooth
    // gradients: the SUB filter with a low deflate level keeps the writer
    // fast. Much of deflate's time goes to moving its hash table down each
    // time 32K of input has passed; at memory level 7 that table is half
    // the default size, and level 3's longer matches more than make up for
    // it: over the corpus's pictures and page images, a ninth less time
    // than level 2 at the default memory level and files a fortieth
    // smaller, none larger.
    png_set_compression_level(png, 3);
    png_set_compression_mem_level(png, 7);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.image->width), static_cast<png_uint_32>(job.image->height),
               job.bitDepth, job.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color entries[Palette::kMostColours];
  png_byte alphas[Palette::kMostColours];
  if (job.palette) {
    const auto& colours = job.palette->colours();
    for (size_t i = 0; i < colours.size(); ++i) {
      entries[i] = png_color{static_cast<png_byte>(colours[i]), static_cast<png_byte>(colours[i] >> 8),
                             static_cast<png_byte>(colours[i] >> 16)};
      alphas[i] = static_cast<png_byte>(colours[i] >> 24);
    }
    png_set_PLTE(png, info, entries, static_cast<int>(colours.size()));
    if (!job.palette->opaque()) png_set_tRNS(png, info, alphas, static_cast<int>(colours.size()), nullptr);
  }
  png_set_pHYs(png, info, job.ppmX, job.ppmY, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (job.runs) {
    png_destroy_write_struct(&png, &info);
    return true;
  }
  if (job.stripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < job.image->height; ++y) {
    if (job.palette) {
      job.palette->pack(y, job.packedRow, job.packedRowBytes);
      png_write_row(png, job.packedRow);
    } else {
      png_write_row(png, job.image->row(y));
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void putBigEndian32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

// PNG's SUB filter: each byte less the one a pixel before it.
void subtractPixelBefore(uint8_t* __restrict out, const uint8_t* __restrict in, size_t bytes, size_t pixelBytes) {
  const size_t first = std::min(bytes, pixelBytes);
  std::memcpy(out, in, first);
  size_t k = first;
#if defined(__SSE2__)
  // Sixteen bytes at a time: pictures run to megabytes.
  for (; k + 16 <= bytes; k += 16) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k - pixelBytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_sub_epi8(now, before));
  }
#endif
  for (; k < bytes; ++k) out[k] = static_cast<uint8_t>(in[k] - in[k - pixelBytes]);
}

// The rows of a picture as one zlib stream deflated for runs and repeats
// (see VQRunDeflate.h), in IDAT chunks, then the closing IEND chunk. A
// palette's rows go as they are; other rows filtered by the difference from
// the pixel before (PNG's SUB), which makes a flat area a run of zeros and a
// gradient along the row a repeat one pixel back.
class RunRowsWriter {
 public:
  explicit RunRowsWriter(FILE* out) : out_(out) {}

  bool write(const PngWriteJob& job) {
    // The header of a stream with a 32K window and no dictionary.
    pending_ = {0x78, 0x01};
    check_ = 1;  // the Adler-32 of nothing
    if (job.palette ? !writePaletteRows(job) : !writeFilteredRows(job)) return false;
    deflater_.finish();
    uint8_t trailer[4];
    putBigEndian32(trailer, check_);
    pending_.insert(pending_.end(), trailer, trailer + 4);
    return flushChunk() && writeChunk("IEND", nullptr, 0);
  }

 private:
  bool writePaletteRows(const PngWriteJob& job) {
    const uint8_t filter = 0;  // no filter: the row's indices as they are
    for (int y = 0; y < job.image->height; ++y) {
      const uint8_t* row = job.palette->packedRow(y, job.packedRow, job.packedRowBytes);
      deflater_.add(&filter, 1);
      deflater_.add(row, job.packedRowBytes);
      check_ = Adler32(check_, &filter, 1);
      check_ = Adler32(check_, row, job.packedRowBytes);
      if (pending_.size() >= kChunkBytes && !flushChunk()) return false;
    }
    return true;
  }

  bool writeFilteredRows(const PngWriteJob& job) {
    const Bitmap& image = *job.image;
    const size_t sourceBytes = image.format == PixelFormat::RGBA8 ? 4 : image.format == PixelFormat::RGB8 ? 3 : 1;
    const size_t pixelBytes = job.stripFiller ? 3 : sourceBytes;
    const size_t width = static_cast<size_t>(image.width);
    const size_t rowBytes = 1 + width * pixelBytes;
    // The filtered row and the one above it, each its filter byte first.
    std::vector<uint8_t> rows(2 * rowBytes);
    std::vector<uint8_t> plain(pixelBytes != sourceBytes ? width * pixelBytes : 0);
    for (int y = 0; y < image.height; ++y) {
      uint8_t* row = rows.data() + (y % 2) * rowBytes;
      const uint8_t* above = y > 0 ? rows.data() + ((y + 1) % 2) * rowBytes : nullptr;
      const uint8_t* source = image.row(y);
      if (pixelBytes != sourceBytes) {
        // Opaque RGBA written as RGB: each pixel without its alpha.
        for (size_t x = 0; x < width; ++x) std::memcpy(plain.data() + 3 * x, source + 4 * x, 3);
        source = plain.data();
      }
      subtractPixelBefore(row + 1, source, width * pixelBytes, pixelBytes);
      row[0] = 1;  // SUB
      deflater_.addRow(row, above, rowBytes, pixelBytes);
      check_ = Adler32(check_, row, rowBytes);
      if (pending_.size() >= kChunkBytes && !flushChunk()) return false;
    }
    return true;
  }

 private:
  static constexpr size_t kChunkBytes = 32768;

  bool flushChunk() {
    if (pending_.empty()) return true;
    const bool written = writeChunk("IDAT", pending_.data(), pending_.size());
    pending_.clear();
    return written;
  }
  bool writeChunk(const char* type, const uint8_t* data, size_t size) {
    uint8_t head[8];
    putBigEndian32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    putBigEndian32(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, sizeof head, out_) == sizeof head &&
           (size == 0 || std::fwrite(data, 1, size, out_) == size) &&
           std::fwrite(tail, 1, sizeof tail, out_) == sizeof tail;
  }

  FILE* out_;
  uint32_t check_ = 1;
  std::vector<uint8_t> pending_;  // deflated bytes not yet in a chunk
  RunDeflater deflater_{pending_};
};

struct PngHeader {
  int width = 0, height = 0, channels = 0;
  double dpiX = 72, dpiY = 72;
};

// With `rows` null only the header is read (with the output transforms applied).
bool decompress(PngContext& ctx, PngHeader& header, png_bytep* rows) {
  ctx.offset = 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &ctx, pngRead);
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxDimension), static_cast<png_uint_32>(kMaxDimension));
  png_read_info(png, info);
  int colorType = png_get_color_type(png, info);
  png_set_expand(png);  // palette -> RGB, grey below 8 bits -> 8 bits, tRNS -> alpha
  png_set_strip_16(png);
  bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (!(colorType & PNG_COLOR_MASK_COLOR) && hasAlpha) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header.width = static_cast<int>(png_get_image_width(png, info));
  header.height = static_cast<int>(png_get_image_height(png, info));
  header.channels = png_get_channels(png, info);
  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER && rx > 0 && ry > 0) {
    header.dpiX = dpiFromPixelsPerMetre(rx);
    header.dpiY = dpiFromPixelsPerMetre(ry);
  }
  if (rows) {
    png_read_image(png, rows);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool writePng(const Bitmap& image, AtomicFile& file, const WriteOptions& options) {
  PngWriteJob job{};
  job.image = &image;
  job.out = file.stream();
  job.bitDepth = 8;
  switch (image.format) {
    case PixelFormat::Gray8:
      job.colorType = PNG_COLOR_TYPE_GRAY;
      break;
    case PixelFormat::Mono1:
      job.colorType = PNG_COLOR_TYPE_GRAY;
      job.bitDepth = 1;
      break;
    case PixelFormat::RGB8:
      job.colorType = PNG_COLOR_TYPE_RGB;
      break;
    case PixelFormat::RGBA8:
      job.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
      break;
  }
  Palette palette;
  std::vector<uint8_t> packedRow;
  const bool collected = options.coverageColour && image.format == PixelFormat::Gray8
                             ? palette.collectCoverage(image, *options.coverageColour)
                             : palette.collect(image);
  if (!collected) {
    // A palette knows whether the picture is opaque; without one it is
    // looked over for that (an opaque one goes without its alpha).
    if (image.format == PixelFormat::RGBA8 && isOpaque(image)) {
      job.stripFiller = true;
      job.colorType = PNG_COLOR_TYPE_RGB;
    }
    job.runs = PictureRunsScope::open() && image.format != PixelFormat::Mono1;
  } else {
    job.palette = &palette;
    job.runs = PictureRunsScope::open();
    // The runs' files differ from the full search's anyway: there a
    // coverage's palette follows its levels.
    if (job.runs) palette.takeLevelsAsIndices();
    job.colorType = PNG_COLOR_TYPE_PALETTE;
    job.bitDepth = palette.bitDepth();
    job.stripFiller = false;
    job.packedRowBytes = (static_cast<size_t>(image.width) * static_cast<size_t>(job.bitDepth) + 7) / 8;
    packedRow.resize(job.packedRowBytes);
    job.packedRow = packedRow.data();
  }
  job.ppmX = pixelsPerMetre(options.dpiX);
  job.ppmY = pixelsPerMetre(options.dpiY);
  if (!job.out) {
    VQDiagnose(VQDiagnosticCategory::Image, "PNG: cannot open the output file");
    return false;
  }
  PngContext ctx;
  if (!compress(job, ctx)) {
    VQDiagnose(VQDiagnosticCategory::Image,
               std::string("PNG: ") + (ctx.message[0] ? ctx.message : "cannot create the writer"));
    return false;
  }
  if (job.runs && !RunRowsWriter(job.out).write(job)) {
    VQDiagnose(VQDiagnosticCategory::Image, "PNG: cannot deflate the rows");
    return false;
  }
  return std::ferror(job.out) == 0;
}

std::optional<Bitmap> readPng(const uint8_t* data, size_t size) {
  PngContext ctx;
  ctx.data = data;
  ctx.size = size;
  PngHeader header;
  if (!decompress(ctx, header, nullptr)) {
    VQDiagnose(VQDiagnosticCategory::Image, std::string("PNG: ") + ctx.message);
    return std::nullopt;
  }
  if (!acceptableSize(static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height), "PNG"))
    return std::nullopt;
  PixelFormat format;
  switch (header.channels) {
    case 1:
      format = PixelFormat::Gray8;
      break;
    case 3:
      format = PixelFormat::RGB8;
      break;
    case 4:
      format = PixelFormat::RGBA8;
      break;
    default:
      VQDiagnose(VQDiagnosticCategory::Image, "PNG: unexpected channel count " + std::to_string(header.channels));
      return std::nullopt;
  }
  Bitmap out = Bitmap::make(header.width, header.height, format);
  std::vector<png_bytep> rows(static_cast<size_t>(header.height));
  for (int y = 0; y < header.height; ++y) rows[static_cast<size_t>(y)] = out.row(y);
  if (!decompress(ctx, header, rows.data())) {
    VQDiagnose(VQDiagnosticCategory::Image, std::string("PNG: ") + ctx.message);
    return std::nullopt;
  }
  out.dpiX = header.dpiX;
  out.dpiY = header.dpiY;
  return out;
}

}  // namespace vq::imageio::detail

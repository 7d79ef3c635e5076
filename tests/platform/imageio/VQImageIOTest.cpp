/*
 * Round-trips generated bitmaps through writeImageFile and readImageFile for each file type and
 * pixel format, then checks header bytes to confirm where resolution, colour type and compression
 * are stored. Small helpers build sample images, compare pictures channel by channel as RGBA, read
 * whole files and decode big- and little-endian words. kFormats describes each type: whether it is
 * exact, whether it keeps alpha and resolution, and how much error is tolerated. Further tests
 * cover palette PNGs with and without PictureRunsScope, coverage written in a colour, CMYK JPEG
 * input, failed writes, damaged input and the type-key lookup.
 */
#include "platform/imageio/VQImageIO.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <optional>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using vq::Bitmap;
using vq::PixelFormat;
using vq::imageio::ImageFileType;
namespace fs = std::filesystem;

// Odd sizes so that row padding (BMP, Mono1) and partial bytes are exercised.
constexpr int kW = 37;
constexpr int kH = 23;

// Builds a kW by kH test image in the given format, with gradients in red and green and a diagonal
// ramp in blue. Red spans 0 to 255 across the width, so x = 36 gives 36 * 255 / 36 = 255, and
// green does the same down the height.
Bitmap sample(PixelFormat f, bool translucent = true) {
  Bitmap b = Bitmap::make(kW, kH, f);
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = b.row(y);
    for (int x = 0; x < kW; ++x) {
      // The blue value peaks at (36 + 22) * 4 = 232, so it never wraps past a byte.
      const uint8_t r = static_cast<uint8_t>(x * 255 / (kW - 1)), g = static_cast<uint8_t>(y * 255 / (kH - 1)),
                    bl = static_cast<uint8_t>((x + y) * 4);
      switch (f) {
        case PixelFormat::Gray8:
          p[x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xff);
          break;
        case PixelFormat::Mono1:
          // Only sets bits, with the leftmost pixel in the top bit of each byte, so unset pixels
          // keep whatever value Bitmap::make left them.
          if ((x + y) % 3 == 0) p[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        case PixelFormat::RGB8:
          p[3 * x] = r;
          p[3 * x + 1] = g;
          p[3 * x + 2] = bl;
          break;
        case PixelFormat::RGBA8:
          p[4 * x] = r;
          p[4 * x + 1] = g;
          p[4 * x + 2] = bl;
          // Alpha falls from 255 at x = 0 to 255 - 36 * 5 = 75 at the right edge, so translucent
          // samples are never fully clear.
          p[4 * x + 3] = translucent ? static_cast<uint8_t>(255 - x * 5) : 255;
          break;
      }
    }
  }
  return b;
}

// Largest channel difference between two images seen as RGBA.
int maxDifference(const Bitmap& a, const Bitmap& b) {
  // 1000 is larger than any possible channel difference (at most 255), so a size mismatch fails
  // every tolerance and exactness check.
  if (a.width != b.width || a.height != b.height) return 1000;
  // Both images are converted to RGBA8 first, so images in different pixel formats can be
  // compared, such as an RGB8 read-back against an RGBA8 source.
  Bitmap ra = vq::imageio::convertBitmap(a, PixelFormat::RGBA8), rb = vq::imageio::convertBitmap(b, PixelFormat::RGBA8);
  int worst = 0;
  for (size_t i = 0; i < ra.pixels.size(); ++i)
    worst = std::max(worst, std::abs(int(ra.pixels[i]) - int(rb.pixels[i])));
  return worst;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores its numbers big-endian and BMP stores them little-endian, so one decoder is used for
// each.
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t le32(const uint8_t* p) {
  return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Counts the entries in dir whose names begin with the prefix; FailedWritesLeaveNothingBehind
// expects zero after its writes.
size_t leftovers(const fs::path& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with(".vqpapyrant-");
  return n;
}

// One row of expectations for a file type; tolerance is read only when lossless is false, and
// keepsDpi decides whether the resolution is checked after reading back.
struct FormatCase {
  ImageFileType type;
  const char* ext;
  bool lossless;  // pixels come back exactly
  bool keepsAlpha;
  int tolerance;  // when not lossless
  bool keepsDpi;
};

const FormatCase kFormats[] = {
    {ImageFileType::PNG, "png", true, true, 0, true},       {ImageFileType::BMP, "bmp", true, true, 0, true},
    {ImageFileType::TIFF, "tiff", true, true, 0, true},     {ImageFileType::TGA, "tga", true, true, 0, false},
    {ImageFileType::JPEG2000, "jp2", true, true, 0, false}, {ImageFileType::JPEG, "jpg", false, false, 40, true},
    {ImageFileType::GIF, "gif", false, false, 64, false},  // median cut over >256 colours
};
const PixelFormat kPixelFormats[] = {PixelFormat::Gray8, PixelFormat::Mono1, PixelFormat::RGB8, PixelFormat::RGBA8};

TEST(ImageIO, EveryFormatAndPixelFormatRoundTrips) {
  vqtest::ScratchDir dir;
  for (const auto& fc : kFormats) {
    for (PixelFormat pf : kPixelFormats) {
      SCOPED_TRACE(std::string(fc.ext) + " pixel format " + std::to_string(int(pf)));
      // Every type is written with the translucent sample, including the types whose keepsAlpha is
      // false.
      const Bitmap source = sample(pf);
      const fs::path file = dir / (std::string("img") + std::to_string(int(pf)) + "." + fc.ext);
      vq::imageio::WriteOptions opts;
      opts.dpiX = 144;
      opts.dpiY = 200;
      opts.quality = 0.95f;
      ASSERT_TRUE(vq::imageio::writeImageFile(source, file.string(), fc.type, opts));
      auto back = vq::imageio::readImageFile(file.string());
      ASSERT_TRUE(back.has_value());
      ASSERT_EQ(back->width, kW);
      ASSERT_EQ(back->height, kH);
      // Formats without alpha show the image as it would look on white.
      const Bitmap expected = fc.keepsAlpha ? source : vq::imageio::convertBitmap(source, PixelFormat::RGB8);
      const int diff = maxDifference(expected, *back);
      // Grey and 1-bit images have an exact palette in GIF.
      const bool exact =
          fc.lossless || (fc.type == ImageFileType::GIF && pf != PixelFormat::RGB8 && pf != PixelFormat::RGBA8);
      if (exact) {
        EXPECT_EQ(diff, 0);
      } else {
        EXPECT_LE(diff, fc.tolerance);
      }
      if (fc.keepsDpi) {
        // A tolerance of 0.05 allows for integer pixels per metre: 200 dpi becomes 7874 ppm, which
        // reads back as 7874 * 0.0254 ≈ 199.9996.
        EXPECT_NEAR(back->dpiX, 144, 0.05);
        EXPECT_NEAR(back->dpiY, 200, 0.05);
      }
    }
  }
}

TEST(ImageIO, ResolutionIsStoredInTheFormatsOwnFields) {
  vqtest::ScratchDir dir;
  const Bitmap img = sample(PixelFormat::RGB8);
  vq::imageio::WriteOptions opts;
  opts.dpiX = 144;
  opts.dpiY = 300;
  // dpi / 0.0254 rounded: 144 / 0.0254 ≈ 5669.3 and 300 / 0.0254 ≈ 11811.0.
  const uint32_t ppmX = 5669, ppmY = 11811;  // 144 and 300 dpi in pixels per metre

  ASSERT_TRUE(vq::imageio::writeImageFile(img, (dir / "a.jpg").string(), ImageFileType::JPEG, opts));
  auto jpg = slurp(dir / "a.jpg");
  ASSERT_GT(jpg.size(), 20u);
  // The first two bytes are the SOI marker; bytes 2 to 5 are the APP0 marker and its length, then
  // comes the identifier, and bytes 13 to 17 hold the density unit and the two big-endian
  // densities.
  ASSERT_EQ(std::string(jpg.begin() + 6, jpg.begin() + 11), std::string("JFIF\0", 5));
  EXPECT_EQ(jpg[13], 1);  // density unit: dots per inch
  EXPECT_EQ(jpg[14] * 256 + jpg[15], 144);
  EXPECT_EQ(jpg[16] * 256 + jpg[17], 300);

  ASSERT_TRUE(vq::imageio::writeImageFile(img, (dir / "a.png").string(), ImageFileType::PNG, opts));
  auto png = slurp(dir / "a.png");
  std::string text(png.begin(), png.end());
  size_t at = text.find("pHYs");
  ASSERT_NE(at, std::string::npos);
  // The four bytes of the chunk type are followed directly by the X and Y pixels per metre and
  // then a one-byte unit.
  EXPECT_EQ(be32(&png[at + 4]), ppmX);
  EXPECT_EQ(be32(&png[at + 8]), ppmY);
  EXPECT_EQ(png[at + 12], 1);  // unit: metre

  ASSERT_TRUE(vq::imageio::writeImageFile(img, (dir / "a.bmp").string(), ImageFileType::BMP, opts));
  auto bmp = slurp(dir / "a.bmp");
  // These are the horizontal and vertical resolution fields of the 40-byte info header, which
  // follows the 14-byte file header.
  EXPECT_EQ(le32(&bmp[38]), ppmX);
  EXPECT_EQ(le32(&bmp[42]), ppmY);

  ASSERT_TRUE(vq::imageio::writeImageFile(img, (dir / "a.tif").string(), ImageFileType::TIFF, opts));
  // libtiff reads the tags back instead of raw offsets, because TIFF places its directory at an
  // offset that varies.
  TIFF* tif = TIFFOpen((dir / "a.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  float rx = 0, ry = 0;
  uint16_t unit = 0, compression = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry);
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFClose(tif);
  EXPECT_FLOAT_EQ(rx, 144);
  EXPECT_FLOAT_EQ(ry, 300);
  EXPECT_EQ(unit, RESUNIT_INCH);
  EXPECT_EQ(compression, COMPRESSION_LZW);
}

// Expects Group 4 fax compression only for 1-bit images; grey and colour images use LZW with 8
// bits per sample and keep one sample per channel, alpha included.
TEST(ImageIO, TiffKeepsColourAndUsesGroup4OnlyForBilevel) {
  vqtest::ScratchDir dir;
  struct Row {
    PixelFormat format;
    uint16_t compression, bits, samples;
  } rows[] = {
      {PixelFormat::Mono1, COMPRESSION_CCITTFAX4, 1, 1},
      {PixelFormat::Gray8, COMPRESSION_LZW, 8, 1},
      {PixelFormat::RGB8, COMPRESSION_LZW, 8, 3},
      {PixelFormat::RGBA8, COMPRESSION_LZW, 8, 4},
  };
  for (const auto& r : rows) {
    const fs::path file = dir / ("t" + std::to_string(int(r.format)) + ".tif");
    ASSERT_TRUE(vq::imageio::writeImageFile(sample(r.format), file.string(), ImageFileType::TIFF));
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t compression = 0, bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tif);
    EXPECT_EQ(compression, r.compression);
    EXPECT_EQ(bits, r.bits);
    EXPECT_EQ(samples, r.samples);
  }
}

// With translucent set to false, every alpha is 255, so the writer may drop the channel without
// losing information.
TEST(ImageIO, OpaqueRgbaIsWrittenWithoutAlpha) {
  vqtest::ScratchDir dir;
  const Bitmap opaque = sample(PixelFormat::RGBA8, false);
  ASSERT_TRUE(vq::imageio::writeImageFile(opaque, (dir / "o.png").string(), ImageFileType::PNG));
  auto png = slurp(dir / "o.png");
  // Byte 24 of a PNG is the IHDR bit depth and byte 25 is its colour type; 2 means truecolour with
  // no alpha.
  EXPECT_EQ(png[25], 2);  // IHDR colour type: RGB
  ASSERT_TRUE(vq::imageio::writeImageFile(opaque, (dir / "o.bmp").string(), ImageFileType::BMP));
  // Byte 28 of a BMP is the bits per pixel in the info header; 24 means no alpha channel.
  EXPECT_EQ(slurp(dir / "o.bmp")[28], 24);
  auto back = vq::imageio::readImageFile((dir / "o.png").string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format, PixelFormat::RGB8);
  // maxDifference converts the RGB8 read-back to RGBA with alpha 255, which matches the opaque
  // source exactly.
  EXPECT_EQ(maxDifference(*back, opaque), 0);
}

// A PNG of few colours (a stencil in its one colour, a flat drawing) is
// written with a palette of the fewest bits that hold them, and reads back
// as exactly the same pixels, the colour under transparent ones included.
TEST(ImageIO, PngOfFewColoursIsWrittenWithAPaletteAndReadsBackTheSame) {
  vqtest::ScratchDir dir;
  struct Case {
    int colours;
    PixelFormat format;
    bool translucent;
    int bitDepth;  // 0: too many colours for a palette
  };
  // The bit depth is the smallest that holds the colour count: 1 or 2 colours take 1 bit, 3 take
  // 2, 5 to 16 take 4, 17 to 256 take 8, and 257 are too many for a palette.
  const Case cases[] = {
      {1, PixelFormat::RGBA8, true, 1},   {2, PixelFormat::RGBA8, true, 1},   {3, PixelFormat::RGBA8, true, 2},
      {5, PixelFormat::RGBA8, false, 4},  {16, PixelFormat::RGB8, false, 4},  {17, PixelFormat::RGBA8, true, 8},
      {256, PixelFormat::RGB8, false, 8}, {256, PixelFormat::RGBA8, true, 8}, {257, PixelFormat::RGBA8, true, 0},
      {257, PixelFormat::RGB8, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, pixel format " + std::to_string(int(c.format)));
    Bitmap source = Bitmap::make(kW, kH, c.format);
    const int channels = c.format == PixelFormat::RGBA8 ? 4 : 3;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Colour index k comes from a diagonal pattern over the image; each k maps to its own
        // colour below.
        const int k = (x * 7 + y * 3) % c.colours;
        uint8_t* p = source.row(y) + channels * x;
        // The blue channel separates k = 256 (0, 0, 59) from k = 0 (0, 0, 9), whose red and green
        // are both 0.
        p[0] = static_cast<uint8_t>(k % 256);
        p[1] = static_cast<uint8_t>(k * 7 % 256);
        p[2] = static_cast<uint8_t>(k / 256 * 50 + 9);
        // Every third index is fully clear but still has its own colour, so a palette that merged
        // clear entries would fail the exact comparison.
        if (channels == 4) p[3] = c.translucent ? static_cast<uint8_t>(k % 3 == 0 ? 0 : 128 + k % 100) : 255;
      }
    // Deflated for runs of one index or in full, the same pixels.
    for (const bool runs : {false, true}) {
      SCOPED_TRACE(runs ? "runs" : "full");
      // The optional is declared inside the loop, so the scope made on the "runs" pass is
      // destroyed before the next case, and open() is seen as false on each "full" pass.
      std::optional<vq::imageio::PictureRunsScope> scope;
      if (runs) scope.emplace();
      EXPECT_EQ(vq::imageio::PictureRunsScope::open(), runs);
      const fs::path file = dir / "few.png";
      ASSERT_TRUE(vq::imageio::writeImageFile(source, file.string(), ImageFileType::PNG));
      const auto png = slurp(file);
      ASSERT_GT(png.size(), 26u);
      // bitDepth 0 means no palette: PNG colour type 6 (RGBA) is expected when the source is
      // translucent, and 2 (RGB) when it is opaque.
      if (c.bitDepth) {
        EXPECT_EQ(png[25], 3);  // IHDR colour type: palette
        EXPECT_EQ(png[24], c.bitDepth);
      } else {
        EXPECT_EQ(png[25], c.translucent ? 6 : 2);
      }
      const auto back = vq::imageio::readImageFile(file.string());
      ASSERT_TRUE(back);
      EXPECT_EQ(back->format, c.translucent ? PixelFormat::RGBA8 : PixelFormat::RGB8);
      EXPECT_EQ(maxDifference(*back, source), 0);
    }
  }
}

// Rows deflated for runs of one index, in many blocks, with rows of more
// than a block's symbols, of few and of many colours, and coverages, read
// back the same.
TEST(ImageIO, PaletteRunsOverManyStretchesReadBackTheSame) {
  vqtest::ScratchDir dir;
  // A single scope lasts for the whole test, so every case below is written with runs in effect.
  const vq::imageio::PictureRunsScope runs;
  struct Case {
    int width, height, colours;
    bool coverage;
  };
  const Case cases[] = {
      {1500, 300, 200, false}, {300, 1000, 3, false}, {70001, 3, 20, false},
      {1500, 300, 256, true},  {600, 100, 40, true},  {700, 200, 2, true},
  };
  const uint32_t colour = 0x3060C0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.coverage ? " coverage" : ""));
    Bitmap source = Bitmap::make(c.width, c.height, c.coverage ? PixelFormat::Gray8 : PixelFormat::RGBA8);
    Bitmap expected = Bitmap::make(c.width, c.height, PixelFormat::RGBA8);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Stretches of one value, of lengths 1 to 7 by row.
        const int k = (x / (1 + y % 7) + y) % c.colours;
        uint8_t* e = expected.row(y) + 4 * x;
        if (c.coverage) {
          // The levels are spread evenly: 256 colours step by 255 / 255 = 1, 40 step by 6 (up to
          // 234), and 2 give 0 and 255.
          const auto level = static_cast<uint8_t>(k * (255 / (c.colours - 1)));
          source.row(y)[x] = level;
          // The coverage colour is unpacked low byte first, so 0x3060C0 gives red 0xC0, green 0x60
          // and blue 0x30; level 0 leaves the pixel as Bitmap::make created it.
          if (level) e[0] = colour & 0xFF, e[1] = colour >> 8 & 0xFF, e[2] = colour >> 16 & 0xFF, e[3] = level;
        } else {
          e[0] = static_cast<uint8_t>(k), e[1] = static_cast<uint8_t>(k * 3), e[2] = static_cast<uint8_t>(255 - k);
          // Alpha alternates between 255 and 128 with the parity of k, so the palette must carry
          // partly clear entries.
          e[3] = k % 2 ? 255 : 128;
          std::memcpy(source.row(y) + 4 * x, e, 4);
        }
      }
    vq::imageio::WriteOptions options;
    // coverageColour is set only in the coverage cases; without it, the Gray8 source would not
    // represent the expected RGBA picture.
    if (c.coverage) options.coverageColour = colour;
    const fs::path file = dir / "runs.png";
    ASSERT_TRUE(vq::imageio::writeImageFile(source, file.string(), ImageFileType::PNG, options));
    const auto png = slurp(file);
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 3);  // IHDR colour type: palette
    const auto back = vq::imageio::readImageFile(file.string());
    ASSERT_TRUE(back);
    EXPECT_EQ(maxDifference(*back, expected), 0);
  }
}

// A grey coverage written in a colour is the file the RGBA picture of that
// colour (clear black where the coverage is 0) writes, byte for byte: any
// colour, padded rows, a picture all clear or all opaque, every level, and
// a few levels in stretches longer and shorter than eight pixels, for each
// palette size below a byte.
TEST(ImageIO, CoverageInAColourWritesItsColourPicture) {
  vqtest::ScratchDir dir;
  const uint32_t colours[] = {0x000000, 0x2040F0, 0xFFFFFF};
  // -1: every level; -2, -4, -16: that many levels in stretches.
  const int fills[] = {-1, 0, 255, -2, -4, -16};
  const auto levelAt = [](int fill, int x, int y) {
    if (fill >= 0) return static_cast<uint8_t>(fill);
    if (fill == -1) return static_cast<uint8_t>((x * 7 + y * 11) % 256);
    // Stretch index: pixels run for 11 on rows where y % 3 == 0 and for 5 on other rows, giving
    // stretches longer and shorter than eight pixels.
    const int stretch = (x + 3 * y) / (y % 3 == 0 ? 11 : 5);
    // The modulo is taken before the product: with -fill = 4 the levels are 0, 85, 170 and 255;
    // with 16 they are multiples of 17.
    return static_cast<uint8_t>((stretch + y) % -fill * (255 / (-fill - 1)));
  };
  for (const uint32_t colour : colours)
    for (const int fill : fills) {
      SCOPED_TRACE(std::to_string(colour) + " fill " + std::to_string(fill));
      Bitmap coverage = Bitmap::make(kW, kH, PixelFormat::Gray8);
      coverage.stride = kW + 3;  // rows padded as a drawing's surface pads them
      // The padding bytes are filled with a nonzero value, so output that read past kW in a row
      // would no longer match the picture file.
      coverage.pixels.assign(coverage.stride * kH, 0xEE);
      Bitmap picture = Bitmap::make(kW, kH, PixelFormat::RGBA8);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const uint8_t a = levelAt(fill, x, y);
          coverage.row(y)[x] = a;
          uint8_t* p = picture.row(y) + 4 * x;
          // Pixels with level 0 stay as Bitmap::make left them in the picture, which the coverage
          // file is expected to equal.
          if (a) p[0] = colour & 0xFF, p[1] = colour >> 8 & 0xFF, p[2] = colour >> 16 & 0xFF, p[3] = a;
        }
      vq::imageio::WriteOptions options;
      options.dpiX = options.dpiY = 144;
      const fs::path fromPicture = dir / "picture.png", fromCoverage = dir / "coverage.png";
      ASSERT_TRUE(vq::imageio::writeImageFile(picture, fromPicture.string(), ImageFileType::PNG, options));
      // The option is set only after the picture is written, so the two files differ only in their
      // source; the resolution is the same for both.
      options.coverageColour = colour;
      ASSERT_TRUE(vq::imageio::writeImageFile(coverage, fromCoverage.string(), ImageFileType::PNG, options));
      const auto png = slurp(fromCoverage);
      EXPECT_EQ(png, slurp(fromPicture));
      ASSERT_GT(png.size(), 26u);
      EXPECT_EQ(png[25], 3);  // IHDR colour type: palette
    }
}

TEST(ImageIO, GifWithManyColoursIsQuantisedAndStillClose) {
  vqtest::ScratchDir dir;
  Bitmap img = Bitmap::make(64, 64, PixelFormat::RGB8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = img.row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>(y * 4);
      // Red and green alone are unique for each of the 64 * 64 pixels, so the image has 4096
      // colours and must be quantised to fit GIF's 256.
      p[2] = static_cast<uint8_t>((x ^ y) * 4);
    }
  ASSERT_TRUE(vq::imageio::writeImageFile(img, (dir / "q.gif").string(), ImageFileType::GIF));
  auto back = vq::imageio::readImageFile((dir / "q.gif").string());
  ASSERT_TRUE(back);
  EXPECT_LE(maxDifference(img, *back), 64);
  EXPECT_GT(maxDifference(img, *back), 0);  // 4096 colours cannot all survive
}

// Photoshop stores CMYK JPEG samples inverted and marks the file with an
// Adobe segment; libjpeg writes that segment for CMYK by itself.
TEST(ImageIO, ReadsAdobeInvertedCmykJpeg) {
  vqtest::ScratchDir dir;
  const fs::path file = dir / "cmyk.jpg";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  // jpeg_set_defaults reads in_color_space to choose the stored colour space, so it must come
  // after the CMYK settings.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  // Left half pure cyan, right half 50% black; stored inverted.
  std::vector<uint8_t> row(16 * 4);
  for (int x = 0; x < 16; ++x) {
    // Pixels 0 to 7 are cyan (C = 255) and pixels 8 to 15 have K = 128; after inversion they are
    // stored as 0 and 127.
    const uint8_t cmyk[4] = {uint8_t(x < 8 ? 255 : 0), 0, 0, uint8_t(x < 8 ? 0 : 128)};
    for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<uint8_t>(255 - cmyk[k]);
  }
  // The same row is written for all 8 lines, so any row and any pixel inside each half show the
  // same colour.
  for (int y = 0; y < 8; ++y) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);

  auto img = vq::imageio::readImageFile(file.string());
  ASSERT_TRUE(img);
  ASSERT_EQ(img->format, PixelFormat::RGB8);
  const uint8_t* p = img->row(4);
  // Pixel 2 is in the cyan half, expected as (0, 255, 255); the tolerance of 6 allows for JPEG
  // rounding at quality 100.
  EXPECT_NEAR(p[3 * 2], 0, 6);
  EXPECT_NEAR(p[3 * 2 + 1], 255, 6);
  EXPECT_NEAR(p[3 * 2 + 2], 255, 6);
  // Pixel 12 is in the half-black half: 255 * (1 - 128/255) ≈ 127; red and blue are checked.
  EXPECT_NEAR(p[3 * 12], 127, 6);
  EXPECT_NEAR(p[3 * 12 + 2], 127, 6);
}

TEST(ImageIO, FailedWritesLeaveNothingBehind) {
  vqtest::ScratchDir dir;
  // An existing file is kept intact when the new image cannot be written.
  const fs::path existing = dir / "keep.png";
  { std::ofstream(existing) << "old"; }
  Bitmap malformed = Bitmap::make(10, 10, PixelFormat::RGB8);
  // Twenty bytes is far less than the 10 * 10 * 3 = 300 the size calls for, so the write must
  // fail.
  malformed.pixels.resize(20);
  EXPECT_FALSE(vq::imageio::writeImageFile(malformed, existing.string(), ImageFileType::PNG));
  // Three bytes is the length of "old", so the earlier file is still in place.
  EXPECT_EQ(slurp(existing).size(), 3u);

  // Too wide for GIF's and TGA's 16-bit sizes.
  Bitmap wide = Bitmap::make(70000, 1, PixelFormat::Gray8);
  for (auto type : {ImageFileType::GIF, ImageFileType::TGA}) {
    EXPECT_FALSE(vq::imageio::writeImageFile(wide, (dir / "wide").string(), type));
  }
  // The destination is a folder: the rename fails.
  fs::create_directory(dir / "folder.png");
  EXPECT_FALSE(
      vq::imageio::writeImageFile(sample(PixelFormat::RGB8), (dir / "folder.png").string(), ImageFileType::PNG));
  // A missing parent folder.
  EXPECT_FALSE(
      vq::imageio::writeImageFile(sample(PixelFormat::RGB8), (dir / "no/such/x.png").string(), ImageFileType::PNG));

  // A destination name at the file system's limit still gets its temporary twin.
  const std::string longName = std::string(250, 'n') + ".png";
  EXPECT_TRUE(vq::imageio::writeImageFile(sample(PixelFormat::RGB8), (dir / longName).string(), ImageFileType::PNG));
  EXPECT_TRUE(fs::exists(dir / longName));

  // The "wide" writes left no file, and no name with the checked prefix is left anywhere in the
  // folder.
  EXPECT_FALSE(fs::exists(dir / "wide"));
  EXPECT_EQ(leftovers(dir.path()), 0u);
}

TEST(ImageIO, DamagedFilesFailCleanly) {
  vqtest::ScratchDir dir;
  for (const auto& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    const fs::path file = dir / (std::string("d.") + fc.ext);
    ASSERT_TRUE(vq::imageio::writeImageFile(sample(PixelFormat::RGB8), file.string(), fc.type));
    const auto bytes = slurp(file);
    // Cut short: either an error or an image of the declared size, never a crash.
    for (size_t keep : {size_t(20), bytes.size() / 2, bytes.size() - 1}) {
      auto img = vq::imageio::readImageData(bytes.data(), keep, file.string());
      if (img) {
        EXPECT_EQ(img->width, kW);
        EXPECT_EQ(img->height, kH);
      }
    }
    // Twenty bytes must always fail, even for types where a longer truncated file can still
    // decode.
    EXPECT_FALSE(vq::imageio::readImageData(bytes.data(), 20, file.string()).has_value());
    // Garbage after a valid signature.
    std::vector<uint8_t> junk(bytes.begin(), bytes.begin() + 12);
    // The first 12 bytes of a real file are kept and the rest is filler, so type detection
    // succeeds while the body is garbage.
    junk.resize(400, 0xA5);
    auto img = vq::imageio::readImageData(junk.data(), junk.size(), file.string());
    if (img) {
      EXPECT_FALSE(img->empty());
    }
  }
  const uint8_t text[] = "plain text, no image";
  // sizeof includes the terminating NUL, so 21 bytes are passed in with no file name.
  EXPECT_FALSE(vq::imageio::readImageData(text, sizeof text).has_value());
  EXPECT_FALSE(vq::imageio::readImageFile((dir / "missing.png").string()).has_value());
}

TEST(ImageIO, HugeDeclaredSizesAreRefusedBeforeAllocating) {
  // BMP header claiming 100000 x 100000 pixels, with no pixel data.
  std::vector<uint8_t> bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[10] = 54;
  bmp[14] = 40;
  // Offset 10 is the pixel-data offset (54), 14 is the info header size (40), 18 and 22 are the
  // width and height, 26 is the plane count and 28 is the bits per pixel.
  const uint32_t big = 100000;
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = static_cast<uint8_t>(big >> (8 * i));
    bmp[22 + i] = static_cast<uint8_t>(big >> (8 * i));
  }
  bmp[26] = 1;
  bmp[28] = 24;
  // 100000 * 100000 * 3 bytes is about 30 GB, which must be refused from the header alone.
  EXPECT_FALSE(vq::imageio::readImageData(bmp.data(), bmp.size()).has_value());
  // And a plausible size whose pixel data is missing.
  bmp[18] = 10;
  bmp[19] = bmp[20] = bmp[21] = 0;
  bmp[22] = 10;
  bmp[23] = bmp[24] = bmp[25] = 0;
  // A 10 by 10 image at 24 bits needs rows of 30 bytes padded to 32, or 320 bytes, but nothing
  // follows the 54-byte header.
  EXPECT_FALSE(vq::imageio::readImageData(bmp.data(), bmp.size()).has_value());
}

TEST(ImageIO, TypeKeys) {
  struct {
    const char* key;
    std::optional<ImageFileType> type;
  } rows[] = {
      {"JPG", ImageFileType::JPEG},
      {"jpeg", ImageFileType::JPEG},
      {"public.jpeg", ImageFileType::JPEG},
      {"Png", ImageFileType::PNG},
      {"tif", ImageFileType::TIFF},
      {"TIFF", ImageFileType::TIFF},
      {"com.microsoft.bmp", ImageFileType::BMP},
      {"com.compuserve.gif", ImageFileType::GIF},
      {"com.truevision.tga-image", ImageFileType::TGA},
      {"public.jpeg-2000", ImageFileType::JPEG2000},
      {"JP2", ImageFileType::JPEG2000},
      {"docx", std::nullopt},
      {"", std::nullopt},
      {"jpg ", std::nullopt},
  };
  // Keys match extensions and type identifiers regardless of letter case, but trailing spaces are
  // not trimmed, so "jpg " and the empty key both give nullopt.
  for (const auto& r : rows) EXPECT_EQ(vq::imageio::imageFileTypeForKey(r.key), r.type) << r.key;
}

}  // namespace

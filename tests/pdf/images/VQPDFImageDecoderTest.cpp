/*
 * Exercises VQPDFImageDecoder end to end: image streams built by a PdfFixture go through
 * extractPDFStream, decodeImageStream, KeptJPEGData, PaintedStencil or a content parser, and the
 * tests check the resulting pixels, file extensions and file lifetimes. Extract and the delegates
 * read written files back with imageio and delete them, so each test expects the temporary root to
 * end with as many entries as it started with. A namespace-scope PrivateTemporaryRoot points
 * TMPDIR at a fresh directory. CountingDecoder swaps the decoder set on VQPDFImageXObject for a
 * counting wrapper and restores it when destroyed. Files made inside a VQPDFImageFileScope are
 * expected to outlive it only when claimed through VQPDFImageFileTracker.
 */
#include "pdf/images/VQPDFImageDecoder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/VQPDFPathUtilities.h"
#include "pdf/PdfFixture.h"
#include "pdf/VQPDFConentParser.h"
#include "pdf/VQPDFXObject.h"
#include "pdf/images/VQPDFImageFile.h"
#include "pdf/images/VQPDFImageFileTracker.h"
#include "platform/imageio/VQImageIO.h"
#include "platform/pdf/PdfDocument.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using vq::Bitmap;
using vq::PixelFormat;
using vq::VQPDFImageDecoder;
using vq::VQPDFPathUtilities;

// Every file this test writes goes to a temporary root of its own, so that
// "nothing is left behind" can be checked without other runs interfering.
struct PrivateTemporaryRoot {
  // Directory made by mkdtemp; it is removed with everything under it when the object is destroyed
  // after main returns.
  fs::path dir;
  PrivateTemporaryRoot() {
    // mkdtemp needs a name ending in XXXXXX and rewrites those six characters in place, which is
    // why a mutable std::string buffer is passed instead of the path.
    std::string pattern = (fs::temp_directory_path() / "vq-images-test-XXXXXX").string();
    if (::mkdtemp(pattern.data())) dir = pattern;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~PrivateTemporaryRoot() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor during
    // static destruction.
    fs::remove_all(dir, ec);
  }
};
// Namespace-scope object, so the directory is made and TMPDIR is set during static initialisation,
// before gtest runs any test body.
const PrivateTemporaryRoot gRoot;

// An embedded JBIG2 stream: a page information segment and one immediate
// generic region coded with MMR (Group 4 fax coding, black = 1).
std::string Jbig2WithMMR(const std::string& g4, uint32_t w, uint32_t h) {
  std::string out;
  // Appends a value as four big-endian bytes; for example, 32 becomes 00 00 00 20.
  auto u32 = [](std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
  };
  // Each segment is written as its number (4 bytes), a type byte, a referred-to byte, a page byte
  // and the data length (4 bytes), followed by the data itself.
  auto segment = [&](uint32_t number, uint8_t type, const std::string& data) {
    u32(out, number);
    out.push_back(static_cast<char>(type));
    out.push_back(0);  // refers to no segment
    out.push_back(1);  // page 1
    u32(out, static_cast<uint32_t>(data.size()));
    out += data;
  };
  std::string page, region;
  // Page information data: width, height and two zero words, then three zero bytes for the flags
  // and striping fields.
  u32(page, w), u32(page, h), u32(page, 0), u32(page, 0);
  page += std::string("\0\0\0", 3);  // flags, striping
  // Region information: width and height, with an x, y offset of 0, so the region covers the whole
  // page.
  u32(region, w), u32(region, h), u32(region, 0), u32(region, 0);
  region.push_back(0);  // combination: OR
  region.push_back(1);  // MMR
  region += g4;
  // Segment 0 describes the page and segment 1 carries the fax data. The third segment, of type
  // 49, carries no data.
  segment(0, 48, page);
  segment(1, 38, region);
  segment(2, 49, "");
  return out;
}

// Writes the bitmap through the library exporter into a scratch directory, using the type name as
// the extension, and returns the file's bytes. EXPECT_TRUE is used because gtest's ASSERT macros
// only compile in functions returning void.
std::string Encode(const Bitmap& b, const char* type) {
  vqtest::ScratchDir dir;
  const fs::path p = dir / (std::string("image.") + type);
  EXPECT_TRUE(VQPDFExportCGImageToFileWithDestination_VQLib(b, p.string(), type, 72, 72, 1.0f));
  return vqtest::readFile(p);
}

// Fills every pixel of an RGB8 bitmap with one colour. Each row is reached through row(y), so any
// padding at the end of a row is left untouched.
Bitmap Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Bitmap bm = Bitmap::make(w, h, PixelFormat::RGB8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bm.row(y) + 3 * x;
      p[0] = r, p[1] = g, p[2] = b;
    }
  return bm;
}

struct Pixel {
  int r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}
// Reads one pixel as RGBA ints. Grey is copied into r, g and b, and formats without alpha get 255.
// Any other format, such as Mono1, yields an all-zero Pixel, so checks through At only pass on
// Gray8, RGB8 or RGBA8 bitmaps.
Pixel At(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.row(y);
  switch (b.format) {
    case PixelFormat::Gray8:
      return {p[x], p[x], p[x], 255};
    case PixelFormat::RGB8:
      return {p[3 * x], p[3 * x + 1], p[3 * x + 2], 255};
    case PixelFormat::RGBA8:
      return {p[4 * x], p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]};
    default:
      return {};
  }
}

// Decodes through the file writer and reads the file back.
struct Written {
  std::string path;
  Bitmap image;
};
// Returns nullopt when the decoder writes no file or the file cannot be read back. Otherwise the
// file is deleted after reading, so callers keep only its path and pixels.
std::optional<Written> Extract(const vq::pdf::Object& stream, const vq::pdf::Object& colorSpaces = {}) {
  auto path = VQPDFImageDecoder::extractPDFStream(stream, colorSpaces);
  if (!path) return std::nullopt;
  auto image = vq::imageio::readImageFile(*path);
  // A file that was written but cannot be read is reported as a failure naming the path, not
  // skipped silently.
  EXPECT_TRUE(image) << *path;
  if (!image) return std::nullopt;
  Written w{*path, *image};
  fs::remove(*path);
  return w;
}

TEST(ImageDecoder, RawSamplesThroughColourSpacesAndDecodeArrays) {
  vqtest::PdfFixture pdf;
  // Each row pairs an unfiltered stream dictionary with its raw sample bytes, so the decoder sees
  // the samples exactly as given.
  struct Row {
    const char* name;
    std::string dict;
    std::string data;
    std::vector<Pixel> expected;  // first pixels of the first row
  } rows[] = {
      {"rgb 8",
       "<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
       std::string("\xff\x00\x00\x00\x80\xff", 6),
       {{255, 0, 0, 255}, {0, 128, 255, 255}}},
      {"no space, 1 bit is grey",
       "<< /Width 8 /Height 1 /BitsPerComponent 1 >>",
       "\x0f",
       {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"no space, 8 bit is rgb", "<< /Width 1 /Height 1 /BitsPerComponent 8 >>", "\x10\x20\x30", {{16, 32, 48, 255}}},
      {"gray 2 bit",
       "<< /Width 4 /Height 1 /BitsPerComponent 2 /ColorSpace /DeviceGray >>",
       "\x1b",
       {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
      {"gray 4 bit",
       "<< /Width 2 /Height 1 /BitsPerComponent 4 /ColorSpace /DeviceGray >>",
       "\xf0",
       {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"gray 16 bit",
       "<< /Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray >>",
       std::string("\xff\xff\x00\x00", 4),
       {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"decode inverts",
       "<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0] >>",
       std::string("\x00\xff", 2),
       {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"indexed",
       "<< /Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] >>",
       std::string("\x00\x01\x07", 3),
       {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}},
      {"cmyk",
       "<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceCMYK >>",
       std::string("\x00\x00\x00\x00", 4),
       {{255, 255, 255, 255}}},
      {"short data is zero-filled",
       "<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0] >>",
       "\x00",
       {{255, 255, 255, 255}, {255, 255, 255, 255}}},
  };
  // Worked cases: 1-bit 0x0f is 00001111, giving four black pixels then white. 2-bit 0x1b is 00 01
  // 10 11, scaled by 255/3 to 0, 85, 170 and 255. Decode [1 0] maps 0 to 255. The palette has
  // hival 1, and index 7 is expected to give entry 1, green. The 2x2 grey image gets one byte of
  // four; the rest read as 0 and are inverted to 255.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto w = Extract(pdf.stream(row.dict, row.data));
    ASSERT_TRUE(w);
    // Raw samples are expected to be written as PNG, whatever their depth or colour space.
    EXPECT_EQ(fs::path(w->path).extension(), ".png");
    for (size_t i = 0; i < row.expected.size(); ++i)
      EXPECT_EQ(At(w->image, static_cast<int>(i), 0), row.expected[i]) << i;
  }
}

TEST(ImageDecoder, MasksMakeTransparentPNGs) {
  vqtest::PdfFixture pdf;
  auto smask = pdf.streamHandle("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x80");
  auto stencil = pdf.streamHandle("<< /Width 2 /Height 1 /ImageMask true >>", "\x40");  // 0 1: paints left
  // Builds a new 2x1 RGB stream on each call, (10,30,50) then (200,200,200), so a mask attached
  // below to one copy does not reach the others.
  auto image = [&](const std::string& extra) {
    auto h = pdf.streamHandle("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB " + extra + " >>",
                              std::string("\x0a\x1e\x32\xc8\xc8\xc8", 6));
    return h;
  };
  auto withSMask = image("");
  withSMask.getDict().replaceKey("/SMask", smask);
  // Same grey 128 soft mask, plus a black Matte, so the image colours are taken as already blended
  // with black.
  auto matteMask =
      pdf.streamHandle("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Matte [0 0 0] >>", "\x80");
  auto withMatte = image("");
  withMatte.getDict().replaceKey("/SMask", matteMask);
  auto withStencil = image("");
  withStencil.getDict().replaceKey("/Mask", stencil);
  struct Row {
    const char* name;
    vq::pdf::Object stream;
    Pixel left, right;
  } rows[] = {
      {"colour key", pdf.wrap(image("/Mask [10 20 30 40 50 60]")), {10, 30, 50, 0}, {200, 200, 200, 255}},
      {"soft mask scaled to the image", pdf.wrap(withSMask), {10, 30, 50, 128}, {200, 200, 200, 128}},
      {"soft mask with a matte: colours un-blended", pdf.wrap(withMatte), {19, 59, 99, 128}, {255, 255, 255, 128}},
      {"stencil mask", pdf.wrap(withStencil), {10, 30, 50, 255}, {200, 200, 200, 0}},
      {"image mask without BitsPerComponent, Mask ignored",
       pdf.stream("<< /Width 2 /Height 1 /ImageMask true /Mask [0 1] >>", "\x40"),
       {0, 0, 0, 255},
       {0, 0, 0, 0}},
      {"image mask, inverted decode",
       pdf.stream("<< /Width 2 /Height 1 /ImageMask true /Decode [1 0] >>", "\x40"),
       {0, 0, 0, 0},
       {0, 0, 0, 255}},
  };
  // Colour key [10 20 30 40 50 60] gives the ranges 10–20, 30–40 and 50–60, which hold only the
  // left pixel. The 1x1 soft mask of 128 is stretched across both pixels. With a black matte and
  // alpha 128, red 10 becomes 10*255/128 = 19.9, kept as 19, and 200 goes past 255 and is held at
  // 255.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto w = Extract(row.stream);
    ASSERT_TRUE(w);
    // Every masked result is expected in a file whose name carries this prefix.
    EXPECT_NE(w->path.find("IMG_After_SMask_"), std::string::npos);
    for (int x = 0; x < 2; ++x) {
      const Pixel want = x == 0 ? row.left : row.right;
      const Pixel got = At(w->image, x, 0);
      EXPECT_EQ(got.a, want.a) << x;
      // Where the expected alpha is 0, only alpha is compared; the colour under a transparent
      // pixel is left unchecked.
      if (want.a > 0) {
        EXPECT_EQ(got, want) << x;  // colour of what shows
      }
    }
  }
}

TEST(ImageDecoder, EncodedFiltersDecodeAndFilesMatchTheirNames) {
  vqtest::PdfFixture pdf;
  const Bitmap orange = Solid(16, 8, 250, 120, 10);
  const std::string jpeg = Encode(orange, "jpeg");
  const std::string jp2 = Encode(orange, "jp2");

  // A bilevel picture, left half black, as Group 4 fax data.
  Bitmap mono = Bitmap::make(32, 4, PixelFormat::Mono1);
  // Mono1 packs eight pixels per byte, most significant bit first, so bytes 2 and 3 of each 4-byte
  // row hold pixels 16 to 31. Setting them to 1 makes those pixels white.
  for (int y = 0; y < 4; ++y) mono.row(y)[2] = mono.row(y)[3] = 0xff;  // right half white
  // The test gets its Group 4 data by encoding to TIFF; the strip is then read raw, without
  // decompression.
  const std::string tiffBytes = Encode(mono, "tiff");
  std::string fax;
  {
    vqtest::ScratchDir dir;
    std::ofstream(dir / "f.tif", std::ios::binary) << tiffBytes;
    TIFF* t = TIFFOpen((dir / "f.tif").c_str(), "r");
    ASSERT_TRUE(t);
    uint16_t compression = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    // The raw strip is bare G4 data only when the writer chose CCITT Group 4, so the test stops
    // otherwise.
    ASSERT_EQ(compression, COMPRESSION_CCITTFAX4);
    fax.resize(static_cast<size_t>(TIFFRawStripSize(t, 0)));
    // TIFFRawStripSize gives the stored size; the second resize trims the buffer to the count
    // TIFFReadRawStrip returned.
    fax.resize(static_cast<size_t>(TIFFReadRawStrip(t, 0, fax.data(), static_cast<tmsize_t>(fax.size()))));
    TIFFClose(t);
  }
  // The TIFF writer stores min-is-white or min-is-black; either way the fax
  // codes black runs, which BlackIs1 false turns into 0 samples.
  struct Row {
    const char* name;
    vq::pdf::Object stream;
    const char* extension;
    Pixel probe;  // at (0, 0)
    int width, height;
  } rows[] = {
      {"DCT kept as JPEG",
       pdf.stream("<< /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode >>", jpeg),
       ".jpeg",
       {250, 120, 10, 255},
       16,
       8},
      {"DCT with a colour key becomes PNG",
       pdf.stream("<< /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode "
                  "/Mask [0 255 0 255 0 255] >>",
                  jpeg),
       ".png",
       {250, 120, 10, 0},
       16,
       8},
      {"DCT with an inverting Decode is re-encoded",
       pdf.stream("<< /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode "
                  "/Decode [1 0 1 0 1 0] >>",
                  jpeg),
       ".jpeg",
       {5, 135, 245, 255},
       16,
       8},
      {"JPX without BitsPerComponent or ColorSpace",
       pdf.stream("<< /Width 16 /Height 8 /Filter /JPXDecode >>", jp2),
       ".png",
       {250, 120, 10, 255},
       16,
       8},
      {"JBIG2 (MMR region)",
       pdf.stream("<< /Width 32 /Height 4 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode >>",
                  Jbig2WithMMR(fax, 32, 4)),
       ".png",
       {0, 0, 0, 255},
       32,
       4},
      {"CCITT G4",
       pdf.stream("<< /Width 32 /Height 4 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                  "/DecodeParms << /K -1 /Columns 32 /Rows 4 >> >>",
                  fax),
       ".png",
       {0, 0, 0, 255},
       32,
       4},
  };
  // The colour key [0 255 0 255 0 255] covers every colour, so each pixel becomes transparent. The
  // inverting Decode turns 250,120,10 into 5,135,245. The JBIG2 row wraps the same G4 bytes as the
  // CCITT row, where /K -1 selects pure two-dimensional coding.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto w = Extract(row.stream);
    ASSERT_TRUE(w);
    EXPECT_EQ(fs::path(w->path).extension(), row.extension);
    EXPECT_EQ(w->image.width, row.width);
    EXPECT_EQ(w->image.height, row.height);
    const Pixel p = At(w->image, 0, 0);
    EXPECT_EQ(p.a, row.probe.a);
    // Colour is compared only for visible probes, with a tolerance of 6 to absorb JPEG loss.
    if (row.probe.a) {
      EXPECT_NEAR(p.r, row.probe.r, 6);
      EXPECT_NEAR(p.g, row.probe.g, 6);
      EXPECT_NEAR(p.b, row.probe.b, 6);
    }
  }
  // The bilevel pictures: left half black, right half white.
  for (size_t i : {size_t{4}, size_t{5}}) {
    auto w = Extract(rows[i].stream);
    ASSERT_TRUE(w);
    EXPECT_EQ(At(w->image, 15, 3), (Pixel{0, 0, 0, 255})) << rows[i].name;
    EXPECT_EQ(At(w->image, 16, 0), (Pixel{255, 255, 255, 255})) << rows[i].name;
    EXPECT_EQ(At(w->image, 31, 3), (Pixel{255, 255, 255, 255})) << rows[i].name;
  }
}

// A JPEG is written as it is without its pixels being decoded exactly
// where decoding them would write it as it is: the header-only decision
// agrees with the full decoding's, and keeps the stream's own bytes.
TEST(ImageDecoder, JPEGsKeptWithoutDecodingAreThoseDecodingKeeps) {
  vqtest::PdfFixture pdf;
  const std::string rgb = Encode(Solid(16, 8, 250, 120, 10), "jpeg");
  Bitmap grey = Bitmap::make(16, 8, PixelFormat::Gray8);
  std::fill(grey.pixels.begin(), grey.pixels.end(), 90);
  const std::string gray = Encode(grey, "jpeg");
  // A second grey JPEG, used as the data of the soft mask stream below.
  const std::string mask = Encode(grey, "jpeg");
  const QPDFObjectHandle smask = pdf.streamHandle(
      "<< /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode >>", mask);
  const std::string icc3 = "[/ICCBased << /N 3 /Alternate /DeviceRGB >>]";
  // data refers to rgb or gray, both of which outlive rows. kept says whether the stream's JPEG
  // bytes should be reused unchanged.
  struct Row {
    const char* name;
    std::string dict;
    const std::string& data;
    bool kept;
    bool softMask = false;
  } rows[] = {
      {"RGB", "/ColorSpace /DeviceRGB", rgb, true},
      {"grey", "/ColorSpace /DeviceGray", gray, true},
      {"no colour space", "", rgb, true},
      {"ICC-based, three components", "/ColorSpace " + icc3, rgb, true},
      {"calibrated RGB", "/ColorSpace [/CalRGB << /WhitePoint [0.95 1 1.09] >>]", rgb, true},
      {"a space of other components than the data's", "/ColorSpace /DeviceCMYK", rgb, true},
      {"an inverting Decode", "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]", rgb, false},
      {"a colour key", "/ColorSpace /DeviceRGB /Mask [0 255 0 255 0 255]", rgb, false},
      {"a soft mask", "/ColorSpace /DeviceRGB", rgb, false, true},
      {"an indexed space", "/ColorSpace [/Indexed /DeviceRGB 255 <00>]", gray, false},
      {"a stencil", "/ImageMask true", gray, false},
  };
  // The CMYK row expects the three-component RGB data to be kept, even though the declared space
  // has four components. Decode arrays, colour keys, soft masks, indexed spaces and stencils each
  // rule keeping out.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QPDFObjectHandle handle =
        pdf.streamHandle("<< /Width 16 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode " + row.dict + " >>", row.data);
    if (row.softMask) handle.getDict().replaceKey("/SMask", smask);
    const vq::pdf::Object stream = pdf.wrap(handle);
    // KeptJPEGData decides without decoding pixels. When it keeps data, the bytes must be the
    // stream's own.
    const auto kept = VQPDFImageDecoder::KeptJPEGData(stream, {});
    EXPECT_EQ(kept.has_value(), row.kept);
    if (kept) {
      EXPECT_EQ(*kept, row.data);
    }
    std::string error;
    // The full decode must reach the same verdict: a result with no mask and non-empty jpegData
    // counts as kept.
    const auto decoded = VQPDFImageDecoder::decodeImageStream(stream, {}, false, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(!decoded->hasMask && !decoded->jpegData.empty(), row.kept);
  }
  // A header that is no JPEG's is decoded (and so refused) as before.
  EXPECT_FALSE(VQPDFImageDecoder::KeptJPEGData(
      pdf.stream("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode >>",
                 "not a jpeg"),
      {}));
}

TEST(ImageDecoder, UndecodableImagesLeaveNoFile) {
  vqtest::PdfFixture pdf;
  // Counts the entries in the temporary root so the test can check that failed decodes leave no
  // partial file.
  const auto before = std::distance(fs::directory_iterator(VQPDFPathUtilities::temporaryRoot()), {});
  // Each row must fail: no Width; 10^10 and 1.6*10^9 samples backed by one byte; a depth of 3
  // bits; and DCT, JPX and JBIG2 data that is not of its kind.
  const char* rows[][2] = {
      {"<< /Height 1 /BitsPerComponent 8 >>", "\x00"},
      {"<< /Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x00"},
      {"<< /Width 40000 /Height 40000 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x00"},
      {"<< /Width 1 /Height 1 /BitsPerComponent 3 /ColorSpace /DeviceGray >>", "\x00"},
      {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode >>", "not a jpeg"},
      {"<< /Width 1 /Height 1 /Filter /JPXDecode >>", "not jpeg 2000"},
      {"<< /Width 1 /Height 1 /BitsPerComponent 1 /Filter /JBIG2Decode >>", "not jbig2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    auto image = std::make_shared<vq::VQPDFImageXObject>(pdf.stream(row[0], row[1]), "Im1");
    // parseImage records the written file in cachedImagePath, so an empty path means no file was
    // kept.
    VQPDFImageDecoder::parseImage(*image, {});
    EXPECT_TRUE(image->cachedImagePath.empty());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(VQPDFPathUtilities::temporaryRoot()), {}), before);
}

TEST(ImageDecoder, UnclaimedFilesAreRemovedWhenTheScopeEnds) {
  vqtest::PdfFixture pdf;
  VQPDFImageDecoder::install();
  auto stream = pdf.stream("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x80");
  std::string kept, dropped;
  {
    vq::VQPDFImageFileScope scope;
    // Two objects over one stream, each decoding on its own; the checks below need their two paths
    // to differ.
    vq::VQPDFImageXObject a(stream, "A"), b(stream, "B");
    a.parseImage({});
    b.parseImage({});
    kept = a.cachedImagePath, dropped = b.cachedImagePath;
    ASSERT_TRUE(fs::exists(kept) && fs::exists(dropped));
    // Only the claimed path outlives the scope; the other one is removed when the scope is
    // destroyed.
    vq::VQPDFImageFileTracker::claim(kept);
  }
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(dropped));
  fs::remove(kept);
}

// Collects the images a page paints, has them decoded and claims their files.
class ImageCollector : public vq::VQPDFConentParserDelegate {
 public:
  // Claims the file before storing the image, so it survives the VQPDFImageFileScope the parse
  // runs in. The tests delete it themselves.
  void didScanXObjectImage(vq::VQPDFConentParser*, const std::shared_ptr<vq::VQPDFImageXObject>& image) override {
    vq::VQPDFImageFileTracker::claim(image->decodedImagePath());
    images.push_back(image);
  }
  std::vector<std::shared_ptr<vq::VQPDFImageXObject>> images;
};

TEST(ImageDecoder, InlineImagesResolveNamedColourSpaces) {
  VQPDFImageDecoder::install();
  vqtest::PdfFixture pdf;
  auto resources = pdf.object("<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <0000FFFF0000>] >> >>");
  // The inline samples are the bytes 0 and 1; the NUL is appended as a char because inside the
  // literal it would end the string. /CS0 names a palette in the resources, blue then red.
  const std::string content = std::string("q 2 0 0 1 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /CS0 ID ") + '\0' + "\x01 EI Q";
  auto stream = std::make_shared<vq::pdf::ContentStream>(std::vector<std::string>{content}, resources);
  ImageCollector collector;
  vq::VQPDFConentParser parser(pdf.object("<< >>"), stream);
  parser.setDelegate(&collector);
  parser.startParser();
  ASSERT_EQ(collector.images.size(), 1u);
  const auto& image = collector.images[0];
  // Inline images get an object key beginning with EI-; rfind from position 0 only matches a
  // prefix.
  EXPECT_EQ(image->objectKey.rfind("EI-", 0), 0u);
  auto bitmap = vq::imageio::readImageFile(image->cachedImagePath);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(At(*bitmap, 0, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(At(*bitmap, 1, 0), (Pixel{255, 0, 0, 255}));
  fs::remove(image->cachedImagePath);
}

TEST(ImageDecoder, EveryCorpusImageOpensAtItsPixelSize) {
  VQPDFImageDecoder::install();
  std::set<std::string> kinds;
  int checked = 0;
  for (const auto& file : vqtest::corpusFiles()) {
    // Files whose names start with encrypted- are skipped; the rest are opened with an empty
    // password.
    if (file.filename().string().rfind("encrypted-", 0) == 0) continue;
    auto document = vq::pdf::Document::open(file.string(), "");
    ASSERT_TRUE(document) << file;
    for (int n = 1; n <= document->pageCount(); ++n) {
      auto page = document->page(n);
      ASSERT_TRUE(page);
      ImageCollector collector;
      std::vector<std::string> leftovers;
      {
        vq::VQPDFImageFileScope scope;
        auto parser = vq::VQPDFConentParser::ParserWithPage(*page);
        parser->setIsParserAnnots(0);
        parser->setDelegate(&collector);
        parser->startParser();
        // Taken while the scope is still alive, so the check after it shows whether the scope's
        // end removed these files.
        leftovers = vq::VQPDFImageFileTracker::unclaimedFiles();
      }
      for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
      for (const auto& image : collector.images) {
        SCOPED_TRACE(file.filename().string() + " page " + std::to_string(n) + " " + image->objectKey);
        ASSERT_FALSE(image->cachedImagePath.empty());
        auto bitmap = vq::imageio::readImageFile(image->cachedImagePath);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, image->width);
        EXPECT_EQ(bitmap->height, image->height);
        auto filter = image->xObjectDictionary.get("Filter");
        // Records a Filter array's last name, a single filter name, or "raw" for unfiltered
        // streams. The corpus must contain each of the three kinds checked at the end.
        kinds.insert(filter.isArray() ? filter.at(filter.size() - 1).name().value_or("?")
                                      : filter.name().value_or("raw"));
        fs::remove(image->cachedImagePath);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
  for (const char* kind : {"DCTDecode", "CCITTFaxDecode", "FlateDecode"}) EXPECT_TRUE(kinds.count(kind)) << kind;
}

// Counts the decodings of the installed decoder while it lives.
struct CountingDecoder {
  // The comma operator runs install() before decoder() is read, so saved holds the installed
  // decoder. The replacement counts each call and forwards it.
  CountingDecoder() : saved((VQPDFImageDecoder::install(), vq::VQPDFImageXObject::decoder())) {
    vq::VQPDFImageXObject::setDecoder([this](vq::VQPDFImageXObject& image, const vq::pdf::Object& colorSpaces) {
      ++decodes;
      saved(image, colorSpaces);
    });
  }
  // Restores the decoder saved at construction, so later tests see the uncounted decoder again.
  ~CountingDecoder() { vq::VQPDFImageXObject::setDecoder(saved); }
  vq::VQPDFImageXObject::Decoder saved;
  int decodes = 0;
};

}  // namespace

// With decoding off, images placed by Do (on the page and inside a form) and
// inline images are still reported with their declared size, but nothing is
// decoded and no file appears; with the default, the same page decodes each
// image stream once: the form draws the page's image again from its file.
TEST(ImageDecoder, ParsersThatSkipImagesDecodeAndWriteNothing) {
  CountingDecoder counting;
  int& decodes = counting.decodes;

  vqtest::PdfFixture pdf;
  auto image = pdf.streamHandle(
      "<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray >>",
      "\x10\x20\x30\x40\x50\x60");
  auto formResources = pdf.handle("<< >>");
  formResources.replaceKey("/XObject", pdf.handle("<< >>"));
  // The form's Im2 and the page's Im1 are the same stream handle.
  formResources.getKey("/XObject").replaceKey("/Im2", image);
  auto form = pdf.streamHandle("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "/Im2 Do");
  form.getDict().replaceKey("/Resources", formResources);
  auto xobjects = pdf.handle("<< >>");
  xobjects.replaceKey("/Im1", image);
  xobjects.replaceKey("/Fm1", form);
  auto resources = pdf.handle("<< >>");
  resources.replaceKey("/XObject", xobjects);
  // /CS /G abbreviates DeviceGray; the 2x1 inline image holds the samples 1 and 2.
  const std::string content = std::string("/Im1 Do /Fm1 Do BI /W 2 /H 1 /BPC 8 /CS /G ID ") + "\x01\x02" + " EI";
  const std::string root = VQPDFPathUtilities::temporaryRoot();

  for (bool decode : {false, true}) {
    SCOPED_TRACE(decode ? "decoding" : "not decoding");
    decodes = 0;
    const auto before = std::distance(fs::directory_iterator(root), {});
    ImageCollector collector;
    {
      vq::VQPDFImageFileScope scope;
      auto stream = std::make_shared<vq::pdf::ContentStream>(std::vector<std::string>{content}, pdf.wrap(resources));
      vq::VQPDFConentParser parser(pdf.object("<< >>"), stream);
      // Decoding is on by default; only the first pass turns it off.
      if (!decode) parser.setDecodeImages(false);
      EXPECT_EQ(parser.decodeImages(), decode);
      parser.setDelegate(&collector);
      parser.startParser();
    }
    ASSERT_EQ(collector.images.size(), 3u);
    const int sizes[][2] = {{3, 2}, {3, 2}, {2, 1}};
    for (size_t i = 0; i < 3; ++i) {
      const auto& img = *collector.images[i];
      EXPECT_EQ(img.width, sizes[i][0]);
      EXPECT_EQ(img.height, sizes[i][1]);
      // An empty cachedImagePath marks an image that was reported but not decoded.
      EXPECT_EQ(img.cachedImagePath.empty(), !decode) << i;
      if (!img.cachedImagePath.empty()) fs::remove(img.cachedImagePath);
    }
    // Both draws of the shared stream report one path, which is empty in both when decoding is
    // off.
    EXPECT_EQ(collector.images[0]->cachedImagePath, collector.images[1]->cachedImagePath);
    // The page's Im1 and the form's Im2 are one stream; the inline image
    // makes the second decoding.
    EXPECT_EQ(decodes, decode ? 2 : 0);
    // The collector claimed the files and they were deleted above, so the count must be back where
    // it started.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), before);
  }
}

// Images are decoded where they are drawn, not for naming them in the
// resources, and once per page however often a form draws them; a resource
// dictionary gives at most 2401 XObjects however many it names.
TEST(ImageDecoder, ImagesAreDecodedWhereDrawnOncePerPage) {
  CountingDecoder counting;
  int& decodes = counting.decodes;

  vqtest::PdfFixture pdf;
  auto xobjects = pdf.handle("<< >>");
  for (int i = 0; i < 3000; ++i) {
    auto image = pdf.streamHandle(
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "\x40");
    // Zero-padded names /Im0000 to /Im2999 for 3000 one-pixel images.
    xobjects.replaceKey(fmt::format("/Im{:04}", i), image);
  }
  // VQPDFXObjectCollection is expected to take 2401 of the 3000 entries.
  EXPECT_EQ(vq::VQPDFXObjectCollection(pdf.wrap(xobjects)).xObjects.size(), 2401u);

  auto formResources = pdf.handle("<< >>");
  formResources.replaceKey("/XObject", xobjects);
  // The form draws only Im0007 from the same 3000-entry resources.
  auto form = pdf.streamHandle("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "/Im0007 Do");
  form.getDict().replaceKey("/Resources", formResources);
  auto pageXObjects = pdf.handle("<< >>");
  pageXObjects.replaceKey("/Fm1", form);
  auto resources = pdf.handle("<< >>");
  resources.replaceKey("/XObject", pageXObjects);
  auto stream = std::make_shared<vq::pdf::ContentStream>(
      std::vector<std::string>{"/Fm1 Do /Fm1 Do /Fm1 Do /Fm1 Do /Fm1 Do"}, pdf.wrap(resources));
  ImageCollector collector;
  {
    vq::VQPDFImageFileScope scope;
    vq::VQPDFConentParser parser(pdf.object("<< >>"), stream);
    parser.setDelegate(&collector);
    parser.startParser();
  }
  ASSERT_EQ(collector.images.size(), 5u);
  // Five draws of the form report five images but cause a single decode, and all of them share one
  // file.
  EXPECT_EQ(decodes, 1);
  for (const auto& image : collector.images) EXPECT_EQ(image->cachedImagePath, collector.images[0]->cachedImagePath);
  EXPECT_TRUE(fs::exists(collector.images[0]->cachedImagePath));
  fs::remove(collector.images[0]->cachedImagePath);
}

namespace {

// Asks each image drawn for its file or, where `pixelsMayDo` says so for
// the draw's turn, for its pixels alone; keeps what each draw saw.
class PixelsOrFileCollector : public vq::VQPDFConentParserDelegate {
 public:
  explicit PixelsOrFileCollector(std::vector<bool> pixelsMayDo) : pixelsMayDo_(std::move(pixelsMayDo)) {}
  void didScanXObjectImage(vq::VQPDFConentParser*, const std::shared_ptr<vq::VQPDFImageXObject>& image) override {
    // pixelsMayDo_ is indexed by draw number, and draws past its end ask for the file. With {true,
    // true, false, true}, draws 0, 1 and 3 ask for pixels alone and draw 2 asks for the file.
    const bool pixelsOnly = draws.size() < pixelsMayDo_.size() && pixelsMayDo_[draws.size()];
    Draw draw;
    // Even a pixels-only draw is expected to get a path back; unwrittenPixels then holds the
    // in-memory picture, or null once it has been written.
    draw.path = image->decodedImagePath(pixelsOnly);
    draw.pixels = image->unwrittenPixels();
    draw.fileExists = !draw.path.empty() && fs::exists(draw.path);
    draws.push_back(draw);
    // Only files that exist are claimed, so a pixels-only draw gives the scope nothing to keep.
    if (draw.fileExists) vq::VQPDFImageFileTracker::claim(draw.path);
  }
  struct Draw {
    std::string path;
    std::shared_ptr<const Bitmap> pixels;
    bool fileExists = false;
  };
  std::vector<Draw> draws;

 private:
  std::vector<bool> pixelsMayDo_;
};

}  // namespace

// A picture asked for its pixels alone stays in memory, its file unwritten,
// until a draw asks for the file: that draw writes it, with the pixels the
// picture has, and the image is still decoded once a page. A JPEG kept as it
// is, which costs nothing to write, is written at once. A page that never
// asks for the file leaves none behind.
TEST(ImageDecoder, PicturesAskedForPixelsAloneAreWrittenOnlyWhenAskedForTheirFile) {
  CountingDecoder counting;
  vqtest::PdfFixture pdf;
  auto grey = pdf.streamHandle(
      "<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
      "\x10\x20\x30\x40\x50\x60");
  const std::string jpeg = Encode(Solid(4, 4, 200, 30, 60), "jpeg");
  auto photo = pdf.streamHandle(
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/Filter /DCTDecode >>",
      jpeg);
  auto xobjects = pdf.handle("<< >>");
  xobjects.replaceKey("/Im1", grey);
  xobjects.replaceKey("/Im2", photo);
  auto resources = pdf.handle("<< >>");
  resources.replaceKey("/XObject", xobjects);
  // Runs one content stream inside its own VQPDFImageFileScope, so unclaimed files are gone by the
  // time parse returns.
  const auto parse = [&](const std::string& content, PixelsOrFileCollector& collector) {
    vq::VQPDFImageFileScope scope;
    auto stream = std::make_shared<vq::pdf::ContentStream>(std::vector<std::string>{content}, pdf.wrap(resources));
    vq::VQPDFConentParser parser(pdf.object("<< >>"), stream);
    parser.setDelegate(&collector);
    parser.startParser();
  };
  const std::string root = VQPDFPathUtilities::temporaryRoot();
  const auto before = std::distance(fs::directory_iterator(root), {});

  {
    PixelsOrFileCollector collector({true, true, false, true});
    parse("/Im1 Do /Im1 Do /Im1 Do /Im2 Do", collector);
    ASSERT_EQ(collector.draws.size(), 4u);
    const auto& first = collector.draws[0];
    ASSERT_FALSE(first.path.empty());
    EXPECT_FALSE(first.fileExists);
    ASSERT_TRUE(first.pixels);
    EXPECT_EQ(collector.draws[1].path, first.path);
    // Pointer equality: the second draw gets the same in-memory bitmap, not the result of a second
    // decode.
    EXPECT_EQ(collector.draws[1].pixels, first.pixels);
    EXPECT_FALSE(collector.draws[1].fileExists);
    // The draw that needs the file writes it, and the pixels are let go.
    EXPECT_EQ(collector.draws[2].path, first.path);
    EXPECT_TRUE(collector.draws[2].fileExists);
    EXPECT_FALSE(collector.draws[2].pixels);
    const auto written = vq::imageio::readImageFile(first.path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width, first.pixels->width);
    EXPECT_EQ(written->height, first.pixels->height);
    EXPECT_EQ(written->format, first.pixels->format);
    EXPECT_EQ(written->pixels, first.pixels->pixels);
    // The written file is byte for byte the PNG encoding of those pixels.
    EXPECT_EQ(vqtest::readFile(first.path), Encode(*first.pixels, "png"));
    // Im2 is a JPEG kept as is: although asked for pixels alone, its file already exists and it
    // holds no pixels.
    EXPECT_TRUE(collector.draws[3].fileExists);
    EXPECT_FALSE(collector.draws[3].pixels);
    // One decode for Im1 across its three draws, and one for Im2.
    EXPECT_EQ(counting.decodes, 2);
    for (const auto& draw : collector.draws) fs::remove(draw.path);
  }
  {
    PixelsOrFileCollector collector({true});
    parse("/Im1 Do", collector);
    ASSERT_EQ(collector.draws.size(), 1u);
    EXPECT_TRUE(collector.draws[0].pixels);
    EXPECT_FALSE(collector.draws[0].fileExists);
  }
  // The pixels-only draw in the second block never writes, so the root ends with as many entries
  // as it started with.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), before);
}

// A stencil decoded as its bits is black (0) where it paints, whatever its
// Decode array and row padding, and painting those bits gives the very
// picture decoding makes of the stencil in that colour.
TEST(ImageDecoder, StencilsKeptAsBitsPaintAsTheirPicture) {
  vqtest::PdfFixture pdf;
  const vq::VQPDFRGB teal{0, 128, 128};
  struct Row {
    const char* name;
    vq::pdf::Object stream;
    std::vector<std::string> painted;  // per row, '#' where it paints
  } rows[] = {
      {"default decode, 11 wide: rows padded to two bytes",
       pdf.stream("<< /Width 11 /Height 2 /ImageMask true >>", std::string("\x0f\xe0\xff\x1f", 4)),
       {"####.......", "........###"}},
      {"inverted decode", pdf.stream("<< /Width 3 /Height 1 /ImageMask true /Decode [1 0] >>", "\x40"), {".#."}},
      {"inline abbreviations", pdf.stream("<< /W 2 /H 1 /IM true >>", "\x40"), {"#."}},
  };
  // An 11-pixel row takes two bytes. 0x0f 0xe0 gives 00001111 111, which paints x 0 to 3 where the
  // bits are 0. 0xff 0x1f gives 11111111 000, which paints x 8 to 10. With Decode [1 0], the
  // single 1 bit of 0x40 paints instead, giving .#.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The trailing true asks for the stencil as Mono1 bits; without it, the same call gives an
    // RGBA picture in the paint colour.
    auto bits = VQPDFImageDecoder::decodeImageStream(row.stream, {}, false, nullptr, teal, true);
    auto picture = VQPDFImageDecoder::decodeImageStream(row.stream, {}, false, nullptr, teal);
    ASSERT_TRUE(bits && picture);
    EXPECT_TRUE(bits->hasMask);
    ASSERT_EQ(bits->bitmap.format, PixelFormat::Mono1);
    ASSERT_EQ(picture->bitmap.format, PixelFormat::RGBA8);
    for (int y = 0; y < bits->bitmap.height; ++y)
      for (int x = 0; x < bits->bitmap.width; ++x) {
        // Mono1 bits are read most significant first, from byte x>>3 at bit 7-(x&7); a 1 bit is
        // white and means nothing is painted there.
        const bool white = (bits->bitmap.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
        EXPECT_EQ(white, row.painted[y][x] == '.') << x << "," << y;
        // Painted pixels are opaque teal; unpainted ones are also teal but with alpha 0.
        EXPECT_EQ(At(picture->bitmap, x, y), (Pixel{0, 128, 128, white ? 0 : 255})) << x << "," << y;
      }
    const Bitmap painted = VQPDFImageDecoder::PaintedStencil(bits->bitmap, teal);
    EXPECT_EQ(painted.width, picture->bitmap.width);
    // PaintedStencil applied to the bits must give exactly the RGBA bytes that decoding gives.
    EXPECT_EQ(painted.pixels, picture->bitmap.pixels);
  }
  // Anything but stencil bits paints nothing.
  EXPECT_TRUE(VQPDFImageDecoder::PaintedStencil(Solid(2, 2, 1, 2, 3), teal).pixels == std::vector<uint8_t>(16, 0));
}

// A stencil asked for its pixels alone keeps its bits; the draw that asks
// for its file writes the picture decoding would have written, in the
// colour it is painted in.
TEST(ImageDecoder, StencilsAskedForPixelsAloneWriteTheirPaintedPicture) {
  CountingDecoder counting;
  vqtest::PdfFixture pdf;
  // A 3x2 stencil: 0x40 is 010, which paints x 0 and 2; 0xa0 is 101, which paints x 1.
  auto stencil = pdf.streamHandle("<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /ImageMask true >>",
                                  std::string("\x40\xa0", 2));
  auto xobjects = pdf.handle("<< >>");
  xobjects.replaceKey("/Im1", stencil);
  auto resources = pdf.handle("<< >>");
  resources.replaceKey("/XObject", xobjects);
  PixelsOrFileCollector collector({true, false});
  {
    vq::VQPDFImageFileScope scope;
    // 1 0 0 rg sets the fill colour to red before both draws.
    auto stream = std::make_shared<vq::pdf::ContentStream>(std::vector<std::string>{"1 0 0 rg /Im1 Do /Im1 Do"},
                                                           pdf.wrap(resources));
    vq::VQPDFConentParser parser(pdf.object("<< >>"), stream);
    parser.setDelegate(&collector);
    parser.startParser();
  }
  ASSERT_EQ(collector.draws.size(), 2u);
  const auto& first = collector.draws[0];
  ASSERT_TRUE(first.pixels);
  EXPECT_EQ(first.pixels->format, PixelFormat::Mono1);
  EXPECT_FALSE(first.fileExists);
  ASSERT_TRUE(collector.draws[1].fileExists);
  EXPECT_EQ(collector.draws[1].path, first.path);
  const Bitmap painted = VQPDFImageDecoder::PaintedStencil(*first.pixels, vq::VQPDFRGB{255, 0, 0});
  // The file written by the second draw is the PNG of the first draw's bits painted red.
  EXPECT_EQ(vqtest::readFile(first.path), Encode(painted, "png"));
  const auto written = vq::imageio::readImageFile(first.path);
  ASSERT_TRUE(written);
  EXPECT_EQ(At(*written, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(At(*written, 1, 0).a, 0);
  EXPECT_EQ(At(*written, 1, 1), (Pixel{255, 0, 0, 255}));
  // Both draws share a single decode.
  EXPECT_EQ(counting.decodes, 1);
  fs::remove(first.path);
}

/*
 * Exercises the image file writer and reader through the exported vq functions. A bitmap written
 * under a type key must land in the format that key names, whatever the path's extension, and must
 * read back at its own size. Every failing write must print its diagnostic on stderr and leave no
 * file behind. The reader returns nothing for an empty path, a missing file or a folder, and its
 * DeviceGray variant turns pictures into Gray8. A PNG picture kept after writing is handed once to
 * the next read of that same path on the same thread, except where its pixels differ in form from
 * what the file holds.
 */
#include "pdf/images/VQPDFImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Builds an RGBA8 test bitmap whose red rises by 12 a column and green by 20 a row, so at the
// default 20 x 12 size the largest values, 228 and 220, still fit a byte; blue is fixed, and the
// alpha splits the picture into an opaque left half and a transparent right half.
vq::Bitmap colourful(int w = 20, int h = 12) {
  vq::Bitmap b = vq::Bitmap::make(w, h, vq::PixelFormat::RGBA8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x * 12);
      p[1] = static_cast<uint8_t>(y * 20);
      p[2] = 200;
      p[3] = x < w / 2 ? 255 : 0;  // right half transparent
    }
  return b;
}

// Returns at most n leading bytes of the file, cut to what was actually read, so a short or
// unopenable file gives a shorter or empty string that cannot equal a longer magic.
std::string head(const fs::path& p, size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

TEST(ImageFileWriter, EveryTypeKeyWritesItsFormat) {
  vqtest::ScratchDir dir;
  struct {
    const char* key;
    std::string magic;
  } rows[] = {
      {"jpg", "\xff\xd8\xff"},
      {"JPEG", "\xff\xd8\xff"},
      {"public.jpeg", "\xff\xd8\xff"},
      {"png", "\x89PNG"},
      {"public.png", "\x89PNG"},
      {"BMP", "BM"},
      {"com.microsoft.bmp", "BM"},
      {"gif", "GIF8"},
      {"com.compuserve.gif", "GIF8"},
      {"tiff", "II*"},
      {"Tif", "II*"},
      {"public.tiff", "II*"},
      {"jp2", std::string("\0\0\0\x0cjP", 6)},
      {"public.jpeg-2000", std::string("\0\0\0\x0cjP", 6)},
      {"tga", std::string("\0\0\x02", 3)},
      {"com.truevision.tga-image", std::string("\0\0\x02", 3)},
  };
  // The counter gives every row a file of its own, so one row's output never masks another's
  // failure.
  int i = 0;
  for (const auto& r : rows) {
    // The extension of the path does not decide the format: the type does.
    const fs::path file = dir / ("out" + std::to_string(i++) + ".png");
    ASSERT_TRUE(vq::VQPDFExportCGImageToFileWithDestination_VQLib(colourful(), file.string(), r.key, 144, 144, 0.9f))
        << r.key;
    // The expected byte count comes from each row's magic; the embedded NUL bytes count because
    // those strings are built with an explicit length.
    EXPECT_EQ(head(file, r.magic.size()), r.magic) << r.key;
    // Reading the file back proves it decodes, not just that it starts right, and that the 20 x 12
    // size survives each format.
    auto back = vq::CGImageWithContentsOfFile(file.string());
    ASSERT_TRUE(back) << r.key;
    EXPECT_EQ(back->width, 20);
    EXPECT_EQ(back->height, 12);
  }
}

// An unknown key, an empty key and an empty bitmap all fail before a destination exists; a path
// inside a folder that does not exist gets past that stage and fails when writing.
TEST(ImageFileWriter, FailuresPrintTheirDiagnostic) {
  vqtest::ScratchDir dir;
  struct {
    vq::Bitmap image;
    std::string path, type, message;
  } rows[] = {
      {colourful(), (dir / "a.xyz").string(), "xyz", "Couldn't create image destination!\n"},
      {colourful(), (dir / "a.png").string(), "", "Couldn't create image destination!\n"},
      {vq::Bitmap{}, (dir / "b.png").string(), "png", "Couldn't create image destination!\n"},
      {colourful(), (dir / "missing/c.png").string(), "png", "Couldn't write image to file!\n"},
  };
  for (const auto& r : rows) {
    CaptureStderr();
    EXPECT_FALSE(vq::VQPDFExportCGImageToFileWithDestination_VQLib(r.image, r.path, r.type, 72, 72, 1.0f));
    const std::string err = GetCapturedStderr();
    // The message only has to occur somewhere in stderr, so other output around it does not fail
    // the test.
    EXPECT_NE(err.find(r.message), std::string::npos) << r.type << ": " << err;
    EXPECT_FALSE(fs::exists(r.path));
  }
  // Besides each path being absent, the scratch folder must be empty, so no failure leaves a file
  // under another name either.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Each path that cannot be opened as an image file gives an empty result rather than an error.
TEST(ImageFileReader, MissingFilesGiveNothing) {
  vqtest::ScratchDir dir;
  EXPECT_FALSE(vq::CGImageWithContentsOfFile(""));
  EXPECT_FALSE(vq::CGImageWithContentsOfFile((dir / "none.png").string()));
  EXPECT_FALSE(vq::CGImageWithContentsOfFile(dir.path().string()));  // a folder
  EXPECT_FALSE(vq::CGImageWithContentsOfFile_DeviceGray((dir / "none.png").string()));
}

TEST(ImageFileReader, DeviceGrayKeepsSizeAndTurnsTransparencyBlack) {
  vqtest::ScratchDir dir;
  const fs::path file = dir / "mask.png";
  ASSERT_TRUE(vq::VQPDFExportCGImageToFileWithDestination_VQLib(colourful(), file.string(), "png", 72, 72, 1.0f));
  auto grey = vq::CGImageWithContentsOfFile_DeviceGray(file.string());
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->format, vq::PixelFormat::Gray8);
  EXPECT_EQ(grey->width, 20);
  EXPECT_EQ(grey->height, 12);
  // Opaque pixel (0, 0): R 0, G 0, B 200 -> luminance about 23; transparent half -> 0.
  EXPECT_NEAR(grey->row(0)[0], 23, 2);
  // Pixel 15 of row 5 lies in the right half (15 is at least 20 / 2), which colourful made
  // transparent, so it reads as black.
  EXPECT_EQ(grey->row(5)[15], 0);

  // A grey file comes back unchanged; a 1-bit image as 0/255 grey.
  vq::Bitmap mono = vq::Bitmap::make(9, 3, vq::PixelFormat::Mono1);
  mono.row(1)[0] = 0xA0;  // pixels 0 and 2 white
  // Writing the 1-bit bitmap as TIFF tests the grey reader on a file made from 1-bit pixels, not
  // only on one with colour and alpha.
  const fs::path monoFile = dir / "mono.tif";
  ASSERT_TRUE(vq::VQPDFExportCGImageToFileWithDestination_VQLib(mono, monoFile.string(), "tiff", 72, 72, 1.0f));
  auto g = vq::CGImageWithContentsOfFile_DeviceGray(monoFile.string());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->format, vq::PixelFormat::Gray8);
  const uint8_t expectedRow[9] = {255, 0, 255, 0, 0, 0, 0, 0, 0};
  for (int x = 0; x < 9; ++x) EXPECT_EQ(g->row(1)[x], expectedRow[x]) << x;
}

}  // namespace

namespace {

// Pixels match only when size and format are equal and each row's first rowBytes bytes agree;
// comparing row by row through row() leaves any bytes past rowBytes in a row out of the
// comparison.
bool samePixels(const vq::Bitmap& a, const vq::Bitmap& b) {
  if (a.width != b.width || a.height != b.height || a.format != b.format) return false;
  const size_t bytes = vq::Bitmap::rowBytes(a.width, a.format);
  for (int y = 0; y < a.height; ++y)
    if (!std::equal(a.row(y), a.row(y) + bytes, b.row(y))) return false;
  return true;
}

}  // namespace

// A picture just written as a PNG is handed to the first reader of its file
// on the same thread as the pixels the file holds, once; an opaque RGBA
// bitmap, which the file holds as RGB, is read from the file. Another path,
// another thread or a forgotten picture reads the file.
TEST(ImageFileReader, WrittenPictureIsHandedOverOnceAsTheFileReadsBack) {
  vqtest::ScratchDir dir;
  vq::Bitmap opaque = colourful();
  // Setting every alpha to 255 gives the row whose picture is kept but must not be handed over.
  for (int y = 0; y < opaque.height; ++y)
    for (int x = 0; x < opaque.width; ++x) opaque.row(y)[4 * x + 3] = 255;
  vq::Bitmap rgb = vq::Bitmap::make(7, 5, vq::PixelFormat::RGB8);
  rgb.row(2)[5] = 90;
  vq::Bitmap grey = vq::Bitmap::make(9, 3, vq::PixelFormat::Gray8);
  grey.row(1)[4] = 200;
  const struct {
    const char* name;
    vq::Bitmap image;
    bool handedOver;
  } rows[] = {{"translucent", colourful(), true}, {"rgb", rgb, true}, {"grey", grey, true}, {"opaque", opaque, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (dir / (std::string(row.name) + ".png")).string();
    ASSERT_TRUE(vq::VQPDFExportCGImageToFileWithDestination_VQLib(row.image, path, "png", 72, 72, 1.0f));
    const auto fromFile = vq::CGImageWithContentsOfFile(path);
    ASSERT_TRUE(fromFile);
    // row is const, so a copy is what gets moved into the keep call.
    vq::Bitmap copy = row.image;
    vq::KeepWrittenPNGImage(path, std::move(copy));
    const auto other = dir / "other.png";
    // Reading a copy at another path must succeed from that file without using up the kept
    // picture.
    fs::copy_file(path, other, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(vq::CGImageWithContentsOfFile(other.string()));  // another path: the picture stays kept
    // With the file gone, any successful read of path can only come from the kept picture.
    fs::remove(path);
    const auto handed = vq::CGImageWithContentsOfFile(path);
    EXPECT_EQ(handed.has_value(), row.handedOver);
    if (handed) {
      // The handed-over picture must match what reading the file gave before it was removed.
      EXPECT_TRUE(samePixels(*handed, *fromFile));
    }
    EXPECT_FALSE(vq::CGImageWithContentsOfFile(path));  // once
  }
  vq::Bitmap kept = colourful();
  const std::string path = (dir / "kept.png").string();
  vq::KeepWrittenPNGImage(path, std::move(kept));
  // A read on another thread gets nothing: the picture was kept on this thread and no file was
  // ever written at path.
  std::thread([&] { EXPECT_FALSE(vq::CGImageWithContentsOfFile(path)); }).join();
  // Forgetting drops the kept picture, so this thread's read now finds neither picture nor file.
  vq::ForgetWrittenPNGImage();
  EXPECT_FALSE(vq::CGImageWithContentsOfFile(path));
}

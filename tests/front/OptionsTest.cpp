/*
 * Checks that the option records start from fixed defaults, that their setters clamp values into
 * range, and that the document types the front lists match the keys for which an exporter is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "exporter/VQPDFOptions.h"
#include "front/VQPDFExporterChoice.h"
#include "front/VQPapyrant.h"

namespace {

using vq::VQImageOptions;
using vq::VQPDFOptions;

TEST(VQPDFOptions, DefaultsOfEveryRecord) {
  VQPDFOptions options;
  EXPECT_EQ(options.isParserAnnots, 1);
  EXPECT_EQ(options.imageDPI(), 144);
  EXPECT_EQ(options.threadMax, 0);
  EXPECT_EQ(options.imageOptions.dpi(), 144);
  // The expected quality is the float 0.92 widened to double, so the test passes only if quality
  // is stored at float precision.
  EXPECT_EQ(options.imageOptions.quality(), static_cast<double>(0.92f));
  EXPECT_EQ(options.imageOptions.imageName, "IMG");
  EXPECT_TRUE(options.wordOptions.isMergeParagraphs);
  EXPECT_FALSE(options.wordOptions.enableShapToImage);
  EXPECT_EQ(options.wordOptions.outlineType, 1);
  EXPECT_EQ(options.excelOptions.excelFormatOption, 0);
  EXPECT_TRUE(options.excelOptions.recognizeNumber);
  EXPECT_FALSE(options.excelOptions.allInOneSheet);
  EXPECT_TRUE(options.excelOptions.aiosAddToRow);
}

TEST(VQPDFOptions, SettersClamp) {
  // Each pair is an input and its clamped result: 0 and -5 rise to 72 and 601 falls to 600, so the
  // kept range is 72 to 600.
  const std::pair<int32_t, int32_t> imageDPI[] = {{72, 72}, {73, 73}, {0, 72}, {-5, 72}, {601, 600}, {300, 300}};
  for (auto [in, out] : imageDPI) {
    VQPDFOptions o;
    o.setImageDPI(in);
    EXPECT_EQ(o.imageDPI(), out) << in;
  }
  // Here the kept range is 12 to 2400: 0 becomes 12 and 5000 becomes 2400.
  const std::pair<int64_t, int64_t> dpi[] = {{12, 12}, {13, 13}, {0, 12}, {5000, 2400}, {2400, 2400}};
  for (auto [in, out] : dpi) {
    VQImageOptions o;
    o.setDpi(in);
    EXPECT_EQ(o.dpi(), out) << in;
  }
  // NaN clamps to the lower bound 0.1, the same as 0 does.
  const std::pair<double, double> quality[] = {
      {0, 0.1}, {2, 1.0}, {0.5, 0.5}, {std::numeric_limits<double>::quiet_NaN(), 0.1}};
  for (auto [in, out] : quality) {
    VQImageOptions o;
    o.setQuality(in);
    EXPECT_EQ(o.quality(), out) << in;
  }
}

// The listed keys are exactly those that get an exporter, among every key
// a format knows and a few it does not.
TEST(VQPapyrant, SupportDocTypesListsExactlyTheAcceptedKeys) {
  const auto types = vq::VQPapyrant::supportDocTypes();
  EXPECT_EQ(types.size(), 15u);
  EXPECT_EQ(types.at("docx"), "Microsoft Word(.docx)");
  EXPECT_EQ(types.at("tga"), "Image TGA File(.tga)");
  EXPECT_EQ(types.at("jp2"), "Image JPEG 2000 File(.jp2)");
  // The keys include the empty key and some that are not listed ("pdf", "doc", "htm", "tif",
  // "svg"), so the check tests both directions.
  for (const char* key : {"docx", "pptx", "xlsx", "csv", "txt", "rtf", "html", "jpeg", "jpg", "png", "bmp",
                          "tiff", "gif",  "tga",  "jp2", "pdf", "doc", "xls",  "htm",  "tif", "svg", ""}) {
    // A key must be listed exactly when VQNewExporter returns an exporter for it.
    EXPECT_EQ(types.count(key) == 1, vq::VQNewExporter(key, "/out/place", vq::VQPDFOptions()) != nullptr) << key;
  }
}

}  // namespace

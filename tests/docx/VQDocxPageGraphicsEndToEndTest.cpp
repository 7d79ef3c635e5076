// Pictures through the whole DOCX conversion: a page of hundreds of tiny
// images becomes one picture, and the package keeps only its file; drawings
// rendered into pictures fill by the rule the page painted them with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "docx/DocxConversionSupport.h"
#include "docx/PictureTestSupport.h"
#include "platform/imageio/VQImageIO.h"

TEST(VQDocxPageGraphicsEndToEnd, HundredsOfTinyImagesBecomeOnePicture) {
  constexpr int kImages = 520;
  std::string content, xobjects;
  std::vector<std::string> images;
  for (int k = 0; k < kImages; ++k) {
    // Each image its own 2 x 2 picture, so that each has a file of its own.
    const std::string pixels(12, static_cast<char>(k % 200 + 20));
    images.push_back(
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 12 >>\nstream\n" +
        pixels + "\nendstream");
    xobjects += "/Im" + std::to_string(k) + " " + std::to_string(6 + k) + " 0 R ";
    content += "q 8 0 0 8 " + std::to_string(40 + (k % 26) * 20) + " " + std::to_string(700 - (k / 26) * 20) +
               " cm /Im" + std::to_string(k) + " Do Q ";
  }
  vqtest::ScratchDir dir;
  const std::string mainPart = vqtest::ConvertToMainPart(
      vqtest::OneHelveticaPagePDF(content, "", images, "/XObject << " + xobjects + ">>"), dir);
  ASSERT_FALSE(mainPart.empty());

  size_t pictures = 0;
  for (size_t at = mainPart.find("<v:imagedata"); at != std::string::npos; at = mainPart.find("<v:imagedata", at + 1))
    ++pictures;
  EXPECT_EQ(pictures, 1u);
  const auto entries = vqtest::zipEntries(dir / "out.docx");
  const auto media = std::count_if(entries.begin(), entries.end(),
                                   [](const std::string& name) { return name.rfind("word/media/", 0) == 0; });
  EXPECT_EQ(media, 1);
  std::string relationships;
  vqtest::runCommand("unzip -p " + vqtest::quoted(dir / "out.docx") + " word/_rels/document.xml.rels", &relationships);
  EXPECT_EQ(relationships.find("media/"), relationships.rfind("media/")) << "one picture relationship";
  EXPECT_NE(relationships.find("Merge_"), std::string::npos);
}

namespace {

// A closed polygon of `sides` sides round (cx, cy), always turning the same
// way, as content stream operators.
std::string Polygon(double cx, double cy, double radius, int sides) {
  std::string ops;
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * std::numbers::pi * k / sides;
    ops += std::to_string(cx + radius * std::cos(a)) + " " + std::to_string(cy + radius * std::sin(a)) +
           (k == 0 ? " m " : " l ");
  }
  return ops + "h ";
}

}  // namespace

TEST(VQDocxPageGraphicsEndToEnd, RenderedRingsKeepTheirFillRule) {
  // Two rings, each an outer and an inner polygon turning the same way: the
  // red one painted with f* shows a hole, the blue one painted with f is
  // solid, as a reader of the PDF sees them.
  const std::string content = "1 0 0 rg " + Polygon(150, 400, 60, 48) + Polygon(150, 400, 30, 48) + "f* " +
                              "0 0 1 rg " + Polygon(420, 400, 60, 48) + Polygon(420, 400, 30, 48) + "f ";
  vq::VQPDFOptions options;
  options.wordOptions.enableShapToImage = true;
  vqtest::ScratchDir dir;
  ASSERT_FALSE(vqtest::ConvertToMainPart(vqtest::OneHelveticaPagePDF(content), dir, options).empty());

  int rings = 0;
  for (const auto& entry : vqtest::zipEntries(dir / "out.docx")) {
    if (entry.rfind("word/media/", 0) != 0) continue;
    std::string bytes;
    ASSERT_EQ(vqtest::runCommand("unzip -p " + vqtest::quoted(dir / "out.docx") + " " + entry, &bytes), 0);
    const auto picture = vq::imageio::readImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(picture) << entry;
    // The picture spans the ring: its middle is the ring's middle, and a
    // point three quarters of the way out lies on the ring itself.
    const int w = picture->width, h = picture->height;
    const vqtest::RGBA8 band = vqtest::pixel(*picture, w / 2 + w * 3 / 8, h / 2);
    const vqtest::RGBA8 middle = vqtest::pixel(*picture, w / 2, h / 2);
    ASSERT_EQ(band[3], 255) << entry;
    const bool red = band[0] > 200 && band[2] < 50;
    const bool blue = band[2] > 200 && band[0] < 50;
    ASSERT_TRUE(red || blue) << entry;
    ++rings;
    SCOPED_TRACE(red ? "even-odd ring" : "nonzero ring");
    if (red) EXPECT_TRUE(middle[3] == 0 || (middle[0] > 200 && middle[1] > 200 && middle[2] > 200)) << "a hole";
    else EXPECT_EQ(middle, band) << "filled through";
  }
  EXPECT_EQ(rings, 2);
}

// A face's cap and x heights as its OS/2 table gives them, and as unknown
// where a damaged table puts them outside the em.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text/FontFace.h"

namespace {

constexpr const char* kTrueTypeFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

uint32_t ReadU32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) | (uint32_t(uint8_t(d[at + 2])) << 8) |
         uint8_t(d[at + 3]);
}

void WriteS16(std::string& d, size_t at, int16_t v) {
  d[at] = char(uint16_t(v) >> 8);
  d[at + 1] = char(uint16_t(v) & 0xFF);
}

// The font's bytes with the OS/2 table's sxHeight and sCapHeight set.
std::string WithHeights(std::string font, int16_t xHeight, int16_t capHeight) {
  const size_t tables = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
  for (size_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * i;
    if (font.compare(entry, 4, "OS/2") != 0) continue;
    const size_t os2 = ReadU32(font, entry + 8);
    WriteS16(font, os2 + 86, xHeight);
    WriteS16(font, os2 + 88, capHeight);
    return font;
  }
  ADD_FAILURE() << "no OS/2 table";
  return font;
}

TEST(FontFaceMetrics, HeightsOutsideTheEmReadAsUnknown) {
  if (!std::filesystem::exists(kTrueTypeFont)) GTEST_SKIP() << "the test font is not installed";
  std::ifstream in(kTrueTypeFont, std::ios::binary);
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Liberation Sans has 2048 units to the em.
  struct Case {
    int16_t xHeight, capHeight;
    double wantX, wantCap;
  } cases[] = {
      {1082, 1409, 1082 / 2048.0, 1409 / 2048.0},  // as the font has them
      {1082, 30000, 1082 / 2048.0, 0},             // a cap height of 15 em
      {-500, 1409, 0, 1409 / 2048.0},              // below the base line
      {2048, 2048, 1, 1},                          // the whole em is still a height
  };
  for (const Case& c : cases) {
    const auto face = vq::text::FontFace::fromData(WithHeights(font, c.xHeight, c.capHeight));
    ASSERT_TRUE(face);
    const vq::text::FontMetrics m = face->metrics();
    EXPECT_DOUBLE_EQ(m.xHeight, c.wantX) << c.xHeight;
    EXPECT_DOUBLE_EQ(m.capHeight, c.wantCap) << c.capHeight;
  }
}

}  // namespace

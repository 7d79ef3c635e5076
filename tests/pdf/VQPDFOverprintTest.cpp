#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/VQPDFOverprint.h"

using vq::VQPDFOverprintFilter;

// Strings as a page draws them, in order; which of them repeat an earlier
// one within a reach of 1.
TEST(VQPDFOverprint, RepeatsWithinReachWhateverTheGrid) {
  struct Drawing {
    std::string text;
    double x, y;
    bool repeats;
  };
  struct Case {
    const char* name;
    std::vector<Drawing> drawings;
  } cases[] = {
      {"printed twice a little apart (bold)", {{"a", 10, 10, false}, {"a", 10.3, 10.2, true}, {"b", 16, 10, false}}},
      {"a line drawn again after running text",
       {{"a", 10, 10, false},
        {"b", 16, 10, false},
        {"c", 22, 10, false},
        {"a", 10, 10, true},
        {"b", 16, 10, true},
        {"c", 22, 10, true}}},
      // Points on either side of a cell boundary (cells 8 across).
      {"across a cell boundary", {{"a", 7.99, 15.99, false}, {"a", 8.01, 16.01, true}}},
      {"the same letter further on", {{"a", 10, 10, false}, {"a", 11.5, 10, false}, {"a", 10, 12, false}}},
      {"another letter at the same place", {{"a", 10, 10, false}, {"b", 10, 10, false}}},
      {"no place", {{"a", 1e300, 10, false}, {"a", 1e300, 10, false}}},
      // Cells below zero (a glyph drawn off the page's top or left edge).
      {"across a cell boundary below zero", {{"a", -0.5, -7.99, false}, {"a", -0.3, -8.01, true}}},
      // Texts alike but for their length, a NUL or their eighth byte, and
      // texts too long to be kept whole.
      {"texts alike but for a byte",
       {{"a", 10, 10, false},
        {std::string("a\0", 2), 10, 10, false},
        {"abcdefg", 10, 10, false},
        {"abcdefgx", 10, 10, false},
        {"abcdefg8", 10, 10, false},
        {"a long caption", 10, 10, false},
        {"a long caption!", 10, 10, false},
        {std::string("a\0", 2), 10.5, 10, true},
        {"abcdefgx", 10.5, 10, true},
        {"a long caption", 10.5, 10, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VQPDFOverprintFilter filter;
    for (const auto& d : c.drawings)
      EXPECT_EQ(filter.repeats(d.text, d.x, d.y, 1), d.repeats) << d.text << " at " << d.x << ", " << d.y;
    filter.clear();
    EXPECT_FALSE(filter.repeats(c.drawings.front().text, c.drawings.front().x, c.drawings.front().y, 1));
  }
}

// Reaches that follow each glyph's advance: a caption drawn twice in two
// faces a point and a third apart (9.96 and 10.1 points) is one text, letter
// by letter, narrow ones too; the next letter of a word, a whole advance on,
// never repeats the one before, whatever the type's size.
TEST(VQPDFOverprint, ReachFollowsTheGlyphsAdvance) {
  using F = VQPDFOverprintFilter;
  EXPECT_DOUBLE_EQ(F::ReachForGlyph(10, 0), 1);
  EXPECT_DOUBLE_EQ(F::ReachForGlyph(10, 6.6), 3.3);
  EXPECT_DOUBLE_EQ(F::ReachForGlyph(0.5, 0.2), 0.1);
  struct Glyph {
    const char* text;
    double x, size, advance;
  };
  const Glyph first[] = {{"S", 155.7, 9.96, 6.64},  {"u", 162.34, 9.96, 5.54}, {"b", 167.88, 9.96, 5.54},
                         {"m", 173.42, 9.96, 8.30}, {"i", 181.72, 9.96, 2.21}, {"t", 183.93, 9.96, 2.77}};
  const Glyph second[] = {{"S", 157.0, 10.1, 5.62},  {"u", 162.62, 10.1, 5.05}, {"b", 167.67, 10.1, 5.05},
                          {"m", 172.72, 10.1, 7.86}, {"i", 180.58, 10.1, 2.81}, {"t", 183.39, 10.1, 2.81}};
  VQPDFOverprintFilter filter;
  const auto repeats = [&](const Glyph& g, double y) {
    return filter.repeats(g.text, g.x, y, F::ReachForGlyph(g.size, g.advance), F::ReachForType(g.size));
  };
  for (const auto& g : first) EXPECT_FALSE(repeats(g, 700));
  for (const auto& g : second) EXPECT_TRUE(repeats(g, 700.2)) << g.text;
  // Doubled letters of small print and of large type stay letters, and so
  // do letters stacked a little apart across the line.
  for (double size : {5.5, 6.0, 10.0, 48.0}) {
    const double advance = 0.222 * size;
    filter.clear();
    EXPECT_FALSE(repeats({"l", 100, size, advance}, 100));
    EXPECT_FALSE(repeats({"l", 100 + advance, size, advance}, 100)) << size;
    EXPECT_FALSE(repeats({"l", 100 + 2 * advance, size, advance}, 100)) << size;
    EXPECT_FALSE(repeats({"l", 100, size, advance}, 100 + 0.2 * size)) << size;
  }
}

// A page of many strings keeps finding its repeats as the table grows, and
// pages after it, sparse or dense again, forget it and find their own.
TEST(VQPDFOverprint, ManyStrings) {
  VQPDFOverprintFilter filter;
  auto densePage = [&] {
    for (int i = 0; i < 5000; ++i) EXPECT_FALSE(filter.repeats("x", 3.0 * (i % 100), 3.0 * (i / 100), 1));
    for (int i = 0; i < 5000; i += 7) EXPECT_TRUE(filter.repeats("x", 3.0 * (i % 100) + 0.5, 3.0 * (i / 100), 1));
  };
  densePage();
  filter.clear();
  EXPECT_FALSE(filter.repeats("x", 30, 30, 1));
  EXPECT_FALSE(filter.repeats("y", 60, 60, 1));
  EXPECT_TRUE(filter.repeats("x", 30.2, 30.2, 1));
  filter.clear();
  densePage();
}

// A line squeezed to a fraction of a point a glyph files far more strings in
// each cell of the grid than the table leaves room for beside it: its
// strings still find their repeats, none is taken for another, and the page
// after it is filed as before.
TEST(VQPDFOverprint, PackedLine) {
  VQPDFOverprintFilter filter;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  const auto letter = [&](int i) { return std::string(1, letters[(i * 7) % letters.size()]); };
  for (int i = 0; i < 20000; ++i) ASSERT_FALSE(filter.repeats(letter(i), 0.25 * i, 400, 0.1)) << i;
  // Drawn again a twentieth of a point off, the line repeats glyph by glyph.
  for (int i = 0; i < 20000; i += 13) EXPECT_TRUE(filter.repeats(letter(i), 0.25 * i + 0.05, 400.05, 0.1)) << i;
  filter.clear();
  EXPECT_FALSE(filter.repeats("x", 30, 30, 1));
  EXPECT_TRUE(filter.repeats("x", 30.2, 30.2, 1));
}

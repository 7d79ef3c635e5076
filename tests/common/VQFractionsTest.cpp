#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/VQFractions.h"

namespace vq {
namespace {

// A glyph of type `size` points high from `left` to `right` whose base line
// stands at `base` (y grows downwards).
struct Drawn {
  std::string text;
  double left, right, base, size = 10;
};

std::vector<VQStackedFraction> Fractions(const std::vector<Drawn>& glyphs, const std::vector<VQFractionBar>& bars,
                                         const std::vector<VQFractionPost>& posts = {}) {
  return VQFindStackedFractions(
      glyphs.size(), [&](size_t i) -> std::string_view { return glyphs[i].text; },
      [&](size_t i) {
        const Drawn& g = glyphs[i];
        return VQFractionSpan{g.left, g.right, g.base - 0.78 * g.size, g.base + 0.22 * g.size, g.base};
      },
      bars, posts);
}

// The texts of a fraction's glyphs in the order it sets them.
std::string Read(const std::vector<Drawn>& glyphs, const VQStackedFraction& f) {
  std::string text;
  for (const auto& g : f.glyphs) text += glyphs[g.glyph].text;
  return text;
}

// TeX's displayed "Q = M / (γ · S)   (3)": bar at y 261.3, the equation's
// base line 2.5 points below it.
std::vector<Drawn> Displayed() {
  return {{"Q", 399.0, 406.9, 263.8},   {"=", 409.7, 417.4, 263.8},    {"M", 425.8, 435.5, 257.1},
          {"γ", 421.4, 426.5, 270.6},   {"·", 429.3, 432.1, 270.6},    {"S", 434.3, 440.4, 270.6},
          {"(3)", 525.9, 538.6, 263.8}, {"where", 302.6, 328.1, 286.4}};
}
const VQFractionBar kDisplayedBar{421.4, 441.0, 261.3};

// A displayed fraction goes on its equation's base line, numerator then
// denominator from where the bar starts, a word gap between them, in place
// between the text before it and after it.
TEST(VQFractions, StackedFractionIsSetOnItsEquationsLineNumeratorFirst) {
  const auto glyphs = Displayed();
  const auto found = Fractions(glyphs, {kDisplayedBar});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Read(glyphs, found[0]), "Mγ·S");
  double right = 417.4;  // the "=" before it
  for (const auto& g : found[0].glyphs) {
    EXPECT_DOUBLE_EQ(g.base, 263.8);
    EXPECT_DOUBLE_EQ(g.scale, 1);
    EXPECT_GE(g.left, right - 0.01) << glyphs[g.glyph].text;
    right = g.left + (glyphs[g.glyph].right - glyphs[g.glyph].left) * g.scale;
  }
  EXPECT_DOUBLE_EQ(found[0].glyphs[0].left, 421.4);
  EXPECT_GT(found[0].glyphs[1].left - (421.4 + 9.7), 3);  // the word gap before the denominator
  EXPECT_LT(right, 525.9);
}

// The text beside the bar may be one long run reaching far from the bar's
// ends (a line's words before an equation taken as one), and the parts may
// stand on base lines a hair apart; a table of ruled cells around it (each
// cell ruled under, its text beside every rule) holds no fraction.
TEST(VQFractions, WideRunsBesideTheBarAndRuledCellsAround) {
  std::vector<Drawn> glyphs = {{"so that we have Q =", 250, 417.4, 263.8},
                               {"M", 425.8, 435.5, 257.1},
                               {"γ", 421.4, 426.5, 270.62},
                               {"·S", 429.3, 440.4, 270.6},
                               {"(3)", 525.9, 538.6, 263.8}};
  std::vector<VQFractionBar> bars = {kDisplayedBar};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) {
      glyphs.push_back({"1234", column * 40.0 + 4, column * 40.0 + 36, 308.0 + row * 14});
      bars.push_back({column * 40.0, column * 40.0 + 40, 310.0 + row * 14});
    }
  const auto found = Fractions(glyphs, bars);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Read(glyphs, found[0]), "Mγ·S");
  EXPECT_EQ(found[0].bar, 0u);
  EXPECT_DOUBLE_EQ(found[0].glyphs[0].base, 263.8);
}

// Times over one another in a ruled table's cells, beside a cell spanning
// both rows whose text stands centred on the rule between them, are stacked
// as a fraction is; the rules down the cells' sides meeting the rule's ends
// tell it for a cell's edge. A rule down clear of a bar's ends leaves a
// fraction as it is.
TEST(VQFractions, RuleBetweenRulesDownIsACellsEdge) {
  const std::vector<Drawn> cells = {
      {"North", 4, 30, 116.8}, {"pier", 32, 46, 116.8}, {"0930", 53, 81, 111}, {"1745", 53, 81, 125}};
  const VQFractionBar edge{50, 84, 114};
  ASSERT_EQ(Fractions(cells, {edge}).size(), 1u);
  EXPECT_TRUE(Fractions(cells, {edge}, {{0, 100, 128}, {50.4, 100, 128}, {84.4, 100, 128}}).empty());
  EXPECT_EQ(Fractions(Displayed(), {kDisplayedBar}, {{445, 240, 290}, {418, 250, 275}}).size(), 1u);
}

// Rules that are no fraction bars: underlines, strike-throughs, table rules,
// an arrow with labels over and under it.
TEST(VQFractions, RulesOfOtherKindsAreLeft) {
  struct Case {
    const char* name;
    std::vector<Drawn> glyphs;
    VQFractionBar bar;
  };
  const std::vector<Case> cases = {
      // An underlined word among others on its line, the next line below.
      {"underline",
       {{"an", 0, 10, 100}, {"underlined", 13, 60, 100}, {"word", 63, 80, 100}, {"next", 13, 30, 112}},
       {13, 60, 101.5}},
      // An underlined number at the end of a line of leaders, a line of
      // another column beside it a little lower.
      {"underline beside a lower line",
       {{". . .", 0, 20, 100}, {"482", 22, 35, 100}, {"1019", 22, 38, 111}, {"text", 45, 60, 102.7}},
       {22, 35, 101.4}},
      {"strike-through",
       {{"Q", 0, 8, 110}, {"=", 10, 18, 110}, {"a", 22, 30, 103}, {"b", 22, 30, 117}, {"x", 24, 28, 110}},
       {21, 31, 107.5}},
      {"nothing under the bar", {{"Q", 0, 8, 110}, {"=", 10, 18, 110}, {"a", 22, 30, 103}}, {21, 31, 107.5}},
      {"nothing beside the bar", {{"a", 22, 30, 103}, {"b", 22, 30, 117}}, {21, 31, 107.5}},
      // Labels over and under a long arrow, neither centred on it.
      {"arrow with labels",
       {{"in", 0, 10, 110}, {"3 pdfTeX", 22, 70, 103}, {"thumbpdf.sty", 22, 110, 117}, {"out", 210, 230, 110}},
       {21, 200, 107.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Fractions(c.glyphs, {c.bar}).empty());
  }
}

// A fraction with little room before the text after it is pressed to end a
// word gap before that text; one with too little room is left stacked.
TEST(VQFractions, FractionIsPressedToClearTheTextAfterIt) {
  // "(π/2)": ")" right after the bar.
  std::vector<Drawn> glyphs = {{"(", 0, 4, 110}, {"3π", 6, 16, 103}, {"2", 8.5, 13.5, 117}, {")", 17, 21, 110}};
  auto found = Fractions(glyphs, {{6, 16, 107.5}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Read(glyphs, found[0]), "3π2");
  const auto& last = found[0].glyphs.back();
  EXPECT_LT(last.scale, 1);
  EXPECT_LE(last.left + 5 * last.scale, 17 - 3.9);
  glyphs = {{"(", 0, 4, 110}, {"π", 6, 11, 103}, {"2", 6, 11, 117}, {")", 12, 16, 110}};
  EXPECT_TRUE(Fractions(glyphs, {{6, 11, 107.5}}).empty());
}

// An index set on the numerator or the denominator goes with it; the line
// of text above the equation does not.
TEST(VQFractions, IndicesGoWithTheirPart) {
  const std::vector<Drawn> glyphs = {
      {"then", 0, 40, 90},    {"C", 0, 8, 110},   {"=", 10, 18, 110},      {"x", 22, 28, 103},
      {"2", 28, 32, 99.5, 7}, {"9", 23, 29, 117}, {"+", 35, 43, 110},      {"y", 47, 53, 103},
      {"2", 53, 57, 99.5, 7}, {"4", 48, 54, 117}, {"i", 54, 57, 119.5, 7}, {"=", 60, 68, 110},
  };
  const auto found = Fractions(glyphs, {{22, 32, 107.5}, {47, 57, 107.5}});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(Read(glyphs, found[0]), "x29");
  EXPECT_EQ(Read(glyphs, found[1]), "y24i");
}

}  // namespace
}  // namespace vq

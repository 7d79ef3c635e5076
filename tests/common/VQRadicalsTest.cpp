#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/VQRadicals.h"

namespace vq {
namespace {

// A glyph of type 10 points high from `left` to `right` whose base line
// stands at `base` (y grows downwards).
struct Drawn {
  std::string text;
  double left, right, base;
};

std::vector<VQRadicalDrop> Drops(const std::vector<Drawn>& glyphs) {
  return VQFindHangingRadicals(
      glyphs.size(), [&](size_t i) -> std::string_view { return glyphs[i].text; },
      [&](size_t i) {
        const Drawn& g = glyphs[i];
        return VQRadicalSpan{g.left, g.right, g.base - 8, g.base + 2, g.base};
      });
}

// A sign hung from its radicand's rule goes down onto the base line of the
// radicand that starts where it ends; a sign on its line's base line, or
// with nothing starting at its end below it, stays.
TEST(VQRadicals, HangingSignGoesOnItsRadicandsBaseLine) {
  struct Case {
    const char* name;
    std::vector<Drawn> glyphs;
    // The radicand's index and the drop; none when -1.
    int radicand;
    double drop;
  };
  const std::vector<Case> cases = {
      {"TeX's sign over a digit", {{"is", 0, 8, 110}, {"\u221A", 10, 18, 101}, {"2", 18, 23, 110}}, 2, 9},
      {"drawn after its radicand", {{"2", 18, 23, 110}, {"x", 30, 35, 110}, {"\u221A", 10, 18, 102}}, 0, 8},
      {"cube root", {{"\u221B", 10, 18, 101}, {"5", 18.5, 23, 110}}, 1, 9},
      {"the nearer of two starts", {{"\u221A", 10, 18, 101}, {"a", 20, 25, 110}, {"b", 18.5, 22, 110}}, 2, 9},
      {"sign on the base line", {{"is", 0, 8, 110}, {"\u221A", 10, 18, 110}, {"2", 18, 23, 110}}, -1, 0},
      {"a little off the base line", {{"\u221A", 10, 18, 109}, {"2", 18, 23, 110}}, -1, 0},
      {"radicand far from the sign", {{"\u221A", 10, 18, 101}, {"2", 24, 29, 110}}, -1, 0},
      {"radicand a line and more below", {{"\u221A", 10, 18, 101}, {"2", 18, 23, 118}}, -1, 0},
      {"only blanks after it", {{"\u221A", 10, 18, 101}, {" ", 18, 21, 110}}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto drops = Drops(c.glyphs);
    if (c.radicand < 0) {
      EXPECT_TRUE(drops.empty());
      continue;
    }
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(c.glyphs[drops[0].radical].text.substr(0, 2), "\xE2\x88");
    EXPECT_EQ(drops[0].radicand, static_cast<size_t>(c.radicand));
    EXPECT_DOUBLE_EQ(drops[0].drop, c.drop);
  }
}

// Signs among many glyphs find the radicand a plain look at every glyph
// finds: the nearest start to the sign's end, of equals the last, among
// the glyphs standing low enough below it.
TEST(VQRadicals, ManySignsFindWhatALookAtEveryGlyphFinds) {
  std::mt19937 random(7);
  const auto coordinate = [&](int range) { return static_cast<double>(random() % (range * 4)) / 4; };
  for (int page = 0; page < 20; ++page) {
    std::vector<Drawn> glyphs;
    for (int k = 0; k < 400; ++k) {
      const double left = coordinate(60);
      const char* texts[] = {"\u221A", "\u221B", "x", "2", " ", ""};
      glyphs.push_back({texts[random() % 6], left, left + 2 + coordinate(6), 100 + coordinate(30)});
    }
    std::vector<VQRadicalDrop> expected;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (!VQIsRadicalSign(glyphs[i].text)) continue;
      const double height = 10, reach = kVQRadicandReach * height;
      double nearest = reach;
      VQRadicalDrop found{i, i, 0};
      for (size_t k = 0; k < glyphs.size(); ++k) {
        const std::string& text = glyphs[k].text;
        if (text.empty() || text == " " || VQIsRadicalSign(text)) continue;
        const double gap = std::fabs(glyphs[k].left - glyphs[i].right), drop = glyphs[k].base - glyphs[i].base;
        if (gap <= nearest && drop > kVQRadicalLeastDrop * height && drop < kVQRadicalMostDrop * height) {
          nearest = gap;
          found = {i, k, drop};
        }
      }
      if (found.radicand != i) expected.push_back(found);
    }
    const auto drops = Drops(glyphs);
    ASSERT_EQ(drops.size(), expected.size());
    for (size_t d = 0; d < drops.size(); ++d) {
      EXPECT_EQ(drops[d].radical, expected[d].radical);
      EXPECT_EQ(drops[d].radicand, expected[d].radicand);
      EXPECT_DOUBLE_EQ(drops[d].drop, expected[d].drop);
    }
  }
}

// A hostile page of glyphs stacked at one place, half of them signs: each
// glyph is asked for its text and span a few times, not once for each sign,
// and the signs' looks stop at a bound.
TEST(VQRadicals, SignsStackedWithTheirGlyphsAreBounded) {
  const size_t count = 6000;
  size_t asked = 0;
  const auto drops = VQFindHangingRadicals(
      count,
      [&](size_t i) -> std::string_view {
        ++asked;
        return i % 2 ? "\u221A" : "x";
      },
      [&](size_t i) {
        ++asked;
        // Every radicand sits at the sign's end, too high to hang from.
        return i % 2 ? VQRadicalSpan{0, 8, 92, 102, 100} : VQRadicalSpan{8, 12, 92, 102, 100};
      });
  EXPECT_TRUE(drops.empty());
  EXPECT_LE(asked, 3 * count);
}

}  // namespace
}  // namespace vq

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vq

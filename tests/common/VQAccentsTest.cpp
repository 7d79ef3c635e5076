#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/VQAccents.h"

namespace vq {
namespace {

// A glyph drawn on a line 10 points high, from `left` to `right`; a raised
// accent stands `raised` points higher.
struct Drawn {
  std::string text;
  double left, right, raised = 0;
};

// The texts the glyphs read as once their accents are joined, in the order
// drawn.
std::vector<std::string> Joined(std::vector<Drawn> glyphs) {
  VQJoinAccentRuns(
      glyphs, [](const Drawn& g) -> std::string_view { return g.text; },
      [](const Drawn& g) {
        return VQGlyphSpan{g.left, g.right, 100 - g.raised, 110 - g.raised};
      },
      [](Drawn& letter, const Drawn&, std::string text) { letter.text = std::move(text); });
  std::vector<std::string> out;
  for (const auto& g : glyphs) out.push_back(g.text);
  return out;
}

TEST(VQAccents, AccentJoinsTheLetterItSitsOn) {
  struct Case {
    const char* name;
    std::vector<Drawn> glyphs;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // TeX's \accent: the accent, then the letter set back under it.
      {"acute before o", {{"\u00B4", 10, 15}, {"o", 10, 15}}, {"\u00F3"}},
      {"dieresis after a", {{"a", 10, 15}, {"\u00A8", 10, 15}}, {"\u00E4"}},
      // A dot drawn after the p and before the e it sits on goes on the e.
      {"dot between p and e", {{"p", 4, 9.5}, {"\u02D9", 10.3, 13}, {"e", 9.5, 14}}, {"p", "\u0117"}},
      // A capital's accent raised on a line of its own.
      {"raised dot over Z", {{"\u02D9", 12, 15, 2.5}, {"Z", 10, 16}}, {"\u017B"}},
      {"stroke over l", {{"W", 0, 10}, {"\u0337", 10, 13}, {"l", 10, 13}, {"a", 13, 18}}, {"W", "\u0142", "a"}},
      {"stroke over L", {{"\u0337", 10, 13}, {"L", 10, 16}}, {"\u0141"}},
      {"stroke over no l goes", {{"\u0337", 10, 13}, {"o", 10, 15}}, {"o"}},
      {"acute over dotless i", {{"\u00B4", 10, 15}, {"\u0131", 11, 14}}, {"\u00ED"}},
      // Two accents on one e, the circumflex nearer the letter.
      {"circumflex and acute", {{"\u02C6", 10, 15, 0}, {"\u00B4", 10, 15, 2}, {"e", 10, 15}}, {"\u1EBF"}},
      {"acute, then circumflex, before e", {{"\u00B4", 10, 15, 2}, {"\u02C6", 10, 15, 0}, {"e", 10, 15}}, {"\u1EBF"}},
      // Drawn after the letter at one height (groff's accent strings): the
      // later accent goes over the first.
      {"circumflex, then acute, after e", {{"e", 10, 15}, {"\u02C6", 10, 15}, {"\u00B4", 10, 15}}, {"\u1EBF"}},
      // An acute raised over a glyph that is ê already (T1's).
      {"acute over e with circumflex", {{"\u00B4", 10, 15, 2}, {"\u00EA", 10, 15}}, {"\u1EBF"}},
      // An accent beside a letter, touching it by a kern, is text of its own.
      {"acute beside o", {{"o", 10, 15}, {"\u00B4", 14.5, 19.5}}, {"o", "\u00B4"}},
      {"accent over a digit", {{"\u00A8", 10, 15}, {"5", 10, 15}}, {"\u00A8", "5"}},
      // An accent on the line below is no accent of this letter.
      {"accent on another line", {{"\u00B4", 10, 15, -20}, {"o", 10, 15}}, {"\u00B4", "o"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(c.glyphs), c.expected) << c.name;
}

}  // namespace
}  // namespace vq

// The gutters of tables ruled across only: found through rows that wrap,
// carried through a head set flush the other way, and never added to a table
// ruled down or across two tables.
#include "common/VQPageRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace {

using vq::VQInkBand;
using vq::VQPageRule;

// A line from `top`, 10 high, with ink over `ink`.
VQInkBand Line(double top, std::vector<std::pair<double, double>> ink) {
  VQInkBand band;
  band.top = top, band.bottom = top + 10, band.base = band.lastBase = top + 8;
  band.left = ink.front().first, band.right = ink.back().second;
  band.ink = std::move(ink);
  band.blank = 3;
  return band;
}

VQPageRule Across(double at) { return {true, at, 5, 105}; }

// A head (ruled under only) over three rows ruled apart, the second
// wrapped onto two lines in its first column: items at 10 to 40 (45 on the
// wrapped line), figures set flush right at 70 to 100, the heads flush left
// at 10 and 60.
std::vector<VQInkBand> Table(double top) {
  return {Line(top, {{10, 25}, {60, 80}}), Line(top + 14, {{10, 40}, {70, 100}}), Line(top + 28, {{10, 40}, {70, 100}}),
          Line(top + 38, {{10, 45}}), Line(top + 52, {{10, 40}, {70, 100}})};
}
std::vector<VQPageRule> Rules(double top) {
  return {Across(top + 12), Across(top + 26), Across(top + 50), Across(top + 64)};
}

TEST(VQPageRules, GuttersOfARowWrappedAndItsHead) {
  const auto added = vq::VQGutterRulesOfRowsRuledAcross(Rules(0), Table(0));
  const auto upright = std::find_if(added.begin(), added.end(), [](const auto& r) { return !r.across; });
  ASSERT_NE(upright, added.end());
  EXPECT_NEAR(upright->at, 57.5, 0.01);
  // Through the head, down to the rule under the last row.
  EXPECT_LE(upright->from, 0);
  EXPECT_GE(upright->to, 64);
  // The head closed above, along the rule under it.
  const auto over = std::find_if(added.begin(), added.end(), [](const auto& r) { return r.across; });
  ASSERT_NE(over, added.end());
  EXPECT_LE(over->at, 0);
  EXPECT_EQ(over->from, 5);
  EXPECT_EQ(over->to, 105);
  EXPECT_EQ(added.size(), 2u);
}

TEST(VQPageRules, NoGuttersInATableRuledDownOrBetweenTwoTables) {
  // Ruled down between its columns, but not where the figures stand apart.
  std::vector<VQPageRule> ruled = Rules(0);
  ruled.push_back({false, 50, 12, 64});
  const auto bands = Table(0);
  EXPECT_TRUE(vq::VQGutterRulesOfRowsRuledAcross(ruled, bands).empty());

  // Two rows under a rule, a heading well below, then two more: the rule
  // under the first two parts them from no heading, so neither stack is a
  // table of three rows.
  const std::vector<VQInkBand> two = {Line(14, {{10, 40}, {70, 100}}), Line(28, {{10, 40}, {70, 100}}),
                                      Line(60, {{10, 30}}), Line(74, {{10, 40}, {70, 100}}),
                                      Line(88, {{10, 40}, {70, 100}})};
  const std::vector<VQPageRule> rules = {Across(12), Across(26), Across(40), Across(72), Across(86), Across(100)};
  EXPECT_TRUE(vq::VQGutterRulesOfRowsRuledAcross(rules, two).empty());
}

}  // namespace

// Pieces of rules drawn at heights a hair apart, each less than a rule's
// slant from the next but not from the one after (a form's lines drawn cell
// by cell, rounded differently), in any order: joining them is sorting by a
// height that is one line within the slant, which is no order unless the
// lines are first told apart. The join is then the same whatever order
// the page draws them in, and each piece lies in one joined rule.
TEST(VQPageRules, RulesAHairApartJoinTheSameInAnyOrder) {
  std::vector<VQPageRule> pieces;
  for (int k = 0; k < 600; ++k) {
    // Heights climbing by a fifth of a point, from left to right and back.
    const double at = 100 + 0.2 * (k % 13) + 0.01 * (k % 7);
    const double from = (k * 37) % 500;
    pieces.push_back({true, at, from, from + 5 + (k % 3) * 10});
  }
  // A line drawn whole, cell by cell, a hair apart, further down.
  for (int k = 0; k < 40; ++k) pieces.push_back({true, 300 + ((k * 7) % 5) * 0.1, 10.0 * k, 10.0 * k + 10});
  const auto key = [](const VQPageRule& r) { return std::tuple(r.at, r.from, r.to); };
  const auto sorted = [&](std::vector<VQPageRule> rules) {
    std::sort(rules.begin(), rules.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return rules;
  };
  const std::vector<VQPageRule> first = sorted(vq::VQJoinedRulesAcross(pieces));
  std::mt19937 shuffle(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(pieces.begin(), pieces.end(), shuffle);
    const std::vector<VQPageRule> joined = sorted(vq::VQJoinedRulesAcross(pieces));
    ASSERT_EQ(joined.size(), first.size()) << "round " << round;
    for (size_t i = 0; i < joined.size(); ++i) EXPECT_EQ(key(joined[i]), key(first[i])) << "round " << round;
    for (const auto& piece : pieces)
      EXPECT_TRUE(std::any_of(joined.begin(), joined.end(),
                              [&](const VQPageRule& r) {
                                return std::fabs(r.at - piece.at) <= 0.5 && r.from <= piece.from && r.to >= piece.to;
                              }))
          << "the piece at " << piece.at << " from " << piece.from << " is in no joined rule";
  }
  // The line drawn cell by cell is one rule.
  const auto line = std::count_if(first.begin(), first.end(), [](const VQPageRule& r) { return r.at >= 299; });
  EXPECT_EQ(line, 1);
}

// Gutters of tables set without rules: an invoice whose cells nearly touch
// (blank 3 wide): item 10 to 30, description from 31.5, quantity set flush
// right to 80, amount from 81.5 to 120. `drawsBlanks` marks lines whose
// words stand apart by blank glyphs, as the description's do.
VQInkBand Drawn(double top, std::vector<std::pair<double, double>> ink, bool drawsBlanks = true) {
  VQInkBand band = Line(top, std::move(ink));
  band.drawsBlanks = drawsBlanks;
  return band;
}

struct UnruledCase {
  const char* name;
  std::vector<VQInkBand> lines;
  std::vector<double> gutters;  // where rules go down, left to right
};

std::vector<UnruledCase> UnruledCases() {
  const std::vector<VQInkBand> invoice = {
      Drawn(0, {{10, 20}, {31.5, 55}, {65, 80}, {81.5, 110}}, false),  // head
      Drawn(14, {{10, 30}, {31.5, 60}, {72, 80}, {81.5, 120}}),
      Drawn(28, {{10, 30}, {31.5, 50}, {75, 80}, {90, 120}}),
      Drawn(42, {{10, 29}, {31.5, 45}, {75, 80}, {95, 120}}),
  };
  std::vector<VQInkBand> wrapped = invoice;
  // A description's second line under its first, nothing else on it.
  wrapped.insert(wrapped.begin() + 2, Drawn(21, {{31.5, 58}}));
  std::vector<VQInkBand> crossed = invoice;
  // A title across the whole table between its rows.
  crossed.insert(crossed.begin() + 2, Drawn(21, {{10, 120}}));
  // A justified paragraph whose word gaps (no blank glyphs, three wide
  // and alike) happen to start words at 40 and 70 on every line.
  std::vector<VQInkBand> prose;
  for (int k = 0; k < 4; ++k) prose.push_back(Drawn(k * 14, {{10, 37}, {40, 67}, {70, 100}}, false));
  // A list: labels, then their items' text from one x, one gap alone.
  std::vector<VQInkBand> list;
  for (int k = 0; k < 4; ++k) list.push_back(Drawn(k * 14, {{10, 14}, {15, 90}}, false));
  return {
      {"invoice", invoice, {30.75, 80.75}},
      {"wrapped_description", wrapped, {30.75, 80.75}},
      {"title_across_parts_the_rows", crossed, {}},
      {"paragraph_word_gaps", prose, {}},
      {"list_labels", list, {}},
  };
}

TEST(VQPageRules, GuttersOfUnruledTables) {
  for (const auto& c : UnruledCases()) {
    std::vector<VQPageRule> added = vq::VQGutterRulesOfUnruledColumns(c.lines);
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    std::vector<double> at;
    for (const auto& rule : added) {
      EXPECT_FALSE(rule.across) << c.name;
      // From the first line with the edge to the last.
      EXPECT_LE(rule.from, c.lines.front().top + 14) << c.name;
      EXPECT_GE(rule.to, c.lines.back().bottom) << c.name;
      at.push_back(rule.at);
    }
    ASSERT_EQ(at.size(), c.gutters.size()) << c.name;
    for (size_t k = 0; k < at.size(); ++k) EXPECT_NEAR(at[k], c.gutters[k], 0.01) << c.name;
  }
}

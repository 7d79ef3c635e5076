#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "docx/capture/PlacedTextRun.h"
#include "docx/layout/PlacedPathRun.h"
#include "docx/layout/VQDocxPage.h"

using vq::VQDocxPage;
using vqtest::PlacedText;

namespace {

// A page whose text is laid down as words of 10-point lines: each word is
// one run, and the runs are painted in the order they are added.
struct TextPage {
  VQDocxPage page{612, 792, vq::AffineTransformIdentity, 1, 1, true, true};
  uint64_t painted = 0;

  void word(const std::string& text, double x, double base, double height = 10, double wordHeight = 0) {
    PlacedText p;
    p.wordHeight = wordHeight;
    p.text = text;
    p.index = p.textIndex = painted++;
    p.x = x;
    p.width = 6.0 * static_cast<double>(text.size());
    p.base = base;
    p.top = base - height * 0.8;
    p.height = height;
    p.size = static_cast<float>(height);
    page.allRunTextArray.push_back(vqtest::PlacedTextRun(p));
  }
  // A line of words "w<n>" from x, 40 points apart.
  void line(int words, double x, double base, const std::string& prefix = "w") {
    for (int k = 0; k < words; ++k) word(prefix + std::to_string(k), x + 40.0 * k, base);
  }
  const VQDocxPage& assemble() {
    page.updateAllPDFScanIndex();
    page.createTextColumSets();
    return page;
  }
};

std::string textOf(const vq::VQDocxRunTextLine::Array& lines) {
  std::string text;
  for (const auto& line : lines)
    for (const auto& run : line->runTextArray()) text += run->runText();
  return text;
}

}  // namespace

// Text painted twice at one place, as fake bold does, keeps only its later
// copy; the other runs stay.
TEST(VQDocxPageTextAssemblyTest, RepeatedTextKeepsItsLastCopy) {
  TextPage t;
  t.word("Bold", 100, 100);
  t.word("Bold", 100.5, 100.2);
  t.word("Bold", 300, 100);  // same text elsewhere on the line
  const auto later = t.page.allRunTextArray[1];
  const auto& page = t.assemble();
  ASSERT_EQ(page.allRunTextArray.size(), 2u);
  EXPECT_EQ(page.allRunTextArray[0], later);
  ASSERT_EQ(page.allColumSetArray.size(), 1u);
  EXPECT_EQ(textOf(page.allColumSetArray[0]->lineArray()), "BoldBold");
}

// A repeat is found wherever it stands within reach: across a whole point
// of base line, three copies deep, and farther across in large type than in
// small (a tenth of a 40-point run's size, which no 10-point run reaches),
// among many copies of its text further along the line.
TEST(VQDocxPageTextAssemblyTest, RepeatsAreFoundWithinTheirReach) {
  struct Word {
    double x, base, height;
  };
  struct Case {
    const char* name;
    std::vector<Word> words;
    size_t kept;
  } cases[] = {
      {"three copies", {{100, 100, 10}, {100.5, 100.2, 10}, {100.3, 100.4, 10}}, 1},
      {"across a point's edge", {{100, 100.9, 10}, {100.4, 101.3, 10}}, 1},
      // Painted apart, so that the overlapping copies are not one word's pieces.
      {"large type", {{100, 100, 40}, {300, 100, 10}, {105, 100, 40}, {304, 100, 10}}, 3},
      {"beyond the large reach", {{100, 100, 40}, {300, 100, 10}, {107, 100, 40}}, 3},
      {"among many", {{100, 100, 10}, {130, 100, 10}, {160, 100, 10}, {161, 100.5, 10}, {190, 100, 10}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextPage t;
    for (const auto& w : c.words) t.word("Re", w.x, w.base, w.height);
    EXPECT_EQ(t.assemble().allRunTextArray.size(), c.kept);
  }
}

// A line of blanks makes no line and its runs leave the page; with trimming
// on, every blank run of a line leaves it too (the line measures the gaps
// between its words itself).
TEST(VQDocxPageTextAssemblyTest, BlankLinesAndEdgeBlanksLeaveThePage) {
  for (const bool trim : {true, false}) {
    SCOPED_TRACE(trim);
    TextPage t;
    t.page.setMoreOptions([&] {
      vq::VQPDFOptions o;
      o.wordOptions.isTrimmingBlankSpaceCharacters = trim;
      return o;
    }());
    t.word(" ", 100, 100);
    t.word("  ", 120, 100);
    t.word(" ", 94, 130);
    t.word("a", 100, 130);
    t.word(" ", 106, 130);
    t.word("b", 112, 130);
    t.word(" ", 118, 130);
    const auto& page = t.assemble();
    // Without trimming the blanks and letters of the line join into one run,
    // which alone stays on the page.
    EXPECT_EQ(page.allRunTextArray.size(), trim ? 2u : 1u);
    ASSERT_EQ(page.allColumSetArray.size(), 1u);
    const auto& lines = page.allColumSetArray[0]->lineArray();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(textOf(lines), trim ? "ab" : " a b ");
  }
}

// Glyphs joined into one run leave the page as soon as the lines are built
// (a page holds a run per glyph until then), the run standing for them. The
// bottom margin is still measured from the lowest of them: a glyph set a
// little lower than the first one of its word (under a point) leaves as much
// less room below the text.
TEST(VQDocxPageTextAssemblyTest, JoinedGlyphsLeaveThePageButNotItsBottom) {
  TextPage t;
  t.word("a", 100, 760.5, 10, 12);
  t.word("b", 106, 761.4, 10, 12);
  t.word("c", 112, 760.5, 10, 12);
  const std::weak_ptr<vq::VQDocxRunText> second = t.page.allRunTextArray[1];
  const std::weak_ptr<vq::VQDocxRunText> third = t.page.allRunTextArray[2];
  auto& page = const_cast<VQDocxPage&>(t.assemble());
  ASSERT_EQ(page.allRunTextArray.size(), 1u);
  EXPECT_EQ(page.allRunTextArray[0]->runText(), "abc");
  EXPECT_TRUE(second.expired());
  EXPECT_TRUE(third.expired());

  // The "b" reaches 1.5 word lines and a point below its top (753.4): the
  // text area ends 792 - 772.4 - 1 points above the page's foot, not at the
  // 19.5 points the joined run alone would leave.
  page.createPageSections();
  ASSERT_FALSE(page.allPageSectionArray.empty());
  const vq::Rect last = page.allPageSectionArray.back()->sectionFrame;
  EXPECT_NEAR(last.origin.y + last.size.height, 792 - 18.6, 0.01);
}

// A page whose drawings become pictures after the text is laid out numbers
// its runs again then, and the numbers name the shapes: there the joined
// glyphs keep counting, and stay on the page.
TEST(VQDocxPageTextAssemblyTest, CrowdedDrawingsKeepTheJoinedGlyphs) {
  TextPage t;
  for (int k = 0; k < 31; ++k)
    t.page.allRunPathArray.push_back(vqtest::PlacedPathRun(vq::RectMake(72, 400 + 4 * k, 100, 0.5)));
  t.word("a", 100, 100);
  t.word("b", 106, 100);
  const auto& page = t.assemble();
  EXPECT_EQ(page.allRunTextArray.size(), 2u);
  ASSERT_EQ(page.allColumSetArray.size(), 1u);
  EXPECT_EQ(textOf(page.allColumSetArray[0]->lineArray()), "ab");
}

// Two columns of lines side by side, the left one painted first, become one
// column set of two column groups, each with its own lines in order.
TEST(VQDocxPageTextAssemblyTest, ColumnsSideBySideBecomeColumnGroups) {
  TextPage t;
  for (int k = 0; k < 8; ++k) t.line(5, 72, 100 + 12.0 * k, "L");
  for (int k = 0; k < 8; ++k) t.line(5, 330, 100 + 12.0 * k, "R");
  const auto& page = t.assemble();
  ASSERT_EQ(page.allColumSetArray.size(), 1u);
  const auto& groups = page.allColumSetArray[0]->columGroupArray;
  ASSERT_EQ(groups.size(), 2u);
  for (size_t g = 0; g < 2; ++g) {
    ASSERT_EQ(groups[g].size(), 8u);
    for (const auto& line : groups[g]) EXPECT_EQ(line->lineText.substr(0, 1), g == 0 ? "L" : "R") << line->lineText;
    EXPECT_LT(groups[g].front()->yBaseLine, groups[g].back()->yBaseLine) << "top to bottom";
  }
}

// A full-width heading, two columns, then a full-width footer far below:
// the columns form a set of their own between the two single-column sets.
TEST(VQDocxPageTextAssemblyTest, ColumnSetsFollowTheChangingColumnCount) {
  TextPage t;
  t.line(12, 72, 80, "H");
  for (int k = 0; k < 10; ++k) t.line(5, 72, 130 + 12.0 * k, "L");
  for (int k = 0; k < 10; ++k) t.line(5, 330, 130 + 12.0 * k, "R");
  t.line(12, 72, 700, "F");
  const auto& page = t.assemble();
  ASSERT_EQ(page.allColumSetArray.size(), 3u);
  EXPECT_EQ(page.allColumSetArray[0]->columGroupArray.size(), 1u);
  EXPECT_EQ(page.allColumSetArray[1]->columGroupArray.size(), 2u);
  EXPECT_EQ(page.allColumSetArray[2]->columGroupArray.size(), 1u);
  EXPECT_EQ(textOf(page.allColumSetArray[2]->lineArray()).substr(0, 2), "F0");
}

// A raised small word beside a line of text joins that line instead of
// making a line of its own.
TEST(VQDocxPageTextAssemblyTest, RaisedTextJoinsItsLine) {
  TextPage t;
  t.line(4, 72, 100);
  t.word("2", 72 + 40 * 4, 96, 6);
  t.line(4, 72, 130, "n");
  const auto& page = t.assemble();
  ASSERT_EQ(page.allColumSetArray.size(), 1u);
  const auto& lines = page.allColumSetArray[0]->lineArray();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(textOf({lines[0]}), "w0w1w2w32");
}

// A letter set a little below its line within a word (the TeX logo's E,
// lowered by a fifth of the type) stays in its line and word, also where a
// line of the column beside it, taller and a few points higher, is what the
// lines around are measured against.
TEST(VQDocxPageTextAssemblyTest, LoweredLetterStaysInItsWordBesideAnotherColumn) {
  TextPage t;
  for (int k = 0; k < 2; ++k) t.line(4, 72, 349.42 + 12.0 * k, "L");
  t.word("telling", 72, 373.42, 9.96);
  t.word("T", 120, 373.42, 9.96);
  t.word("E", 125.5, 375.56, 9.96);
  t.word("X", 131, 373.42, 9.96);
  t.word("to", 150, 373.42, 9.96);
  t.line(4, 72, 385.42, "L");
  for (int k = 0; k < 4; ++k)
    for (int w = 0; w < 4; ++w) t.word("R" + std::to_string(w), 330 + 40.0 * w, 344.71 + 12.0 * k, 10.44);
  const auto& page = t.assemble();
  std::vector<std::string> lines;
  for (const auto& set : page.allColumSetArray)
    for (const auto& line : set->lineArray()) lines.push_back(textOf({line}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "tellingTEXto"), lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "E"), lines.end()) << ::testing::PrintToString(lines);
}

// A short piece a clear gap beside the column's justified edge, where no
// line of the column reaches, is a note in the margin: beside a paragraph's
// later line it leaves the line for a box of its own (with the drop
// capitals), and the line reads on without it. Beside a paragraph's first
// line it stays, as the paragraph hangs that line by it; a column of values
// beside every line, and a second column of text, are no notes.
TEST(VQDocxPageTextAssemblyTest, NoteInTheMarginLeavesTheLineItStandsBeside) {
  // Lines of twelve four-letter words 4 points apart (72 to 404), 12 points
  // apart; `pieces` puts a word on the right of some (at 420) or left of
  // them (at 24).
  struct Case {
    const char* name;
    std::vector<int> pieceLines;  // lines with a piece beside them
    bool left = false;
    bool secondColumn = false;  // a column of lines at 420 on every line
    size_t notes = 0;
  };
  const std::vector<Case> cases = {
      {"beside a middle line", {2}, false, false, 1},
      {"left of a middle line", {2}, true, false, 1},
      {"two lines of one note", {2, 3}, false, false, 1},
      {"beside the first line", {0}, false, false, 0},
      {"a value beside every line", {0, 1, 2, 3, 4}, false, false, 0},
      {"a second column of text", {}, false, true, 0},
  };
  for (const auto& c : cases) {
    TextPage t;
    for (int k = 0; k < 5; ++k) {
      const double base = 100 + 12.0 * k;
      for (int w = 0; w < 12; ++w) t.word("word", 72 + 28.0 * w, base);
      if (std::find(c.pieceLines.begin(), c.pieceLines.end(), k) != c.pieceLines.end())
        t.word("v3.0", c.left ? 24 : 420, base);
      if (c.secondColumn)
        for (int w = 0; w < 3; ++w) t.word("text", 420 + 28.0 * w, base);
    }
    const auto& page = t.assemble();
    ASSERT_EQ(page.pendingDropCapitalRuns.size(), c.notes) << c.name;
    if (c.notes == 0) continue;
    std::string note;
    for (const auto& run : page.pendingDropCapitalRuns.front()) note += run->runText();
    EXPECT_EQ(note, c.pieceLines.size() == 2 ? "v3.0v3.0" : "v3.0") << c.name;
    // The lines read as the column's words alone.
    for (const auto& set : page.allColumSetArray)
      for (const auto& line : set->lineArray()) EXPECT_EQ(line->lineText.find("v3.0"), std::string::npos) << c.name;
  }
}

// Grid numbering of small run lists, line joining, merged ranges and column names.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "XlsxTestSupport.h"
#include "support/TestSupport.h"
#include "xlsx/VQExcelDocument.h"
#include "xlsx/VQExcelPage.h"
#include "xlsx/VQExcelSortUtilities.h"

namespace {

using vq::VQExcelRunPtr;
using xtest::MakeRun;

struct Placed {
  std::string text;
  uint64_t row, col, rowLength, colLength;
};

struct GridCase {
  const char* name;
  std::vector<VQExcelRunPtr> runs;
  std::vector<Placed> expected;
};

VQExcelRunPtr RunWithBase(const std::string& text, double x, double top, double width, double base, double bottom) {
  auto r = MakeRun(text, x, top, width, bottom - top);
  r->ctmInfo.yBase = base;
  return r;
}

TEST(VQExcelGrid, NumbersRowsColumnsAndSpans) {
  const std::vector<GridCase> cases = {
      {"side by side, then below",
       {MakeRun("A", 10, 10, 30), MakeRun("B", 100, 10, 30), MakeRun("C", 10, 30, 30)},
       {{"A", 1, 1, 0, 0}, {"B", 1, 2, 0, 0}, {"C", 2, 1, 0, 0}}},
      {"a wide title spans the columns below it",
       {MakeRun("Title", 10, 10, 200), MakeRun("a", 10, 30, 30), MakeRun("b", 150, 30, 30)},
       {{"Title", 1, 1, 0, 1}, {"a", 2, 1, 0, 0}, {"b", 2, 2, 0, 0}}},
      {"two lines of one cell are joined into one row",
       {RunWithBase("Total", 10, 10, 40, 19, 20), RunWithBase("amount", 10, 18.5, 40, 27.5, 28.5),
        MakeRun("X", 100, 10, 20)},
       {{"Total amount", 1, 1, 0, 0}, {"X", 1, 2, 0, 0}}},
      {"pieces of one line are joined, a far piece is not",
       {MakeRun("12", 10, 10, 10), MakeRun("34", 21, 10, 10), MakeRun("far", 200, 10, 20)},
       {{"1234", 1, 1, 0, 0}, {"far", 1, 2, 0, 0}}},
      {"words a word gap apart share a cell, with their blank",
       {MakeRun("Animal", 10, 10, 30), MakeRun("Description", 43, 10, 55), MakeRun("Size", 200, 10, 20)},
       {{"Animal Description", 1, 1, 0, 0}, {"Size", 1, 2, 0, 0}}},
      {"the raised and lowered letters of a logo make one word",
       {MakeRun("L", 10, 10, 6), MakeRun("A", 13, 9, 5, 7, 7), MakeRun("T", 17, 10, 6), MakeRun("E", 22, 12, 6),
        MakeRun("X", 27, 10, 6)},
       {{"LATEX", 1, 1, 0, 0}}},
      {"a raised letter tucked further back under the letter before",
       {MakeRun("L", 10, 10, 6.2), MakeRun("A", 12.6, 9, 5.9, 7, 7), MakeRun("TEX", 17, 10, 18)},
       {{"LATEX", 1, 1, 0, 0}}},
      {"the letter after a lowered one is set back under it",
       {MakeRun("Digestion of T", 10, 10, 70), MakeRun("E", 78, 12, 8), MakeRun("X", 82, 10, 8)},
       {{"Digestion of TEX", 1, 1, 0, 0}}},
      {"a lowered letter in the colour of the word it belongs to",
       {MakeRun("Syntax:", 10, 10, 35), MakeRun("{T", 47.5, 10, 10, 10, 10, "0000ff"),
        MakeRun("E", 57, 12, 6, 10, 10, "0000ff"), MakeRun("X string}", 62, 10, 40, 10, 10, "0000ff")},
       {{"Syntax: {TEX string}", 1, 1, 0, 0}}},
      {"a footnote mark goes with its word",
       {MakeRun("Schrod", 10, 10, 30), MakeRun("*", 40, 8, 4, 6, 6)},
       {{"Schrod*", 1, 1, 0, 0}}},
      {"a footnote's mark goes with the text it starts, a blank between",
       {MakeRun("1", 10, 8, 3, 6, 6), MakeRun("Well, not quite", 14, 10, 60)},
       {{"1 Well, not quite", 1, 1, 0, 0}}},
      {"a touching footnote mark too",
       {MakeRun("*", 10, 8, 3, 6, 6), MakeRun("This file", 13.3, 10, 40)},
       {{"* This file", 1, 1, 0, 0}}},
      {"text far after a raised mark is not taken into the mark",
       {MakeRun("1", 10, 8, 3, 6, 6), MakeRun("Well, not quite", 40, 10, 60)},
       {{"1", 1, 1, 0, 0}, {"Well, not quite", 1, 2, 0, 0}}},
      // Gaps of 12 points are wider than words are set apart at this size:
      // the lines around tell a paragraph's stretched line from a table.
      {"a loosely set line of a paragraph stays in one cell",
       {MakeRun("loosely", 10, 10, 40), MakeRun("set", 62, 10, 20), MakeRun("and the line below", 10, 22, 100)},
       {{"loosely set", 1, 1, 0, 0}, {"and the line below", 2, 1, 0, 0}}},
      {"a table's columns as far apart stay apart",
       {MakeRun("a", 10, 10, 20), MakeRun("b", 42, 10, 20), MakeRun("c", 10, 22, 20), MakeRun("d", 42, 22, 20)},
       {{"a", 1, 1, 0, 0}, {"b", 1, 2, 0, 0}, {"c", 2, 1, 0, 0}, {"d", 2, 2, 0, 0}}},
      // A heading runs across the gutter of the two columns below it: the
      // lines further down, whose neighbours leave the gutter open, stay in
      // their columns (a line joined across it is no paragraph line that
      // runs across it for the next), and so does the first, whose line
      // below goes on in the same columns.
      {"a column gap crossed once stays a column gap further down",
       {MakeRun("Heading across both columns", 10, 10, 190), MakeRun("left a", 10, 22, 90),
        MakeRun("right a", 118, 22, 82), MakeRun("left b", 10, 34, 90), MakeRun("right b", 118, 34, 82),
        MakeRun("left c", 10, 46, 90), MakeRun("right c", 118, 46, 82)},
       {{"Heading across both columns", 1, 1, 0, 1},
        {"left a", 2, 1, 0, 0},
        {"right a", 2, 2, 0, 0},
        {"left b", 3, 1, 0, 0},
        {"right b", 3, 2, 0, 0},
        {"left c", 4, 1, 0, 0},
        {"right c", 4, 2, 0, 0}}},
      {"a line alone keeps its wide gap",
       {MakeRun("alone", 10, 10, 30), MakeRun("here", 52, 10, 20), MakeRun("far below", 10, 80, 100)},
       {{"alone", 1, 1, 0, 0}, {"here", 1, 2, 0, 0}, {"far below", 2, 1, 0, 1}}},
      {"a word of another size keeps its place in the line",
       {MakeRun("have an", 10, 10, 40), MakeRun("level", 52.5, 10, 20, 10, 12), MakeRun("number", 75, 10, 35),
        MakeRun("and the line below it", 10, 22, 106)},
       {{"have an", 1, 1, 0, 0}, {"level", 1, 2, 0, 0}, {"number", 1, 3, 0, 0}, {"and the line below it", 2, 1, 0, 2}}},
      {"a word of another colour is a word of its line",
       {MakeRun("have an", 10, 10, 40), MakeRun("level", 52.5, 10, 20, 10, 10, "0000ff"), MakeRun("number", 75, 10, 35),
        MakeRun("and the line below it", 10, 22, 106)},
       {{"have an level number", 1, 1, 0, 0}, {"and the line below it", 2, 1, 0, 0}}},
      // Lines set so tight that their boxes overlap are still one below the
      // other, in the page's order, and lines starting at one x are one column.
      {"the lines of an address keep their order and their column",
       {RunWithBase("1236 University Drive", 10, 10, 100, 20, 22),
        RunWithBase("Red Deer, Alberta", 10, 19, 80, 29, 31)},
       {{"1236 University Drive", 1, 1, 0, 0}, {"Red Deer, Alberta", 2, 1, 0, 0}}},
      {"labels starting at one x share a column",
       {RunWithBase("Net revenues", 10, 10, 60, 20, 22), RunWithBase("1,234", 150, 10, 25, 20, 22),
        RunWithBase("Costs", 11, 19, 25, 29, 31), RunWithBase("567", 150, 19, 15, 29, 31)},
       {{"Net revenues", 1, 1, 0, 0}, {"1,234", 1, 2, 0, 0}, {"Costs", 2, 1, 0, 0}, {"567", 2, 2, 0, 0}}},
      {"lines starting apart stay in columns of their own",
       {RunWithBase("Net revenues", 10, 10, 60, 20, 22), RunWithBase("Costs", 30, 19, 25, 29, 31)},
       {{"Net revenues", 1, 1, 1, 0}, {"Costs", 2, 2, 0, 0}}},
      // A line across the whole table puts its columns in one block: each
      // row's cells still take the columns of the cells above and below.
      {"a row's cells stand in their columns, its empty cells left empty",
       {MakeRun("Code", 10, 30, 22), MakeRun("Description", 60, 30, 50), MakeRun("Qty", 160, 30, 15),
        MakeRun("Amount", 210, 30, 35), MakeRun("A-1", 10, 45, 15), MakeRun("Bolts", 60, 45, 25),
        MakeRun("3", 170, 45, 5), MakeRun("12.00", 220, 45, 25), MakeRun("B-2", 10, 60, 15),
        MakeRun("Survey", 60, 60, 30), MakeRun("800.00", 215, 60, 30), MakeRun("Total", 60, 75, 25),
        MakeRun("812.00", 215, 75, 30), MakeRun("Payable within thirty days to the harbour of Dover", 10, 110, 240)},
       {{"Code", 1, 1, 0, 0},
        {"Description", 1, 2, 0, 0},
        {"Qty", 1, 3, 0, 0},
        {"Amount", 1, 4, 0, 0},
        {"A-1", 2, 1, 0, 0},
        {"Bolts", 2, 2, 0, 0},
        {"3", 2, 3, 0, 0},
        {"12.00", 2, 4, 0, 0},
        {"B-2", 3, 1, 0, 0},
        {"Survey", 3, 2, 0, 0},
        {"800.00", 3, 4, 0, 0},
        {"Total", 4, 2, 0, 0},
        {"812.00", 4, 4, 0, 0},
        {"Payable within thirty days to the harbour of Dover", 5, 1, 0, 3}}},
      // Rows padded apart, a cell's lines at their line pitch: the line a
      // cell wrapped onto stays in it.
      {"a cell's wrapped line stays in its row",
       {MakeRun("Soil", 10, 10, 20), MakeRun("Drainage", 60, 10, 40), MakeRun("Slope", 160, 10, 25),
        MakeRun("Ab", 10, 30, 12), MakeRun("very poorly", 60, 30, 50), MakeRun("0-3", 160, 30, 15),
        MakeRun("drained", 60, 41, 35), MakeRun("Ar", 10, 57, 12), MakeRun("moderately well", 60, 57, 70),
        MakeRun("3-8", 160, 57, 15)},
       {{"Soil", 1, 1, 0, 0},
        {"Drainage", 1, 2, 0, 0},
        {"Slope", 1, 3, 0, 0},
        {"Ab", 2, 1, 0, 0},
        {"very poorly drained", 2, 2, 0, 0},
        {"0-3", 2, 3, 0, 0},
        {"Ar", 3, 1, 0, 0},
        {"moderately well", 3, 2, 0, 0},
        {"3-8", 3, 3, 0, 0}}},
      // Rows as close as the lines of a cell would be, or a line whose
      // first word would have fitted above: a row of its own, its first
      // cell left empty (a group's second row).
      {"a row at the rows' pitch stays a row",
       {MakeRun("Soil", 10, 10, 20), MakeRun("Drainage", 60, 10, 40), MakeRun("Ab", 10, 21, 12),
        MakeRun("very poorly", 60, 21, 50), MakeRun("drained", 60, 32, 35), MakeRun("Ar", 10, 43, 12),
        MakeRun("moderately well", 60, 43, 70)},
       {{"Soil", 1, 1, 0, 0},
        {"Drainage", 1, 2, 0, 0},
        {"Ab", 2, 1, 0, 0},
        {"very poorly", 2, 2, 0, 0},
        {"drained", 3, 2, 0, 0},
        {"Ar", 4, 1, 0, 0},
        {"moderately well", 4, 2, 0, 0}}},
      {"a short word under a roomy cell starts a row",
       {MakeRun("Soil", 10, 10, 20), MakeRun("Drainage", 60, 10, 40), MakeRun("Ab", 10, 30, 12),
        MakeRun("wet", 60, 30, 15), MakeRun("dry", 60, 41, 15), MakeRun("Ar", 10, 57, 12),
        MakeRun("moderately well drained", 60, 57, 110)},
       {{"Soil", 1, 1, 0, 0},
        {"Drainage", 1, 2, 0, 0},
        {"Ab", 2, 1, 0, 0},
        {"wet", 2, 2, 0, 0},
        {"dry", 3, 2, 0, 0},
        {"Ar", 4, 1, 0, 0},
        {"moderately well drained", 4, 2, 0, 0}}},
      {"an empty page", {}, {}},
  };
  vqtest::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vq::VQExcelDocument doc((dir / "grid.xlsx").string(), 1, vq::VQExcelOptions{}, true);
    vq::VQExcelPage page(1, doc.savedWorkFolder(), doc.manager(), doc.excelStyle(), doc.sharedStrings());
    page.allRunTextArray = c.runs;
    page.typesetRunTexts();
    ASSERT_EQ(page.allRunTextArray.size(), c.expected.size());
    std::map<std::string, Placed> got;
    for (const auto& r : page.allRunTextArray)
      got[r->text] = {r->text, r->rowIndex, r->columnIndex, r->rowLength, r->columnLength};
    for (const auto& e : c.expected) {
      SCOPED_TRACE(e.text);
      ASSERT_TRUE(got.count(e.text));
      const auto& g = got[e.text];
      EXPECT_EQ(g.row, e.row);
      EXPECT_EQ(g.col, e.col);
      EXPECT_EQ(g.rowLength, e.rowLength);
      EXPECT_EQ(g.colLength, e.colLength);
    }
  }
}

// Glyphs as the page hands them over, one by one.
TEST(VQExcelGrid, CapturedGlyphsJoinOrDropAsTheyAreDrawn) {
  auto turned = [](const std::string& text, double x, double top, float rotation) {
    auto r = MakeRun(text, x, top, 10, 10);  // a glyph's box: 10 across, 10 along
    r->ctmInfo.rotation = rotation;
    r->ctmInfo.yBase = r->ctmInfo.yBottom;
    return r;
  };
  struct Case {
    const char* name;
    std::vector<VQExcelRunPtr> glyphs;
    std::vector<std::string> runs;
  } cases[] = {
      {"text drawn twice over itself is there once",
       {MakeRun("a", 10, 10, 5), MakeRun("b", 15, 10, 5), MakeRun("a", 10.2, 10, 5), MakeRun("b", 15.2, 10, 5)},
       {"ab"}},
      {"the same letter elsewhere stays", {MakeRun("a", 10, 10, 5), MakeRun("a", 100, 10, 5)}, {"a", "a"}},
      {"text running up the page joins in reading order",
       {turned("座", 20, 100, 270), turned("位", 20, 90, 270), turned("号", 20, 80, 270)},
       {"座位号"}},
      {"text running down the page joins", {turned("a", 20, 10, 90), turned("b", 20, 20, 90)}, {"ab"}},
      {"turned glyphs of two columns stay apart", {turned("a", 20, 10, 90), turned("b", 60, 20, 90)}, {"a", "b"}},
  };
  vqtest::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vq::VQExcelDocument doc((dir / "glyphs.xlsx").string(), 1, vq::VQExcelOptions{}, true);
    vq::VQExcelPage page(1, doc.savedWorkFolder(), doc.manager(), doc.excelStyle(), doc.sharedStrings());
    for (const auto& g : c.glyphs) page.addToAllRunTextArray(g);
    std::vector<std::string> got;
    for (const auto& r : page.allRunTextArray) got.push_back(r->text);
    EXPECT_EQ(got, c.runs);
  }
}

TEST(VQExcelGrid, LinePiecesJoinByOverlapChoice) {
  struct Case {
    int option;
    double gap;  // from the first piece's right edge to the second's left edge
    bool joined;
  };
  // Gaps of 2.5 to 9 points are word gaps at this size: they join whatever the choice.
  const Case cases[] = {{0, 2, false},  {0, 1.9, true}, {0, -2.5, true}, {0, -3, false},
                        {1, -10, true}, {1, 2.9, true}, {1, 10, false},  {2, -2.5, false},
                        {2, 1.9, true}, {0, 4, true},   {2, 8, true},    {0, 12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " gap " << c.gap);
    vq::VQExcelRuns runs = {MakeRun("a", 10, 10, 20), MakeRun("b", 30 + c.gap, 10, 20)};
    EXPECT_EQ(vq::VQExcelSortUtilities::FindRunTextsMergedInWidth(runs, c.option).size(), c.joined ? 2u : 1u);
  }
  // Base lines 0.8 points apart still count as one line; a word in another
  // colour joins, type of another size does not.
  vq::VQExcelRuns lifted = {MakeRun("a", 10, 10, 20), MakeRun("b", 31, 10.8, 20)};
  EXPECT_EQ(vq::VQExcelSortUtilities::FindRunTextsMergedInWidth(lifted, 0).size(), 2u);
  vq::VQExcelRuns red = {MakeRun("a", 10, 10, 20), MakeRun("b", 31, 10, 20, 10, 10, "ff0000")};
  EXPECT_EQ(vq::VQExcelSortUtilities::FindRunTextsMergedInWidth(red, 0).size(), 2u);
  vq::VQExcelRuns larger = {MakeRun("a", 10, 10, 20), MakeRun("b", 31, 10, 20, 10, 14)};
  EXPECT_EQ(vq::VQExcelSortUtilities::FindRunTextsMergedInWidth(larger, 0).size(), 1u);
}

// A justified line of a narrow column stretches all its blanks alike, past
// what a word gap may be: a blank as wide as the one the line's last word
// was taken at is one too, unless no line around runs across it (a column
// gap runs down the page). The line below may leave a blank open by chance.
// After a label set apart by a blank of its own (a list item's number), the
// first stretched blank is as wide as the next, where a line of the item's
// type two away runs across both; gaps of one width under a heading in
// other type are columns.
TEST(VQExcelGrid, JustifiedBlanksAgainstColumnGaps) {
  using vq::VQExcelRuns;
  struct Case {
    const char* name;
    VQExcelRuns line;
    VQExcelRuns below;
    VQExcelRuns twoBelow;
    size_t joined;
  };
  auto line = [](double third) {
    return VQExcelRuns{MakeRun("The", 10, 10, 30), MakeRun("release", 52, 10, 28), MakeRun("contains", third, 10, 28)};
  };
  // This line below crosses the first blank and leaves the second open.
  const VQExcelRuns below = {MakeRun("major changes:", 10, 22, 60), MakeRun("will", 88, 22, 32)};
  const Case cases[] = {
      {"a line two below runs across", line(92), below, {MakeRun("now support up to", 10, 34, 110)}, 3},
      {"the gap lines up down the column",
       line(92),
       below,
       {MakeRun("a", 10, 34, 30), MakeRun("b", 52, 34, 28), MakeRun("c", 92, 34, 28)},
       2},
      {"a gap wider than the line's blank", line(95), below, {MakeRun("now support up to", 10, 34, 110)}, 2},
      {"a list item's justified line",
       {MakeRun("= 1.", 10, 10, 20), MakeRun("TEX", 33, 10, 18), MakeRun("will", 61, 10, 16),
        MakeRun("now", 87, 10, 16)},
       {},
       {MakeRun("nal and in the transcript file:", 10, 30, 100)},
       4},
      {"columns over a heading",
       {MakeRun("typeset right-", 10, 10, 90), MakeRun("before.", 118, 10, 30), MakeRun("The next", 166, 10, 74)},
       {},
       {MakeRun("Preface to version 1.7", 10, 28, 240, 14, 14)},
       1},
      // Three ems apart, under a line that runs across: Latin words may be
      // a stretched blank apart, ideographs are not (a justified line of
      // them is stretched between its characters), and stand a column
      // apart from their amount; a little over an em from a figure, they
      // stand the white a page sets around a formula apart.
      {"a Latin item far from its amount",
       {MakeRun("Steel bolts", 10, 10, 50), MakeRun("1,875.50", 90, 10, 40)},
       {MakeRun("Steel nuts, galvanised", 10, 22, 80)},
       {},
       2},
      {"ideographs far from their amount",
       {MakeRun("\u94A2\u5236\u7CFB\u7F06\u6869", 10, 10, 50), MakeRun("1,875.50", 90, 10, 40)},
       {MakeRun("Steel nuts, galvanised", 10, 22, 80)},
       {},
       1},
      {"ideographs a formula's white from a figure",
       {MakeRun("\u534A\u5F84\u4E3A", 10, 10, 30), MakeRun("2", 52, 10, 6)},
       {MakeRun("Steel nuts, galvanised", 10, 22, 80)},
       {},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vq::VQExcelNeighbourLines around;
    around.below[0] = &c.below;
    around.below[1] = &c.twoBelow;
    EXPECT_EQ(vq::VQExcelSortUtilities::FindRunTextsMergedInWidth(c.line, 0, around).size(), c.joined);
  }
}

TEST(VQExcelGrid, JoinedLinesSeparators) {
  struct Case {
    const char* first;
    const char* second;
    const char* color;
    const char* expected;
  };
  const Case cases[] = {{"Total", "amount", "000000", "Total amount"},
                        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x96\x87", "000000", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87"},
                        {"Total", "amount", "ff0000", "Total\namount"},
                        // A cell's line-end hyphen stays, broken word or compound.
                        {"Imperfect medium-", "textured", "000000", "Imperfect medium-textured"},
                        {"A signed docu-", "ment", "000000", "A signed docu-ment"},
                        {"pages 20-", "30", "000000", "pages 20-30"},
                        {"a dash -", "then", "000000", "a dash - then"}};
  for (const auto& c : cases) {
    vq::VQExcelRuns runs = {MakeRun(c.first, 10, 10, 40), MakeRun(c.second, 10, 21, 40, 10, 10, c.color)};
    EXPECT_EQ(vq::VQExcelSortUtilities::MergeRunTextsInHeight(runs)->text, c.expected);
  }
}

TEST(VQExcelGrid, JoinedPiecesKeepTheirBlanks) {
  struct Case {
    const char* name;
    std::vector<VQExcelRunPtr> runs;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"touching pieces", {MakeRun("Anim", 10, 10, 20), MakeRun("al", 30.5, 10, 10)}, "Animal"},
      {"a word gap", {MakeRun("in", 10, 10, 10), MakeRun("this", 23, 10, 20)}, "in this"},
      {"a blank of its own", {MakeRun("in ", 10, 10, 13), MakeRun("this", 23, 10, 20)}, "in this"},
      {"ideographs",
       {MakeRun("\xE4\xB8\xAD", 10, 10, 10), MakeRun("\xE6\x96\x87", 23, 10, 10)},
       "\xE4\xB8\xAD\xE6\x96\x87"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vq::VQExcelSortUtilities::MergeRunTextsInWidth(c.runs)->text, c.expected);
  }
  // A typewriter word in running text is set apart by the text's narrower blank.
  auto code = MakeRun("\\textwidth", 10, 10, 52), word = MakeRun("and", 64.2, 10, 15);
  code->gapFont.blankEm = 0.525;
  word->gapFont.blankEm = 0.333;
  EXPECT_EQ(vq::VQExcelSortUtilities::MergeRunTextsInWidth({code, word})->text, "\\textwidth and");
  // Runs that end up in one cell are written with a blank between them.
  vq::VQExcelStringItem item;
  item.runArray = {MakeRun("Animal", 10, 10, 30), MakeRun("Description", 100, 10, 50)};
  EXPECT_EQ(item.content(), "Animal Description");
}

TEST(VQExcelGrid, ColumnCorrectionNeverMovesIntoATakenCell) {
  vqtest::ScratchDir dir;
  vq::VQExcelDocument doc((dir / "grid.xlsx").string(), 1, vq::VQExcelOptions{}, true);
  vq::VQExcelPage page(1, doc.savedWorkFolder(), doc.manager(), doc.excelStyle(), doc.sharedStrings());
  // Column 1 holds a and the late-starting x; x's centre lies past column 2's
  // start, but row 1 of column 2 is b's.
  auto a = MakeRun("a", 10, 30, 20), x = MakeRun("x", 40, 10, 40), b = MakeRun("b", 50, 10.5, 20);
  a->rowIndex = 2, a->columnIndex = 1;
  x->rowIndex = 1, x->columnIndex = 1;
  b->rowIndex = 1, b->columnIndex = 2;
  page.allRunTextArray = {a, x, b};
  page.correctColumnNumber(0);
  EXPECT_EQ(x->columnIndex, 1u);
  EXPECT_EQ(b->columnIndex, 2u);
  // Once the cell is free, the run moves.
  b->rowIndex = 3;
  page.correctColumnNumber(0);
  EXPECT_EQ(x->columnIndex, 2u);
}

// A merged range shows only its first cell's value: no range may cover
// another cell that holds one.
TEST(VQExcelGrid, MergedRangesCoverOnlyEmptyCells) {
  const std::vector<std::pair<const char*, vq::VQExcelRuns>> layouts = {
      {"a tall run beside two lines",
       {MakeRun("tall", 10, 10, 30, 40), MakeRun("one", 60, 10, 30), MakeRun("two", 60, 30, 30),
        MakeRun("below", 10, 30, 30)}},
      {"a wide run over a taken row",
       {MakeRun("Wide title text", 10, 10, 200, 30), MakeRun("a", 10, 30, 30), MakeRun("b", 150, 30, 30),
        MakeRun("c", 100, 50, 30)}},
  };
  vqtest::ScratchDir dir;
  for (const auto& [name, runs] : layouts) {
    SCOPED_TRACE(name);
    vq::VQExcelDocument doc((dir / "grid.xlsx").string(), 1, vq::VQExcelOptions{}, true);
    vq::VQExcelPage page(1, doc.savedWorkFolder(), doc.manager(), doc.excelStyle(), doc.sharedStrings());
    page.allRunTextArray = runs;
    page.typesetRunTexts();
    for (const auto& r : page.allRunTextArray)
      for (const auto& o : page.allRunTextArray) {
        if (r == o) continue;
        const bool covered = o->rowIndex >= r->rowIndex && o->rowIndex <= r->rowIndex + r->rowLength &&
                             o->columnIndex >= r->columnIndex && o->columnIndex <= r->columnIndex + r->columnLength;
        EXPECT_FALSE(covered) << r->text << " covers " << o->text;
      }
  }
}

TEST(VQExcelGrid, CrossingMergedRangesAreRemoved) {
  using M = vq::VQMergedCell;
  const M a1b2{{1, 1}, {2, 2}}, b2c3{{2, 2}, {3, 3}}, c1d2{{1, 3}, {2, 4}};
  EXPECT_EQ(a1b2.mergerCellInfo(), "A1:B2");
  EXPECT_TRUE(a1b2.isCross(b2c3));
  EXPECT_FALSE(a1b2.isCross(c1d2));
  // B1:C2 crosses both A1:B2 and C1:D2, which do not cross each other.
  const M b1c2{{1, 2}, {2, 3}};
  const auto fixed = vq::VQExcelFixedCrossMergedCells({a1b2, b1c2, c1d2});
  ASSERT_EQ(fixed.size(), 2u);
  EXPECT_EQ(fixed[0], a1b2);
  EXPECT_EQ(fixed[1], c1d2);
  // Equal ranges are not counted as crossing each other.
  EXPECT_FALSE(vq::VQExcelIsHaveCrossMergedCells({a1b2, a1b2}));
  // Many ranges, equal ones among them, crossing in chains and clusters:
  // the same ranges go as taking the most crossing one, again and again,
  // from those left.
  std::vector<M> many;
  for (uint64_t k = 0; k < 300; ++k) {
    const uint64_t r = 1 + (k * 7) % 90, c = 1 + (k * 11) % 13;
    many.push_back({{r, c}, {r + k % 4, c + (k / 4) % 3}});
  }
  many.push_back(many[10]);
  many.push_back(many[200]);
  std::vector<M> slow = many;
  while (vq::VQExcelIsHaveCrossMergedCells(slow))
    slow.erase(slow.begin() + static_cast<std::ptrdiff_t>(*vq::VQExcelFindTopOneMergedCells(slow)));
  EXPECT_EQ(vq::VQExcelFixedCrossMergedCells(many), slow);
  EXPECT_LT(slow.size(), many.size());
}

TEST(VQExcelGrid, ColumnNames) {
  const std::pair<int64_t, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
                                                   {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (auto [n, name] : cases) {
    EXPECT_EQ(vq::VQExcelUtilities::getColumnName(n).value_or("<none>"), name);
    EXPECT_EQ(vq::VQExcelUtilities::getColumnNumber(name), static_cast<uint64_t>(n));
  }
  EXPECT_FALSE(vq::VQExcelUtilities::getColumnName(0));
  EXPECT_FALSE(vq::VQExcelUtilities::getColumnName(-3));
}

}  // namespace

// A line joined from words of several colours and faces keeps each word's
// look: the cell's rich text runs change where the page's did.
TEST(VQExcelGrid, JoinedWordsKeepTheirLook) {
  auto bold = MakeRun("number", 75, 10, 35);
  bold->rPr.b = true;
  bold->rPr.rFont = "Helvetica-Bold";
  vq::VQExcelRuns line = {MakeRun("have an", 10, 10, 40), MakeRun("level", 52.5, 10, 20, 10, 10, "0000ff"), bold,
                          MakeRun("too", 112.5, 10, 15)};
  ASSERT_EQ(vq::VQExcelSortUtilities::FindRunTextsMergedInWidth(line, 0).size(), 4u);
  const auto joined = vq::VQExcelSortUtilities::MergeRunTextsInWidth(line);
  EXPECT_EQ(joined->text, "have an level number too");
  const auto pieces = joined->styledPieces();
  ASSERT_EQ(pieces.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"have an ", "000000"}, {"level ", "0000ff"}, {"number ", "000000"}, {"too", "000000"}};
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].first, expected[i].first);
    EXPECT_EQ(pieces[i].second.rgbColor, expected[i].second);
    EXPECT_EQ(pieces[i].second.b, i == 2);
  }
}

// Text inside one ruled cell of the page is one cell, its lines apart; a
// box open on one side is no cell. A box ruled down its columns with no rule
// between its rows holds rows: lines that stand on one base line across the
// boxes, where a line of one box alone is a wrapped line of its cell. A
// heading wrapped in two of three boxes is one row; a box round a whole
// table holds columns, not one cell. Text in a ruled cell takes the cell's
// column wherever it stands in it. Rows ruled across only hold columns where
// no row has text and some row's gap is wider than its words'.
TEST(VQExcelGrid, RuledBoxesHoldCellsOrRows) {
  using R = vq::VQExcelRule;
  auto across = [](double y, double from, double to) { return R{true, y, from, to}; };
  auto down = [](double x, double from, double to) { return R{false, x, from, to}; };
  // A line of text on the n-th line of 12 points from `top`.
  auto line = [](const std::string& text, double x, double width, int n, double top = 3) {
    return RunWithBase(text, x, top + 12 * n, width, top + 12 * n + 8, top + 12 * n + 10);
  };
  struct Case {
    const char* name;
    std::vector<vq::VQExcelRule> rules;
    std::vector<VQExcelRunPtr> runs;
    std::map<std::string, std::pair<uint64_t, uint64_t>> expected;  // text: row, column
  };
  const Case cases[] = {
      {"two boxes side by side, and rules across only below them",
       {across(0, 0, 200), across(40, 0, 200), down(0, 0, 40), down(100, 0, 40), down(200, 0, 40), across(100, 0, 200)},
       {RunWithBase("A long", 5, 4, 40, 14, 16), RunWithBase("cell text", 5, 20, 45, 30, 32),
        RunWithBase("B", 105, 4, 10, 14, 16), RunWithBase("open", 5, 50, 30, 60, 62),
        RunWithBase("above and below", 5, 66, 80, 76, 78)},
       {{"A long\ncell text", {1, 1}}, {"B", {1, 2}}, {"open", {2, 1}}, {"above and below", {3, 1}}}},
      {"rows in boxes ruled down their columns, under the heading only",
       {across(0, 0, 300), across(15, 0, 300), across(70, 0, 300), down(0, 0, 70), down(60, 0, 70), down(120, 0, 70),
        down(300, 0, 70)},
       {line("Item", 5, 20, 0), line("Count", 70, 25, 0), line("Note", 130, 20, 0), line("Bolts", 5, 22, 1, 6),
        line("40", 100, 10, 1, 6), line("Zinc plated, sold in", 130, 100, 1, 6), line("bags of forty", 130, 60, 2, 6),
        line("Washers", 5, 35, 3, 6), line("300", 95, 15, 3, 6), line("Flat", 130, 18, 3, 6),
        line("Nails", 5, 22, 4, 6), line("1,250", 88, 22, 4, 6), line("Galvanised", 130, 45, 4, 6)},
       {{"Item", {1, 1}},
        {"Count", {1, 2}},
        {"Note", {1, 3}},
        {"Bolts", {2, 1}},
        {"40", {2, 2}},
        {"Zinc plated, sold in\nbags of forty", {2, 3}},
        {"Washers", {3, 1}},
        {"300", {3, 2}},
        {"Flat", {3, 3}},
        {"Nails", {4, 1}},
        {"1,250", {4, 2}},
        {"Galvanised", {4, 3}}}},
      {"a heading wrapped in two of three boxes",
       {across(0, 0, 180), across(30, 0, 180), down(0, 0, 30), down(60, 0, 30), down(120, 0, 30), down(180, 0, 30)},
       {line("Item", 5, 20, 0), line("Unit", 65, 20, 0), line("price", 65, 25, 1), line("Total", 125, 25, 0),
        line("amount", 125, 35, 1)},
       {{"Item", {1, 1}}, {"Unit\nprice", {1, 2}}, {"Total\namount", {1, 3}}}},
      {"paragraphs wrapped alike in boxes side by side",
       {across(0, 0, 240), across(45, 0, 240), down(0, 0, 45), down(120, 0, 45), down(240, 0, 45)},
       {line("The posts are set", 5, 110, 0), line("in concrete and", 5, 108, 1), line("left a week", 5, 60, 2),
        line("Wire is strained", 125, 110, 0), line("between the posts", 125, 109, 1), line("in spring", 125, 45, 2)},
       {{"The posts are set\nin concrete and\nleft a week", {1, 1}},
        {"Wire is strained\nbetween the posts\nin spring", {1, 2}}}},
      {"a box round a whole table",
       {across(0, 0, 200), across(30, 0, 200), down(0, 0, 30), down(200, 0, 30)},
       {line("Rivets", 5, 30, 0), line("500", 100, 15, 0), line("0.02", 160, 20, 0), line("Pins", 5, 20, 1),
        line("75", 105, 10, 1), line("0.15", 160, 20, 1)},
       {{"Rivets", {1, 1}}, {"500", {1, 2}}, {"0.02", {1, 3}}, {"Pins", {2, 1}}, {"75", {2, 2}}, {"0.15", {2, 3}}}},
      // Rules across between every two rows and none down: where no row has
      // text, and some row's gap is wider than a word gap, a column runs.
      {"rows ruled across only, a column a word gap and a half apart",
       {across(1, 0, 200), across(14, 0, 200), across(26, 0, 200), across(38, 0, 200)},
       {line("Item", 5, 20, 0), line("Price", 30, 25, 0), line("Bolts", 5, 22, 1), line("12.50", 30, 25, 1),
        line("Nuts", 5, 19, 2), line("0.75", 30, 20, 2)},
       {{"Item", {1, 1}}, {"Price", {1, 2}}, {"Bolts", {2, 1}}, {"12.50", {2, 2}}, {"Nuts", {3, 1}}, {"0.75", {3, 2}}}},
      {"rows ruled across only whose words stand a blank apart",
       {across(1, 0, 200), across(14, 0, 200), across(26, 0, 200), across(38, 0, 200)},
       {line("Steel", 5, 22, 0), line("bolts", 30, 22, 0), line("Steel", 5, 22, 1), line("nails", 30, 20, 1),
        line("Steel", 5, 22, 2), line("pins", 30, 16, 2)},
       {{"Steel bolts", {1, 1}}, {"Steel nails", {2, 1}}, {"Steel pins", {3, 1}}}},
  };
  vqtest::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vq::VQExcelDocument doc((dir / "grid.xlsx").string(), 1, vq::VQExcelOptions{}, true);
    vq::VQExcelPage page(1, doc.savedWorkFolder(), doc.manager(), doc.excelStyle(), doc.sharedStrings());
    page.rules = c.rules;
    page.allRunTextArray = c.runs;
    page.typesetRunTexts();
    std::map<std::string, std::pair<uint64_t, uint64_t>> got;
    for (const auto& r : page.allRunTextArray) got[r->text] = {r->rowIndex, r->columnIndex};
    EXPECT_EQ(got, c.expected);
  }
}

// Cutting runs into bands (blocks) in one pass gives the groups that taking
// the crossing runs from those left, again and again, gives: for runs in
// order of their tops (left edges), and for runs in no order, an unknown
// edge among them, which are cut the slow way.
TEST(VQExcelGrid, RunsCutInOnePassAsTakenOneGroupAtATime) {
  using S = vq::VQExcelSortUtilities;
  std::vector<vq::VQExcelRunPtr> runs;
  for (int k = 0; k < 60; ++k)
    runs.push_back(xtest::MakeRun("r" + std::to_string(k), (k * 37) % 200, (k * 53) % 300, 5 + k % 30, 4 + k % 13));
  runs.back()->ctmInfo.yTop = runs.back()->ctmInfo.xLeft = std::numeric_limits<double>::quiet_NaN();
  const auto taken = [](vq::VQExcelRuns left, auto find) {
    std::vector<vq::VQExcelRuns> out;
    while (!left.empty()) {
      out.push_back(find(left));
      left = S::Without(left, out.back());
    }
    return out;
  };
  for (const auto& in : {S::SortRunTextsByY(runs), S::SortRunTextsByX(runs), runs}) {
    EXPECT_EQ(S::CutRunTextsCrossedInHeight(in), taken(in, S::FindRunTextsCrossedInHeight));
    EXPECT_EQ(S::CutRunTextsCrossedInWidth(in), taken(in, S::FindRunTextsCrossedInWidth));
  }
  // Without the unknown edge, the ordered runs take the one pass.
  runs.pop_back();
  for (const auto& in : {S::SortRunTextsByY(runs), S::SortRunTextsByX(runs), runs}) {
    EXPECT_EQ(S::CutRunTextsCrossedInHeight(in), taken(in, S::FindRunTextsCrossedInHeight));
    EXPECT_EQ(S::CutRunTextsCrossedInWidth(in), taken(in, S::FindRunTextsCrossedInWidth));
  }
}

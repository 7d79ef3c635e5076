#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "docx/layout/PageSectionParagraphs.h"
#include "docx/layout/VQDocxPageSection.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/Utf8.h"

namespace {

using namespace vq;
using vqtest::ParagraphOfRuns;
using vqtest::PlacedLine;
using vqtest::TextParagraph;
using vqtest::TextRunAt;

using Paragraphs = VQDocxParagraph::Array;

// Left-aligned lines of a wrapped paragraph: each line but the last fills
// the column, `pitch` points apart.
Paragraphs Wrapped(const std::vector<std::string>& texts, double pitch = 14, double top = 100) {
  Paragraphs out;
  for (size_t i = 0; i < texts.size(); ++i) {
    const bool last = i + 1 == texts.size();
    out.push_back(TextParagraph(
        {.text = texts[i], .width = last ? 150.0 : 380.0, .top = top + pitch * static_cast<double>(i), .room = pitch}));
  }
  return out;
}

std::vector<size_t> RunSizes(VQDocxPageSection& section, const Paragraphs& paragraphs) {
  std::vector<size_t> sizes;
  for (const auto& p : section.mergeParagraphsIfNeed(paragraphs)) sizes.push_back(p->lineArray.size());
  return sizes;
}

bool AllFinite(const VQDocx_PPr& p) {
  for (float v : {p.spacing.before, p.spacing.line, p.spacing.after, p.spacing.word1LineHeight, p.ind.left, p.ind.right,
                  p.ind.firstLine})
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(VQDocxPageSectionMerging, EmptyAndSingleColumnsAreReturnedAsTheyAre) {
  VQDocxPageSection section;
  EXPECT_TRUE(section.mergeParagraphsIfNeed({}).empty());
  int align = 7;
  EXPECT_TRUE(section.findMergeParagraphs({}, &align).empty());
  EXPECT_EQ(align, 7);
  EXPECT_EQ(section.mergeParagraphs({}, 0), nullptr);
  EXPECT_FALSE(section.canBeExtendWidth({}, 0));

  const auto lone = TextParagraph({});
  const auto result = section.mergeParagraphsIfNeed({lone});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0], lone);
  EXPECT_EQ(section.mergeParagraphs({lone}, 3), lone);
}

// Ragged lines in a narrow column whose first two end together by chance
// stay ragged: justified text ends most of its lines at one edge. Lines
// that do so are justified.
TEST(VQDocxPageSectionMerging, RaggedLinesThatEndTogetherByChanceStayLeftAligned) {
  const auto lines = [](const std::vector<double>& widths) {
    Paragraphs out;
    for (size_t i = 0; i < widths.size(); ++i)
      out.push_back(TextParagraph({.text = "words of a narrow cell",
                                   .width = widths[i],
                                   .top = 100 + 12 * static_cast<double>(i),
                                   .firstWordWidth = 40,
                                   .column = RectMake(0, 0, 155, 800)}));
    return out;
  };
  VQDocxPageSection section;
  int align = -1;
  EXPECT_EQ(section.findMergeParagraphs(lines({150, 150.5, 120, 140, 125, 132, 90}), &align).size(), 7u);
  EXPECT_EQ(align, 0);
  align = -1;
  EXPECT_EQ(section.findMergeParagraphs(lines({150, 150.5, 150, 149.5, 150, 150, 90}), &align).size(), 7u);
  EXPECT_EQ(align, 3);
}

TEST(VQDocxPageSectionMerging, WrappedLinesBecomeOneParagraph) {
  VQDocxPageSection section;
  const auto lines = Wrapped({"The first line of text", "the second line of it", "and the last one"});
  int align = 0;
  EXPECT_EQ(section.findMergeParagraphs(lines, &align).size(), 3u);
  EXPECT_EQ(align, 3);
  const auto result = section.mergeParagraphsIfNeed(lines);
  ASSERT_EQ(result.size(), 1u);
  const auto& merged = result[0];
  EXPECT_EQ(merged->paragraphText(), "The first line of text the second line of it and the last one");
  EXPECT_EQ(merged->pProperty.jc, 3);
  EXPECT_DOUBLE_EQ(merged->yBefore(), 0);
  EXPECT_DOUBLE_EQ(merged->yHeight(), 42);
  EXPECT_DOUBLE_EQ(merged->yAfter(), 0);
  EXPECT_TRUE(AllFinite(merged->pProperty));
}

// A line that starts with a bullet or a list label starts a paragraph; a word
// beginning with "o", a year ending a sentence or an abbreviation does not.
TEST(VQDocxPageSectionMerging, ListLabelsAndBulletsKeepALineApart) {
  struct Row {
    std::string second;
    size_t runSize;
  };
  const Row rows[] = {{"of the first line", 2},   {"or the first line", 2},  {"on the first line", 2},
                      {"over the first line", 2}, {"o the item", 1},         {"o\tthe item", 1},
                      {"• the item", 1},          {". the item", 1},         {"● the item", 1},
                      {"1. the item", 1},         {"12) the item", 1},       {"(b) the item", 1},
                      {"iv. the item", 1},        {"2019. was the year", 2}, {"e.g. the item", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.second);
    VQDocxPageSection section;
    int align = 0;
    EXPECT_EQ(section.findMergeParagraphs(Wrapped({"The start of a paragraph", row.second}), &align).size(),
              row.runSize);
  }
}

TEST(VQDocxPageSectionMerging, AnOInARunOfItsOwnIsABullet) {
  VQDocxPageSection section;
  auto first = TextParagraph({.text = "The start of a paragraph", .width = 380, .top = 100, .room = 14});
  // "o" and the text after it drawn as two runs that touch.
  auto item = ParagraphOfRuns({TextRunAt("o", 0, 6, 114, 12), TextRunAt("ther things", 6, 100, 114, 12)},
                              {.top = 114, .room = 14});
  item->firstRunTextLine()->lineText = "other things";
  int align = 0;
  EXPECT_EQ(section.findMergeParagraphs({first, item}, &align).size(), 1u);
}

TEST(VQDocxPageSectionMerging, LeadersAndLabelsRefuseOrEndARun) {
  VQDocxPageSection section;
  int align = 0;
  // A contents line with a dot leader never merges, neither as first nor later line.
  EXPECT_EQ(section.findMergeParagraphs(Wrapped({"Chapter one....... 3", "the second line"}), &align).size(), 1u);
  EXPECT_EQ(section.findMergeParagraphs(Wrapped({"The first line", "Chapter one....... 3"}), &align).size(), 1u);
  EXPECT_EQ(section.findMergeParagraphs(Wrapped({"The first line", "and so on\u2026 more"}), &align).size(), 1u);
  // A label line ending in a colon starts no run; as a later line it ends one.
  EXPECT_EQ(section.findMergeParagraphs(Wrapped({"Name:", "John Smith of London"}), &align).size(), 1u);
  EXPECT_EQ(
      section.findMergeParagraphs(Wrapped({"The first line of text", "the list follows:", "one more line"}), &align)
          .size(),
      2u);
}

// A list item goes on at its label or at its text, never left of the label;
// a row of cells (words a wide gap apart) merges with nothing, though the gap
// after a bullet is an item's indent.
TEST(VQDocxPageSectionMerging, ListItemsAndTableRows) {
  VQDocxPageSection section;
  int align = 0;
  const auto item =
      TextParagraph({.text = "• the item, long enough to wrap", .x = 18, .width = 362, .top = 100, .room = 14});
  for (const auto& [x, runSize] : {std::pair{0.0, 1u}, {18.0, 2u}, {30.0, 2u}}) {
    SCOPED_TRACE(x);
    const auto next = TextParagraph({.text = "the next line", .x = x, .width = 150, .top = 114, .room = 14});
    EXPECT_EQ(section.findMergeParagraphs({item, next}, &align).size(), runSize);
  }
  auto row = [](double top) {
    return ParagraphOfRuns({TextRunAt("Fence posts", 0, 60, top, 12), TextRunAt("4.75", 340, 40, top, 12)},
                           {.top = top, .room = 14});
  };
  EXPECT_EQ(section.findMergeParagraphs({row(100), row(114)}, &align).size(), 1u);
  // Rows whose items stand flush right, their amounts right of them a
  // little further than a blank, less than a cell gap of a lone line: the
  // amounts line up, so each row keeps a line of its own, where its gap
  // stays a tab, whatever its writing; so do rows of ideographs, whose
  // items have no word gap for the amount's gap to be wider than.
  auto close = [](double top, const char* item, double itemX, const char* amount) {
    return ParagraphOfRuns({TextRunAt(item, itemX, 100 - itemX, top, 12), TextRunAt(amount, 116, 40, top, 12)},
                           {.top = top, .room = 14});
  };
  EXPECT_EQ(section
                .findMergeParagraphs(
                    {close(100, "Steel bollards", 40, "1 250,75"), close(114, "Brass hinges", 44, "16,00")}, &align)
                .size(),
            1u);
  EXPECT_EQ(section
                .findMergeParagraphs({close(100, "\u94A2\u5236\u7CFB\u7F06\u6869", 45, "1 875,50"),
                                      close(114, "\u4FC2\u8239\u67F1\u306E\u5857\u88C5", 34, "2 340,10")},
                                     &align)
                .size(),
            1u);
  EXPECT_EQ(
      section
          .findMergeParagraphs({close(100, "Steel bollards", 40, "1 250,75"),
                                close(114, "\u05D4\u05D3\u05DC\u05E4 \u05EA\u05D5\u05E7\u05E2\u05DE", 44, "3 120,80")},
                               &align)
          .size(),
      1u);
  // Lines of prose whose wider gaps after a sentence fall one over the
  // other hold words after them, no amounts: they go on merging.
  auto sentence = [](double top, const char* before, const char* after) {
    return ParagraphOfRuns({TextRunAt(before, 0, 300, top, 12), TextRunAt(after, 316, 64, top, 12)},
                           {.top = top, .room = 14});
  };
  EXPECT_EQ(section
                .findMergeParagraphs({sentence(100, "we must also add an explicit penalty.", "Now the"),
                                      sentence(114, "that empties the whole contribution list.", "Therefore")},
                                     &align)
                .size(),
            2u);
  const auto bulleted =
      ParagraphOfRuns({TextRunAt("•", 0, 4, 100, 12), TextRunAt("a packed lunch with water", 18, 362, 100, 12)},
                      {.top = 100, .room = 14});
  const auto rest = TextParagraph({.text = "for the whole day", .x = 18, .width = 150, .top = 114});
  EXPECT_EQ(section.findMergeParagraphs({bulleted, rest}, &align).size(), 2u);
}

// A narrow table without rules right under a paragraph: its amounts stand
// under a blank or two after the longest item, too close for a row of cells
// on its own, but the gap runs clear down its rows. Its first row is no line
// of the paragraph above. Lines each beside a label in the margin are rows
// already in the line above, and go on merging.
TEST(VQDocxPageSectionMerging, AParagraphEndsAboveTheRowsOfATable) {
  VQDocxPageSection section;
  auto row = [](double top, const char* item, double itemWidth, const char* amount, double amountX) {
    return ParagraphOfRuns(
        {TextRunAt(item, 1.4, itemWidth, top, 12), TextRunAt(amount, amountX, 109 - amountX, top, 12)},
        {.top = top, .room = 14, .firstWordWidth = 22});
  };
  const auto paragraph = TextParagraph({.text = "The harbour stores listed what was left after the spring repairs.",
                                        .width = 275,
                                        .top = 100,
                                        .room = 14});
  const Paragraphs table = {paragraph, row(114, "Steel bollards", 61, "1,250.75", 70),
                            row(128, "Brass hinges", 57, "16.00", 84), row(142, "Copper nails", 57, "0.25", 90)};
  EXPECT_EQ(RunSizes(section, table), (std::vector<size_t>{1, 1, 1, 1}));
  // Two rows whose amounts line up are a table already; a lone row is none.
  EXPECT_EQ(RunSizes(section, {table[0], table[1], table[2]}), (std::vector<size_t>{1, 1, 1}));
  EXPECT_EQ(RunSizes(section, {table[0], table[1]}).front(), 2u);

  auto beside = [](double top, const char* label, const char* text, double width) {
    return ParagraphOfRuns({TextRunAt(label, 0, 50, top, 12), TextRunAt(text, 60, width, top, 12)},
                           {.top = top, .room = 14, .firstWordWidth = 22});
  };
  const Paragraphs labelled = {beside(100, "\\first", "The text beside the labels runs on and", 320),
                               beside(114, "\\second", "on through the lines next to them until", 320),
                               beside(128, "\\third", "it ends in the line that has the last", 320),
                               beside(142, "\\fourth", "label.", 40)};
  EXPECT_EQ(RunSizes(section, labelled).front(), 4u);
}

// Whether a line ended its paragraph is measured against the column's text,
// not the run's own lines; a line that ends short of it by less than the
// next word and a blank was full.
TEST(VQDocxPageSectionMerging, LinesEndAgainstTheColumnsRightEdge) {
  VQDocxPageSection section;
  // Two short lines after a label: the second is a little longer than the
  // first, whose next word would have fitted in the column.
  const Paragraphs list = {
      TextParagraph({.text = "Bring these items:", .width = 380, .top = 100, .room = 14}),
      TextParagraph({.text = "binoculars if you own a pair", .width = 150, .top = 114, .room = 14}),
      TextParagraph({.text = "On arrival follow these", .width = 160, .top = 128, .room = 14})};
  EXPECT_EQ(RunSizes(section, list), (std::vector<size_t>{1, 1, 1}));
  // 362 + a 3 pt blank + a 16 pt word pass the 380 pt edge: the word went on.
  const Paragraphs ragged = {
      TextParagraph({.text = "A line that fills the column", .width = 380, .top = 100, .room = 14}),
      TextParagraph(
          {.text = "a line a little short of it", .width = 362, .top = 114, .room = 14, .firstWordWidth = 16}),
      TextParagraph({.text = "and the end", .width = 100, .top = 128, .room = 14, .firstWordWidth = 16})};
  EXPECT_EQ(RunSizes(section, ragged), (std::vector<size_t>{3}));
}

TEST(VQDocxPageSectionMerging, AChangedLinePitchStartsANewRun) {
  VQDocxPageSection section;
  auto lines = Wrapped({"The first line of text", "the second line of it"});
  lines.push_back(TextParagraph({.text = "a line further down", .width = 380, .top = 131, .room = 17}));
  lines.push_back(TextParagraph({.text = "and the last one", .width = 150, .top = 148, .room = 17}));
  EXPECT_EQ(RunSizes(section, lines), (std::vector<size_t>{2, 2}));
}

TEST(VQDocxPageSectionMerging, AWordThatWouldHaveFittedKeepsLinesApart) {
  VQDocxPageSection section;
  // A 200 pt line in a 400 pt column, and a next line whose first word is 40 pt wide.
  const auto a = TextParagraph({.text = "A short line", .width = 200, .top = 100, .room = 14});
  const auto b =
      TextParagraph({.text = "Another line of text", .width = 300, .top = 114, .room = 14, .firstWordWidth = 40});
  EXPECT_FALSE(section.canBeExtendWidth({a, b}, 0));
  int align = 0;
  EXPECT_EQ(section.findMergeParagraphs({a, b}, &align).size(), 1u);
}

// A paragraph line set in the given face throughout.
std::shared_ptr<VQDocxParagraph> LineInFace(const vqtest::PlacedLine& placed, const std::string& face) {
  auto paragraph = TextParagraph(placed);
  for (const auto& line : paragraph->lineArray)
    for (const auto& run : line->runTextArray()) VQDocxSetText(run->mutableRProperty().rFonts.ascii, face);
  return paragraph;
}

// A listing breaks its lines where its author did: a short line followed by
// a whole line of code is no wrapped line, though that line's one long word
// would not have fitted after it; nor is a short line after the listing's
// widest one, which sets the edge the lines are measured against, where it
// would have fitted in the column (400 points). Typewriter lines that fill
// the column do wrap. Running text in another face, and a line of running
// text that starts with a command, still join.
TEST(VQDocxPageSectionMerging, ListingLinesInATypewriterFaceStayApart) {
  const auto courier = text::InstalledFonts::findShownFace("Courier");
  const auto loaded = courier ? text::InstalledFonts::load(*courier) : nullptr;
  if (!loaded || !loaded->traits().monospace) GTEST_SKIP() << "no monospaced face stands in for Courier";
  const auto listing = [](const std::string& face) {
    Paragraphs lines;
    const char* texts[] = {">{\\arrayrulecolor{red}\\doublerulesepcolor[rgb]{.3,.3,1}}%", "=%",
                           ">{\\arrayrulecolor{blue}\\doublerulesepcolor[rgb]{.4,.4,1}}%", "=:#1|%"};
    for (size_t i = 0; i < 4; ++i) {
      const bool shortLine = i % 2 == 1;
      lines.push_back(LineInFace({.text = texts[i],
                                  .width = shortLine ? 12.0 : 380.0,
                                  .top = 100 + 14 * static_cast<double>(i),
                                  .room = 14,
                                  .firstWordWidth = shortLine ? 12.0 : 380.0},
                                 face));
    }
    return lines;
  };
  VQDocxPageSection section;
  EXPECT_EQ(RunSizes(section, listing("Courier")), (std::vector<size_t>{1, 1, 1, 1}));
  // Numbered lines, whose first word is a short number: the second line,
  // the widest, would have held the next number within the column; the
  // number after it would not have fitted on it.
  Paragraphs numbered;
  for (size_t i = 0; i < 3; ++i)
    numbered.push_back(LineInFace({.text = std::to_string(31 + i) + " {**************}",
                                   .width = i == 1 ? 390.0 : 380.0 - 80.0 * static_cast<double>(i / 2),
                                   .top = 100 + 14 * static_cast<double>(i),
                                   .room = 14,
                                   .firstWordWidth = 8},
                                  "Courier"));
  EXPECT_EQ(RunSizes(section, numbered), (std::vector<size_t>{1, 2}));
  // The same lines in a face of running text read as wrapped lines.
  EXPECT_EQ(RunSizes(section, listing("Helvetica")), (std::vector<size_t>{4}));
  // A sentence that goes on with a command on its last line.
  const Paragraphs sentence = {
      LineInFace({.text = "Fortunately we can detect it by looking at", .width = 380, .top = 100, .room = 14},
                 "Helvetica"),
      LineInFace({.text = "\\pagegoal.", .width = 50, .top = 114, .room = 14, .firstWordWidth = 50}, "Courier")};
  EXPECT_EQ(RunSizes(section, sentence), (std::vector<size_t>{2}));
}

// Under a justified paragraph, a listing whose like lines ("test & row")
// end together: they hold as many characters and make no edge of the
// column, so a longer line of it does not reach the edge and the short line
// after it starts a line of its own.
TEST(VQDocxPageSectionMerging, ListingLinesThatEndTogetherMakeNoEdgeOfTheColumn) {
  const auto courier = text::InstalledFonts::findShownFace("Courier");
  const auto loaded = courier ? text::InstalledFonts::load(*courier) : nullptr;
  if (!loaded || !loaded->traits().monospace) GTEST_SKIP() << "no monospaced face stands in for Courier";
  double top = 100;
  const auto add = [&](Paragraphs& lines, const std::string& text, double x, double width, const std::string& face) {
    lines.push_back(LineInFace(
        {.text = text, .x = x, .width = width, .top = top, .room = 12, .firstWordWidth = std::min(width, 60.0)}, face));
    top += 12;
  };
  Paragraphs page;
  for (int i = 0; i < 3; ++i) add(page, "Justified running text that fills the column", 0, 380, "Helvetica");
  add(page, "\\rowcolors[\\hline]{3}{green}{yellow}", 20, 180, "Courier");
  add(page, "\\arrayrulecolor{red}", 20, 100, "Courier");
  for (int i = 0; i < 4; ++i) add(page, "test & row \\therownum\\\\", 20, 120, "Courier");
  VQDocxPageSection section;
  EXPECT_EQ(RunSizes(section, page), (std::vector<size_t>{3, 1, 1, 1, 1, 1, 1}));
}

TEST(VQDocxPageSectionMerging, AContentBoxWithoutHeightIsNeverDividedBy) {
  VQDocxPageSection section;
  auto a = TextParagraph({.text = "Wide line", .width = 300, .top = 100, .room = 14});
  auto b = TextParagraph({.text = "x y", .width = 10, .top = 114, .room = 14});
  b->contentFrame = RectMake(0, 114, 10, 12);
  // Width over a zero height would count as endless and let the run pass.
  a->contentFrame = RectMake(0, 100, 300, 0);
  EXPECT_FALSE(section.canBeExtendWidth({a, b}, 0));
  a->contentFrame = RectZero;
  b->contentFrame = RectZero;
  EXPECT_FALSE(section.canBeExtendWidth({a, b}, 0));
  EXPECT_FALSE(section.canBeExtendWidth({a}, 0));
}

TEST(VQDocxPageSectionMerging, RoomForTheLines) {
  VQDocxPageSection section;
  const auto lines = Wrapped({"The first line", "the second"}, 14);
  EXPECT_TRUE(section.testAllHeightEnough(lines, 14));
  EXPECT_TRUE(section.testAllHeightEnough(lines, 15.3));   // 28 - 30.6 = -2.6 > -3.06
  EXPECT_FALSE(section.testAllHeightEnough(lines, 16.8));  // 28 - 33.6 = -5.6 < -3.36
  EXPECT_FALSE(section.testAllHeightEnough(lines, std::numeric_limits<double>::quiet_NaN()));
}

TEST(VQDocxPageSectionMerging, AlignmentOfTwoLines) {
  struct Row {
    double ax, aw, bx, bw;
    int expected;
  };
  const Row rows[] = {
      {0, 380, 0, 380, 3},      // both edges
      {0, 380, 0, 150, 0},      // left edges
      {100, 300, 250, 150, 1},  // right edges, second starts right
      {100, 300, 50, 350, 0},   // right edges, second starts left of a line that starts left of the middle
      {250, 150, 220, 180, 1},  // the same, first line starts right of the middle
      {0, 380, 60, 320, 0},     // right edges, a hanging second line left of the middle
      {100, 200, 150, 100, 2},  // centres
      {0, 100, 200, 50, 0},     // nothing in common
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    const auto a = TextParagraph({.x = row.ax, .width = row.aw, .top = 100});
    const auto b = TextParagraph({.x = row.bx, .width = row.bw, .top = 114});
    EXPECT_EQ(VQDocxPageSection::Recognize2LineTextAlignForMerger({a, b}), row.expected);
  }
  const auto right = TextParagraph({.textAlign = 1});
  EXPECT_EQ(VQDocxPageSection::Recognize2LineTextAlignForMerger({right}), 1);
  EXPECT_EQ(VQDocxPageSection::Recognize2LineTextAlignForMerger({}), 0);
}

// A line that does not join the run leaves it the alignment it had: a third
// line whose first word would have fitted on the left of the line before it
// (so no right-aligned line follows) neither joins nor makes the two lines
// before it, a paragraph with a hanging line, right-aligned.
TEST(VQDocxPageSectionMerging, ALineThatDoesNotJoinLeavesTheAlignment) {
  VQDocxPageSection section;
  const Paragraphs lines = {TextParagraph({.text = "Example: the first line", .width = 380, .top = 100, .room = 14}),
                            TextParagraph({.text = "hangs below it", .x = 60, .width = 320, .top = 114, .room = 14}),
                            TextParagraph({.text = "then a third", .x = 100, .width = 280, .top = 128, .room = 14})};
  int align = -1;
  EXPECT_EQ(section.findMergeParagraphs(lines, &align).size(), 2u);
  EXPECT_EQ(align, 0);
}

TEST(VQDocxPageSectionMerging, AlignmentOfThreeLines) {
  struct Row {
    double x[3], w[3];
    int expected;
  };
  const Row rows[] = {
      {{0, 0, 0}, {380, 380, 150}, 3},        // left edges and a right edge
      {{0, 0, 0}, {100, 200, 300}, 0},        // left edges only
      {{0, 0, 50}, {300, 300, 250}, 1},       // A and B share both edges, B and C the right
      {{100, 100, 150}, {200, 100, 100}, 2},  // left AB, centres of A and C
      {{50, 0, 0}, {350, 400, 380}, 3},       // left BC, right AB
      {{60, 0, 0}, {100, 200, 300}, 0},       // left BC only
      {{100, 50, 150}, {300, 350, 250}, 1},   // right edges only
      {{100, 50, 220}, {300, 350, 60}, 2},    // right AB, centres of A and C
      {{100, 150, 50}, {200, 100, 300}, 2},   // all centred
      {{0, 100, 0}, {300, 250, 350}, 3},      // right BC, A and C start alike
      {{0, 100, 50}, {300, 250, 300}, 1},     // right BC only
      {{0, 100, 130}, {100, 100, 40}, 2},     // centres of B and C
      {{0, 10, 45}, {100, 200, 30}, 0},       // nothing in common
      {{0, 0, 0}, {380, 378.8, 320}, 0},      // ragged lines of nearly one length
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "expected " << row.expected << " x0 " << row.x[0]);
    Paragraphs ps;
    for (int i = 0; i < 3; ++i) ps.push_back(TextParagraph({.x = row.x[i], .width = row.w[i], .top = 100 + 14.0 * i}));
    EXPECT_EQ(VQDocxPageSection::Recognize3LineTextAlignForMerger(ps), row.expected);
  }
  // Only A and C share their centres: the middle line's own alignment.
  Paragraphs ps = {TextParagraph({.x = 100, .width = 100, .top = 100}),
                   TextParagraph({.x = 0, .width = 120, .top = 114, .textAlign = 1}),
                   TextParagraph({.x = 50, .width = 200, .top = 128})};
  EXPECT_EQ(VQDocxPageSection::Recognize3LineTextAlignForMerger(ps), 1);
  EXPECT_EQ(VQDocxPageSection::Recognize3LineTextAlignForMerger({ps[0], ps[1]}), 0);
}

TEST(VQDocxPageSectionMerging, MergingLeavesTheSharedLinesAndRunsAlone) {
  VQDocxPageSection section;
  const auto lines = Wrapped({"The first line of text", "the second line of it", "and the last one"});
  std::vector<std::string> runTexts, lineTexts;
  for (const auto& p : lines) {
    lineTexts.push_back(p->firstRunTextLine()->lineText);
    runTexts.push_back(p->firstRunTextLine()->runTextArray().back()->runText());
  }
  const auto once = section.mergeParagraphsIfNeed(lines);
  const auto twice = section.mergeParagraphsIfNeed(lines);
  ASSERT_EQ(once.size(), 1u);
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(once[0]->paragraphText(), twice[0]->paragraphText());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->firstRunTextLine()->lineText, lineTexts[i]);
    EXPECT_EQ(lines[i]->firstRunTextLine()->runTextArray().back()->runText(), runTexts[i]);
    EXPECT_EQ(lines[i]->lineArray.size(), 1u);
  }
  // A merged paragraph merged again with a further line gains no second blank.
  const auto more = TextParagraph({.text = "one more", .width = 100, .top = 142, .room = 14});
  const auto again = section.mergeParagraphs({once[0], more}, 0);
  EXPECT_EQ(again->paragraphText(), "The first line of text the second line of it and the last one one more");
  // A line the run holds twice is one line of text.
  const auto doubled = section.mergeParagraphs({lines[0], lines[0]}, 0);
  EXPECT_EQ(doubled->lineArray.size(), 1u);
  EXPECT_EQ(doubled->paragraphText(), "The first line of text");
}

TEST(VQDocxPageSectionMerging, LinesJoinWithABlankUnlessTheirWritingSetsNone) {
  VQDocxPageSection section;
  const auto a = TextParagraph({.text = "ends with a blank ", .width = 380, .top = 100, .room = 14});
  const auto b = TextParagraph({.text = "next", .width = 100, .top = 114, .room = 14});
  EXPECT_EQ(section.mergeParagraphs({a, b}, 0)->paragraphText(), "ends with a blank next");

  const auto c = TextParagraph({.text = "中文的第一行", .width = 380, .top = 100, .room = 14});
  const auto d = TextParagraph({.text = "第二行", .width = 100, .top = 114, .room = 14});
  EXPECT_EQ(section.mergeParagraphs({c, d}, 0)->paragraphText(), "中文的第一行第二行");
  // Full width on one side only still takes a blank.
  const auto e = TextParagraph({.text = "中文的第一行", .width = 380, .top = 100, .room = 14});
  const auto f = TextParagraph({.text = "Latin", .width = 100, .top = 114, .room = 14});
  EXPECT_EQ(section.mergeParagraphs({e, f}, 0)->paragraphText(), "中文的第一行 Latin");

  // Letters of every alphabet break lines at blanks: a wrapped Greek,
  // Cyrillic, accented Latin or Arabic line keeps its blank; Japanese kana
  // and full-width punctuation break anywhere.
  const struct {
    const char* first;
    const char* next;
    const char* joined;
  } cases[] = {
      {"μέσα στον κόσμο των", "δαπανών", "μέσα στον κόσμο των δαπανών"},
      {"расходы вырастут на двенадцать", "процентов", "расходы вырастут на двенадцать процентов"},
      {"une réunion très animée", "était prévue", "une réunion très animée était prévue"},
      {"التقرير السنوي", "للميناء", "التقرير السنوي للميناء"},
      {"ひらがなの行", "カタカナ", "ひらがなの行カタカナ"},
      {"委员会要求，", "码头", "委员会要求，码头"},
  };
  for (const auto& c : cases) {
    const auto g = TextParagraph({.text = c.first, .width = 380, .top = 100, .room = 14});
    const auto h = TextParagraph({.text = c.next, .width = 100, .top = 114, .room = 14});
    EXPECT_EQ(section.mergeParagraphs({g, h}, 0)->paragraphText(), c.joined);
  }
  // A Korean line that stops short of the column's edge (400) by more than
  // the next line's first syllable (25 pt) broke at a blank: a page that
  // breaks words would have set that syllable on it.
  const auto g = TextParagraph({.text = "새로운 연구를", .width = 300, .top = 100, .room = 14});
  const auto h = TextParagraph({.text = "요청했다", .width = 100, .top = 114, .room = 14});
  EXPECT_EQ(section.mergeParagraphs({g, h}, 0)->paragraphText(), "새로운 연구를 요청했다");
}

// Korean lines that all stop within a syllable of the column's edge (400),
// two or more, come from a page that breaks Korean between any two
// syllables, inside words too: each join gets a break of no width, which
// word processors (breaking Korean between words only) can end the line
// at again. One such line alone, or lines of which one stops short by more
// than a syllable (a page breaking at blanks), join with a blank.
TEST(VQDocxPageSectionMerging, KoreanLinesJoinWithoutABlankWherePagesBreakInsideWords) {
  const struct {
    std::vector<std::pair<const char*, double>> lines;  // text and width
    const char* joined;
  } cases[] = {
      {{{"새로운 연구를 요", 380}, {"청했다 위원회는 오래된", 390}, {"창고에", 100}},
       "새로운 연구를 요\u200B청했다 위원회는 오래된\u200B창고에"},
      {{{"새로운 연구를", 380}, {"요청했다", 100}}, "새로운 연구를 요청했다"},
      {{{"새로운 연구를 요", 380}, {"청했다 위원회는", 300}, {"오래된 창고에", 100}},
       "새로운 연구를 요 청했다 위원회는 오래된 창고에"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    VQDocxPageSection section;
    Paragraphs run;
    double top = 100;
    for (const auto& [text, width] : c.lines) {
      run.push_back(TextParagraph({.text = text, .width = width, .top = top, .room = 14}));
      top += 14;
    }
    EXPECT_EQ(section.mergeParagraphs(run, 0)->paragraphText(), c.joined);
  }
}

// Justified Korean lines all reach the column's edge (400), wherever the
// page broke them; each word a run of its own, a syllable 20 points wide,
// the page's blank 3. A page that broke them at blanks stretched their word
// gaps by more than the next line's first syllable (it could not fit the
// next word): they join with a blank. One that broke them inside words
// stretched them by less (the next syllable did not fit): a break of no width.
TEST(VQDocxPageSectionMerging, JustifiedKoreanLinesJoinAsTheirStretchedGapsTell) {
  // A line of words (their syllable counts) spread from 0 to 400.
  const auto justified = [](const std::vector<std::string>& words, double top, bool last) {
    constexpr double kSyllable = 20;
    double width = 0;
    for (const auto& word : words) width += kSyllable * static_cast<double>(text::utf8CharacterCount(word));
    const double gap = last ? 3 : (400 - width) / static_cast<double>(words.size() - 1);
    VQDocxRunText::Array runs;
    double x = 0;
    for (const auto& word : words) {
      const double w = kSyllable * static_cast<double>(text::utf8CharacterCount(word));
      runs.push_back(TextRunAt(word, x, w, top, 12));
      x += w + gap;
    }
    return ParagraphOfRuns(runs, {.top = top, .room = 14});
  };
  const struct {
    std::vector<std::vector<std::string>> lines;
    const char* joined;
  } cases[] = {
      // Gaps of 15, four of them: 48 points over the blanks.
      {{{"새로운", "연구를", "요청했다", "위원회는", "오래된"},
        {"창고에", "대한", "새로운", "연구를", "요청"},
        {"했다"}},
       "새로운 연구를 요청했다 위원회는 오래된 창고에 대한 새로운 연구를 요청 했다"},
      // Gaps of 5: 8 points over the blanks, under a syllable.
      {{{"새로운", "연구를의", "요청했다", "위원회는", "오래된것"},
        {"창고에서", "대한다면", "새로운이", "연구를을", "요청했"},
        {"다"}},
       "새로운 연구를의 요청했다 위원회는 오래된것\u200B창고에서 대한다면 새로운이 연구를을 요청했\u200B다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    VQDocxPageSection section;
    Paragraphs run;
    for (size_t i = 0; i < c.lines.size(); ++i)
      run.push_back(justified(c.lines[i], 100 + 14 * static_cast<double>(i), i + 1 == c.lines.size()));
    EXPECT_EQ(section.mergeParagraphs(run, 3)->paragraphText(), c.joined);
  }
}

// A line whose letters are all written one way, above a line written the
// other way, ends its paragraph (a Korean paragraph above a Hebrew one, the
// Korean line short of the edge by less than the Hebrew line's first word);
// a paragraph that holds words of both directions goes on across its lines.
TEST(VQDocxPageSectionMerging, ALineTurningTheDirectionStartsAParagraph) {
  const struct {
    const char* first;
    const char* next;
    size_t runSize;
  } cases[] = {
      {"항구 조사단은 새벽에 동쪽 부두를 측정했으며", "הדוח הרבעוני של הנמל מתאר את עבודות", 1},
      {"The harbour survey team measured the pier", "הדוח הרבעוני של הנמל מתאר את עבודות", 1},
      {"הדוח הרבעוני של הנמל מתאר את עבודות", "The harbour survey team measured the pier", 1},
      {"הדוח הרבעוני של הנמל מתאר את עבודות", "התיקון במזח הישן, והוועדה אישרה", 2},
      {"The report of the harbour board, הדוח", "הרבעוני של הנמל מתאר את עבודות", 2},
      {"הדוח הרבעוני של הנמל, the harbour", "survey team measured the pier at dawn", 2},
      {"Steel bollards cost 1,250.75 in all", "and the work starts in the spring", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.next);
    VQDocxPageSection section;
    const auto a = TextParagraph({.text = c.first, .width = 380, .top = 100, .room = 14, .firstWordWidth = 40});
    const auto b = TextParagraph({.text = c.next, .width = 300, .top = 114, .room = 14, .firstWordWidth = 40});
    int align = 0;
    EXPECT_EQ(section.findMergeParagraphs({a, b}, &align).size(), c.runSize);
  }
}

// A hyphen that breaks a word at a line end (one of the dictionary's, or
// one the text writes whole) becomes a soft hyphen in the page's text, so
// that the line still breaks there; a compound's hyphen stays, and in a table cell, whose text holds compounds and
// codes more than broken words, every hyphen stays as drawn.
TEST(VQDocxPageSectionMerging, ALineEndHyphenIsSoftOnlyWhereItBreaksAWord) {
  const struct {
    const char* end;
    const char* next;
    int32_t area;
    const char* merged;
  } cases[] = {
      {"The signed docu-", "ment was sent", 0, "The signed docu\u00ADment was sent"},
      {"Imperfect medium-", "textured local stream", 0, "Imperfect medium-textured local stream"},
      {"The signed docu-", "ment was sent", 1, "The signed docu-ment was sent"},
      {"Imperfect medium-", "textured local stream", 1, "Imperfect medium-textured local stream"},
      // A term no dictionary has, which the text writes whole.
      {"The multicols environment sets mul-", "ticols text", 0, "The multicols environment sets mul\u00ADticols text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.end) + " / " + c.next + " in area " + std::to_string(c.area));
    VQDocxPageSection section;
    section.sectionArea = c.area;
    const auto a = TextParagraph({.text = c.end, .width = 380, .top = 100, .room = 14});
    const auto b = TextParagraph({.text = c.next, .width = 100, .top = 114, .room = 14});
    EXPECT_EQ(section.mergeParagraphs({a, b}, 0)->paragraphText(), c.merged);
  }
}

// Letters kerned into each other (a logo's) are condensed runs of one
// character, which a reader sets at their own width. Their condensing goes
// to the runs beside them that can take it; what none can take leaves the
// line that much more room in the measure, so that it still holds its words.
TEST(VQDocxPageSectionMerging, TheMeasureHoldsALineWithKernedLetters) {
  struct Case {
    const char* tail;  // the run after the kerned letters, 372 pt wide
    double right;      // the merged paragraph's right indent
  };
  // "L" and "A" overlap by 3 pt: each is condensed by half of it. A word
  // takes those 3 pt over its letters (the plain line's 17 pt stay); a
  // letter and the blank after it take 1.92 pt (0.16 of 12 pt), and the
  // measure leaves the other 1.08 pt.
  for (const Case& c : {Case{"text", 17}, Case{"t", 15.9}}) {
    SCOPED_TRACE(c.tail);
    VQDocxPageSection section;
    const auto merged = section.mergeParagraphs(
        {ParagraphOfRuns(
             {TextRunAt("L", 0, 6, 100, 12), TextRunAt("A", 3, 5, 100, 12), TextRunAt(c.tail, 8, 372, 100, 12)},
             {.width = 380, .top = 100, .room = 14}),
         TextParagraph({.text = "the last", .width = 100, .top = 114, .room = 14})},
        0);
    ASSERT_EQ(merged->lineArray.size(), 2u);
    EXPECT_NEAR(merged->pProperty.ind.right, c.right, 0.05);
  }
}

// The blank that joins a line to the next stands past the line's end, as a
// word processor lets a line's last blank stand past the measure: a line that
// took it stays as long as its glyphs, so the lines that broke without one are
// not condensed by a blank's width to match it.
TEST(VQDocxPageSectionMerging, TheJoiningBlankStandsPastTheLinesEnd) {
  VQDocxPageSection section;
  const auto merged = section.mergeParagraphs(
      {TextParagraph({.text = "a line that breaks at a blank", .width = 380, .top = 100, .room = 14}),
       TextParagraph({.text = "the last", .width = 100, .top = 114, .room = 14})},
      0);
  ASSERT_EQ(merged->lineArray.size(), 2u);
  EXPECT_EQ(merged->paragraphText(), "a line that breaks at a blank the last");
  // The first line ends where its last glyph does, 380 pt in.
  const Rect& frame = merged->lineArray[0]->lineFrame;
  EXPECT_NEAR(frame.origin.x + frame.size.width, 380, 0.01);
  EXPECT_NEAR(merged->pProperty.ind.right, 17, 0.05);
}

TEST(VQDocxPageSectionMerging, MergedParagraphProperties) {
  VQDocxPageSection section;
  // The first line indented 20 pt, the others at the column's edge; the
  // column reaches 20 pt beyond the text.
  auto lines = Paragraphs{TextParagraph({.text = "Indented first line", .x = 20, .width = 360, .top = 100, .room = 14}),
                          TextParagraph({.text = "the second line", .width = 380, .top = 114, .room = 14}),
                          TextParagraph({.text = "the last", .width = 100, .top = 128, .room = 14})};
  lines[1]->breakColumn = true;
  const auto merged = section.mergeParagraphs(lines, 0);
  EXPECT_EQ(merged->pProperty.jc, 0);
  EXPECT_FLOAT_EQ(merged->pProperty.ind.left, 0);
  EXPECT_FLOAT_EQ(merged->pProperty.ind.firstLine, 20);
  // The measure ends 3 pt past the lines as drawn (400 - 380 - 3), not past
  // the blank that keeps the second line's last word apart from the next.
  EXPECT_FLOAT_EQ(merged->pProperty.ind.right, 17);
  EXPECT_TRUE(merged->breakColumn);
  EXPECT_FALSE(merged->sectProperty.shouldWrite);
  EXPECT_TRUE(AllFinite(merged->pProperty));

  // Centred lines take the smallest indent of all.
  const auto centred = section.mergeParagraphs(lines, 2);
  EXPECT_EQ(centred->pProperty.jc, 2);
  EXPECT_FLOAT_EQ(centred->pProperty.ind.left, 0);

  // Lines that start a little left of their column (whose width is written
  // in whole points) keep that indent below nought: the paragraph starts
  // where they do, and its measure is as wide as theirs.
  const Rect column = RectMake(10, 0, 400, 800);
  const auto left = Paragraphs{
      TextParagraph(
          {.text = "A line left of its column", .x = 9.3, .width = 380, .top = 100, .room = 14, .column = column}),
      TextParagraph({.text = "and the next one", .x = 9.3, .width = 100, .top = 114, .room = 14, .column = column})};
  for (const int align : {0, 2, 3}) {
    const auto merged = section.mergeParagraphs(left, align);
    EXPECT_NEAR(merged->pProperty.ind.left, -0.7, 0.051) << align;
    if (align != 2) {
      EXPECT_NEAR(merged->pProperty.ind.firstLine, 0, 0.051) << align;
    }
  }
}

TEST(VQDocxPageSectionMerging, NoNumberReachesTheMergedProperties) {
  VQDocxPageSection section;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto lines = Wrapped({"The first line of text", "the second line of it"});
  lines[0]->setYBefore(nan, 14, std::numeric_limits<double>::infinity());
  lines[0]->pProperty.ind.left = static_cast<float>(nan);
  lines[0]->columnFrame = RectMake(0, 0, nan, 800);
  const auto merged = section.mergeParagraphs(lines, 0);
  EXPECT_TRUE(AllFinite(merged->pProperty));
  EXPECT_TRUE(std::isfinite(merged->yBefore()));
  EXPECT_TRUE(std::isfinite(merged->yHeight()));
  EXPECT_TRUE(std::isfinite(merged->yAfter()));
}

}  // namespace

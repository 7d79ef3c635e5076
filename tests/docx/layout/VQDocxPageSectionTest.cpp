/*
 * Tests VQDocxPageSection on its own. It covers the blank section made from a page record, the
 * column list proposed from groups of text lines, how the text area grows, and how lines become
 * paragraphs and blank paragraphs. It also covers the alignment and indent queries and sections
 * built from an area record. Lines are made from single placed runs numbered by a global counter.
 * sectionOf sets the section's frames and flags before it hands the groups to setColumGroupArray,
 * so each expectation is read after that call has built the paragraphs. The expected numbers are
 * traced from the points given to lineAt and runAt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "docx/capture/PlacedTextRun.h"
#include "docx/layout/VQDocxPage.h"
#include "docx/layout/VQDocxPageSection.h"
#include "office/docx/VQDocxUtilities.h"

using vq::Rect;
using vq::RectMake;
using vq::VQDocxPageSection;
using vq::VQDocxParagraph;
using vq::VQDocxRunTextLine;
using vqtest::PlacedText;

namespace {

using Section = VQDocxPageSection;
using Line = VQDocxRunTextLine;

// A 612 x 792 page with 72-point margins.
vq::VQDocx_SectPr letterPage() {
  // Starts from defaultSectPropertyHiden and sets only the page size and the four margins.
  vq::VQDocx_SectPr s = vq::VQDocxUtilities::defaultSectPropertyHiden();
  s.pgSz = {612, 792};
  s.pgMar.top = s.pgMar.left = s.pgMar.right = s.pgMar.bottom = 72;
  return s;
}

// Running counter shared by all tests, so each line made by lineAt gets an index and text index of
// its own.
uint64_t gPainted = 0;

// A one-run line from x to x + width whose frame spans top to top + height.
std::shared_ptr<Line> lineAt(double x, double top, double width = 100, double height = 12,
                             const std::string& text = "ab", double wordHeight = 0) {
  PlacedText p;
  p.text = text;
  p.index = p.textIndex = gPainted++;
  p.x = x;
  p.width = width;
  p.top = top;
  p.height = height;
  // The baseline sits at 80% of the height and the font size equals the height; wordHeight stays 0
  // unless a test passes one.
  p.base = top + height * 0.8;
  p.size = static_cast<float>(height);
  p.wordHeight = wordHeight;
  return std::make_shared<Line>(Line::RunArray{vqtest::PlacedTextRun(p)});
}

// A section of the text area of a letter page, with the lines' frame as its
// text area; the builder runs on the groups.
std::shared_ptr<Section> sectionOf(Section::ColumGroupArray groups, bool firstPage = true, bool head = false) {
  auto section = std::make_shared<Section>(letterPage());
  section->sectionFrame = RectMake(72, 72, 468, 648);
  Line::Array all;
  for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
  // The text area starts as the union of every line's frame; setColumGroupArray may then move or
  // grow it.
  section->columGroupFrame = Line::FrameOfLineArray(all);
  // The flags are set first because setColumGroupArray builds the paragraphs, and the head-of-page
  // tests expect results that depend on them.
  section->isDocumentFirstPage = firstPage;
  section->isPageHeadSection = head;
  section->setColumGroupArray(std::move(groups));
  return section;
}

// Keeps the paragraphs of a column and skips any other object in it.
std::vector<std::shared_ptr<VQDocxParagraph>> paragraphsOf(const Section::ParagraphColum& colum) {
  std::vector<std::shared_ptr<VQDocxParagraph>> out;
  for (const auto& object : colum)
    if (auto p = std::dynamic_pointer_cast<VQDocxParagraph>(object)) out.push_back(p);
  return out;
}

// Sums yHeight of each paragraph; an empty array gives 0.
double heightOf(const std::vector<std::shared_ptr<VQDocxParagraph>>& paragraphs) {
  double h = 0;
  for (const auto& p : paragraphs) h += p->yHeight();
  return h;
}

}  // namespace

// ---- the blank section and the column list -------------------

TEST(VQDocxPageSectionTest, BlankSectionCoversTheAreaTheMarginsLeave) {
  // The section area 1 is passed in, and the section frame is the page less its 72 pt margins.
  const auto section = Section::BankPageSectionWithSectProperty(letterPage(), 1);
  EXPECT_EQ(section->sectionArea, 1);
  EXPECT_TRUE(vq::RectEqualToRect(section->sectionFrame, RectMake(72, 72, 468, 648)));
  ASSERT_EQ(section->paragraphGroupArray.size(), 1u);
  ASSERT_EQ(section->columGroupArray().size(), 1u);
  const auto paragraph = section->firstParagraph();
  ASSERT_NE(paragraph, nullptr);
  // The one paragraph carries a section record that is not written, with type 1 and the default
  // column count.
  EXPECT_EQ(paragraph->sectProperty.shouldWrite, 0);
  EXPECT_EQ(paragraph->sectProperty.type, 1);
  EXPECT_EQ(paragraph->sectProperty.cols.num, vq::VQDocxUtilities::defaultColsProperty().num);
  const double line = paragraph->pProperty.spacing.line;
  // The paragraph is 1 pt wide at the top left of the text area and one line tall, and the text
  // area equals that frame. The foot blank height is what remains of the 648 pt after the line and
  // 1 pt more.
  EXPECT_TRUE(vq::RectEqualToRect(paragraph->contentFrame, RectMake(72, 72, 1, line)));
  EXPECT_TRUE(vq::RectEqualToRect(section->columGroupFrame, paragraph->contentFrame));
  EXPECT_DOUBLE_EQ(section->footBlankHeight, 648 - line - 1);
  EXPECT_TRUE(section->allRunTextArray().empty());
}

TEST(VQDocxPageSectionTest, OneColumnGroupKeepsItsColumns) {
  // One group keeps the page record's column count and sets no column list.
  const auto section = sectionOf({{lineAt(72, 100, 300)}});
  EXPECT_EQ(section->sectProperty().cols.num, letterPage().cols.num);
  EXPECT_EQ(section->sectProperty().cols.col, nullptr);
}

TEST(VQDocxPageSectionTest, ProposedColumnSpaceFollowsTheNarrowestGap) {
  // 40 points apart: 40 - 2.836 is above the largest space.
  auto wide = sectionOf({{lineAt(72, 100, 200)}, {lineAt(312, 100, 200)}});
  EXPECT_NEAR(wide->minSeparatedColumSpace(), 35.45, 1e-5);
  // 10 points apart: 7.16.
  auto narrow = sectionOf({{lineAt(72, 100, 200)}, {lineAt(282, 100, 200)}});
  EXPECT_NEAR(narrow->minSeparatedColumSpace(), 7.16, 1e-9);
  // Empty line arrays give 0 from both edge helpers.
  EXPECT_DOUBLE_EQ(Section::_minLeftXOfLineArrayA({}), 0);
  EXPECT_DOUBLE_EQ(Section::_maxRightXOfLineArrayA_SpaceBehind({}), 0);
}

TEST(VQDocxPageSectionTest, EqualColumnsWhenTheSplitFallsInTheGap) {
  // Equal split of 468 with space 7.16: boundary 72 + 230.42 + 3.58 = 306.
  auto section = sectionOf({{lineAt(72, 100, 231)}, {lineAt(313, 100, 227)}});
  // The lines run 72 to 303 and 313 to 540, a 10 pt gap, so the proposed space is 7.16.
  double s = section->minSeparatedColumSpace();
  EXPECT_NEAR(s, 7.16, 1e-9);
  // On success the call writes back a new space of 2.836 and sets two equal columns with sep 1.
  ASSERT_TRUE(section->IsPageSectionEquallySeparatedColums(&s));
  EXPECT_NEAR(s, 2.836, 1e-6);  // m = 3
  const auto& cols = section->sectProperty().cols;
  ASSERT_EQ(cols.num, 2u);
  ASSERT_NE(cols.col, nullptr);
  EXPECT_NEAR(cols.space, 2.836, 1e-5);
  // (468 - 2.836) / 2 = 232.582 for each column.
  EXPECT_NEAR(cols.equalWidth, (468 - 2.836) / 2, 1e-3);
  EXPECT_EQ(cols.sep, 1);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(cols.col[k].w, cols.equalWidth);
    EXPECT_FLOAT_EQ(cols.col[k].space, cols.space);
  }
}

TEST(VQDocxPageSectionTest, UnequalColumnsWhenTheSplitMeetsText) {
  // The lines run 72 to 200 and 210 to 540.
  auto section = sectionOf({{lineAt(72, 100, 128)}, {lineAt(210, 100, 330)}});
  double s = 7.16;
  // Here the call fails and leaves the passed space alone. It writes unequal columns instead: the
  // left one as wide as its line, with the 10 pt gap as its space, and the right one from 210 to
  // the margin at 540, 330 wide.
  EXPECT_FALSE(section->IsPageSectionEquallySeparatedColums(&s));
  EXPECT_DOUBLE_EQ(s, 7.16) << "left untouched";
  const auto& cols = section->sectProperty().cols;
  ASSERT_EQ(cols.num, 2u);
  EXPECT_FLOAT_EQ(cols.col[0].space, 10);
  EXPECT_FLOAT_EQ(cols.col[0].w, 128);
  EXPECT_FLOAT_EQ(cols.col[1].space, 0);
  EXPECT_FLOAT_EQ(cols.col[1].w, 540 - (72 + 10 + 128));
  EXPECT_FLOAT_EQ(cols.space, 0);
  EXPECT_FLOAT_EQ(cols.equalWidth, 0);

  // A gap of 0.1 pt, from 200 to 200.1, is expected as a space of 0.2836, not 0.1.
  auto touching = sectionOf({{lineAt(72, 100, 128)}, {lineAt(200.1, 100, 330)}});
  EXPECT_FLOAT_EQ(touching->sectProperty().cols.col[0].space, 0.2836f);
}

// A Hebrew or Arabic page's columns run from the right; a page of other
// text with a Hebrew paragraph among its columns still runs from the left.
TEST(VQDocxPageSectionTest, ColumnsOfRightToLeftTextRunFromTheRight) {
  const std::string hebrew = "\u05D4\u05DE\u05D9\u05DD \u05D6\u05E8\u05DE\u05D5";
  const std::string arabic = "\u0633\u0648\u0642 \u0627\u0644\u062E\u0636\u0627\u0631";
  struct Case {
    const char* name;
    std::vector<std::string> left, right;
    bool fromTheRight;
  };
  // Lines all in Hebrew or all in Arabic set bidi; a single Hebrew line among Latin lines does
  // not.
  const Case cases[] = {
      {"Hebrew", {hebrew, hebrew}, {hebrew, hebrew}, true},
      {"Arabic", {arabic, arabic}, {arabic}, true},
      {"Latin", {"the mill", "was opened"}, {"again in", "March"}, false},
      {"Latin with a Hebrew line", {"the mill", "was opened"}, {hebrew, "March"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Section::ColumGroupArray groups(2);
    for (size_t k = 0; k < c.left.size(); ++k) groups[0].push_back(lineAt(72, 100 + 14 * k, 128, 12, c.left[k]));
    for (size_t k = 0; k < c.right.size(); ++k) groups[1].push_back(lineAt(210, 100 + 14 * k, 330, 12, c.right[k]));
    const auto section = sectionOf(std::move(groups));
    EXPECT_EQ(section->sectProperty().bidi, c.fromTheRight);
    // The column list stays in page order, left to right.
    ASSERT_EQ(section->sectProperty().cols.num, 2u);
    EXPECT_FLOAT_EQ(section->sectProperty().cols.col[0].w, 128);
  }
}

TEST(VQDocxPageSectionTest, ACopyKeepsItsColumnListWhenTheOriginalGoes) {
  auto section = sectionOf({{lineAt(72, 100, 128)}, {lineAt(210, 100, 330)}});
  // The clone's column list must outlive the section it was copied from.
  auto copy = section->clone();
  const auto* col = copy->sectProperty().cols.col;
  section.reset();
  ASSERT_NE(col, nullptr);
  EXPECT_FLOAT_EQ(copy->sectProperty().cols.col[0].w, 128);

  // A record whose list belongs to someone else is copied in.
  std::vector<vq::VQDocx_Col> foreign{{100, 10}, {200, 0}};
  vq::VQDocx_SectPr s = letterPage();
  s.cols.num = 2;
  s.cols.col = foreign.data();
  // Built from a record whose list points into foreign, the section keeps its own list, so
  // overwriting foreign leaves its second width at 200.
  Section own(s);
  foreign.assign({{1, 1}, {1, 1}});
  EXPECT_NE(own.sectProperty().cols.col, foreign.data());
  EXPECT_FLOAT_EQ(own.sectProperty().cols.col[1].w, 200);
}

TEST(VQDocxPageSectionTest, SingleLineAreaGrowsToItsWordLineHeight) {
  // Word height 15 against a 12 pt line frame: the area grows by 3 pt, all of it downward under
  // the default vertical alignment.
  auto section = sectionOf({{lineAt(72, 100, 300, 12, "ab", 15)}});
  const Rect before = section->columGroupFrame;
  section->updateColumGroupFrame();
  EXPECT_DOUBLE_EQ(section->columGroupFrame.origin.y, before.origin.y);
  EXPECT_DOUBLE_EQ(section->columGroupFrame.size.height, before.size.height + 3);

  // Centred or bottom-aligned: half of it upwards.
  vq::VQDocx_SectPr s = section->sectProperty();
  s.vAlign = 1;
  // After vAlign 1 is set, the next growth is measured from the already grown frame: the top moves
  // up 3 and the height grows by 6.
  section->setSectProperty(s);
  const Rect again = section->columGroupFrame;
  section->updateColumGroupFrame();
  EXPECT_DOUBLE_EQ(section->columGroupFrame.origin.y, again.origin.y - 3);
  EXPECT_DOUBLE_EQ(section->columGroupFrame.size.height, again.size.height + 6);

  // A growth that would reach a table is undone.
  auto table = std::make_shared<vq::VQDocxTable>();
  // The table starts 1 pt below the area's bottom, closer than the growth would reach.
  table->bounds = RectMake(72, vq::RectGetMaxY(section->columGroupFrame) + 1, 468, 50);
  section->allTableArray.push_back(table);
  const Rect kept = section->columGroupFrame;
  section->updateColumGroupFrame();
  EXPECT_TRUE(vq::RectEqualToRect(section->columGroupFrame, kept));

  // No room below: nothing.
  section->allTableArray.clear();
  // The area is stretched to the section's bottom, leaving no room to grow.
  section->columGroupFrame.size.height = vq::RectGetMaxY(section->sectionFrame) - section->columGroupFrame.origin.y;
  const Rect full = section->columGroupFrame;
  section->updateColumGroupFrame();
  EXPECT_TRUE(vq::RectEqualToRect(section->columGroupFrame, full));
}

TEST(VQDocxPageSectionTest, LastLineGapOfEqualLinesIsAdded) {
  auto section = sectionOf({{lineAt(72, 100), lineAt(72, 120)}});
  const Rect before = section->columGroupFrame;
  section->updateColumGroupFrame();
  EXPECT_DOUBLE_EQ(section->columGroupFrame.size.height, before.size.height + 8);
}

// ---- paragraphs from column groups ---------------------------

TEST(VQDocxPageSectionTest, LargeGapsBecomeBlankParagraphs) {
  {
    // The lines are at 72 to 84 and 124 to 136; the 40 pt gap splits into 24 pt of space after the
    // first line and 16 pt of blank paragraphs.
    auto section = sectionOf({{lineAt(72, 72), lineAt(72, 72 + 12 + 40)}});
    const auto ps = paragraphsOf(section->paragraphGroupArray[0]);
    // The text area grows by the 40-point gap below the last line too, so
    // both lines are followed by 16 points of blank paragraphs.
    ASSERT_EQ(ps.size(), 4u);
    EXPECT_DOUBLE_EQ(ps[0]->yAfter(), 24);
    EXPECT_TRUE(ps[1]->lineArray.empty());
    EXPECT_NEAR(ps[1]->yHeight(), 16, 0.05);
    EXPECT_FALSE(ps[2]->lineArray.empty());
    EXPECT_DOUBLE_EQ(ps[2]->yBefore(), 0) << "only the first line carries space before";
    EXPECT_TRUE(ps[3]->lineArray.empty());
  }
  {
    // A 30 pt gap stays entirely as space after, with no blank paragraph.
    auto section = sectionOf({{lineAt(72, 72), lineAt(72, 72 + 12 + 30)}});
    const auto ps = paragraphsOf(section->paragraphGroupArray[0]);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_DOUBLE_EQ(ps[0]->yAfter(), 30);
  }
}

TEST(VQDocxPageSectionTest, SpaceBelowTheLastLineOfAColumnMakesNoBlanks) {
  // One column: the gap down to the grown text area bottom is far below.
  auto two = sectionOf({{lineAt(72, 72, 200), lineAt(72, 300, 200)}, {lineAt(312, 72, 200)}});
  ASSERT_EQ(two->paragraphGroupArray.size(), 2u);
  const auto right = paragraphsOf(two->paragraphGroupArray[1]);
  ASSERT_EQ(right.size(), 1u);
  // The right column's only paragraph opens with a column break; the first column's first
  // paragraph does not.
  EXPECT_TRUE(right[0]->breakColumn);
  EXPECT_FALSE(paragraphsOf(two->paragraphGroupArray[0]).front()->breakColumn);
}

TEST(VQDocxPageSectionTest, EmptyColumnGroupGetsABlankParagraph) {
  // An empty second group still gets blank paragraphs, 24 pt in all, the first of them without
  // lines.
  auto section = sectionOf({{lineAt(72, 100, 200)}, {}});
  ASSERT_EQ(section->paragraphGroupArray.size(), 2u);
  const auto ps = paragraphsOf(section->paragraphGroupArray[1]);
  ASSERT_FALSE(ps.empty());
  EXPECT_NEAR(heightOf(ps), 24, 0.05);
  EXPECT_TRUE(ps[0]->lineArray.empty());
}

TEST(VQDocxPageSectionTest, HeadGapAboveTheText) {
  {
    auto section = sectionOf({{lineAt(72, 72 + 30, 300, 10)}});
    EXPECT_DOUBLE_EQ(section->columGroupFrame.origin.y, 72 + 20);
    EXPECT_NEAR(heightOf(section->headBlankParagraphArray), 20, 0.05);
  }
  {
    auto section = sectionOf({{lineAt(72, 72 + 15, 300, 10)}});
    EXPECT_DOUBLE_EQ(section->columGroupFrame.origin.y, 72);
    EXPECT_TRUE(section->headBlankParagraphArray.empty());
  }
}

TEST(VQDocxPageSectionTest, HeadOfALaterPageFoldsItsSpaceBefore) {
  {
    // On a later page, a head section whose first line lies 3 pt down gets no space before and a
    // 13 pt line instead, 10 plus 3.
    auto section = sectionOf({{lineAt(72, 72 + 3, 300, 10)}}, false, true);
    const auto first = section->firstParagraph();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->pProperty.spacing.before, 0);
    EXPECT_FLOAT_EQ(first->pProperty.spacing.line, 13);
    EXPECT_TRUE(section->headBlankParagraphArray.empty());
  }
  {
    // With 12 pt above, the space before is dropped as well, and 12 pt of head blank paragraphs
    // stand in its place.
    auto section = sectionOf({{lineAt(72, 72 + 12, 300, 10)}}, false, true);
    const auto first = section->firstParagraph();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->pProperty.spacing.before, 0);
    EXPECT_NEAR(heightOf(section->headBlankParagraphArray), 12, 0.05);
  }
  {
    // On the document's first page the space stays.
    auto section = sectionOf({{lineAt(72, 72 + 12, 300, 10)}}, true, true);
    EXPECT_FLOAT_EQ(section->firstParagraph()->pProperty.spacing.before, 12);
  }
}

TEST(VQDocxPageSectionTest, FootHeightAndFootBlankParagraphs) {
  auto section = sectionOf({{lineAt(72, 72, 300)}});
  EXPECT_GT(section->footBlankHeight, 1);
  // The blank paragraphs made for the foot add up to footBlankHeight.
  section->createFootBlankParagraphArray();
  EXPECT_NEAR(heightOf(section->footBlankParagraphArray), section->footBlankHeight, 0.05);

  Section none;
  // A height of 1 or of NaN makes no foot paragraphs.
  none.footBlankHeight = 1;
  none.createFootBlankParagraphArray();
  EXPECT_TRUE(none.footBlankParagraphArray.empty());
  none.footBlankHeight = std::nan("");
  none.createFootBlankParagraphArray();
  EXPECT_TRUE(none.footBlankParagraphArray.empty());
}

TEST(VQDocxPageSectionTest, EmptyGroupsAreStoredAndNothingElse) {
  Section section(letterPage());
  // An empty group list builds no paragraphs and no head blanks.
  section.setColumGroupArray({});
  EXPECT_TRUE(section.columGroupArray().empty());
  EXPECT_TRUE(section.paragraphGroupArray.empty());
  EXPECT_TRUE(section.headBlankParagraphArray.empty());
}

TEST(VQDocxPageSectionTest, OverlappingLinesShareTheirUnionHeight) {
  // Three 12-point lines 10 points apart overlap by 2 points each.
  auto section = sectionOf({{lineAt(72, 72), lineAt(72, 82), lineAt(72, 92), lineAt(72, 130)}});
  const auto ps = paragraphsOf(section->paragraphGroupArray[0]);
  ASSERT_EQ(ps.size(), 4u);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(ps[k]->yHeight(), 32.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(ps[0]->yAfter(), 0);
  EXPECT_NEAR(ps[2]->yAfter(), 130 - 104, 1e-9);
}

TEST(VQDocxPageSectionTest, NumberOfAlignedLines) {
  // The left edges are 72, 73.5 and 90. With 0 the first two count together, and with 3 they do
  // too, their right edges being 172 and 173.5.
  const Line::Array lines{lineAt(72, 100), lineAt(73.5, 120), lineAt(90, 140)};
  EXPECT_EQ(Section::NumberOf(lines, 0), 2u);
  EXPECT_EQ(Section::NumberOf({}, 0), 0u);
  EXPECT_EQ(Section::NumberOf(lines, 3), 2u);
  // A shared left edge but right edges of 172 and 122 count once with 3.
  EXPECT_EQ(Section::NumberOf({lineAt(72, 100, 100), lineAt(72, 120, 50)}, 3), 1u);
}

TEST(VQDocxPageSectionTest, AlignmentOfALine) {
  const Rect C = RectMake(72, 72, 468, 600);
  // Single column: the reference is the column.
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(74, 100, 468 - 42), nullptr, 0, 0, C, C), 0);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(112, 100, 468 - 41), nullptr, 0, 0, C, C), 1);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(102, 100, 468 - 60), nullptr, 0, 0, C, C), 2);
  // Full width takes the trend; so does a missing or tiny line.
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(72, 100, 466), nullptr, 0, 2, C, C), 2);
  EXPECT_EQ(Section::RecognizeTextAlign(nullptr, nullptr, 0, 1, C, C), 1);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(200, 100, 2), nullptr, 0, 3, C, C), 3);
  // Left edge with the previous line's: left.
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(112.5, 100, 400), lineAt(112, 80, 100), 0, 1, C, C), 0);
  // Trend 2, text frame as reference.
  const Rect E = RectMake(100, 72, 200, 100);
  const Rect column = RectMake(72, 72, 300, 600);
  // Against the text frame 100 to 300: 101 to 299 gives 3, 110 to 290 gives 2, 150 to 299 gives 1,
  // and 101 to 201 gives 3 as well.
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(101, 100, 198), nullptr, 0, 2, E, column), 3);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(110, 100, 180), nullptr, 0, 2, E, column), 2);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(150, 100, 149), nullptr, 0, 2, E, column), 1);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(101, 100, 100), nullptr, 0, 2, E, column), 3);
  // Column middle beyond the text: left; text beyond it: right.
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(80, 100, 50), nullptr, 0, 2, RectMake(80, 72, 100, 10), column), 0);
  EXPECT_EQ(Section::RecognizeTextAlign(lineAt(300, 100, 50), nullptr, 0, 2, RectMake(250, 72, 100, 10), column), 1);
}

TEST(VQDocxPageSectionTest, AlignmentTrendOfAColumn) {
  const Rect C = RectMake(72, 72, 468, 600);
  // An empty array or a single line gives 0.
  EXPECT_EQ(Section::RecognizeTextAlignTrend({}, C, C), 0);
  EXPECT_EQ(Section::RecognizeTextAlignTrend({lineAt(72, 100)}, C, C), 0);
  // Flush left after the first line.
  const Line::Array left{lineAt(300, 100), lineAt(72, 120, 300), lineAt(72, 140, 200), lineAt(72, 160, 250)};
  EXPECT_EQ(Section::RecognizeTextAlignTrend(left, C, C), 0);
  // Both edges.
  const Line::Array both{lineAt(300, 100), lineAt(72, 120, 300), lineAt(72, 140, 300), lineAt(72, 160, 300)};
  EXPECT_EQ(Section::RecognizeTextAlignTrend(both, C, C), 3);
  // Right edges.
  const Line::Array right{lineAt(72, 100), lineAt(340, 120, 200), lineAt(240, 140, 300), lineAt(440, 160, 100)};
  EXPECT_EQ(Section::RecognizeTextAlignTrend(right, C, C), 1);
  // Centred lines.
  const Line::Array centre{lineAt(72, 100), lineAt(256, 120, 100), lineAt(206, 140, 200), lineAt(156, 160, 300)};
  EXPECT_EQ(Section::RecognizeTextAlignTrend(centre, C, C), 2);
  // Three lines or fewer: from the frames alone.
  const Line::Array few{lineAt(72, 100), lineAt(256, 120, 100), lineAt(206, 140, 200)};
  // The same three lines give 2 with a frame from 206 to 406 and 0 with one from 72 to 272.
  EXPECT_EQ(Section::RecognizeTextAlignTrend(few, RectMake(206, 100, 200, 52), C), 2);
  EXPECT_EQ(Section::RecognizeTextAlignTrend(few, RectMake(72, 100, 200, 52), C), 0);
}

TEST(VQDocxPageSectionTest, IndentQueries) {
  auto make = [](float left) {
    auto p = std::make_shared<VQDocxParagraph>();
    p->pProperty.ind.left = left;
    return p;
  };
  // Empty arrays give 0. The second query returns the second smallest indent, 7 of 2, 9 and 7, or
  // the only one when there is just one.
  EXPECT_DOUBLE_EQ(Section::Ind_MinLeftOfParagraphs({}), 0);
  EXPECT_DOUBLE_EQ(Section::Ind_MinLeftOfParagraphs({make(20), make(5), make(9)}), 5);
  EXPECT_DOUBLE_EQ(Section::Ind_SubMinLeftOfParagraphs({}), 0);
  EXPECT_DOUBLE_EQ(Section::Ind_SubMinLeftOfParagraphs({make(20)}), 20);
  EXPECT_DOUBLE_EQ(Section::Ind_SubMinLeftOfParagraphs({make(2), make(9), make(7)}), 7);
}

TEST(VQDocxPageSectionTest, RaisedPiecesJoinTheirLine) {
  // A 6 pt run starting at 172, where the 100 pt line ends, and slightly above its top at 92.
  auto line = lineAt(72, 92, 100, 10, "ab");
  auto raised = lineAt(172, 91.2, 6, 6, "2");
  // It joins that line as a second run, and the empty second group stays empty.
  const auto groups = Section::MergeRunTextLineWithColumGroupArray({{line, raised}, {}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(groups[1].empty());
  ASSERT_EQ(groups[0].size(), 1u);
  EXPECT_EQ(groups[0][0]->runTextArray().size(), 2u);
}

// ---- area sections ---------------------------------------------

namespace {

// An area record of a 612 x 792 page whose margins leave `area` free.
vq::VQDocx_SectPr areaRecord(const Rect& area) {
  vq::VQDocx_SectPr s = vq::VQDocxUtilities::defaultSectPropertyHiden();
  s.pgSz = {612, 792};
  // The record has type 6, which the area tests expect back on the section; the margins leave
  // exactly area free.
  s.type = 6;
  s.pgMar.top = static_cast<float>(area.origin.y);
  s.pgMar.left = static_cast<float>(area.origin.x);
  s.pgMar.right = static_cast<float>(612 - vq::RectGetMaxX(area));
  s.pgMar.bottom = static_cast<float>(792 - vq::RectGetMaxY(area));
  return s;
}

std::shared_ptr<vq::VQDocxRunText> runAt(const std::string& text, uint64_t index, double x, double top,
                                         double height = 10) {
  PlacedText p;
  p.text = text;
  p.index = p.textIndex = index;
  p.x = x;
  // Each byte of text is 6 pt wide.
  p.width = 6.0 * static_cast<double>(text.size());
  p.top = top;
  p.height = height;
  p.base = top + height * 0.8;
  p.size = static_cast<float>(height);
  return vqtest::PlacedTextRun(p);
}

}  // namespace

TEST(VQDocxPageSectionTest, AreaWithoutTextMakesNoSection) {
  vq::VQDocxRunText::Array none;
  // No runs, or runs of spaces only, make no section, and the runs of spaces are removed from the
  // caller's array.
  EXPECT_TRUE(Section::CreatePageSection(none, areaRecord(RectMake(100, 100, 200, 50)), 1, false, nullptr).empty());
  vq::VQDocxRunText::Array blanks{runAt(" ", 0, 110, 110), runAt("  ", 1, 130, 110)};
  EXPECT_TRUE(Section::CreatePageSection(blanks, areaRecord(RectMake(100, 100, 200, 50)), 1, false, nullptr).empty());
  EXPECT_TRUE(blanks.empty());
}

TEST(VQDocxPageSectionTest, AreaKeepsTheFirstOfRepeatedText) {
  auto first = runAt("Cell", 0, 110, 120);
  // A second "Cell" 0.3 pt to the right and 0.1 pt lower is taken as a repeat and removed, keeping
  // the first with scan index 0.
  auto second = runAt("Cell", 1, 110.3, 120.1);
  vq::VQDocxRunText::Array runs{first, second};
  vq::VQDocxPage page(612, 792, vq::AffineTransformIdentity, 1, 1, true, true);
  const auto sections = Section::CreatePageSection(runs, areaRecord(RectMake(100, 100, 200, 50)), 1, false, &page);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], first);
  EXPECT_EQ(runs[0]->pdfScanIndex(), 0u);
  ASSERT_EQ(sections.size(), 1u);
  const auto& s = *sections[0];
  EXPECT_EQ(s.sectionArea, 1);
  // superPage stays null although a page is passed, and all four page flags are set.
  EXPECT_EQ(s.superPage, nullptr);
  EXPECT_TRUE(s.isDocumentFirstPage && s.isDocumentLastPage && s.isPageHeadSection && s.isPageFootSection);
  EXPECT_EQ(s.sectProperty().type, 6);
  EXPECT_DOUBLE_EQ(s.sectionFrame.origin.x, 100);
  EXPECT_DOUBLE_EQ(s.sectionFrame.size.width, 200);
  EXPECT_DOUBLE_EQ(vq::RectGetMaxY(s.sectionFrame), 150);
  ASSERT_NE(s.firstTextParagraph(), nullptr);
}

TEST(VQDocxPageSectionTest, AreaVerticalAlignment) {
  // A 10-point line (frame top to bottom) in an area 100 points from 100.
  auto vAlignOf = [](double above, double below) {
    const Rect area = RectMake(100, 100, 200, above + 10 + below);
    vq::VQDocxRunText::Array runs{runAt("Text", 0, 110, 100 + above)};
    const auto sections = Section::CreatePageSection(runs, areaRecord(area), 1, false, nullptr);
    EXPECT_EQ(sections.size(), 1u);
    return sections.empty() ? -1 : sections[0]->sectProperty().vAlign;
  };
  // 20 above and 21 below gives 1, more room below gives 0, more room above gives 2, and a line at
  // the very top gives 0.
  EXPECT_EQ(vAlignOf(20, 21), 1);
  EXPECT_EQ(vAlignOf(20, 60), 0);
  EXPECT_EQ(vAlignOf(60, 20), 2);
  EXPECT_EQ(vAlignOf(0, 20), 0);
}

TEST(VQDocxPageSectionTest, CentredAreaSectionStartsJustAboveItsText) {
  // An area from 100 to 151 with text from 120 to 130 is the 20 / 21 case; the section's top is
  // expected at most 8 pt above the text.
  const Rect area = RectMake(100, 100, 200, 51);
  vq::VQDocxRunText::Array runs{runAt("Text", 0, 110, 120)};
  const auto sections = Section::CreatePageSection(runs, areaRecord(area), 1, false, nullptr);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0]->sectProperty().vAlign, 1);
  EXPECT_LE(sections[0]->sectionFrame.origin.y, 120);
  EXPECT_GE(sections[0]->sectionFrame.origin.y, 112);
}

TEST(VQDocxPageSectionTest, MovingContentUp) {
  Section section(letterPage());
  auto first = std::make_shared<VQDocxParagraph>();
  first->pProperty.spacing.before = 4;
  auto last = std::make_shared<VQDocxParagraph>();
  last->pProperty.spacing.after = 5;
  section.paragraphGroupArray.push_back({first, last});
  // A negative amount moves nothing. 6 pt takes the first paragraph's 4 pt before and 2 of the
  // last one's 5 pt after. 5 pt then takes the 3 pt left and returns the 2 it could not find.
  EXPECT_DOUBLE_EQ(section.moveUpParagraphIfNeed(-1), 0);
  EXPECT_FLOAT_EQ(first->pProperty.spacing.before, 4);
  EXPECT_DOUBLE_EQ(section.moveUpParagraphIfNeed(6), 0);
  EXPECT_FLOAT_EQ(first->pProperty.spacing.before, 0);
  EXPECT_FLOAT_EQ(last->pProperty.spacing.after, 3);
  EXPECT_DOUBLE_EQ(section.moveUpParagraphIfNeed(5), 2);
  EXPECT_FLOAT_EQ(last->pProperty.spacing.after, 0);

  Section empty;
  // A section with no paragraphs returns the whole amount.
  EXPECT_DOUBLE_EQ(empty.moveUpParagraphIfNeed(7), 7);
}

// A one-letter capital beside the text it begins waits on the page for its
// text box, in an area as on the page itself.
TEST(VQDocxPageSectionTest, AreaDropCapitalWaitsOnThePage) {
  // A run from y 100 standing on `base`, as large as it is high.
  auto run = [](const char* text, uint64_t index, double x, double width, double height, double base) {
    return vqtest::PlacedTextRun({.text = text,
                                  .index = index,
                                  .textIndex = index,
                                  .x = x,
                                  .width = width,
                                  .top = 100,
                                  .height = height,
                                  .base = base,
                                  .size = static_cast<float>(height)});
  };
  // The capital is 24 wide and 30 tall from x 72, beside text from x 100 that is 10 tall.
  auto capitalRun = [&] { return run("T", 0, 72, 24, 30, 124); };
  auto textRun = [&] { return run("he quick", 1, 100, 100, 10, 108); };
  {
    vq::VQDocxPage page(612, 792, vq::AffineTransformIdentity, 1, 1, true, true);
    vq::VQDocxRunText::Array runs{capitalRun(), textRun()};
    const auto capital = runs[0];
    const auto sections = Section::CreatePageSection(runs, areaRecord(RectMake(60, 90, 300, 60)), 0, false, &page);
    // CreatePageSection moves the capital onto the page's pending list as a group of one and
    // builds the section from the other runs.
    ASSERT_EQ(page.pendingDropCapitalRuns.size(), 1u);
    ASSERT_EQ(page.pendingDropCapitalRuns[0].size(), 1u);
    EXPECT_EQ(page.pendingDropCapitalRuns[0][0], capital);
    ASSERT_EQ(sections.size(), 1u);
    for (const auto& run : sections[0]->allRunTextArray()) EXPECT_NE(run, capital);
    EXPECT_FALSE(sections[0]->allRunTextArray().empty());
  }
  {
    vq::VQDocxPage page(612, 792, vq::AffineTransformIdentity, 1, 1, true, true);
    page.allRunTextArray = {capitalRun(), textRun()};
    page.updateAllPDFScanIndex();
    // Building the page's own text column sets yields the same pending group.
    page.createTextColumSets();
    ASSERT_EQ(page.pendingDropCapitalRuns.size(), 1u);
    EXPECT_EQ(page.pendingDropCapitalRuns[0][0]->runText(), "T");
  }
}

// What is no number never reaches the written column list.
TEST(VQDocxPageSectionTest, ColumnListStaysFiniteWithoutAPageWidth) {
  // The record's page width is NaN.
  auto section = std::make_shared<Section>([] {
    auto s = letterPage();
    s.pgSz.w = std::numeric_limits<float>::quiet_NaN();
    return s;
  }());
  section->sectionFrame = RectMake(72, 72, 468, 648);
  section->columGroupFrame = RectMake(72, 100, 468, 12);
  // The two groups of the unequal case, with the frames set by hand.
  section->setColumGroupArray({{lineAt(72, 100, 128)}, {lineAt(210, 100, 330)}});
  const auto& cols = section->sectProperty().cols;
  ASSERT_EQ(cols.num, 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(std::isfinite(cols.col[k].w));
    EXPECT_TRUE(std::isfinite(cols.col[k].space));
  }
  EXPECT_TRUE(std::isfinite(cols.space));
  EXPECT_TRUE(std::isfinite(cols.equalWidth));
  // A NaN proposed space is refused.
  double nan = std::nan("");
  EXPECT_FALSE(section->IsPageSectionEquallySeparatedColums(&nan));
}

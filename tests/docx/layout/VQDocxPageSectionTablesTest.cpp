/*
 * Tests how VQDocxPageSection fits tables into blank stretches of a page's text. It covers which
 * tables lie inside a frame, how the room around a placed table becomes blank paragraphs or table
 * margins, how tables are sorted or dropped when they cannot be placed, how runs of blank lines
 * are replaced, and how a two-column section puts each table into its column when it writes its
 * content. The helpers build 12 pt blank lines and a two-column Letter section whose columns each
 * hold text, three blank lines and text, so every expected height can be read off the points
 * given. Each test makes one call and then checks the returned list, the caller's table array and
 * the fields the call set on the objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "SectionTestSupport.h"
#include "docx/capture/VQDocxRunPict.h"
#include "docx/layout/VQDocxPageSection.h"

namespace {

using namespace vq;
using vqtest::FakeTable;
using vqtest::OfKind;
using vqtest::Paragraph;
using vqtest::Table;
using Section = VQDocxPageSection;
using Objects = std::vector<std::shared_ptr<VQDocxObject>>;

// Adds up spacing.line of each paragraph, which these tests read as its height; an empty array
// gives 0.
double TotalHeight(const VQDocxParagraph::Array& paragraphs) {
  return std::accumulate(paragraphs.begin(), paragraphs.end(), 0.0,
                         [](double sum, const auto& p) { return sum + p->pProperty.spacing.line; });
}

// Blank lines of 12 pt from `top` down, in the column at x 72 of 468 pt.
VQDocxParagraph::Array BlankLines(double top, int count, double x = 72, double width = 468) {
  VQDocxParagraph::Array out;
  // Each line is 2 pt wide, 12 pt below the one before, with a column frame of full page height at
  // x; three lines from 100 cover 100 to 136.
  for (int k = 0; k < count; ++k)
    out.push_back(Paragraph(RectMake(x, top + 12 * k, 2, 12), "", RectMake(x, 0, width, 792)));
  return out;
}

// The 0.4 pt wide paragraph does not count. With true, a, the first one that counts, is widened to
// its column, 72 to 540, and the heights join from a's top at 50 to b's bottom at 74. With false
// the frame is the plain union of a and b, x 80 to 280.
TEST(VQDocxPageSectionTables, FrameOfParagraphArray) {
  const auto a = Paragraph(RectMake(100, 50, 10, 12));
  const auto b = Paragraph(RectMake(80, 62, 200, 12));
  const auto tiny = Paragraph(RectMake(0, 0, 0.4, 500));
  EXPECT_EQ(Section::FrameOfParagraphArray({tiny, a, b}, true), RectMake(72, 50, 468, 24))
      << "the first paragraph that counts reaches across its column";
  EXPECT_EQ(Section::FrameOfParagraphArray({tiny, a, b}, false), RectMake(80, 50, 200, 24));
  EXPECT_EQ(Section::FrameOfParagraphArray({}, true), RectZero);
  EXPECT_EQ(Section::FrameOfParagraphArray({tiny, nullptr}, true), RectZero);
}

TEST(VQDocxPageSectionTables, FindBlankParagraphArrayTestsTheTablesInnerPart) {
  struct Case {
    const char* name;
    Rect table;
    Rect frame;
    bool found;
  };
  // A table counts as found when the frame holds its inner part. For 30 x 30 at 100 that part is
  // 114 to 116, so a frame moved to 115 misses it. For 200 x 100 it lies 20 pt in from each edge,
  // so a frame starting at 121 misses it. A 3 x 3 table is matched by its whole frame.
  const Case cases[] = {
      {"30 x 30 is its inner 2 x 2", RectMake(100, 100, 30, 30), RectMake(114, 114, 2, 2), true},
      {"30 x 30 beside its inner part", RectMake(100, 100, 30, 30), RectMake(115, 114, 2, 2), false},
      {"200 x 100 is its inner 160 x 60", RectMake(100, 100, 200, 100), RectMake(120, 120, 160, 60), true},
      {"200 x 100 needs all of it", RectMake(100, 100, 200, 100), RectMake(121, 120, 160, 60), false},
      {"3 x 3 has no inner part", RectMake(100, 100, 3, 3), RectMake(100, 100, 3, 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = Table(c.table.origin.x, c.table.origin.y, c.table.size.width, c.table.size.height);
    EXPECT_EQ(Section::FindBlankParagraphArray(c.frame, {table}).size(), c.found ? 1u : 0u);
  }
  // Tables outside the frame and null entries are dropped, and the rest keep the input order:
  // second comes before first although first lies higher.
  const auto second = Table(100, 300, 200, 100);
  const auto first = Table(100, 100, 200, 100);
  const auto outside = Table(600, 100, 200, 100);
  EXPECT_EQ(Section::FindBlankParagraphArray(RectMake(0, 0, 500, 500), {second, outside, nullptr, first}),
            (Section::TableArray{second, first}))
      << "in the order given";
}

// Area from y 100 to 200 across the column; blank lines of 12 pt.
struct Area {
  // The area is 100 pt tall, so in every case below the room above, the table and the room below
  // add up to 100.
  Rect frame = RectMake(72, 100, 468, 100);
  std::shared_ptr<VQDocxParagraph> example = Paragraph(RectMake(72, 100, 2, 12));
};

TEST(VQDocxPageSectionTables, RoomAroundATableBecomesMarginsOrBlankLines) {
  struct Case {
    const char* name;
    Rect table;
    double marginTop, marginBottom;
    double blankAbove, blankBelow;  // heights of the blank lines made
  };
  // A table from 130 to 170 leaves 30 pt above and below as blank lines. 2 pt on each side is
  // instead set as the table's top and bottom margins, while 4 pt already becomes blank lines. A
  // table filling the area gets neither.
  const Case cases[] = {
      {"room above and below", RectMake(100, 130, 200, 40), 0, 0, 30, 30},
      {"2 pt each side stays with the table", RectMake(100, 102, 200, 96), 2, 2, 0, 0},
      {"4 pt each side becomes blank lines", RectMake(100, 104, 200, 92), 0, 0, 4, 4},
      {"exactly filling", RectMake(100, 100, 200, 100), 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Area area;
    const auto table = std::make_shared<FakeTable>(c.table);
    Section::TableArray tables{table};
    // true marks the area as blank, which placing requires; the two null pointers pass no
    // paragraph groups before or after.
    const Objects objects =
        Section::CreateParagraphsAndTables(tables, true, area.frame, area.example, nullptr, nullptr);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front(), table) << "the placed table comes first";
    EXPECT_TRUE(table->isInline);
    EXPECT_EQ(tables.size(), 1u);
    EXPECT_NEAR(table->marginTop, c.marginTop, 1e-9);
    EXPECT_NEAR(table->marginBottom, c.marginBottom, 1e-9);
    const auto blanks = OfKind<VQDocxParagraph>(objects);
    // Apart from the table, every returned object must be a paragraph.
    ASSERT_EQ(blanks.size() + 1, objects.size());
    VQDocxParagraph::Array above, below;
    // Blank paragraphs that start above the table's top count as room above, the rest as room
    // below.
    for (const auto& p : blanks) (p->contentFrame.origin.y < RectGetMinY(c.table) ? above : below).push_back(p);
    EXPECT_NEAR(TotalHeight(above), c.blankAbove, 0.05);
    EXPECT_NEAR(TotalHeight(below), c.blankBelow, 0.05);
    // The blank lines carry a section record that is not written, with a single column.
    for (const auto& p : blanks) {
      EXPECT_FALSE(p->sectProperty.shouldWrite);
      EXPECT_EQ(p->sectProperty.cols.num, 1u);
    }
  }
}

// lower is given first; the call sorts the caller's array by top and returns the tables in that
// order, upper at 110 before lower at 160.
TEST(VQDocxPageSectionTables, TablesArePlacedTopToBottom) {
  Area area;
  const auto lower = Table(100, 160, 100, 20);
  const auto upper = Table(100, 110, 100, 20);
  Section::TableArray tables{lower, upper};
  const Objects objects = Section::CreateParagraphsAndTables(tables, true, area.frame, area.example, nullptr, nullptr);
  ASSERT_GE(objects.size(), 2u);
  EXPECT_EQ(objects[0], upper);
  EXPECT_EQ(objects[1], lower);
  EXPECT_EQ(tables, (Section::TableArray{upper, lower})) << "sorted in place";
}

TEST(VQDocxPageSectionTables, TablesThatCannotBePlacedStayOut) {
  {
    SCOPED_TRACE("an area that is not blank");
    Area area;
    // With false nothing is returned, the table leaves the caller's array and isInline stays
    // unset.
    const auto table = Table(100, 130, 200, 40);
    Section::TableArray tables{table};
    EXPECT_TRUE(Section::CreateParagraphsAndTables(tables, false, area.frame, area.example, nullptr, nullptr).empty());
    EXPECT_TRUE(tables.empty()) << "skipped tables leave the list";
    EXPECT_FALSE(table->isInline);
  }
  {
    // The left table goes in; the one overlapping it and starting right of
    // it stays out, and the room below the placed one stays blank lines.
    SCOPED_TRACE("overlapping tables");
    Area area;
    // left spans y 120 to 160 and right 125 to 165, so they overlap. Only left is kept, and the
    // room is 20 pt above it (100 to 120) plus 40 pt below it (160 to 200), 60 pt of blank lines.
    const auto left = Table(80, 120, 100, 40);
    const auto right = Table(300, 125, 100, 40);
    Section::TableArray tables{right, left};
    const Objects objects =
        Section::CreateParagraphsAndTables(tables, true, area.frame, area.example, nullptr, nullptr);
    EXPECT_EQ(tables, (Section::TableArray{left}));
    EXPECT_FALSE(right->isInline);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front(), left);
    EXPECT_EQ(OfKind<FakeTable>(objects).size(), 1u);
    EXPECT_NEAR(TotalHeight(OfKind<VQDocxParagraph>(objects)), 20 + 40, 0.05);
  }
  {
    // Many tables that overlap one another every which way: the order
    // cannot be consistent, and sorting must still keep every table.
    SCOPED_TRACE("no consistent order");
    Area area;
    Section::TableArray tables;
    // x runs from 80 to 169 and y from 100 to 159, widths 30 to 36, each 20 pt tall, so many pairs
    // overlap.
    for (int k = 0; k < 40; ++k) tables.push_back(Table(80 + (k * 37) % 90, 100 + (k * 13) % 60, 30 + k % 7, 20));
    const auto given = tables;
    // With false every table is skipped, so the array comes back empty.
    Section::CreateParagraphsAndTables(tables, false, area.frame, area.example, nullptr, nullptr);
    EXPECT_TRUE(tables.empty());
    // A fresh copy for the placing call; whatever survives must come from the input.
    Section::TableArray placed = given;
    Section::CreateParagraphsAndTables(placed, true, area.frame, area.example, nullptr, nullptr);
    for (const auto& table : placed) EXPECT_NE(std::find(given.begin(), given.end(), table), given.end());
    // Sorting the pointers brings any duplicate next to its twin for adjacent_find.
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(std::adjacent_find(placed.begin(), placed.end()), placed.end()) << "no table twice";
  }
}

TEST(VQDocxPageSectionTables, ATableLeftOutBorrowsNoSpace) {
  // The table overlaps the text above by 5 pt. The paragraph spacing
  // above may lend the room only to a table that goes into the flow; here
  // the area is not blank, so whatever the borrowing answers the paragraphs
  // before keep their spacing.
  Area area;
  const auto before = Paragraph(RectMake(72, 80, 200, 12), "text above");
  before->pProperty.spacing.after = 10;
  before->pProperty.spacing.before = 10;
  const auto after = Paragraph(RectMake(72, 200, 200, 12), "text below");
  after->pProperty.spacing.before = 10;
  const Section::ParagraphGroupArray leading{{before}};
  const Section::ParagraphGroupArray following{{after}};
  // The table runs from 95 to 203, into the 10 pt after the paragraph above (80 to 92) and over
  // the top of the paragraph below at 200.
  const auto table = Table(100, 95, 200, 108);
  Section::TableArray tables{table};
  // Both groups are passed by pointer, so the call could change their spacing in place; all three
  // values must still be 10 afterwards.
  Section::CreateParagraphsAndTables(tables, false, area.frame, area.example, &leading, &following);
  EXPECT_TRUE(tables.empty());
  EXPECT_EQ(before->pProperty.spacing.after, 10);
  EXPECT_EQ(before->pProperty.spacing.before, 10);
  EXPECT_EQ(after->pProperty.spacing.before, 10);
}

TEST(VQDocxPageSectionTables, InsertTablesReplacesOnlyBlankAreas) {
  // Three blank lines from y 100 to 136; the table from 104 to 132.
  {
    SCOPED_TRACE("blank area");
    const auto blanks = BlankLines(100, 3);
    const auto table = Table(100, 104, 200, 28);
    // The table replaces the three lines. It comes first, then one paragraph for the 4 pt above
    // (100 to 104) and one for the 4 pt below (132 to 136).
    const Objects objects = Section::InsertTables({table}, blanks, nullptr, nullptr);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], table);
    const auto made = OfKind<VQDocxParagraph>(objects);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_LT(made[0]->contentFrame.origin.y, made[1]->contentFrame.origin.y) << "the room above, then below";
    for (const auto& p : made) EXPECT_NEAR(p->pProperty.spacing.line, 4, 0.05);
  }
  struct Case {
    const char* name;
    std::function<void(VQDocxParagraph::Array&)> change;
  };
  // Each change puts something visible into the run of blank lines: text in place of a line, or a
  // picture run added to one.
  const Case kept[] = {
      {"text at the top", [](auto& b) { b[0] = Paragraph(b[0]->contentFrame, "Heading", b[0]->columnFrame); }},
      {"text in the middle", [](auto& b) { b[1] = Paragraph(b[1]->contentFrame, "Words", b[1]->columnFrame); }},
      {"a drawing anchored in the middle",
       [](auto& b) { b[1]->insertRunPictArray({std::make_shared<VQDocxRunPict>()}); }},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.name);
    auto blanks = BlankLines(100, 3);
    c.change(blanks);
    const auto table = Table(100, 104, 200, 28);
    const Objects objects = Section::InsertTables({table}, blanks, nullptr, nullptr);
    // In these cases the given paragraphs come back unchanged and in order, and the table is not
    // marked inline.
    EXPECT_EQ(objects, Objects(blanks.begin(), blanks.end())) << "nothing the paragraphs show is lost";
    EXPECT_FALSE(table->isInline);
  }
}

// Two columns of a Letter page: blank lines from y 112 to 148 between text
// at 100 and 148, in each column.
struct TwoColumns {
  Section section;
  Rect left, right;

  // cols gives each column's width and the space after it. The right column starts at 72 plus the
  // first width and space and reaches the margin at 540. With withColumnList false only the column
  // count is set, so the section has no list of widths.
  explicit TwoColumns(std::vector<VQDocx_Col> cols, bool withColumnList = true) {
    VQDocx_SectPr s = vqtest::LetterSectProperty();
    section.setSectProperty(s);
    const double leftWidth = cols[0].w;
    const double rightX = 72 + cols[0].w + cols[0].space;
    if (withColumnList) {
      section.setCols(VQDocxUtilities::defaultColsProperty(), cols);
    } else {
      s.cols.num = cols.size();
      section.setSectProperty(s);
    }
    left = RectMake(72, 100, leftWidth, 200);
    right = RectMake(rightX, 100, 540 - rightX, 200);
    // The columns span y 100 to 300. Each holds text at 100, blank lines from 112 to 148 and text
    // at 148, five objects per column.
    section.columGroupFrame = RectMake(72, 100, 468, 200);
    for (const Rect& column : {left, right}) {
      Section::ParagraphColum colum;
      colum.push_back(Paragraph(RectMake(column.origin.x, 100, 100, 12), "top", column));
      for (const auto& p : BlankLines(112, 3, column.origin.x, column.size.width)) colum.push_back(p);
      colum.push_back(Paragraph(RectMake(column.origin.x, 148, 100, 12), "bottom", column));
      section.paragraphGroupArray.push_back(colum);
    }
  }
  // Counts the table's appearances across all columns, so a table placed twice shows as 2.
  size_t Count(const std::shared_ptr<VQDocxObject>& table) const {
    size_t n = 0;
    for (const auto& colum : section.paragraphGroupArray)
      n += static_cast<size_t>(std::count(colum.begin(), colum.end(), table));
    return n;
  }
};

TEST(VQDocxPageSectionTables, WriteContentPlacesTablesInTheirColumn) {
  struct Case {
    const char* name;
    std::vector<VQDocx_Col> cols;
    bool withColumnList;
    double tableX, tableWidth;
    int column;  // -1: stays pending
  };
  // With 224 and 20 the right column runs from 316 to 540, so x 330 to 480 lies inside it and x
  // 100 to 500 crosses the gap. With 230 and 4 the right column starts at 306, and the 4 pt table
  // from 302 to 306 is expected in the left one. Without the list the right column starts at 72 +
  // 234 = 306.
  const Case cases[] = {
      {"in the right column", {{224, 20}, {224, 0}}, true, 330, 150, 1},
      {"across both columns", {{224, 20}, {224, 0}}, true, 100, 400, -1},
      {"on a narrow gap, in one column only", {{230, 4}, {234, 0}}, true, 302, 4, 0},
      {"equal columns without their list", {{234, 0}, {234, 0}}, false, 330, 150, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoColumns columns(c.cols, c.withColumnList);
    Section& section = columns.section;
    // The table spans 113 to 147, inside the blank lines from 112 to 148 with 1 pt to spare on
    // each side.
    const auto table = Table(c.tableX, 113, c.tableWidth, 34);
    Section::TableArray pending{table};
    section.writeContentWithTableArray(pending);
    if (c.column < 0) {
      EXPECT_EQ(pending.size(), 1u);
      EXPECT_EQ(columns.Count(table), 0u);
      // A pending table leaves both columns of five objects untouched, ten write objects in all.
      EXPECT_EQ(section.allWriteXMLObjects.size(), 10u);
      continue;
    }
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(columns.Count(table), 1u);
    const auto& colum = section.paragraphGroupArray[static_cast<size_t>(c.column)];
    // The three blank lines are replaced, and the 1 pt left above and below becomes the table's
    // margins rather than blank lines.
    ASSERT_EQ(colum.size(), 3u) << "text, the table, text";
    EXPECT_EQ(colum[1], table);
    // The placed table takes the frame of the column it went into.
    EXPECT_EQ(table->columnFrame, c.column == 0 ? columns.left : columns.right);
    EXPECT_NEAR(table->marginTop, 1, 1e-6);
    EXPECT_NEAR(table->marginBottom, 1, 1e-6);
    // The write list is the columns' objects, column after column.
    Objects expected;
    for (const auto& col : section.paragraphGroupArray) expected.insert(expected.end(), col.begin(), col.end());
    EXPECT_EQ(section.allWriteXMLObjects, expected);
  }
}

TEST(VQDocxPageSectionTables, FirstParagraphOfAColumnDropsItsSpaceBefore) {
  TwoColumns columns({{224, 20}, {224, 0}});
  // Index 0 of the right column is its top text paragraph, and index 4 is its bottom text
  // paragraph.
  const auto first = std::static_pointer_cast<VQDocxParagraph>(columns.section.paragraphGroupArray[1][0]);
  first->pProperty.spacing.before = 20;
  first->breakColumn = true;
  const auto second = std::static_pointer_cast<VQDocxParagraph>(columns.section.paragraphGroupArray[1][4]);
  second->pProperty.spacing.before = 20;
  Section::TableArray none;
  // Even with no tables, writing clears the column head's space before and its break flag, and
  // leaves the later paragraph alone.
  columns.section.writeContentWithTableArray(none);
  EXPECT_EQ(first->pProperty.spacing.before, 0) << "its space is written as blank lines instead";
  EXPECT_FALSE(first->breakColumn);
  EXPECT_EQ(second->pProperty.spacing.before, 20);
}

// A table in the room above a column's first paragraph (its space before)
// goes into that column's flow after the column break: the break moves to
// the blank lines above the table, or to a blank line of its own where the
// table stands at the column's top. Written before the break, the table
// stood at the foot of the column before.
TEST(VQDocxPageSectionTables, TableAtTheHeadOfAColumnFollowsItsBreak) {
  struct Case {
    const char* name;
    double tableTop;
    double headLine;  // the line of the paragraph that opens the column
  };
  // first's 60 pt space before runs from 100 to 160. A table from 112 leaves 12 pt above it for
  // the head line; one from 100 leaves nothing, so a 1 pt line carries the break.
  const Case cases[] = {
      {"room above the table: a blank line of that room", 112, 12},
      {"the table at the column's top: a blank line of a point", 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoColumns columns({{224, 20}, {224, 0}});
    Section& section = columns.section;
    // The right column: text from y 160 down, its first paragraph's space
    // before reaching up to the columns' top.
    auto& right = section.paragraphGroupArray[1];
    const double x = columns.right.origin.x;
    const auto first = Paragraph(RectMake(x, 160, 100, 12), "first", columns.right);
    first->pProperty.spacing.before = 60;
    first->breakColumn = true;
    const auto second = Paragraph(RectMake(x, 172, 100, 12), "second", columns.right);
    right = {first, second};
    // The table always ends at 155, 5 pt above first, and covers the rest of first's space before.
    const auto table = Table(x + 4, c.tableTop, 150, 155 - c.tableTop);
    Section::TableArray pending{table};
    section.writeContentWithTableArray(pending);

    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(table->isInline);
    const auto tableAt = std::find(right.begin(), right.end(), table);
    ASSERT_NE(tableAt, right.end());
    const auto firstAt = std::find(right.begin(), right.end(), first);
    ASSERT_NE(firstAt, right.end());
    EXPECT_LT(tableAt, firstAt) << "the table stands above the column's text";
    const auto head = std::dynamic_pointer_cast<VQDocxParagraph>(right.front());
    ASSERT_TRUE(head) << "the column opens with a paragraph";
    EXPECT_TRUE(head->breakColumn);
    EXPECT_TRUE(head->paragraphText().empty());
    EXPECT_FALSE(head->isCanIgnore()) << "a break is written, however low its line";
    // Only the head line may carry the break; first gives it up.
    EXPECT_EQ(std::count_if(right.begin(), right.end(),
                            [](const auto& o) {
                              const auto p = std::dynamic_pointer_cast<VQDocxParagraph>(o);
                              return p && p->breakColumn;
                            }),
              1);
    // The column reads: the head blank line with the break, the table, then first.
    EXPECT_EQ(tableAt - right.begin(), 1);
    EXPECT_NEAR(head->pProperty.spacing.line, c.headLine, 0.01);
    // Of first's 60 pt, only the 5 pt between the table's bottom at 155 and first's top at 160
    // remain.
    EXPECT_LE(first->pProperty.spacing.before, 5) << "the room above the table is no longer the paragraph's";
    // The write list is the columns' objects, column after column.
    Objects expected;
    for (const auto& col : section.paragraphGroupArray) expected.insert(expected.end(), col.begin(), col.end());
    EXPECT_EQ(section.allWriteXMLObjects, expected);
  }
}

}  // namespace

// Text columns are read column by column when they hold running text, and
// tables keep their row order: the gutters between columns are sought over
// the whole page, whatever the lines' baselines, and a line or a rule
// across a gutter ends the columns.
#include <gtest/gtest.h>

#include "FlowTextTestSupport.h"

namespace {

using namespace ftest;
using vq::Rect;

// `rows` lines `leading` font sizes apart (1.2: each line is a block of its
// own; 1: the lines touch and make one block), with one run per column: the
// cell of column c in row r is "c<r>".
std::vector<VQFlowTextRunText> Grid(int rows, const std::vector<double>& columnX, double width, double size,
                                    double leading = 1.2) {
  std::vector<VQFlowTextRunText> runs;
  for (int r = 1; r <= rows; ++r)
    for (size_t c = 0; c < columnX.size(); ++c)
      runs.push_back(MakeRun(std::string(1, static_cast<char>('A' + c)) + std::to_string(r), columnX[c],
                             100 + leading * size * r, width, size));
  return runs;
}

// The cells in the order the plain text gives them.
std::string ReadingOrder(const std::string& text) {
  std::string order;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') order += text.substr(i, 2) + " ";
  return order;
}

TEST(VQFlowTextColumnBand, RunningTextColumnsAndTables) {
  struct Case {
    const char* name;
    std::vector<VQFlowTextRunText> runs;
    const char* order;
  } cases[] = {
      {"two text columns", Grid(4, {72, 242}, 150, 10), "A1 A2 A3 A4 B1 B2 B3 B4 "},
      {"three text columns", Grid(3, {72, 202, 332}, 115, 10), "A1 A2 A3 B1 B2 B3 C1 C2 C3 "},
      {"narrow table cells", Grid(4, {72, 122}, 40, 10), "A1 B1 A2 B2 A3 B3 A4 B4 "},
      {"two lines only", Grid(2, {72, 242}, 150, 10), "A1 B1 A2 B2 "},
      {"word gaps of a large font", Grid(4, {72, 233}, 150, 20), "A1 B1 A2 B2 A3 B3 A4 B4 "},
      {"touching lines of text columns", Grid(3, {72, 242}, 150, 10, 1), "A1 A2 A3 B1 B2 B3 "},
      {"touching lines of table cells", Grid(3, {72, 122, 172}, 30, 10, 1), "A1 B1 C1 A2 B2 C2 A3 B3 C3 "},
  };
  vqtest::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadingOrder(Convert("txt", dir / "out.txt", {c.runs})), c.order);
  }
}

// A line across both columns ends the band: the text below it is read on
// its own, and the columns above stay column by column.
TEST(VQFlowTextColumnBand, FullWidthLineEndsTheBand) {
  auto runs = Grid(3, {72, 242}, 150, 10);
  runs.push_back(MakeRun("W4", 72, 148, 320));
  for (auto& r : Grid(3, {72, 242}, 150, 10)) {
    r.runText[0] = static_cast<char>(r.runText[0] + 2);  // C and D
    r.runText[1] = static_cast<char>(r.runText[1] + 4);  // rows 5 to 7
    r.ctmInfo.topLeft.y += 48;
    r.ctmInfo.bottomLeft.y += 48;
    runs.push_back(r);
  }
  vqtest::ScratchDir dir;
  EXPECT_EQ(ReadingOrder(Convert("txt", dir / "out.txt", {runs})), "A1 A2 A3 B1 B2 B3 W4 C5 C6 C7 D5 D6 D7 ");
}

// A column of `lines` lines of running text from `top` (the first
// baseline), `leading` points apart, at x: its lines are "<name><n>", as
// wide as the column but the last.
std::vector<VQFlowTextRunText> TextColumn(const std::string& name, double x, double top, int lines, double leading = 12,
                                          int first = 1) {
  std::vector<VQFlowTextRunText> runs;
  for (int k = 0; k < lines; ++k)
    runs.push_back(MakeRun(name + std::to_string(first + k), x, top + leading * k, k + 1 < lines ? 220 : 120));
  return runs;
}

std::vector<VQFlowTextRunText> Joined(std::initializer_list<std::vector<VQFlowTextRunText>> parts) {
  std::vector<VQFlowTextRunText> runs;
  for (const auto& p : parts) runs.insert(runs.end(), p.begin(), p.end());
  return runs;
}

// The first run of every paragraph, in reading order.
std::string Order(const std::vector<VQFlowTextRunText>& runs, const std::vector<Rect>& rules = {},
                  const std::vector<Rect>& pictures = {}) {
  std::string order;
  const auto layout = VQFlowTextCreatParagraphs(runs, rules, pictures);
  for (const auto& p : layout.paragraphs)
    for (const auto* r : p.runArray) order += r->runText + " ";
  return order;
}

TEST(VQFlowTextColumnBand, ColumnsAreReadWholeWhereverTheyStartAndEnd) {
  const auto heading = [](const std::string& text, double x, double base) { return MakeRun(text, x, base, 100, 14); };
  struct Case {
    const char* name;
    std::vector<VQFlowTextRunText> runs;
    const char* order;
  } cases[] = {
      {"a column that starts higher, its neighbour under a heading",
       Joined({{heading("H", 72, 130)}, TextColumn("A", 72, 148, 4), TextColumn("B", 312, 112, 5)}),
       "H A1 A2 A3 A4 B1 B2 B3 B4 B5 "},
      {"baselines of one column halfway between the other's",
       Joined({TextColumn("A", 72, 112, 5), TextColumn("B", 312, 118, 5)}), "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 "},
      {"the left column goes on under a short right one, after a heading",
       Joined({TextColumn("A", 72, 112, 6),
               TextColumn("B", 312, 112, 3),
               {heading("H", 72, 200)},
               TextColumn("A", 72, 218, 3, 12, 7)}),
       "A1 A2 A3 A4 A5 A6 H A7 A8 A9 B1 B2 B3 "},
      {"a heading between two runs of columns",
       Joined({TextColumn("A", 72, 112, 3),
               TextColumn("B", 312, 112, 3),
               {heading("H", 72, 170)},
               TextColumn("C", 72, 190, 3),
               TextColumn("D", 312, 190, 3)}),
       "A1 A2 A3 B1 B2 B3 H C1 C2 C3 D1 D2 D3 "},
      {"a title across the columns over them",
       Joined({{MakeRun("T", 150, 90, 300, 14)}, TextColumn("A", 72, 112, 4), TextColumn("B", 312, 112, 4)}),
       "T A1 A2 A3 A4 B1 B2 B3 B4 "},
      {"a running foot across the columns, far below them",
       Joined({TextColumn("A", 72, 112, 4),
               TextColumn("B", 312, 112, 4),
               {MakeRun("F1", 100, 300, 40)},
               {MakeRun("F2", 400, 300, 40)}}),
       "A1 A2 A3 A4 B1 B2 B3 B4 F1 F2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Order(c.runs), c.order);
  }
}

// A story in two columns beside a narrower sidebar, a quote across the
// story's columns in mid-story: the story is read whole, its columns above
// the quote, the quote, its columns below, and the sidebar after it, also
// where the story's two columns set their lines at baselines of their own
// and the sidebar's last lines stand level with the quote.
TEST(VQFlowTextColumnBand, StoryColumnsBesideASidebarAroundAQuote) {
  // `lines` lines "<name><n>" of a column `width` wide at x, from the
  // baseline `top`, 12 points apart.
  const auto column = [](const std::string& name, double x, double width, double top, int lines) {
    std::vector<VQFlowTextRunText> runs;
    for (int k = 0; k < lines; ++k)
      runs.push_back(MakeRun(name + std::to_string(k + 1), x, top + 12 * k, k + 1 < lines ? width : width / 2));
    return runs;
  };
  // The story's right column starting at `rightTop`, the sidebar of
  // `sidebarLines` lines.
  const auto page = [&](double rightTop, int sidebarLines) {
    return Joined({column("A", 72, 150, 112, 5),
                   column("B", 240, 150, rightTop, 5),
                   {MakeRun("Q", 100, 182, 260, 12)},
                   column("C", 72, 150, 204, 4),
                   column("D", 240, 150, 204, 4),
                   column("S", 414, 110, 112, sidebarLines)});
  };
  const std::vector<Rect> quoteRules = {Rect{{72, 167}, {318, 1.5}}, Rect{{72, 189}, {318, 1.5}}};
  const std::string story = "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 Q C1 C2 C3 C4 D1 D2 D3 D4 ";
  struct Case {
    const char* name;
    std::vector<VQFlowTextRunText> runs;
    std::string order;
  } cases[] = {
      {"the sidebar ends below the quote", page(112, 10), story + "S1 S2 S3 S4 S5 S6 S7 S8 S9 S10 "},
      {"the sidebar ends level with the quote", page(112, 7), story + "S1 S2 S3 S4 S5 S6 S7 "},
      {"the story's columns on baselines of their own", page(118, 7), story + "S1 S2 S3 S4 S5 S6 S7 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Order(c.runs, quoteRules), c.order);
  }
}

// A picture framed by drawn lines at the top of the second column, a
// paragraph's lines beside it and then across the column: the white beside
// the picture and the gutter are one gutter, and each column is read whole.
TEST(VQFlowTextColumnBand, PictureAtAColumnsTopWithLinesBesideIt) {
  std::vector<VQFlowTextRunText> beside;
  for (int k = 0; k < 4; ++k) beside.push_back(MakeRun("B" + std::to_string(k + 1), 400, 112 + 12 * k, 132));
  const auto runs = Joined({TextColumn("A", 72, 112, 8), beside, TextColumn("B", 312, 160, 4, 12, 5)});
  const std::vector<Rect> frame = {Rect{{312, 102}, {80, 0.5}}, Rect{{312, 150}, {80, 0.5}},
                                   Rect{{312, 102}, {0.5, 48.5}}, Rect{{392, 102}, {0.5, 48.5}}};
  EXPECT_EQ(Order(runs, frame), "A1 A2 A3 A4 A5 A6 A7 A8 B1 B2 B3 B4 B5 B6 B7 B8 ");
}

// A picture at the top of the first column, the second column's lines
// beside it: the picture stands in its column as lines of text would, and
// each column is read whole. A picture that text stands on (a page's
// background) stands in no column.
TEST(VQFlowTextColumnBand, PictureAtTheFirstColumnsTop) {
  const auto runs = Joined({TextColumn("A", 72, 220, 6), TextColumn("B", 312, 112, 15)});
  const std::vector<Rect> picture = {Rect{{72, 102}, {220, 100}}};
  const char* const whole = "A1 A2 A3 A4 A5 A6 B1 B2 B3 B4 B5 B6 B7 B8 B9 B10 B11 B12 B13 B14 B15 ";
  EXPECT_EQ(Order(runs, {}, picture), whole);
  EXPECT_NE(Order(runs), whole);
  EXPECT_NE(Order(runs, {}, {Rect{{60, 90}, {500, 300}}}), whole);
}

// Teasers side by side, each a bulleted item of three lines whose bullet
// stands apart, a tab's width left of its first line: each bullet is read
// with its item, and each item whole.
TEST(VQFlowTextColumnBand, BulletedItemsSideBySide) {
  std::vector<VQFlowTextRunText> runs;
  std::string order;
  for (int c = 0; c < 3; ++c) {
    const double x = 72 + 160.0 * c;
    const std::string name(1, static_cast<char>('A' + c));
    runs.push_back(MakeRun("*" + name, x, 112, 4));
    order += "*" + name + " ";
    for (int k = 0; k < 3; ++k) {
      runs.push_back(MakeRun(name + std::to_string(k + 1), x + 14, 112 + 12.0 * k, k < 2 ? 120 : 60));
      order += name + std::to_string(k + 1) + " ";
    }
  }
  // The bullet's run takes the blank that parts it from its item.
  std::string got = Order(runs);
  for (size_t at; (at = got.find("  ")) != std::string::npos;) got.erase(at, 1);
  EXPECT_EQ(got, order);
}

// Cells of a ruled table whose text wraps are read whole, cell after cell
// and row after row: the horizontal rules part the rows and the vertical
// rules the cells, however wide the cells are. A table ruled down but not
// between its rows (a box with rules down and a rule under its head) holds
// one row a line between two rules across: its lines are read across, each
// item beside its figures, not down its columns.
TEST(VQFlowTextColumnBand, RuledTableCellsReadWholeRowByRow) {
  const double xs[] = {72, 242, 412};
  const auto downRules = [](double top, double bottom) {
    std::vector<Rect> rules;
    for (double x : {70.0, 240.0, 410.0, 582.0}) rules.push_back(Rect{{x, top}, {0.5, bottom - top}});
    return rules;
  };
  // Three rows ruled apart, each cell's words wrapped onto a second line
  // (the first fills the cell: the next word would not have fitted).
  std::vector<VQFlowTextRunText> wrapped;
  std::vector<Rect> wrappedRules = downRules(100, 220);
  std::string cellByCell;
  for (double y : {100.0, 140.0, 180.0, 220.0}) wrappedRules.push_back(Rect{{70, y}, {512, 0.5}});
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const std::string cell = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      wrapped.push_back(MakeRun(cell + "a of many words", xs[c], 100 + 40 * r + 14, 160));
      wrapped.push_back(MakeRun(cell + "b", xs[c], 100 + 40 * r + 26, 60));
    }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const std::string cell = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      cellByCell += cell + "a of many words " + cell + "b ";
    }
  // A head over four rows of one line each, items and figures, in a box
  // ruled down, its only rule across under the head. In the wide cells each
  // item would have fitted after the one above it.
  const auto boxed = [&](double itemWidth) {
    std::vector<VQFlowTextRunText> runs;
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c) {
        const std::string cell = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
        runs.push_back(MakeRun(cell, xs[c], 114 + 12.0 * r, c == 0 ? itemWidth : 24 + 4.0 * (r % 2)));
      }
    return runs;
  };
  std::vector<Rect> boxRules = downRules(100, 166);
  for (double y : {100.0, 117.0, 166.0}) boxRules.push_back(Rect{{70, y}, {512, 0.5}});
  std::string rowByRow;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) rowByRow += std::string(1, static_cast<char>('A' + c)) + std::to_string(r) + " ";
  struct Case {
    const char* name;
    std::vector<VQFlowTextRunText> runs;
    std::vector<Rect> rules;
    std::string order;
  } cases[] = {
      {"rows ruled apart, cells wrapped", wrapped, wrappedRules, cellByCell},
      {"a box ruled down, rows of wide cells", boxed(40), boxRules, rowByRow},
      // Items as wide as their column: each line holds one word.
      {"a box ruled down, rows of narrow cells", boxed(165), boxRules, rowByRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Order(c.runs, c.rules), c.order);
  }
  // Without the rules, the wrapped lines are columns of running text wide
  // enough to be text columns: the rules are what makes it a table.
  EXPECT_NE(Order(wrapped), cellByCell);
}

// Columns of a table hold words of every length: its lines are read across
// even where its columns are wide.
TEST(VQFlowTextColumnBand, TableOfShortCellsKeepsItsRows) {
  std::vector<VQFlowTextRunText> runs;
  const double widths[][2] = {{60, 40}, {200, 30}, {40, 210}, {90, 60}, {30, 50}};
  for (int r = 0; r < 5; ++r) {
    runs.push_back(MakeRun("A" + std::to_string(r + 1), 72, 112 + 14.0 * r, widths[r][0]));
    runs.push_back(MakeRun("B" + std::to_string(r + 1), 312, 112 + 14.0 * r, widths[r][1]));
  }
  EXPECT_EQ(ReadingOrder(Order(runs)), "A1 B1 A2 B2 A3 B3 A4 B4 A5 B5 ");
}

}  // namespace

// A rule running down a gutter narrower than a column gap parts two columns
// of running text, from where it starts to where it ends; it parts no table
// of short cells, and no lines it does not run beside. A line below the
// rules' end, clear of them, is read after the columns it stands under.
TEST(VQFlowTextColumnBand, ColumnRuleInANarrowGutter) {
  // Columns 220 points wide, 5 apart (or `gap`), their lines 12 apart from
  // 112 down.
  const auto rule = [](double top, double bottom, double gap = 5) {
    return Rect{{292 + gap / 2 - 0.2, top}, {0.4, bottom - top}};
  };
  const auto columns = [](double gap = 5) {
    return Joined({TextColumn("A", 72, 112, 5), TextColumn("B", 292 + gap, 112, 5)});
  };
  // Three columns 18 apart, ruled between, under a numbered heading over
  // the first gutter alone.
  const auto threeColumns = [&](const std::vector<VQFlowTextRunText>& above) {
    return Joined({above, columns(18), TextColumn("C", 548, 112, 5)});
  };
  // A numbered heading that reaches over the gutter, above the rule.
  const std::vector<VQFlowTextRunText> heading = {MakeRun("N", 72, 90, 8, 14), MakeRun("H", 92, 90, 260, 14)};
  std::vector<VQFlowTextRunText> shortCells;
  const double widths[][2] = {{60, 40}, {200, 30}, {40, 210}, {90, 60}, {30, 50}};
  for (int r = 0; r < 5; ++r) {
    shortCells.push_back(MakeRun("A" + std::to_string(r + 1), 292 - widths[r][0], 112 + 12.0 * r, widths[r][0]));
    shortCells.push_back(MakeRun("B" + std::to_string(r + 1), 297, 112 + 12.0 * r, widths[r][1]));
  }
  struct Case {
    const char* name;
    std::vector<VQFlowTextRunText> runs;
    std::vector<Rect> rules;
    const char* order;
  } cases[] = {
      {"two text columns", columns(), {rule(101, 163)}, "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 "},
      {"under a heading that crosses the gutter",
       Joined({heading, columns()}),
       {rule(101, 163)},
       "N H A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 "},
      {"three columns under a heading that crosses a wide gutter",
       threeColumns(heading),
       {rule(101, 163, 18), Rect{{538.8, 101}, {0.4, 62}}},
       "N H A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 C1 C2 C3 C4 C5 "},
      {"three ruled columns over the page's number under the middle one",
       Joined({threeColumns(heading), {MakeRun("P1", 415, 190, 10)}}),
       {rule(101, 163, 18), Rect{{538.8, 101}, {0.4, 62}}},
       "N H A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 C1 C2 C3 C4 C5 P1 "},
      {"no rule", columns(), {}, "A1 B1 A2 B2 A3 B3 A4 B4 A5 B5 "},
      {"a rule beside two lines only", columns(), {rule(101, 127)}, "A1 B1 A2 B2 A3 B3 A4 B4 A5 B5 "},
      {"a table of short cells", shortCells, {rule(101, 163)}, "A1 B1 A2 B2 A3 B3 A4 B4 A5 B5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadingOrder(Order(c.runs, c.rules)), ReadingOrder(c.order));
  }
}

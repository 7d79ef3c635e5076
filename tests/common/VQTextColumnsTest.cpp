// A table under balanced columns is told from the end of the first column:
// the rows found must be the table's, and a first column that merely goes
// on below short neighbours, or a table that is too short or holds running
// text, must stay where it is.
#include <gtest/gtest.h>

#include <vector>

#include "common/VQTextColumns.h"

namespace {

using vq::ColumnBandRow;

// The row of line `line`: 10 points high, lines 12 apart.
ColumnBandRow At(int line, uint64_t columns, size_t pieces = 1) {
  const double top = 12.0 * line;
  return {.top = top, .bottom = top + 10, .columns = columns, .pieces = pieces};
}

// Two columns of `lines` lines each (balanced), their rows both columns'.
std::vector<ColumnBandRow> Balanced(int lines) {
  std::vector<ColumnBandRow> rows;
  for (int k = 0; k < lines; ++k) rows.push_back(At(k, 0b11));
  return rows;
}

TEST(TableUnderBalancedColumns, FindsOnlyATableUnderColumnsThatEndTogether) {
  struct Case {
    const char* name;
    std::vector<ColumnBandRow> rows;
    size_t table;  // the first of the table's rows; rows.size() for none
  };
  std::vector<Case> cases;
  {
    auto rows = Balanced(6);
    for (int k = 6; k < 9; ++k) rows.push_back(At(k, 0b01, 2));
    cases.push_back({"three rows of two pieces under balanced columns", rows, 6});
  }
  {
    // The second column ends two lines above the first: still balanced.
    auto rows = Balanced(5);
    rows.push_back(At(5, 0b01));
    rows.push_back(At(6, 0b01));
    for (int k = 7; k < 9; ++k) rows.push_back(At(k, 0b01, 2));
    cases.push_back({"first column two lines longer", rows, 7});
  }
  {
    auto rows = Balanced(6);
    rows.push_back(At(6, 0b01, 2));
    cases.push_back({"a single row is no table", rows, 7});
  }
  {
    auto rows = Balanced(6);
    for (int k = 6; k < 9; ++k) rows.push_back(At(k, 0b01));
    cases.push_back({"running text of one piece goes on in its column", rows, 9});
  }
  {
    // The first column goes on for ten lines below a short second one.
    auto rows = Balanced(3);
    for (int k = 3; k < 13; ++k) rows.push_back(At(k, 0b01, k >= 11 ? 2 : 1));
    cases.push_back({"a long first column beside a short one", rows, 13});
  }
  {
    auto rows = Balanced(6);
    for (int k = 6; k < 9; ++k) rows.push_back(At(k, 0b10, 2));
    cases.push_back({"rows under the second column", rows, 9});
  }
  cases.push_back({"too few rows for a band", {At(0, 0b01, 2), At(1, 0b01, 2)}, 2});
  cases.push_back({"no rows", {}, 0});
  for (const Case& c : cases) EXPECT_EQ(vq::TableUnderBalancedColumns(c.rows), c.table) << c.name;
}

}  // namespace

// A table's column of amounts beside its descriptions is no column of
// running text, however wide and however full its lines: most of its lines
// are figures alone. An index's page numbers run on as lists, and a column
// of text with a year or two on lines of their own is still text.
TEST(HoldsRunningText, FiguresAloneAreATablesNotText) {
  struct Case {
    const char* text;
    bool figures;
  } texts[] = {
      {"1,240.50", true},      {"12 1,240.50", true},      {"-3,210.75", true},
      {"(95.00)", true},       {"\xD9\xA1\xD9\xA2", true},  // Arabic-Indic digits
      {"42, 47,", false},      {"59; 61", false},          {"Amount", false},
      {"A-100", false},        {"\xD0\x96 12", false},  // a Cyrillic letter beside a figure
      {"\xE2\x80\x94", false},                          // a dash alone holds no figure
  };
  for (const auto& t : texts) EXPECT_EQ(vq::HoldsFiguresAlone(t.text), t.figures) << t.text;

  // Nine ems wide at 11 pt, three lines across most of it.
  vq::TextColumnFill column{.left = 244, .right = 343, .textSize = 11, .lines = 3, .widths = {99, 62, 62}};
  EXPECT_TRUE(vq::HoldsRunningText(column));
  column.figureLines = 2;  // "Quantity Amount", then "12 1,240.50" and "40 3,600.00"
  EXPECT_FALSE(vq::HoldsRunningText(column));
  column.lines = 4, column.widths.push_back(90);  // one more line of words
  EXPECT_TRUE(vq::HoldsRunningText(column));
}

// A closing bracket, stop or comma set a point after a word (TeX's italic
// correction) goes on that word; a word, a figure or an opening bracket may
// start a table's cell set that close.
TEST(MayStartCell, ClosingPunctuationGoesOnTheWordBefore) {
  for (const char* text : {"Steel", " Oak", "1,240.50", "(95.00)", "$12", "-3", "\xD7\xA9"})
    EXPECT_TRUE(vq::MayStartCell(text)) << text;
  for (const char* text : {"\xE2\x9F\xA9", ")", "]", ",", ".", ";", "\xE2\x80\x9D", "\xCC\x81", "", " "})
    EXPECT_FALSE(vq::MayStartCell(text)) << text;
}

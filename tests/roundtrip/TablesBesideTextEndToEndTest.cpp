// Price lists as producers set them next to running text, with few rules or
// none (the sources in tables/): each row must come back a row of its own,
// its item and its amount apart. In XLSX and CSV every cell of the page is
// a cell of its own, every amount a number of the page's value; in DOCX
// the rows of a ruled table are rows of its table, and a row right under a
// paragraph is no line of that paragraph.
//
// pdfLaTeX rules a tabular a few points under the descenders of the line
// above it; groff's tbl sets a column apart by drawing blanks up to it,
// inside a box or with no rule at all; Writer sets a narrow table's
// amounts under an em after its longest item, the paragraphs above and
// below running across that gap, with no rules or with rules across only;
// Calc and ReportLab rule a table across only, between its rows, its
// columns a word gap apart or less;
// Chromium rules a table whose Hebrew and Arabic items read right to left
// in their cells, and on a slide each cell's text must read on its own, not
// as one right-to-left line with the amount beside it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "Producers.h"
#include "TableRows.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;
using rtest::Rows;

fs::path TablesDir() { return fs::path(VQ_ROUNDTRIP_TABLES); }

struct Case {
  const char* name;
  const char* file;
  Producer producer;
  Rows sheet;      // every row of the page in XLSX and CSV; empty: not looked at
  Rows docxTable;  // the rows of the DOCX's tables; empty: not looked at
  // The page's paragraphs and rows, whose cells a slide must hold in text
  // boxes apart; empty: not looked at.
  Rows slide = {};
  // The page's paragraphs and rows, each of its own in the DOCX: no DOCX
  // paragraph holds words of two of them, and a row's cells stand in cells
  // of a table or a tab apart; empty: not looked at.
  Rows docxParagraphs = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Rows kPriceList = {{"Steel bollards", "1,250.75"}, {"Brass hinges", "16.00"}, {"Copper nails", "0.25"}};

Rows With(std::initializer_list<Rows> parts) {
  Rows rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

const Rows kGermanPriceList = {
    {"Artikel", "Menge", "Betrag"},
    {"\xCE\x9C\xCE\xB1\xCF\x8D\xCF\x81\xCE\xB5\xCF\x82 \xCE\xB5\xCE\xBB\xCE\xB9\xCE\xAD\xCF\x82", "300", "630,40"},
    {"\xD0\x93\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xB8 \xD1\x81\xD1\x82\xD0\xB0\xD0\xBB\xD1\x8C\xD0\xBD\xD1\x8B\xD0\xB5", "75",
     "-1.250,75"},
    {"\xE9\x92\xA2\xE5\x88\xB6\xE7\xB3\xBB\xE7\xBC\x86\xE6\xA1\xA9", "12", "1.875,50"},
    {"\xD7\x9E\xD7\xA2\xD7\xA7\xD7\x95\xD7\xAA \xD7\xA4\xD7\x9C\xD7\x93\xD7\x94", "4", "3.120,80"},
    {"\xD8\xAD\xD8\xA8\xD8\xA7\xD9\x84 \xD8\xA7\xD9\x84\xD8\xA5\xD8\xB1\xD8\xB3\xD8\xA7\xD8\xA1", "40", "760,35"}};

// Writer's price lists under paragraphs, the first without rules, the
// second ruled across: a row no wider than the paragraph above it, its
// amount under a blank or two after its item, is no line of that paragraph.
const Rows kWriterRows = With({{{"The harbour stores listed what was left after the spring repairs."}},
                               kPriceList,
                               {{"The yard kept these, each row ruled off from the next one."}},
                               kPriceList,
                               {{"Everything else went back to the mainland by the autumn boat."}}});

// A glossary without rules between justified paragraphs, its meanings in
// words a gap of an em or two right of the terms (Writer's narrow term
// column, Chromium's padding), in Latin and Cyrillic: each row keeps a
// paragraph of its own, its term and meaning a tab apart, and each
// justified paragraph, whose stretched blanks line up by chance, stays one.
const Rows kGlossary = {
    {"The harbour master kept a short glossary at the back of the log book, so that every new hand could read the "
     "words the crews used on the quay, in English and in Russian alike, before the first shift of the season began "
     "and the boats came in."},
    {"Bollard", "a short post on a quay for mooring ships"},
    {"Hinge", "a metal joint on which a door swings"},
    {"\xD0\x9F\xD1\x80\xD0\xB8\xD1\x87\xD0\xB0\xD0\xBB",
     "\xD0\xBC\xD0\xB5\xD1\x81\xD1\x82\xD0\xBE \xD1\x81\xD1\x82\xD0\xBE\xD1\x8F\xD0\xBD\xD0\xBA\xD0\xB8 "
     "\xD1\x81\xD1\x83\xD0\xB4\xD0\xBE\xD0\xB2 \xD1\x83 \xD0\xB1\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB3\xD0\xB0"},
    {"\xD0\xAF\xD0\xBA\xD0\xBE\xD1\x80\xD1\x8C",
     "\xD1\x82\xD1\x8F\xD0\xB6\xD1\x91\xD0\xBB\xD1\x8B\xD0\xB9 \xD0\xBA\xD1\x80\xD1\x8E\xD0\xBA "
     "\xD0\xBD\xD0\xB0 \xD1\x86\xD0\xB5\xD0\xBF\xD0\xB8"},
    {"Wharf", "a level quay where ships load cargo"},
    {"Words missing from the list were added by hand in the margin, and each autumn the clerk copied the whole page "
     "again, in a fair hand, for the next season's book, with the new entries set in their places."}};

std::vector<Case> Cases() {
  return {
      {"pdflatex_under_prose", "prose-tabular.tex", Producer::PdfLatex, {}, kPriceList},
      {"groff_blank_columns",
       "blank-columns.tbl",
       Producer::Groff,
       With({kPriceList, {{"Brass screws", "600.00"}, {"Iron washers", "-25.20"}}}),
       {}},
      {"writer_unruled", "unruled-rows.fodt", Producer::LibreOffice, kWriterRows, {}, {}, kWriterRows},
      {"writer_unruled_glossary", "unruled-glossary.fodt", Producer::LibreOffice, {}, {}, kGlossary, kGlossary},
      {"chromium_unruled_glossary", "unruled-glossary.html", Producer::Chromium, {}, {}, kGlossary, kGlossary},
      // Calc and ReportLab rule the price list of the ruled-table round
      // trip across only, its columns just wide enough, a word gap or less
      // apart where a wide figure fills its column.
      {"calc_ruled_across", "ruled-across.fods", Producer::LibreOffice, rtest::PriceListRows(), {}},
      {"reportlab_ruled_across", "ruled-across.py", Producer::ReportLab, rtest::PriceListRows(), {}},
      // Calc's price list in German, ruled around every cell: Greek,
      // Cyrillic, Chinese, Hebrew and Arabic items, amounts grouped by a
      // full stop with a decimal comma.
      {"calc_scripts_german", "ruled-scripts-de.fods", Producer::LibreOffice, kGermanPriceList, kGermanPriceList},
      {"chromium_right_to_left_cells",
       "rtl-rows.html",
       Producer::Chromium,
       {},
       {},
       {{"The harbour stores listed what was left after the spring repairs."},
        {"Steel bollards", "1,250.75"},
        {"\xD7\x9E\xD7\xA2\xD7\xA7\xD7\x95\xD7\xAA \xD7\xA4\xD7\x9C\xD7\x93\xD7\x94", "3,120.80"},
        {"\xD8\xAD\xD8\xA8\xD8\xA7\xD9\x84 \xD8\xA7\xD9\x84\xD8\xA5\xD8\xB1\xD8\xB3\xD8\xA7\xD8\xA1", "760.35"}}},
  };
}

// The words of `text`, one blank apart.
std::string WordsOf(const std::string& text) {
  std::string out;
  for (const auto& word : rtest::NormalisedWords(text)) out += (out.empty() ? "" : " ") + word;
  return out;
}

// What is wrong with the DOCX paragraphs against `rows`, or nothing: each
// paragraph's pieces between tabs, in order, must be the rows' cells, and no
// paragraph may hold pieces of two rows.
std::string DocxRowsFault(const std::vector<vqtest::DocxParagraph>& paragraphs, const Rows& rows) {
  std::vector<std::pair<std::string, size_t>> cells;  // a cell's words, its row
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto& cell : rows[r]) cells.emplace_back(WordsOf(cell), r);
  std::string read;
  size_t next = 0;
  for (const auto& paragraph : paragraphs) {
    std::optional<size_t> row;
    read += "[";
    size_t from = 0;
    while (from <= paragraph.text.size()) {
      const size_t tab = std::min(paragraph.text.find('\t', from), paragraph.text.size());
      const std::string piece = WordsOf(paragraph.text.substr(from, tab - from));
      from = tab + 1;
      if (piece.empty()) continue;
      read += "(" + piece + ")";
      if (next >= cells.size() || cells[next].first != piece)
        return fmt::format("piece ({}) is not the cell expected next; read: {}]", piece, read);
      if (row && *row != cells[next].second) return fmt::format("a paragraph holds two rows: {}]", read);
      row = cells[next++].second;
    }
    read += "]\n";
  }
  if (next != cells.size()) return "cells are missing; read: " + read;
  return {};
}

// True when a shape of the slide (its normalised words) holds the words of
// two cells of `row`.
bool CellsShareAShape(const std::vector<std::vector<std::string>>& shapes, const std::vector<std::string>& row) {
  auto holds = [](const std::vector<std::string>& shape, const std::string& cell) {
    const auto words = rtest::NormalisedWords(cell);
    return !words.empty() && std::search(shape.begin(), shape.end(), words.begin(), words.end()) != shape.end();
  };
  for (const auto& shape : shapes)
    for (size_t a = 0; a < row.size(); ++a)
      for (size_t b = a + 1; b < row.size(); ++b)
        if (holds(shape, row[a]) && holds(shape, row[b])) return true;
  return false;
}

class TablesBesideTextEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(TablesBesideTextEndToEnd, EveryRowApartItsAmountInACellOfItsOwn) {
  const Case& c = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(c.producer, TablesDir() / c.file, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "the producer made no PDF of " << c.file;
  if (!c.sheet.empty()) {
    const fs::path xlsx = dir / "table.xlsx", csv = dir / "tables";
    ASSERT_EQ(rtest::RunConverter(pdf, "xlsx", xlsx), 0);
    ASSERT_EQ(rtest::RunConverter(pdf, "csv", csv), 0);
    const Rows workbook = rtest::WorkbookRows(xlsx), fields = rtest::CsvFields(csv);
    EXPECT_EQ(workbook, rtest::Expected(c.sheet, true)) << "xlsx:\n" << rtest::Described(workbook);
    EXPECT_EQ(fields, rtest::Expected(c.sheet, false)) << "csv:\n" << rtest::Described(fields);
  }
  if (!c.docxTable.empty()) {
    const fs::path docx = dir / "table.docx";
    ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
    const Rows rows = rtest::DocxTableRows(vqtest::ZipParts(docx).at("word/document.xml"));
    EXPECT_EQ(rows, c.docxTable) << "docx:\n" << rtest::Described(rows);
  }
  if (!c.docxParagraphs.empty()) {
    const fs::path docx = dir / "paragraphs.docx";
    ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
    const auto paragraphs = vqtest::DocxParagraphs(vqtest::ZipParts(docx).at("word/document.xml"));
    EXPECT_EQ(DocxRowsFault(paragraphs, c.docxParagraphs), "");
  }
  if (!c.slide.empty()) {
    const fs::path pptx = dir / "table.pptx";
    ASSERT_EQ(rtest::RunConverter(pdf, "pptx", pptx), 0);
    std::vector<std::vector<std::string>> shapes;
    std::string text;
    for (const auto& shape : vqtest::PptxShapeTexts(vqtest::ZipParts(pptx))) {
      shapes.push_back(rtest::NormalisedWords(shape));
      text += "[" + shape + "]\n";
    }
    std::vector<std::string> source;
    for (const auto& row : c.slide)
      for (const auto& cell : row)
        for (auto& w : rtest::NormalisedWords(cell)) source.push_back(std::move(w));
    const rtest::WordCheck check = rtest::CompareShapeWords({source}, shapes);
    EXPECT_TRUE(check.ok()) << "pptx:\n" << check.describe() << text;
    for (const auto& row : c.slide)
      EXPECT_FALSE(CellsShareAShape(shapes, row))
          << "pptx: one shape holds the cells of " << rtest::Described({row}) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, TablesBesideTextEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// What a DOCX reader edits, not only what it sees: tables that stand in the
// text's flow are inline tables where the text has them (a ReportLab table
// set right under its paragraph, Writer tables right under their headings),
// the items of a list numbered without stops stay paragraphs of their own,
// and columns of short lines (ReportLab's, ragged and a few points apart,
// drawn a column at a time or a row at a time; Chromium's three narrow CSS
// columns) are read column by column, not as rows of a left line, a tab and
// a right line. A slide's table of filled cells parted by white rules keeps
// its cells and its rules, and a poster's grey paper stays behind its text.
// LibreOffice lays each file out on its PDF's page count, and the columns of
// short lines line for line as the page has them.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Producers.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;

fs::path ReadingDir() { return fs::path(VQ_ROUNDTRIP_READING); }

std::string Squeezed(const std::string& text) {
  return std::regex_replace(std::regex_replace(text, std::regex("\\s+"), " "), std::regex("^ | $"), "");
}

struct FlowCase {
  const char* source;
  Producer producer;
  // Paragraphs (table cells among them) the DOCX holds whole, in this order.
  std::vector<std::string> paragraphs;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.source; }

std::vector<FlowCase> FlowCases() {
  return {
      {"reportlab-table-list.py",
       Producer::ReportLab,
       {"Text above the table.", "Cell 0,0", "Cell 3,3", "1 First item", "2 Second item", "3 Third item",
        "Text below the list."}},
      {"writer-heading-tables.fodt",
       Producer::LibreOffice,
       {"Harbour report", "The harbour board met in March to review the year.", "Ships in port", "Month", "13,870",
        "Berth fees", "Berth", "95", "Fees rise by two per cent from May.", "Staff",
        "Three pilots joined the harbour staff this year.", "Role", "14", "The board thanks every member of staff."}},
  };
}

class DocxFlowTables : public testing::TestWithParam<FlowCase> {};

TEST_P(DocxFlowTables, TablesInlineAtTheirPlaceAndListItemsApart) {
  const FlowCase& c = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(c.producer, ReadingDir() / c.source, dir);
  ASSERT_TRUE(fs::exists(pdf)) << "the producer made no PDF of " << c.source;
  const fs::path docx = dir / "out.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
  const std::string xml = vqtest::ZipParts(docx).at("word/document.xml");
  // A table in a text box stands wherever its anchor is, not in the flow.
  EXPECT_EQ(xml.find("w:txbxContent"), std::string::npos) << "a table floats in a text box";
  EXPECT_NE(xml.find("<w:tbl>"), std::string::npos);

  std::vector<std::string> paragraphs;
  for (const auto& p : vqtest::DocxParagraphs(xml)) paragraphs.push_back(Squeezed(p.text));
  size_t at = 0;
  for (const std::string& expected : c.paragraphs) {
    const auto found = std::find(paragraphs.begin() + static_cast<std::ptrdiff_t>(at), paragraphs.end(), expected);
    if (found == paragraphs.end()) {
      std::string all;
      for (const auto& p : paragraphs) all += "\n  [" + p + "]";
      ADD_FAILURE() << "no paragraph \"" << expected << "\" after paragraph " << at << " of:" << all;
      break;
    }
    at = static_cast<size_t>(found - paragraphs.begin()) + 1;
  }
  if (!rtest::Installed("soffice")) GTEST_SKIP() << "soffice is not installed: the layout is not checked";
  EXPECT_EQ(vqtest::libreOfficePageCounts({docx}, dir / "laid-out").front(), vqtest::pdfPageCount(pdf));
}

INSTANTIATE_TEST_SUITE_P(Producers, DocxFlowTables, testing::ValuesIn(FlowCases()),
                         [](const testing::TestParamInfo<FlowCase>& info) {
                           return std::regex_replace(info.param.source, std::regex("[^A-Za-z0-9]"), "_");
                         });

struct ColumnsCase {
  const char* source;
  Producer producer;
};

void PrintTo(const ColumnsCase& c, std::ostream* os) { *os << c.source; }

class DocxShortLineColumns : public testing::TestWithParam<ColumnsCase> {};

TEST_P(DocxShortLineColumns, ReadColumnByColumnNotAsTabRows) {
  const ColumnsCase& c = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = ReadingDir() / c.source;
  const fs::path pdf = rtest::MakePDF(c.producer, source, dir);
  ASSERT_TRUE(fs::exists(pdf)) << "the producer made no PDF of " << c.source;
  const fs::path docx = dir / "out.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);

  std::vector<std::string> words;
  if (source.extension() == ".html") {
    for (const auto& stream : rtest::SourceStreams(source)) words.insert(words.end(), stream.begin(), stream.end());
  } else {
    fs::path text = source;
    words = rtest::NormalisedWords(vqtest::readFile(text.replace_extension(".txt")));
  }
  const std::string xml = vqtest::ZipParts(docx).at("word/document.xml");
  const std::vector<std::string> out = rtest::NormalisedWords(vqtest::DocxText(xml));
  const rtest::WordCheck check = rtest::CompareWords({words}, out, false);
  EXPECT_TRUE(check.missing.empty() && check.doubled.empty()) << check.describe();
  // Read row by row, the two columns of eight lines keep half their order.
  EXPECT_GE(rtest::WordOrder(words, out), 0.98) << check.describe();
  if (!rtest::Installed("soffice")) GTEST_SKIP() << "soffice is not installed: the layout is not checked";
  EXPECT_EQ(vqtest::libreOfficePageCounts({docx}, dir / "laid-out").front(), vqtest::pdfPageCount(pdf));
  if (!rtest::Installed("pdftotext")) GTEST_SKIP() << "pdftotext is not installed: the lines are not checked";
  // Each line of the page is a line as LibreOffice lays the columns out: a
  // measure wider than the page's pulled the next line's first word up.
  const auto linesOf = [](const fs::path& file) {
    std::string text;
    vqtest::runCommand("pdftotext " + rtest::Quoted(file) + " - 2> /dev/null", &text);
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!Squeezed(line).empty()) lines.insert(Squeezed(line));
    return lines;
  };
  const std::set<std::string> laidOut = linesOf(dir / "laid-out" / "out" / "out.pdf");
  for (const std::string& line : linesOf(pdf))
    EXPECT_TRUE(laidOut.count(line)) << "the line \"" << line << "\" is not one as LibreOffice lays the DOCX out";
}

INSTANTIATE_TEST_SUITE_P(Producers, DocxShortLineColumns,
                         testing::Values(ColumnsCase{"reportlab-short-columns.py", Producer::ReportLab},
                                         ColumnsCase{"reportlab-row-columns.py", Producer::ReportLab},
                                         ColumnsCase{"chromium-short-columns.html", Producer::Chromium}),
                         [](const testing::TestParamInfo<ColumnsCase>& info) {
                           return std::regex_replace(info.param.source, std::regex("[^A-Za-z0-9]"), "_");
                         });

// An Impress slide whose table's cells are filled and parted by white rules
// (as slide tables are styled): each row keeps its three cells, and the
// rules between them are white borders, not lost against the white page
// (which ran each row's cells together into one, their texts apart by tabs).
TEST(DocxSlideTable, FilledCellsKeepTheirWhiteRules) {
  if (!rtest::Installed("soffice")) GTEST_SKIP() << "soffice is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(Producer::LibreOffice, ReadingDir() / "impress-filled-table.fodp", dir);
  ASSERT_TRUE(fs::exists(pdf)) << "LibreOffice made no PDF of the slide";
  const fs::path docx = dir / "out.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(vqtest::ZipParts(docx).at("word/document.xml").c_str()));
  const auto rows = doc.select_nodes("//w:tbl/w:tr");
  ASSERT_EQ(rows.size(), 6u);
  for (const auto& row : rows) {
    const auto cells = row.node().select_nodes("w:tc");
    ASSERT_EQ(cells.size(), 3u) << "a row's cells ran together";
    // The rule between the first two cells: on either side of it, or the
    // table's own rule between its columns.
    pugi::xml_node rule = cells[0].node().select_node("w:tcPr/w:tcBorders/w:right").node();
    if (!rule) rule = cells[1].node().select_node("w:tcPr/w:tcBorders/w:left").node();
    if (!rule) rule = doc.select_node("//w:tbl/w:tblPr/w:tblBorders/w:insideV").node();
    EXPECT_STREQ(rule.attribute("w:val").value(), "single");
    EXPECT_STREQ(rule.attribute("w:color").value(), "FFFFFF");
    EXPECT_STRNE(cells[0].node().select_node("w:tcPr/w:shd").node().attribute("w:fill").value(), "");
  }
  EXPECT_EQ(vqtest::libreOfficePageCounts({docx}, dir / "laid-out").front(), vqtest::pdfPageCount(pdf));
}

// A pdfLaTeX poster on grey paper: the grey box over the whole page was
// taken for the frame of a table and left the page with the table's rules,
// though no table was made of it. It stays, behind the text.
TEST(DocxPosterPaper, GreyPaperStaysBehindTheText) {
  if (!rtest::Installed("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(Producer::PdfLatex, ReadingDir() / "latex-poster.tex", dir);
  ASSERT_TRUE(fs::exists(pdf)) << "pdfLaTeX made no PDF of the poster";
  const fs::path docx = dir / "out.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
  const std::string xml = vqtest::ZipParts(docx).at("word/document.xml");
  // pdfLaTeX's black!10 is grey 0.9: E5 or E6 as it rounds.
  EXPECT_TRUE(std::regex_search(xml, std::regex("filled=\"t\" fillcolor=\"#E[56]E[56]E[56]\"")))
      << "the grey paper is lost";
  const std::vector<std::string> out = rtest::NormalisedWords(vqtest::DocxText(xml));
  EXPECT_NE(std::find(out.begin(), out.end(), "Conclusions"), out.end());
  if (!rtest::Installed("soffice")) GTEST_SKIP() << "soffice is not installed: the layout is not checked";
  EXPECT_EQ(vqtest::libreOfficePageCounts({docx}, dir / "laid-out").front(), vqtest::pdfPageCount(pdf));
}

}  // namespace

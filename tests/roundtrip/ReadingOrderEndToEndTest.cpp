// Layouts that decide reading order, printed by the producers that make them
// (Chromium and WeasyPrint newsletters with columns and side-by-side blocks,
// ragged columns of short lines from Chromium and ReportLab, drawn a column or
// a row at a time, groff two-column pages, a pdfLaTeX two-column article,
// columns with a rule in a narrow gutter from pdfLaTeX's multicol and
// Chromium's CSS, ReportLab canvases, Writer tables and a contents list in
// columns, tables boxed with rules down and a rule under the head only from
// groff's tbl and ReportLab, a form whose last row holds a field on each side,
// newsletter front pages from Writer and Chromium with bulleted teasers side by
// side, a drop capital and a picture at a column's top, tables ruled around
// their cells whose narrow columns wrap the cells' text, from Writer and
// pdfLaTeX, and a pdfLaTeX table whose rows are set in faces that reach down
// differently),
// converted to every text format: each word of the source must come out
// once, and in the source's reading order (at least 0.98 of it, as twice
// the longest common subsequence of words over both lengths). The sources
// are in reading/; a source that is not an HTML page or a Writer document
// has its words in reading order in a text file of its own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include <fmt/format.h>

#include "Producers.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Installed;
using rtest::Quoted;

constexpr double kLeastOrder = 0.98;

fs::path ReadingDir() { return fs::path(VQ_ROUNDTRIP_READING); }

using rtest::Producer;

struct Layout {
  const char* source;
  Producer producer;
  const char* name = nullptr;  // the test's, where two producers print one source
  // Why DOCX, whose page layout is its own, still reads the layout out of
  // order: its order is shown, not failed, while the fault lasts, and fails
  // once gone, so that the entry is taken off; its words must still come
  // out once each.
  const char* docxOutOfOrder = nullptr;
};

std::string NameOf(const Layout& layout) { return layout.name ? layout.name : layout.source; }

void PrintTo(const Layout& layout, std::ostream* os) { *os << NameOf(layout); }

// The source's words in reading order.
std::vector<std::string> SourceWords(const fs::path& source) {
  if (source.extension() == ".html" || source.extension() == ".fodt") {
    std::vector<std::string> words;
    for (const auto& stream : rtest::SourceStreams(source)) words.insert(words.end(), stream.begin(), stream.end());
    return words;
  }
  fs::path text = source;
  return rtest::NormalisedWords(vqtest::readFile(text.replace_extension(".txt")));
}

fs::path Convert(const fs::path& pdf, const std::string& format, const fs::path& out) {
  EXPECT_EQ(rtest::RunConverter(pdf, format, out), 0) << format;
  return out;
}

const char* const kFormats[] = {"txt", "html", "rtf", "docx"};

// A drop capital written apart from the rest of its word (a letter of its
// own size, then the word's other letters) is read as the word.
std::vector<std::string> CapitalsJoined(std::vector<std::string> words, const std::vector<std::string>& source) {
  for (size_t k = 0; k + 1 < words.size(); ++k)
    if (words[k].size() == 1 && std::isupper(static_cast<unsigned char>(words[k][0])) &&
        std::find(source.begin(), source.end(), words[k] + words[k + 1]) != source.end()) {
      words[k] += words[k + 1];
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(k + 1));
    }
  return words;
}

class ReadingOrderEndToEnd : public testing::TestWithParam<Layout> {};

TEST_P(ReadingOrderEndToEnd, EveryWordOnceInReadingOrder) {
  const Layout& layout = GetParam();
  if (!Installed(rtest::ProgramOf(layout.producer)))
    GTEST_SKIP() << rtest::ProgramOf(layout.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(layout.producer, ReadingDir() / layout.source, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "the producer made no PDF of " << layout.source;
  const std::vector<std::string> source = SourceWords(ReadingDir() / layout.source);
  ASSERT_GT(source.size(), 20u);
  std::string table;
  for (const std::string format : kFormats) {
    const fs::path out = Convert(pdf, format, dir / ("out." + format));
    const std::vector<std::string> words =
        CapitalsJoined(rtest::NormalisedWords(vqtest::OutputText(out, format)), source);
    const rtest::WordCheck check = rtest::CompareWords({source}, words, false);
    const double order = rtest::WordOrder(source, words);
    table += fmt::format(" {} {:.3f}", format, order);
    EXPECT_TRUE(check.missing.empty() && check.doubled.empty() && check.glued.empty())
        << NameOf(layout) << ", " << format << ":\n"
        << check.describe();
    if (format == "docx" && layout.docxOutOfOrder) {
      EXPECT_LT(order, kLeastOrder) << NameOf(layout) << " to docx no longer shows its known fault ("
                                    << layout.docxOutOfOrder << "): take it off the list";
      table += " (known)";
      continue;
    }
    EXPECT_GE(order, kLeastOrder) << NameOf(layout) << ", " << format << ":\n" << check.describe();
  }
  std::printf("  %-32s%s\n", NameOf(layout).c_str(), table.c_str());
}

const Layout kLayouts[] = {
    {"chromium-heading-columns.html", Producer::Chromium},
    {"chromium-three-columns.html", Producer::Chromium},
    {"chromium-short-columns.html", Producer::Chromium},
    {"reportlab-short-columns.py", Producer::ReportLab},
    {"reportlab-row-columns.py", Producer::ReportLab},
    {"chromium-six-columns.html", Producer::Chromium},
    {"groff-columns.ms", Producer::Groff},
    {"latex-twocolumn.tex", Producer::PdfLatex},
    {"latex-multicol-rule.tex", Producer::PdfLatex},
    {"column-rule.html", Producer::Chromium, "chromium-column-rule"},
    {"column-rule.html", Producer::WeasyPrint, "weasyprint-column-rule"},
    {"chromium-newsletter.html", Producer::Chromium},
    {"weasyprint-newsletter.html", Producer::WeasyPrint},
    {"reportlab-canvases.py", Producer::ReportLab},
    {"writer-table-list.fodt", Producer::LibreOffice},
    {"writer-wrapped-cells.fodt", Producer::LibreOffice},
    {"writer-contents-columns.fodt", Producer::LibreOffice},
    {"groff-box-table.ms", Producer::Groff},
    {"reportlab-box-table.py", Producer::ReportLab},
    {"reportlab-form.py", Producer::ReportLab},
    {"writer-newsletter.fodt", Producer::LibreOffice},
    {"writer-soil-survey.fodt", Producer::LibreOffice},
    {"latex-ruled-cells.tex", Producer::PdfLatex},
    {"chromium-front-page.html", Producer::Chromium},
    {"latex-lower-face-table.tex", Producer::PdfLatex},
};

INSTANTIATE_TEST_SUITE_P(Layouts, ReadingOrderEndToEnd, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return std::regex_replace(NameOf(info.param), std::regex("[^A-Za-z0-9]"), "_");
                         });

// Every word of `source` once in each format `pdf` converts to; in reading
// order too where `ordered` (but for DOCX, whose page layout reads side-by-side
// blocks each whole).
void ExpectEveryWordOnce(const fs::path& pdf, const std::vector<std::string>& source, const vqtest::ScratchDir& dir,
                         bool ordered) {
  for (const std::string format : kFormats) {
    const std::vector<std::string> words =
        rtest::NormalisedWords(vqtest::OutputText(Convert(pdf, format, dir / ("words." + format)), format));
    const rtest::WordCheck check = rtest::CompareWords({source}, words, false);
    EXPECT_TRUE(check.missing.empty() && check.doubled.empty() && check.glued.empty()) << format << "\n"
                                                                                       << check.describe();
    if (ordered && format != "docx") EXPECT_GE(rtest::WordOrder(source, words), kLeastOrder) << format;
  }
}

// The line of a text that holds `word` first, or "" where none does.
std::string LineHolding(const std::string& text, const std::string& word) {
  const size_t at = text.find(word);
  if (at == std::string::npos) return "";
  const size_t start = text.rfind('\n', at);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, text.find('\n', at) - from);
}

// A table's row reads as one line of the text, all its cells on it: where
// the Cyrillic face of its first cell reaches lower than the rest of the
// row, and where two tables stand side by side, the right one's rows 2.6
// points lower than the left one's. Each row was two lines, the Cyrillic
// cells above the rest, and the two tables' rows one under the other.
TEST(ReadingOrderRowsEndToEnd, RowsOfCellsOnOneBaselineOrBesideOneAnotherAreLines) {
  if (!Installed("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  vqtest::ScratchDir dir;
  const fs::path lower = rtest::PdfLatexPDF(ReadingDir() / "latex-lower-face-table.tex", dir);
  const std::string rows = vqtest::OutputText(Convert(lower, "txt", dir / "lower.txt"), "txt");
  // Each pair: a cell of the table's right half, and the cells of its row
  // that stand left of it (its Cyrillic cell, and the left half's row).
  for (const auto& [cell, others] : {std::pair{"Kh", std::vector<const char*>{"Z z", "Z    z", "H h"}},
                                     std::pair{"Shch", std::vector<const char*>{"M m", "M    m", "W w"}}}) {
    const std::string line = LineHolding(rows, cell);
    for (const char* other : others) EXPECT_NE(line.find(other), std::string::npos) << other << " in " << line;
  }
  const fs::path side = rtest::PdfLatexPDF(ReadingDir() / "latex-side-tables.tex", dir);
  const std::string text = vqtest::OutputText(Convert(side, "txt", dir / "side.txt"), "txt");
  for (int row = 1; row <= 34; ++row) {
    const std::string line = LineHolding(text, fmt::format("M{:02d}", row));
    EXPECT_NE(line.find(fmt::format("T{:02d}", row)), std::string::npos) << line;
  }
  // Every word once in every format. DOCX, which sets the tables side by
  // side as the page does, reads each table whole: its order is its own.
  ExpectEveryWordOnce(side, SourceWords(ReadingDir() / "latex-side-tables.tex"), dir, true);
}

// A table printed without cell padding (Chromium's collapsed borders, and
// wkhtmltopdf's) keeps its cells apart and its rows whole: each amount a
// word of its own beside its quantity, each item beside its description,
// each row's figures on the line of its item, every word once in every
// format. The quantity and amount read as one figure (121,240.50), the item
// glued to its description (A-100Steel), and Chromium's figures of the rows
// beside wrapped descriptions came after those rows as a column of text.
// WeasyPrint sets a row's cells in the middle of a description wrapped onto
// two lines, between them: its item and figures read each on a line of its
// own, apart from one another.
TEST(ReadingOrderTightTableEndToEnd, CellsWithoutPaddingStayApartAndInTheirRows) {
  const fs::path source = ReadingDir() / "chromium-tight-table.html";
  for (const Producer producer : {Producer::Chromium, Producer::Wkhtmltopdf, Producer::WeasyPrint}) {
    SCOPED_TRACE(rtest::ProgramOf(producer));
    if (!Installed(rtest::ProgramOf(producer))) {
      std::printf("  %s is not installed: skipped\n", rtest::ProgramOf(producer));
      continue;
    }
    vqtest::ScratchDir dir;
    const fs::path pdf = rtest::MakePDF(producer, source, dir);
    ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0);
    const std::string text = vqtest::OutputText(Convert(pdf, "txt", dir / "out.txt"), "txt");
    for (const auto& [amount, row] : {std::pair{"1,240.50", std::vector<std::string>{"A-100", "12"}},
                                      std::pair{"3,600.00", std::vector<std::string>{"A-220", "Oak", "planks", "40"}},
                                      std::pair{"512.75", std::vector<std::string>{"B-310", "8"}},
                                      std::pair{"95.00", std::vector<std::string>{"C-005", "Delivery", "1"}},
                                      std::pair{"5,448.25", std::vector<std::string>{"Total"}}}) {
      const std::vector<std::string> line = vqtest::SplitWords(LineHolding(text, amount));
      for (const std::string& w : row)
        EXPECT_NE(std::find(line.begin(), line.end(), w), line.end()) << w << "\n" << text;
      EXPECT_NE(std::find(line.begin(), line.end(), amount), line.end()) << text;
    }
    const std::vector<std::string> heads = vqtest::SplitWords(LineHolding(text, "Quantity"));
    for (const char* head : {"Item", "Description", "Quantity", "Amount"})
      EXPECT_NE(std::find(heads.begin(), heads.end(), head), heads.end()) << head << "\n" << text;
    ExpectEveryWordOnce(pdf, SourceWords(source), dir, false);
  }
}

// A ruled table whose times stand in cells over one another, beside a cell
// spanning both rows whose name stands centred on the rule between them, is
// no stacked fraction: each time stays in its row, on a line of the text
// apart from the other, and DOCX keeps the table's words in the page's order
// (it read the second row's time after the next pier's).
TEST(ReadingOrderSpannedRowsEndToEnd, TimesInCellsOverOneAnotherStayInTheirRows) {
  if (!Installed("chromium")) GTEST_SKIP() << "chromium is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = ReadingDir() / "chromium-spanned-rows.html";
  const fs::path pdf = rtest::ChromiumPDF(source, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0);
  const std::vector<std::string> words = SourceWords(source);
  const std::string text = vqtest::OutputText(Convert(pdf, "txt", dir / "out.txt"), "txt");
  for (const auto& [first, second] : {std::pair{"0930", "1745"}, std::pair{"1015", "1820"}}) {
    const size_t at = text.find(first);
    ASSERT_NE(at, std::string::npos) << first;
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at).find(second), std::string::npos) << text;
  }
  const std::vector<std::string> docx =
      rtest::NormalisedWords(vqtest::OutputText(Convert(pdf, "docx", dir / "out.docx"), "docx"));
  const rtest::WordCheck check = rtest::CompareWords({words}, docx, false);
  EXPECT_TRUE(check.missing.empty() && check.doubled.empty()) << check.describe();
  EXPECT_EQ(rtest::WordOrder(words, docx), 1.0) << check.describe();
}

// The PDF LibreOffice lays an RTF out as.
fs::path LaidOut(const fs::path& rtf, const vqtest::ScratchDir& dir) {
  const fs::path out = dir / "laid-out";
  vqtest::runCommand("HOME=" + Quoted(dir.path()) +
                     " " VQTEST_HANG_LIMIT "soffice --headless -env:UserInstallation=file://" + (dir / "lo").string() +
                     " --convert-to pdf --outdir " + Quoted(out) + " " + Quoted(rtf) + " > /dev/null 2>&1");
  return out / (rtf.stem().string() + ".pdf");
}

// The top of the first word on a page, as pdftotext places it.
double FirstWordTop(const fs::path& pdf, int page) {
  std::string bbox;
  vqtest::runCommand(fmt::format("pdftotext -bbox -f {0} -l {0} {1} - 2> /dev/null", page, Quoted(pdf)), &bbox);
  std::smatch m;
  return std::regex_search(bbox, m, std::regex(R"re(<word xMin="[^"]*" yMin="([^"]*)")re")) ? std::stod(m[1]) : NAN;
}

// A page of the PDF is a page of the RTF, and a page with one line holds it
// where the PDF does, as LibreOffice lays the RTF out.
TEST(ReadingOrderRtfEndToEnd, PagesAndPlacesHoldInLibreOffice) {
  for (const char* program : {"chromium", "/usr/bin/python3", "soffice"})
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path newsletter = rtest::ChromiumPDF(ReadingDir() / "chromium-newsletter.html", dir);
  const fs::path canvases = rtest::ReportLabPDF(ReadingDir() / "reportlab-canvases.py", dir);
  const fs::path newsletterRtf = LaidOut(Convert(newsletter, "rtf", dir / "newsletter.rtf"), dir);
  const fs::path canvasesRtf = LaidOut(Convert(canvases, "rtf", dir / "canvases.rtf"), dir);
  EXPECT_GT(vqtest::pdfPageCount(newsletter), 1);
  EXPECT_EQ(vqtest::pdfPageCount(newsletterRtf), vqtest::pdfPageCount(newsletter));
  const int pages = vqtest::pdfPageCount(canvases);
  ASSERT_EQ(vqtest::pdfPageCount(canvasesRtf), pages);
  // The last page holds one line far down the page.
  const double want = FirstWordTop(canvases, pages), got = FirstWordTop(canvasesRtf, pages);
  EXPECT_GT(want, 300);
  EXPECT_NEAR(got, want, 6);
}

// Where pdftotext places each word of a PDF's first page, the first time
// it stands there: its left and top.
std::map<std::string, std::pair<double, double>> WordPlaces(const fs::path& pdf) {
  std::string bbox;
  vqtest::runCommand("pdftotext -bbox -f 1 -l 1 " + Quoted(pdf) + " - 2> /dev/null", &bbox);
  std::map<std::string, std::pair<double, double>> places;
  const std::regex word(R"re(<word xMin="([^"]*)" yMin="([^"]*)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it)
    places.emplace((*it)[3].str(), std::pair{std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  return places;
}

// A newsletter of two pages, and tables whose cells wrap in narrow columns
// (a one-page soil survey from Writer, a one-page report from pdfLaTeX),
// keep their pages as LibreOffice lays the RTF out: a row's cells stand
// side by side at the row's height, their wrapped lines under them, so the
// table is as high as the page has it. Set one below the other, each cell
// under the one before, the table stood twice as high, on two pages.
TEST(ReadingOrderRtfEndToEnd, NewslettersAndTablesOfWrappedCellsKeepTheirPages) {
  for (const char* program : {"pdflatex", "soffice"})
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  vqtest::ScratchDir dir;
  for (const auto& [source, producer] : {std::pair{"writer-newsletter.fodt", Producer::LibreOffice},
                                         std::pair{"writer-soil-survey.fodt", Producer::LibreOffice},
                                         std::pair{"latex-ruled-cells.tex", Producer::PdfLatex}}) {
    const fs::path pdf = rtest::MakePDF(producer, ReadingDir() / source, dir);
    ASSERT_TRUE(fs::exists(pdf)) << source;
    const fs::path rtf = LaidOut(Convert(pdf, "rtf", dir / (fs::path(source).stem().string() + ".rtf")), dir);
    EXPECT_EQ(vqtest::pdfPageCount(rtf), vqtest::pdfPageCount(pdf)) << source;
  }
  // The soil survey's rows: a word of each row's first cell and one of its
  // last, which stand level in the PDF and, in the RTF, level and in order.
  const fs::path survey = rtest::MakePDF(Producer::LibreOffice, ReadingDir() / "writer-soil-survey.fodt", dir);
  const auto want = WordPlaces(survey);
  const auto got = WordPlaces(LaidOut(Convert(survey, "rtf", dir / "survey.rtf"), dir));
  for (const auto& [first, last] :
       {std::pair{"Ab", "hay"}, std::pair{"Dp", "Wetland"}, std::pair{"Gh", "Forestry"}, std::pair{"Kr", "Orchards"}}) {
    ASSERT_TRUE(want.count(first) && want.count(last) && got.count(first) && got.count(last)) << first;
    EXPECT_NEAR(got.at(first).second, got.at(last).second, 2) << first << " and " << last << " stand level";
    EXPECT_LT(got.at(first).first, got.at(last).first) << first;
    // As far down the page as in the PDF, within a line or two.
    EXPECT_NEAR(got.at(first).second, want.at(first).second, 24) << first;
  }
}

}  // namespace

// A price list ruled around its cells, as LibreOffice Calc, Chromium,
// WeasyPrint, groff's tbl, pdfLaTeX and ReportLab print it (the sources in
// tables/), or ruled across only, as Calc and ReportLab print it, converted
// by the command-line program. In plain text, HTML and
// RTF every word must come out once and in order, each row of the table a
// line of the text (its head too), and each cell of a row apart from the
// next: a rule with a gap narrower than a column gap still parts two cells,
// and a single blank between them would make "12" and "50.00" read as one
// figure. The HTML is also printed by Chromium, where
// the cells must stand as far apart as the blanks written between them
// (a browser shows a run of blanks as one unless the style sheet keeps
// them), in the page's own fonts where they are installed (a style sheet
// naming a face, not a family, shows the text in the browser's default
// serif). In the spreadsheets each cell must be a cell of its own, every
// amount a number of the page's value.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "Producers.h"
#include "TableRows.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::CsvFields;
using rtest::Described;
using rtest::Expected;
using rtest::Rows;
using rtest::WorkbookRows;

fs::path TablesDir() { return fs::path(VQ_ROUNDTRIP_TABLES); }

using rtest::Producer;

struct Source {
  const char* name;
  const char* file;
  Producer producer;
  Rows rows;  // every row's cells as the page shows them, table after table
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

const Rows& kHead = rtest::PriceListHead();
const std::vector<std::string>& kGreek = rtest::PriceListRows()[4];
const std::vector<std::string>& kCyrillic = rtest::PriceListRows()[5];

Rows With(Rows rows, const std::vector<std::vector<std::string>>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

std::vector<Source> Sources() {
  const Rows all = With(kHead, {kGreek, kCyrillic});
  // groff's fonts hold the Greek capitals, which need no accent.
  const Rows groff = With(kHead, {{"\xCE\xA0\xCE\xA1\xCE\x91\xCE\xA3\xCE\x99\xCE\x9D\xCE\x95\xCE\xA3 "
                                   "\xCE\x95\xCE\x9B\xCE\x99\xCE\x95\xCE\xA3",
                                   "300", "2.10", "630.00", "paid"},
                                  {"Brass hinges", "16", "3.10", "49.60", "paid"},
                                  {"Copper nails", "40", "0.25", "10.00", "open"}});
  return {
      {"calc", "ruled-rows.fods", Producer::LibreOffice, all},
      {"chromium", "ruled-rows.html", Producer::Chromium, all},
      {"weasyprint", "ruled-rows.html", Producer::WeasyPrint, all},
      {"groff", "ruled-rows.tbl", Producer::Groff, groff},
      {"pdflatex", "ruled-rows.tex", Producer::PdfLatex, kHead},
      {"reportlab", "ruled-rows.py", Producer::ReportLab, all},
      // Ruled across only, between the rows: the gaps down through all rows
      // part the cells, however narrow.
      {"calc_across", "ruled-across.fods", Producer::LibreOffice, all},
      {"reportlab_across", "ruled-across.py", Producer::ReportLab, all},
  };
}

// A word of the output and the white space before it.
struct Token {
  std::string word;  // normalised
  std::string before;
};

std::vector<Token> Tokens(const std::string& text) {
  std::vector<Token> tokens;
  std::string space;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    space += text.substr(start, i - start);
    const size_t wordStart = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == wordStart) continue;
    const auto words = rtest::NormalisedWords(text.substr(wordStart, i - wordStart));
    for (size_t k = 0; k < words.size(); ++k) tokens.push_back({words[k], k == 0 ? space : ""});
    if (!words.empty()) space.clear();
  }
  return tokens;
}

// The pairs of neighbouring cells of a row, each as "left|right", with the
// white space the text parts them by; the rows are looked for in order.
std::vector<std::pair<std::string, std::string>> CellGaps(const Rows& rows, const std::string& text) {
  const std::vector<Token> tokens = Tokens(text);
  std::vector<std::pair<std::string, std::string>> gaps;
  size_t at = 0;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      const auto words = rtest::NormalisedWords(row[c]);
      if (words.empty()) continue;
      // The cell's words, from where the row's previous cell ended.
      size_t found = tokens.size();
      for (size_t k = at; k + words.size() <= tokens.size() && found == tokens.size(); ++k)
        if (std::equal(words.begin(), words.end(), tokens.begin() + static_cast<std::ptrdiff_t>(k),
                       [](const std::string& w, const Token& t) { return w == t.word; }))
          found = k;
      if (found == tokens.size()) continue;  // the word check tells
      if (c > 0) gaps.emplace_back(row[c - 1] + "|" + row[c], tokens[found].before);
      at = found + words.size();
    }
  }
  return gaps;
}

// The pairs of neighbouring cells that the text parts by a single blank
// (or nothing).
std::vector<std::string> CellsRunTogether(const Rows& rows, const std::string& text) {
  std::vector<std::string> joined;
  for (const auto& [cells, before] : CellGaps(rows, text))
    if (before.empty() || before == " ") joined.push_back(cells);
  return joined;
}

// The pairs of neighbouring cells that the text puts on lines of their own:
// a row of the table is a line of the text.
std::vector<std::string> CellsOnLinesApart(const Rows& rows, const std::string& text) {
  std::vector<std::string> apart;
  for (const auto& [cells, before] : CellGaps(rows, text))
    if (before.find('\n') != std::string::npos) apart.push_back(cells);
  return apart;
}

// The text of a PDF as its words stand on the page, read from pdftotext's
// word boxes: the words of a line parted by as many blanks as fit in the
// gap between them, a blank being the narrowest gap between two words of a
// line. Where a browser shows a run of blanks as one, every gap reads as
// one blank.
// The fonts a PDF shows its text in, by PostScript name without subset
// prefix.
std::set<std::string> FontsOf(const fs::path& pdf) {
  std::string listing;
  vqtest::runCommand("pdffonts " + rtest::Quoted(pdf) + " 2> /dev/null", &listing);
  std::istringstream lines(listing);
  std::set<std::string> fonts;
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2 || line.empty()) continue;  // the heading and its rule
    std::string name = line.substr(0, line.find(' '));
    if (const auto plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
    fonts.insert(name);
  }
  return fonts;
}

bool AllInstalled(const std::set<std::string>& fonts) {
  return !fonts.empty() && std::all_of(fonts.begin(), fonts.end(), [](const std::string& f) {
    return vqtest::runCommand("fc-list -q " + rtest::Quoted(":postscriptname=" + f)) == 0;
  });
}

std::string TextAsLaidOut(const fs::path& pdf) {
  std::string bbox;
  vqtest::runCommand("pdftotext -bbox " + rtest::Quoted(pdf) + " - 2> /dev/null", &bbox);
  struct Word {
    double left, top, right;
    std::string text;
  };
  std::vector<Word> words;
  static const std::regex word(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)</word>)re");
  for (std::sregex_iterator it(bbox.begin(), bbox.end(), word), end; it != end; ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::regex_replace((*it)[4].str(), std::regex("&amp;"), "&")});
  // Whether word k goes on the line of word k - 1, after it.
  const auto sameLine = [&](size_t k) {
    return k > 0 && std::fabs(words[k].top - words[k - 1].top) < 1 && words[k].left > words[k - 1].right;
  };
  double blank = INFINITY;
  for (size_t k = 1; k < words.size(); ++k)
    if (sameLine(k)) blank = std::min(blank, words[k].left - words[k - 1].right);
  std::string text;
  for (size_t k = 0; k < words.size(); ++k) {
    if (sameLine(k)) text += std::string(std::max(1L, std::lround((words[k].left - words[k - 1].right) / blank)), ' ');
    else if (k > 0) text += "\n";
    text += words[k].text;
  }
  return text;
}

class RuledTablesEndToEnd : public testing::TestWithParam<Source> {};

TEST_P(RuledTablesEndToEnd, EveryCellApartInEveryFormat) {
  const Source& s = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(s.producer)))
    GTEST_SKIP() << rtest::ProgramOf(s.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(s.producer, TablesDir() / s.file, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "the producer made no PDF of " << s.file;
  std::vector<std::string> source;
  for (const auto& row : s.rows)
    for (const auto& cell : row)
      for (const auto& w : rtest::NormalisedWords(cell)) source.push_back(w);
  std::string table;
  for (const std::string format : {"txt", "html", "rtf"}) {
    const fs::path out = dir / ("table." + format);
    ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0) << format;
    const std::string text = vqtest::OutputText(out, format);
    const rtest::WordCheck check = rtest::CompareWords({source}, rtest::NormalisedWords(text), false);
    EXPECT_TRUE(check.missing.empty() && check.doubled.empty() && check.glued.empty() && check.outOfOrder.empty())
        << format << ":\n"
        << check.describe() << "\n"
        << text;
    const auto joined = CellsRunTogether(s.rows, text);
    EXPECT_TRUE(joined.empty()) << format << ": cells parted by a single blank: " << fmt::format("{}", joined) << "\n"
                                << text;
    const auto apart = CellsOnLinesApart(s.rows, text);
    EXPECT_TRUE(apart.empty()) << format << ": cells of a row on lines apart: " << fmt::format("{}", apart) << "\n"
                               << text;
    table += fmt::format(" {} {}", format, check.ok() && joined.empty() && apart.empty() ? "ok" : "fails");
    if (format == "html" && rtest::Installed("chromium")) {
      // As a reader sees it: the page a browser prints of the HTML keeps
      // the cells of a row as far apart as the blanks written between them.
      const fs::path printed = rtest::ChromiumPDF(out, dir);
      const std::string shown = TextAsLaidOut(printed);
      const auto joinedShown = CellsRunTogether(s.rows, shown);
      // Every word must be there, or no cell is looked at.
      const rtest::WordCheck seen = rtest::CompareWords({source}, rtest::NormalisedWords(shown), false);
      EXPECT_TRUE(seen.missing.empty()) << "html in a browser:\n" << seen.describe() << "\n" << shown;
      EXPECT_TRUE(joinedShown.empty()) << "html in a browser: cells shown a single blank apart: "
                                       << fmt::format("{}", joinedShown) << "\n"
                                       << shown;
      bool sameFonts = true;
      if (const auto fonts = FontsOf(pdf); AllInstalled(fonts)) {
        const auto shownFonts = FontsOf(printed);
        sameFonts = std::includes(fonts.begin(), fonts.end(), shownFonts.begin(), shownFonts.end());
        EXPECT_TRUE(sameFonts) << "html in a browser: shown in " << fmt::format("{}", shownFonts) << ", the PDF in "
                               << fmt::format("{}", fonts);
      }
      table += fmt::format(" browser {}", seen.missing.empty() && joinedShown.empty() && sameFonts ? "ok" : "fails");
    }
  }
  const fs::path xlsx = dir / "table.xlsx", csv = dir / "tables";
  ASSERT_EQ(rtest::RunConverter(pdf, "xlsx", xlsx), 0);
  ASSERT_EQ(rtest::RunConverter(pdf, "csv", csv), 0);
  const Rows workbook = WorkbookRows(xlsx), fields = CsvFields(csv);
  EXPECT_EQ(workbook, Expected(s.rows, true)) << "xlsx:\n" << Described(workbook);
  EXPECT_EQ(fields, Expected(s.rows, false)) << "csv:\n" << Described(fields);
  table += fmt::format(" xlsx {} csv {}", workbook == Expected(s.rows, true) ? "ok" : "fails",
                       fields == Expected(s.rows, false) ? "ok" : "fails");
  std::printf("  %-12s%s\n", s.name, table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Producers, RuledTablesEndToEnd, testing::ValuesIn(Sources()),
                         [](const testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

}  // namespace

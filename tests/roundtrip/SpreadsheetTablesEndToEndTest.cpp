// Tables of shapes the price-list round trips leave out, as producers print
// them (the sheet-* sources in tables/), converted to XLSX and CSV by the
// command-line program: tbl's box with a title and a head spanned over two
// columns above a double rule, booktabs with a head spanned over two
// columns and ruled under it alone, ReportLab's rows told apart by
// backgrounds instead of rules, run onto a second page under their head
// repeated.
//
// Every row of the page must be a row of the sheet, every cell a cell of
// its own, every word once and in order. Every amount must be a numeric
// cell of the page's value (thousands separators, currency signs, per
// cents, negative amounts, decimal commas), whose number format shows it
// as the page does; the CSV holds each cell as the page writes it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <regex>

#include "Producers.h"
#include "TableRows.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;
using rtest::Rows;

fs::path TablesDir() { return fs::path(VQ_ROUNDTRIP_TABLES); }

const std::string kMinus = "\xE2\x88\x92";        // U+2212
const std::string kNarrowSpace = "\xE2\x80\xAF";  // U+202F
const std::string kNoBreakSpace = "\xC2\xA0";     // U+00A0
const std::string kEuro = "\xE2\x82\xAC", kPound = "\xC2\xA3";

// Whether the page writes `cell` with a decimal comma: a comma before the
// last one or two digits, or digit groups parted by blanks.
bool EuropeanAmount(const std::string& plain) {
  static const std::regex comma(R"(.*[0-9],[0-9]{1,2}\b.*)"), blanks(R"(.*[0-9] [0-9]{3}.*)");
  return std::regex_match(plain, comma) || std::regex_match(plain, blanks);
}

// `cell` with its currency sign, per cent sign, parentheses and unusual
// blanks and minus read as the plain figure they stand for; its value,
// when it is an amount.
std::optional<double> PageValue(const std::string& cell) {
  std::string plain = std::regex_replace(cell, std::regex(kNarrowSpace + "|" + kNoBreakSpace), " ");
  plain = std::regex_replace(plain, std::regex(kMinus), "-");
  const bool percent = plain.find('%') != std::string::npos;
  bool negative = false;
  plain = std::regex_replace(plain, std::regex("%|\\$|" + kEuro + "|" + kPound), "");
  if (plain.size() > 2 && plain.front() == '(' && plain.back() == ')') {
    plain = plain.substr(1, plain.size() - 2);
    negative = true;
  }
  plain = std::regex_replace(plain, std::regex("^ +| +$"), "");
  if (plain.rfind("- ", 0) == 0) plain.erase(1, 1);
  auto value = rtest::AmountOf(plain);
  if (!value) return std::nullopt;
  if (negative) *value = -*value;
  if (percent) *value /= 100;
  return value;
}

// How a cell showing `cell` on the page reads in English: the decimal point
// a point, digit groups parted by commas, a minus a hyphen, and no blanks.
std::string InEnglish(const std::string& cell) {
  std::string plain = std::regex_replace(cell, std::regex(kMinus), "-");
  plain = std::regex_replace(plain, std::regex(kNarrowSpace + "|" + kNoBreakSpace), " ");
  if (EuropeanAmount(plain)) {
    plain = std::regex_replace(plain, std::regex("([0-9])[ .]([0-9]{3})"), "$1,$2");
    plain = std::regex_replace(plain, std::regex("([0-9]{3})[ .]([0-9]{3})"), "$1,$2");
    plain = std::regex_replace(plain, std::regex(",([0-9]{1,2})\\b"), ".$1");
  }
  return std::regex_replace(plain, std::regex(" "), "");
}

struct Case {
  const char* name;
  const char* file;
  Producer producer;
  Rows rows;  // every row of the page with something in it, page after page
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Rows With(std::initializer_list<Rows> parts) {
  Rows rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

std::string Grouped(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The sixty lots of sheet-zebra-pages.py, the head repeated before lot
// `secondPage`.
Rows Lots(int secondPage) {
  const std::vector<std::string> head = {"Lot", "Item", "Quantity", "Price", "Total"};
  const char* items[] = {
      "Steel bollards", "\xCE\x9C\xCE\xB1\xCF\x8D\xCF\x81\xCE\xB5\xCF\x82 \xCE\xB5\xCE\xBB\xCE\xB9\xCE\xAD\xCF\x82",
      "\xD0\x93\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xB8 \xD1\x81\xD1\x82\xD0\xB0\xD0\xBB\xD1\x8C\xD0\xBD\xD1\x8B\xD0\xB5",
      "Brass hinges"};
  Rows rows = {head};
  for (int n = 1; n <= 60; ++n) {
    if (n == secondPage) rows.push_back(head);
    const long cents = 1625L * n * n;  // 13n × 1.25n, in cents
    const std::string total =
        fmt::format("{}{}.{:02}", n % 7 == 0 ? "-" : "", Grouped(std::to_string(cents / 100)), cents % 100);
    rows.push_back({std::to_string(n), items[n % 4], std::to_string(13 * n), fmt::format("{:.2f}", 1.25 * n), total});
  }
  return rows;
}

const Rows kAccounts = {{"Account", "Amounts", "Share"},
                        {"Budget", "Actual"},
                        {"Moorings", "12,400.00", "11,875.50", "42.5%"},
                        {"Cranes", "3,150.00", "(420.75)", "-1.5%"},
                        {"Fuel", "980.25", "1,010.00", "36.1%"},
                        {"Pilotage", "640.00", "0.00", "0%"}};

std::vector<Case> Cases() {
  return {
      {"groff_box_spanned_heads", "sheet-spanned.tbl", Producer::Groff, With({{{"Harbour accounts 2026"}}, kAccounts})},
      {"pdflatex_booktabs_multicolumn",
       "sheet-booktabs.tex",
       Producer::PdfLatex,
       {{"Amounts"},
        {"Account", "Budget", "Actual", "Share"},
        {"Moorings", "$12,400.00", "$11,875.50", "42.5%"},
        {"Cranes", "$3,150.00", "-$420.75", "-1.5%"},
        {"Fuel", "$980.25", "$1,010.00", "36.1%"},
        {"Pilotage", "$640.00", "$0.00", "0%"}}},
      {"reportlab_zebra_two_pages", "sheet-zebra-pages.py", Producer::ReportLab, Lots(34)},
  };
}

// The rows as the spreadsheet must hold them: each amount "=value", or,
// with `shown`, as its number format shows it in English.
Rows Expected(const Rows& rows, bool shown) {
  Rows out;
  for (const auto& row : rows) {
    auto& r = out.emplace_back();
    for (const auto& cell : row) {
      const auto value = PageValue(cell);
      r.push_back(!value ? cell : shown ? InEnglish(cell) : fmt::format("={}", *value));
    }
  }
  return out;
}

class SpreadsheetTablesEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(SpreadsheetTablesEndToEnd, EveryRowACellEachAmountANumberShownAsOnThePage) {
  const Case& c = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::MakePDF(c.producer, TablesDir() / c.file, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "the producer made no PDF of " << c.file;
  const fs::path xlsx = dir / "table.xlsx", csv = dir / "tables";
  ASSERT_EQ(rtest::RunConverter(pdf, "xlsx", xlsx), 0);
  ASSERT_EQ(rtest::RunConverter(pdf, "csv", csv), 0);
  const Rows values = rtest::WorkbookRows(xlsx), fields = rtest::CsvFields(csv);
  // Each number as its format shows it, in English.
  const Rows shown = rtest::WorkbookRows(xlsx, [](double, const std::string& text) { return InEnglish(text); });
  EXPECT_EQ(values, Expected(c.rows, false)) << "xlsx values:\n" << rtest::Described(values);
  EXPECT_EQ(shown, Expected(c.rows, true)) << "xlsx as shown:\n" << rtest::Described(shown);
  EXPECT_EQ(fields, c.rows) << "csv:\n" << rtest::Described(fields);
  std::printf("  %-34s xlsx %s shown %s csv %s\n", c.name, values == Expected(c.rows, false) ? "ok" : "fails",
              shown == Expected(c.rows, true) ? "ok" : "fails", fields == c.rows ? "ok" : "fails");
}

INSTANTIATE_TEST_SUITE_P(Producers, SpreadsheetTablesEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

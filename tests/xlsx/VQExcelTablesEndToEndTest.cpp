// Tables of amounts as real producers print them (LibreOffice Calc, Chromium,
// groff's tbl), from the sources in tables/, converted by the command-line
// program. Every amount must be a numeric cell of its own holding the
// page's value and shown as the page shows it, no text cell may hold an
// amount, and the CSV tables must hold the page's text one field per cell.
// These producers rule cells close around their text, rule columns with no
// rule between rows, write negatives in parentheses or with a minus sign,
// and set numbers in German notation.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>

#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

bool Installed(const std::string& program) { return vqtest::runCommand("command -v " + program + " > /dev/null") == 0; }

struct Amount {
  std::string text;  // as the page shows it
  double value;
  bool decimalComma = false;  // shown with the workbook's separators
};

struct Source {
  const char* file;
  const char* producer;            // the program that prints it
  std::vector<Amount> amounts;     // every number of the page
  std::vector<std::string> texts;  // text cells that look like numbers and are none
  Rows csv;                        // the non-empty fields of every row, table after table
};

// The PDF the source's producer prints.
fs::path PrintedPDF(const Source& s, const vqtest::ScratchDir& dir) {
  const fs::path source = fs::path(VQ_XLSX_TABLE_SOURCES) / s.file;
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  const std::string producer = s.producer;
  if (producer == "soffice") {
    // soffice exits 0 even when a conversion fails: the file is what counts.
    vqtest::runCommand("HOME=" + Quoted(dir.path()) +
                       " " VQTEST_HANG_LIMIT "soffice --headless -env:UserInstallation=file://" +
                       (dir / "lo").string() + " --convert-to pdf --outdir " + Quoted(dir.path()) + " " +
                       Quoted(source) + " > /dev/null 2>&1");
  } else if (producer == "chromium") {
    vqtest::runCommand(VQTEST_HANG_LIMIT
                       "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                       "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
                       Quoted(dir / "chromium") + " --no-pdf-header-footer --print-to-pdf=" + Quoted(pdf) + " " +
                       Quoted("file://" + source.string()) + " > /dev/null 2>&1");
  } else {
    vqtest::runCommand("groff -t -Tpdf " + Quoted(source) + " > " + Quoted(pdf) + " 2> /dev/null");
  }
  return pdf;
}

// "1.234,50" as a workbook shows 1234.5 with its format: "1,234.50".
std::string WithWorkbookSeparators(std::string text) {
  for (char& c : text) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return text;
}

// Problems of the workbook's worksheets and style sheet against the
// published schema, as xmllint reports them; empty when they are valid.
std::string SchemaProblems(const std::map<std::string, std::string>& parts, const vqtest::ScratchDir& dir) {
  const fs::path schema = vqtest::corpusDir().parent_path() / "schemas" / "ecma-376" / "sml.xsd";
  std::string problems;
  for (const auto& [name, xml] : parts) {
    if (name != "xl/styles.xml" && name.rfind("xl/worksheets/sheet", 0) != 0) continue;
    const fs::path file = dir / "part.xml";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;
    std::string out;
    if (vqtest::runCommand("xmllint --noout --schema " + Quoted(schema) + " " + Quoted(file) + " 2>&1", &out) != 0)
      problems += name + ": " + out.substr(0, 1000);
  }
  return problems;
}

// How many amounts are numeric cells of their value, and how many of
// those are shown as the page shows them.
struct Found {
  size_t values = 0, shown = 0;
};

// The amounts found as numeric cells of their value, shown as the page
// shows them; failures for the rest and for text cells holding an amount.
Found CheckWorkbook(const Source& s, const fs::path& xlsx, const vqtest::ScratchDir& dir) {
  const auto parts = vqtest::ZipParts(xlsx);
  EXPECT_EQ(SchemaProblems(parts, dir), "");
  const auto cells = vqtest::XlsxCells(parts);
  std::vector<bool> used(cells.size(), false);
  size_t numbers = 0;
  for (const auto& c : cells) numbers += c.number ? 1 : 0;
  EXPECT_EQ(numbers, s.amounts.size()) << "numeric cells";
  Found found;
  for (const auto& a : s.amounts) {
    const std::string shown = a.decimalComma ? WithWorkbookSeparators(a.text) : a.text;
    // A cell of the value shown as the page shows it, else one of the value.
    std::optional<size_t> match;
    for (bool asShown : {true, false}) {
      for (size_t k = 0; k < cells.size() && !match; ++k) {
        const auto& c = cells[k];
        if (!used[k] && c.number && std::fabs(c.value - a.value) <= 1e-9 * std::max(1.0, std::fabs(a.value)) &&
            (!asShown || c.shown == shown))
          match = k;
      }
      if (match) {
        used[*match] = true;
        ++found.values;
        found.shown += cells[*match].shown == shown ? 1 : 0;
        break;
      }
    }
    EXPECT_TRUE(match && cells[*match].shown == shown)
        << a.text << " is no numeric cell of value " << a.value << " shown as " << shown;
  }
  for (const auto& c : cells) {
    if (c.number) continue;
    for (const auto& word : vqtest::SplitWords(c.shown))
      for (const auto& a : s.amounts)
        EXPECT_NE(word, a.text) << "the text cell " << c.reference << " of sheet " << c.sheet
                                << " holds an amount: " << c.shown;
  }
  for (const auto& text : s.texts)
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const auto& c) { return !c.number && c.shown == text; }))
        << text << " is no text cell";
  return found;
}

// The non-empty fields of every row of the CSV tables, in page order.
Rows CsvFields(const fs::path& folder) {
  Rows rows;
  for (int n = 1; fs::exists(folder / fmt::format("Table {}.csv", n)); ++n) {
    for (auto& row : vqtest::CsvRows(vqtest::readFile(folder / fmt::format("Table {}.csv", n)))) {
      row.erase(std::remove(row.begin(), row.end(), std::string()), row.end());
      if (!row.empty()) rows.push_back(std::move(row));
    }
  }
  return rows;
}

const char* kMinus = "\xE2\x88\x92";
const char* kEnDash = "\xE2\x80\x93";

std::vector<Source> Sources() {
  const std::string m40 = std::string(kMinus) + "40.6%", m1234 = std::string(kMinus) + "1,234.50",
                    e25 = std::string(kEnDash) + "2.5%";
  return {
      {"calc-amounts.fods",
       "soffice",
       {{"4539", 4539},
        {"4610", 4610},
        {"4720", 4720},
        {"4801", 4801},
        {"1,204.00", 1204},
        {"(357.00)", -357},
        {"88,410.00", 88410},
        {"(1,234.50)", -1234.5},
        {"3.1%", 0.031},
        {"-40.6%", -0.406},
        {"12.5%", 0.125},
        {"0.4%", 0.004},
        {"$12.50", 12.5},
        {"$1,020.00", 1020},
        {"$7.25", 7.25},
        {"$0.99", 0.99},
        {"1.234,50", 1234.5, true},
        {"1.200", 1200, true},
        {"(75.643,95)", -75643.95, true},
        {"12,50", 12.5, true},
        {"(357)", -357},
        {"(79)", -79},
        {"(1,234.50)", -1234.5},
        {"(4,120)", -4120},
        {"1", 1},
        {"2", 2},
        {"3", 3},
        {"1.200", 1200, true},
        {"50", 50},
        {"1", 1},
        {"0,45", 0.45, true},
        {"1.234,50", 1234.5, true},
        {"(75.643,95)", -75643.95, true},
        {"540,00", 540, true},
        {"61.725,00", 61725, true},
        {"(75.643,95)", -75643.95, true},
        {"(13.378,95)", -13378.95, true}},
       {"007", "012", "020"},
       {{"Account", "Description", "Amount", "Share", "Price", "Betrag", "Net"},
        {"4539", "Frozen inventory", "1,204.00", "3.1%", "$12.50", "1.234,50", "(357)"},
        {"4610", "Cold storage", "(357.00)", "-40.6%", "$1,020.00", "1.200", "(79)"},
        {"4720", "Shipping", "88,410.00", "12.5%", "$7.25", "(75.643,95)", "(1,234.50)"},
        {"4801", "Returns", "(1,234.50)", "0.4%", "$0.99", "12,50", "(4,120)"},
        {"Pos", "Ref", "Artikel", "Menge", "Einzelpreis", "Betrag"},
        {"1", "007", "Schrauben", "1.200", "0,45", "540,00"},
        {"2", "012",
         "D\xC3\xBC"
         "bel",
         "50", "1.234,50", "61.725,00"},
        {"3", "020", "Gutschrift", "1", "(75.643,95)", "(75.643,95)"},
        {"Summe", "(13.378,95)"}}},
      {"ruled-amounts.html",
       "chromium",
       {{"4539", 4539},   {"4540", 4540},        {"4541", 4541},  {"4542", 4542},          {"1,204", 1204},
        {"877", 877},     {"2,310", 2310},       {"95", 95},      {"88,410.00", 88410},    {"61,020.50", 61020.5},
        {m1234, -1234.5}, {"7,005.25", 7005.25}, {"3.1%", 0.031}, {m40, -0.406},           {e25, -0.025},
        {"12.0%", 0.12},  {"(357)", -357},       {"(79)", -79},   {"(1,234.50)", -1234.5}, {"(4,120)", -4120}},
       {},
       {{"Figures by region for the second quarter, as reported in (2) of the annex."},
        {"Code", "Region", "Units", "Revenue", "Change", "Net"},
        {"4539", "Frozen inventory", "1,204", "88,410.00", "3.1%", "(357)"},
        {"4540", "North", "877", "61,020.50", m40, "(79)"},
        {"4541", "South", "2,310", m1234, e25, "(1,234.50)"},
        {"4542", "East", "95", "7,005.25", "12.0%", "(4,120)"}}},
      {"box-rows.tbl",
       "groff",
       {{"40", 40},
        {"300", 300},
        {"2", 2},
        {"16", 16},
        {"1,250", 1250},
        {"1.25", 1.25},
        {"0.40", 0.4},
        {"12.50", 12.5},
        {"3.10", 3.1},
        {"7.75", 7.75},
        {"500", 500},
        {"75", 75},
        {"575", 575},
        {"0.02", 0.02},
        {"0.15", 0.15},
        {"0.17", 0.17}},
       {},
       {{"Item", "Count", "Weight", "Note"},
        {"Bolts", "40", "1.25", "Zinc plated, sold in bags of forty,\nreordered every spring"},
        {"Washers", "300", "0.40", "Flat"},
        {"Brackets", "2", "12.50", "Steel"},
        {"Hinges", "16", "3.10", "Brass, for the garden gate and the\nshed door"},
        {"Nails", "1,250", "7.75", "Galvanised"},
        {"Weights are in kilograms for each item as it is sold."},
        {"Rivets", "500", "0.02"},
        {"Pins", "75", "0.15"},
        {"Total", "575", "0.17"}}},
  };
}

TEST(VQExcelTablesEndToEnd, AmountsAreNumbersOfTheirOwnCells) {
  const fs::path program = vqtest::binaryDir() / "cli" / "vqpapyrant";
  std::string summary;
  Found right;
  size_t all = 0;
  for (const auto& s : Sources()) {
    SCOPED_TRACE(s.file);
    if (!Installed(s.producer)) {
      summary += fmt::format("  {:<22} ({} is not installed)\n", s.file, s.producer);
      continue;
    }
    vqtest::ScratchDir dir;
    const fs::path pdf = PrintedPDF(s, dir);
    ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << s.producer << " printed no PDF";
    const fs::path xlsx = dir / "table.xlsx", csv = dir / "tables";
    ASSERT_EQ(
        vqtest::runCommand(Quoted(program) + " -i " + Quoted(pdf) + " -f xlsx -o " + Quoted(xlsx) + " > /dev/null"), 0);
    ASSERT_EQ(vqtest::runCommand(Quoted(program) + " -i " + Quoted(pdf) + " -f csv -o " + Quoted(csv) + " > /dev/null"),
              0);
    const Found found = CheckWorkbook(s, xlsx, dir);
    EXPECT_EQ(CsvFields(csv), s.csv);
    summary +=
        fmt::format("  {:<22} {:>3} of {:>3} amounts numeric cells of the page's value, {:>3} shown as the page\n",
                    s.file, found.values, s.amounts.size(), found.shown);
    right.values += found.values;
    right.shown += found.shown;
    all += s.amounts.size();
  }
  if (all == 0) GTEST_SKIP() << "no producer is installed";
  std::printf("%s  %-22s %3zu of %3zu, %3zu shown as the page\n", summary.c_str(), "all", right.values, all,
              right.shown);
}

}  // namespace

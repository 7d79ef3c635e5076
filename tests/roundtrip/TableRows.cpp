/*
 * Turns converted outputs back into rows of cell strings, so that round-trip tests can compare
 * them with the price lists they expect. Workbook cells from ZipParts/XlsxCells, CSV fields from
 * CsvTables/CsvRows, and DOCX tables parsed with pugixml all end up in the shared Rows shape.
 * AmountOf decides which cells count as amounts, and Expected and Shown use it to render each
 * amount as "=value", the form the workbook readers give numeric cells. Described renders any Rows
 * for a failure message.
 */
#include "TableRows.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <regex>

#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace rtest {

namespace fs = std::filesystem;

namespace {
std::string Trimmed(const std::string& s) {
  // Only blanks, tabs and newlines are stripped; an empty or all-blank string makes from npos and
  // yields "".
  const size_t from = s.find_first_not_of(" \t\n"), to = s.find_last_not_of(" \t\n");
  return from == std::string::npos ? "" : s.substr(from, to - from + 1);
}

std::string Shown(const std::string& cell) {
  // fmt writes the double in its shortest form: "15,625.00" gives "=15625" and "-25.20" gives
  // "=-25.2".
  if (const auto value = AmountOf(cell)) return fmt::format("={}", *value);
  return cell;
}

// The text of a cell's own paragraphs (not those of a table nested in it).
std::string CellText(const pugi::xml_node& cell) {
  std::string text;
  // children() takes only the cell's direct paragraphs, which leaves out a nested table's text;
  // ".//w:t" then gathers every run's text inside each paragraph.
  for (const auto& p : cell.children("w:p")) {
    std::string paragraph;
    for (const auto& t : p.select_nodes(".//w:t")) paragraph += t.node().text().get();
    if (const std::string trimmed = Trimmed(paragraph); !trimmed.empty()) text += (text.empty() ? "" : " ") + trimmed;
  }
  return text;
}

// The rows of each nested table are appended only after the enclosing row's cells are all read, so
// they follow that row, and recursion handles any depth.
void TableRows(const pugi::xml_node& table, Rows& rows) {
  for (const auto& tr : table.children("w:tr")) {
    auto& row = rows.emplace_back();
    std::vector<pugi::xml_node> nested;
    for (const auto& tc : tr.children("w:tc")) {
      row.push_back(CellText(tc));
      for (const auto& inner : tc.children("w:tbl")) nested.push_back(inner);
    }
    for (const auto& inner : nested) TableRows(inner, rows);
  }
}
}  // namespace

const Rows& PriceListHead() {
  static const Rows head = {{"Item", "Quantity", "Price", "Total", "Note"},
                            {"Steel widgets", "1,250", "12.50", "15,625.00", "paid"},
                            {"Rubber gaskets", "12", "50.00", "600.00", "open"},
                            {"Returns", "-3", "8.40", "-25.20", "credit"}};
  return head;
}

const Rows& PriceListRows() {
  // The lambda builds the full list once, on first call, by copying the head and appending two
  // rows.
  static const Rows rows = [] {
    Rows all = PriceListHead();
    all.push_back(
        {"\xCE\x9C\xCE\xB1\xCF\x8D\xCF\x81\xCE\xB5\xCF\x82 "
         "\xCE\xB5\xCE\xBB\xCE\xB9\xCE\xAD\xCF\x82",
         "300", "2.10", "630.00", "paid"});
    all.push_back(
        {"\xD0\x93\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xB8 "
         "\xD1\x81\xD1\x82\xD0\xB0\xD0\xBB\xD1\x8C\xD0\xBD\xD1\x8B\xD0\xB5",
         "75", "1.20", "90.00", "open"});
    return all;
  }();
  return rows;
}

std::string WesternDigits(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Reads the byte as unsigned so it compares correctly with 0xD9 where char is signed.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    // The i + 1 check keeps b(1) inside the string.
    if (i + 1 < text.size() &&
        ((b(0) == 0xD9 && b(1) >= 0xA0 && b(1) <= 0xA9) || (b(0) == 0xDB && b(1) >= 0xB0 && b(1) <= 0xB9))) {
      // Bytes D9 A3 give '0' + 0xA3 - 0xA0, which is '3'.
      out += static_cast<char>('0' + b(1) - (b(0) == 0xD9 ? 0xA0 : 0xB0));
      ++i;
    } else if (i + 1 < text.size() && b(0) == 0xD9 && (b(1) == 0xAB || b(1) == 0xAC)) {
      out += b(1) == 0xAB ? '.' : ',';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<double> AmountOf(const std::string& cell) {
  std::string plain = std::regex_replace(WesternDigits(Trimmed(cell)), std::regex("\xE2\x88\x92"), "-");
  // A no-break, narrow no-break or thin space groups digits as a blank does.
  plain = std::regex_replace(plain, std::regex("\xC2\xA0|\xE2\x80\xAF|\xE2\x80\x89"), " ");
  // The static patterns are compiled once for every call.
  static const std::regex english(R"(-?[0-9]{1,3}(,[0-9]{3})*(\.[0-9]+)?)");
  static const std::regex lakhs(R"(-?[0-9]{1,2}(,[0-9]{2})+,[0-9]{3}(\.[0-9]+)?)");
  // Digits grouped by a full stop or by blanks (each group of three after
  // the first), or not grouped, before a decimal comma. Any other blank
  // parts two figures: "12 3,50" is no amount.
  static const std::regex european(R"(-?[0-9]{1,3}((\.[0-9]{3})*|( [0-9]{3})*|[0-9]*)(,[0-9]+)?)");
  // English is tried first, so "1.250" gives 1.25. For "1,23,456.78", lakhs matches and dropping
  // the commas leaves 123456.78.
  if (std::regex_match(plain, english) || std::regex_match(plain, lakhs))
    return std::stod(std::regex_replace(plain, std::regex(","), ""));
  // "-1.250,75" fails both patterns above and matches here: dots and blanks go, leaving
  // "-1250,75", and the comma becomes a point, giving -1250.75.
  if (std::regex_match(plain, european))
    return std::stod(std::regex_replace(std::regex_replace(plain, std::regex("\\.| "), ""), std::regex(","), "."));
  return std::nullopt;
}

Rows Expected(const Rows& rows, bool numbers) {
  Rows out;
  for (const auto& row : rows) {
    auto& r = out.emplace_back();
    for (const auto& c : row) r.push_back(numbers ? Shown(c) : c);
  }
  return out;
}

// A row begins each time the sheet or the row number differs from the previous cell's, so this
// relies on XlsxCells yielding each row's cells together.
Rows WorkbookRows(const fs::path& xlsx, const std::function<std::string(double, const std::string&)>& number) {
  Rows rows;
  std::pair<size_t, int> current{0, -1};
  for (const auto& c : vqtest::XlsxCells(vqtest::ZipParts(xlsx))) {
    // "C12" gives 12, the digits after the column letters.
    const int row = std::stoi(c.reference.substr(c.reference.find_first_of("0123456789")));
    if (rows.empty() || current != std::pair{c.sheet, row}) {
      current = {c.sheet, row};
      rows.emplace_back();
    }
    if (c.number) rows.back().push_back(number ? number(c.value, Trimmed(c.shown)) : fmt::format("={}", c.value));
    else if (const std::string t = Trimmed(c.shown); !t.empty()) rows.back().push_back(t);
  }
  // Drops rows whose cells were all blank text.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r.empty(); }), rows.end());
  return rows;
}

Rows CsvFields(const fs::path& folder) {
  Rows rows;
  for (const auto& table : vqtest::CsvTables(folder)) {
    for (auto& row : vqtest::CsvRows(vqtest::readFile(table))) {
      std::vector<std::string> fields;
      for (const auto& f : row)
        if (const std::string t = Trimmed(f); !t.empty()) fields.push_back(t);
      if (!fields.empty()) rows.push_back(std::move(fields));
    }
  }
  return rows;
}

namespace {
// `rows` without the empty cells at the end of each row, and without rows
// that hold nothing.
Rows Trailed(Rows rows) {
  for (auto& row : rows)
    while (!row.empty() && row.back().empty()) row.pop_back();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r.empty(); }), rows.end());
  return rows;
}
}  // namespace

Rows WorkbookGrid(const fs::path& xlsx) {
  Rows rows;
  std::pair<size_t, int> current{0, -1};
  for (const auto& c : vqtest::XlsxCells(vqtest::ZipParts(xlsx))) {
    const size_t digits = c.reference.find_first_of("0123456789");
    const int row = std::stoi(c.reference.substr(digits));
    size_t column = 0;
    // Column letters are read base 26 from 1: "AB" is 1 * 26 + 2 = 28. Uppercase letters are
    // assumed.
    for (size_t i = 0; i < digits; ++i) column = column * 26 + static_cast<size_t>(c.reference[i] - 'A' + 1);
    if (rows.empty() || current != std::pair{c.sheet, row}) {
      current = {c.sheet, row};
      rows.emplace_back();
    }
    // Skipped columns are filled with "", and column - 1 below turns the 1-based column into an
    // index.
    if (rows.back().size() < column) rows.back().resize(column);
    rows.back()[column - 1] = c.number ? fmt::format("={}", c.value) : Trimmed(c.shown);
  }
  return Trailed(std::move(rows));
}

Rows CsvGrid(const fs::path& folder) {
  Rows rows;
  for (const auto& table : vqtest::CsvTables(folder))
    for (auto& row : vqtest::CsvRows(vqtest::readFile(table))) {
      auto& r = rows.emplace_back();
      for (const auto& f : row) r.push_back(Trimmed(f));
    }
  return Trailed(std::move(rows));
}

Rows DocxTableRows(const std::string& documentXml) {
  pugi::xml_document doc;
  Rows rows;
  // parse_ws_pcdata keeps whitespace-only text nodes, so a run holding only a blank still counts.
  // Unparsable XML yields no rows.
  if (!doc.load_string(documentXml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return rows;
  // Only outermost tables are chosen here; TableRows reaches nested ones itself, so no table is
  // read twice.
  for (const auto& table : doc.select_nodes("//w:tbl[not(ancestor::w:tbl)]")) TableRows(table.node(), rows);
  return rows;
}

std::string Described(const Rows& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (const auto& c : r) out += "[" + c + "] ";
    out += "\n";
  }
  return out;
}

}  // namespace rtest

#pragma once
// The rows of the tables a converted file holds, cell by cell, for the
// round trips that print tables: a workbook's and a CSV folder's rows, and
// the rows of a DOCX's tables.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rtest {

using Rows = std::vector<std::vector<std::string>>;

// The price list of the sources in tables/ that rule it around its cells
// or across, as the page shows it: its head and first three rows, and all
// of it (a Greek and a Cyrillic row after those).
const Rows& PriceListHead();
const Rows& PriceListRows();

// An amount as an English, German, French, Russian or Indian page shows it
// ("15,625.00", "-3", "-1.250,75", "\u22121\u202F250,75", "1\u00A0250,75",
// "1,23,456.78"), in Western or Arabic-Indic digits; its value. A figure
// both read ("1.250") is read as English. A blank, a no-break, narrow
// no-break or thin space only groups digits by three after the first
// group; a cell with any other ("12 3,50") is no amount.
std::optional<double> AmountOf(const std::string& cell);
// `text` with its Arabic-Indic and Eastern Arabic-Indic digits Western,
// the Arabic decimal separator a point and its thousands separator a comma.
std::string WesternDigits(const std::string& text);
// The rows a spreadsheet must hold: with `numbers`, each amount as
// "=value" (a numeric cell of the value), text as it stands.
Rows Expected(const Rows& rows, bool numbers);
// The workbook's cells that hold something, row by row, a number as
// "=value" (or as `number` writes it, given the value and the text its
// format shows), blanks at either end of a text left out.
Rows WorkbookRows(const std::filesystem::path& xlsx,
                  const std::function<std::string(double value, const std::string& shown)>& number = {});
// The non-empty fields of every row of the CSV tables, in page order.
Rows CsvFields(const std::filesystem::path& folder);
// Every row of the workbook and of the CSV tables that holds something,
// cell by cell from the first column, an empty cell as "" (none after the
// row's last); in the workbook a number as "=value".
Rows WorkbookGrid(const std::filesystem::path& xlsx);
Rows CsvGrid(const std::filesystem::path& folder);
// The rows of every table of a DOCX's main part, each cell's paragraphs
// joined by a blank, nested tables' rows after their cell's.
Rows DocxTableRows(const std::string& documentXml);
// The rows as "[cell] [cell]" lines, for a failure's message.
std::string Described(const Rows& rows);

}  // namespace rtest

// Tables of shapes the price-list round trips leave out, as producers print
// them (the sheet-* sources in tables/), converted to XLSX and CSV by the
// command-line program: Calc's grid lines with a title merged across and a
// name wrapped in its cell, Writer's table ruled only under its head in
// French, tbl's box with a title and a head spanned over two columns above
// a double rule, booktabs with a head spanned over two columns and ruled
// under it alone, ReportLab's and the browsers' rows told apart by
// backgrounds instead of rules, with cells spanning rows and columns, run
// onto a second page under their head repeated; the browsers' ledger ruled
// under each row, its items wrapped onto lines below, with currency signs
// users meet, dates, and negative amounts in parentheses and with a minus
// sign; and the browsers' Hebrew and Arabic tables of a right-to-left page,
// whose minus signs, brackets and currency signs Chromium paints on the far
// side of their figures and WeasyPrint where they are written. Invoices of
// ReportLab, Chromium and Writer and a German list, whose total rows leave
// their first cells or a quantity empty, a soil survey whose cells wrap in
// two columns, an Indian statement grouped in lakhs and crores, Arabic
// price lists in Arabic-Indic digits (Chromium's <table dir="rtl">,
// Writer's right-to-left table) and a ledger of whole losses in
// parentheses beside counts are read cell by cell in their columns: every
// value under its head, empty cells kept, no row of the page two. So is an
// invoice set without rules or padding, its cells a point or two apart,
// its descriptions wrapped (the other cells centred on them by the
// browsers, set at their top by ReportLab, Writer and pdfLaTeX).
//
// Every row of the page must be a row of the sheet, every cell a cell of
// its own, every word once and in order. Every amount must be a numeric
// cell of the page's value (thousands separators, currency signs, per
// cents, negative amounts, decimal commas), whose number format shows it
// as the page does; the CSV holds each cell as the page writes it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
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

// A currency sign at either end of an amount, a blank or none apart.
const std::regex kCurrencySign(
    "^(\\$|\u20AC|\u00A3|\u00A5|\u20B9|\u20BD|\u20AA|CHF|kr|z\u0142|Rs\\.) ?|"
    " ?(\\$|\u20AC|\u00A3|\u00A5|\u20B9|\u20BD|\u20AA|CHF|kr|z\u0142)$");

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
  plain = std::regex_replace(plain, std::regex("%"), "");
  // The sign after the minus ("-$310.20") or before it ("CHF -420.75").
  if (plain.rfind('-', 0) == 0) plain = "-" + std::regex_replace(plain.substr(1), kCurrencySign, "");
  plain = std::regex_replace(plain, kCurrencySign, "");
  if (plain.size() > 2 && plain.front() == '(' && plain.back() == ')') {
    plain = plain.substr(1, plain.size() - 2);
    negative = true;
  }
  plain = std::regex_replace(plain, std::regex("^ +| +$"), "");
  if (plain.rfind("- ", 0) == 0) plain.erase(1, 1);
  auto value = rtest::AmountOf(plain);
  if (!value) return std::nullopt;
  if (negative) *value = -*value;
  // A per cent's value as its cell holds it, rounded as its text is.
  if (percent) *value = std::stod(fmt::format("{:.12g}", *value / 100));
  return value;
}

// How a cell showing `cell` on the page reads in English: the decimal point
// a point, digit groups parted by commas, a minus a hyphen, and no blanks.
std::string InEnglish(const std::string& cell) {
  std::string plain = std::regex_replace(rtest::WesternDigits(cell), std::regex(kMinus), "-");
  plain = std::regex_replace(plain, std::regex(kNarrowSpace + "|" + kNoBreakSpace), " ");
  if (EuropeanAmount(plain)) {
    plain = std::regex_replace(plain, std::regex("([0-9])[ .]([0-9]{3})"), "$1,$2");
    plain = std::regex_replace(plain, std::regex("([0-9]{3})[ .]([0-9]{3})"), "$1,$2");
    plain = std::regex_replace(plain, std::regex(",([0-9]{1,2})\\b"), ".$1");
  }
  return std::regex_replace(plain, std::regex(" "), "");
}

// A fault the converter still has with a case: why it is left, and the
// page's rows as the converter reads them while it lasts, made from the
// right ones. The case is reported and skipped while it reads them so; it
// fails once mended, and fails as any case does when it reads them any
// other way.
struct Fault {
  const char* why = nullptr;
  Rows (*read)(Rows) = nullptr;
};

struct Case {
  const char* name;
  const char* file;
  Producer producer;
  Rows rows;  // every row of the page with something in it, page after page
  // The rows give every cell from the first column, an empty one as "":
  // each cell must stand in its column, under its head.
  bool inColumns = false;
  Fault fault = {};       // in the values, the numbers as shown and the CSV
  Fault shownFault = {};  // in how the numbers are shown alone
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

// The budget of sheet-zebra-spans.html, its two-row head repeated before
// the row of `secondPage`.
Rows Budget(const std::string& secondPage) {
  const auto euro = [](const std::string& amount) { return kEuro + amount; };
  const auto less = [](const std::string& amount) { return kMinus + kEuro + amount; };
  const Rows head = {{"Port", "Ledger", "Amounts", "Share"}, {"Budget", "Actual"}};
  const Rows body = {{"Dover", "Moorings", euro("12,400.00"), euro("11,875.50"), "42.5%"},
                     {"Cranes", euro("3,150.00"), less("420.75"), kMinus + "1.5%"},
                     {"\xCE\xA0\xCE\xB5\xCE\xB9\xCF\x81\xCE\xB1\xCE\xB9\xCE\xAC\xCF\x82", "Fuel", euro("980.25"),
                      euro("1,010.00"), "36.1%"},
                     {"\xD0\x9C\xD1\x83\xD1\x80\xD0\xBC\xD0\xB0\xD0\xBD\xD1\x81\xD0\xBA", "Pilotage", euro("640.00"),
                      euro("0.00"), "0%"},
                     {"\xE4\xB8\x8A\xE6\xB5\xB7\xE6\xB8\xAF", "Moorings", euro("8,210.40"), euro("8,003.10"), "12.0%"},
                     {"Haifa", "Cranes", euro("2,705.00"), euro("2,990.35"), "7.25%"},
                     {"Mersin", "Fuel", euro("1,118.60"), less("96.40"), kMinus + "0.5%"},
                     {"Rotterdam", "Pilotage", euro("4,480.00"), euro("4,512.80"), "3.3%"},
                     {"Gda\xC5\x84sk", "Moorings", euro("1,905.00"), euro("1,887.25"), "1.2%"},
                     {"Lisboa", "Cranes", euro("760.35"), euro("790.00"), "0.8%"},
                     {"Tallinn", "Fuel", euro("515.10"), euro("498.90"), "0.4%"},
                     {"Valletta", "Pilotage", euro("322.00"), euro("340.50"), "0.3%"},
                     {"Bergen", "Moorings", euro("2,040.00"), euro("2,100.00"), "1.9%"},
                     {"Cork", "Cranes", euro("1,230.00"), euro("1,199.99"), "1.1%"}};
  Rows rows = head;
  for (const auto& row : body) {
    if (row.front() == secondPage) rows.insert(rows.end(), head.begin(), head.end());
    rows.push_back(row);
  }
  return rows;
}

const Rows kAccounts = {{"Account", "Amounts", "Share"},
                        {"Budget", "Actual"},
                        {"Moorings", "12,400.00", "11,875.50", "42.5%"},
                        {"Cranes", "3,150.00", "(420.75)", "-1.5%"},
                        {"Fuel", "980.25", "1,010.00", "36.1%"},
                        {"Pilotage", "640.00", "0.00", "0%"}};

// An amount as a French page sets it: a narrow no-break space between
// digit groups, a no-break space before the euro or per cent sign.
std::string French(const std::string& amount) {
  std::string out = std::regex_replace(amount, std::regex("([0-9]) ([0-9]{3})"), "$1" + kNarrowSpace + "$2");
  return std::regex_replace(out, std::regex(" "), kNoBreakSpace);
}

// The ledger of sheet-amount-kinds.html: currency signs before and after
// their amounts and in a column of their own, negative amounts in
// parentheses and with a minus sign, per cents, dates, wrapped items.
const Rows kLedger = {{"Date", "Item", "Sign", "Amount", "Charged", "Change"},
                      {"2026-03-14", "Steel bollards\nfor the quay", "£", "1,250.00", "£1,250.00", "12.5%"},
                      {"15/03/2026", "Brass hinges", "CHF", "(420.75)", "CHF " + kMinus + "420.75", "(1.5%)"},
                      {"16.03.2026", "Mooring ropes", "¥", "12,400", "¥12,400", kMinus + "3.2%"},
                      {"17 Mar 2026", "Cranes on rails\nand their\ntracks", "₹", "3,150.50", "₹ 3,150.50", "0.5%"},
                      {"2026-03-18", "Fuel", "kr", kMinus + "980.25", kMinus + "980.25 kr", "0%"},
                      {"2026-03-19", "Pilotage", "zł", "640.00", "640.00 zł", "7.25%"},
                      {"2026-03-20", "Tugs", "₽", "(8,210.40)", "8,210.40₽", "100%"}};

// sheet-sign-heads.html: a heading of a currency and a year alone, which
// stays text over a column of names, and amounts written with "Rs.".
const Rows kSignHeads = {{"EUR 2024"},
                         {"Port", "Item", "Charged"},
                         {"Dover", "Moorings", "Rs. 1,234.50"},
                         {"Haifa", "Cranes", "Rs. 96.40"},
                         {"Mersin", "Fuel", "Rs.12,400.00"},
                         {"Cork", "Pilotage", "Rs. 3,150.75"}};

// The two tables of sheet-rtl-amounts.html as they stand on the page, from
// its left: a sheet keeps a page's columns so, each cell's text in reading
// order, its amounts as written.
const Rows kRightToLeftTables = {{"שינוי", "סה״כ", "מחיר", "כמות", "פריט"},
                                 {"12.5%", "15,625.00", "12.50", "1,250", "מעקות פלדה"},
                                 {kMinus + "4.5%", "(630.00)", "2.10", "300", "צירי פליז"},
                                 {"0%", kMinus + "1,200.00", "₪ 16.00", "75", "חבלי עגינה"},
                                 {"الحصة", "المبلغ", "البند"},
                                 {"42.5%", "760.35", "حبال الإرساء"},
                                 {"(1.5%)", kMinus + "3,150.50", "رافعات الميناء"},
                                 {"36.1%", "980.25", "الوقود"}};

// The invoice of sheet-invoice.*: its total rows leave the code, quantity
// and price empty, one item row the quantity and price.
const Rows kInvoice = {{"Invoice 2026-117 to the Port of Mersin"},
                       {"Code", "Description", "Qty", "Unit price", "Amount"},
                       {"A-100", "Steel bollards", "1,250", "12.50", "15,625.00"},
                       {"B-220", "Brass hinges", "300", "2.10", "630.00"},
                       {"C-310", "Harbour survey", "", "", "2,487,644.80"},
                       {"D-415", "Mooring ropes", "75", "16.00", "1,200.00"},
                       {"", "Loyalty discount 5%", "", "", "(124,382.24)"},
                       {"", "Subtotal", "", "", "2,375,717.56"},
                       {"", "VAT 20%", "", "", "475,143.51"},
                       {"", "Total due", "", "", "2,850,861.07"},
                       {"Payment is due within thirty days of the invoice date."}};
// sheet-summe.fodt: a German list whose sum leaves the quantity empty.
const Rows kSumme = {{"Lieferung 2026-117 an den Hafen Mersin"},
                     {"Artikel", "Menge", "Betrag"},
                     {"Schrauben M8", "450", "202,50"},
                     {"Muttern M8", "800", "96,00"},
                     {"Stahltr\u00E4ger", "12", "9.888,80"},
                     {"Summe", "", "10.187,30"},
                     {"Zahlbar innerhalb von drei\u00DFig Tagen."}};

// sheet-wrapped.html: each soil's material and drainage wrap in their
// cells, in some rows both; every row of the table is one row.
const Rows kSoils = {
    {"Symbol", "Soil name", "Soil material", "Drainage", "Slope"},
    {"Ab", "Alden", "silty lake deposits", "very poorly drained, high ground water table", "0-3"},
    {"Ar", "Arkport", "sandy deltaic deposits", "well drained", "3-8"},
    {"Ca", "Canandaigua", "silty lake deposits", "poorly drained, high ground water table", "0-3"},
    {"Cn", "Collamer", "silt loam", "moderately well drained", "2-6"},
    {"Ed", "Edwards", "marl over muck", "very poorly drained", "0-2"},
    {"Hf", "Hilton", "calcareous glacial till", "moderately well drained", "3-8"},
    {"Lm", "Lima", "loamy glacial till deposits", "moderately well drained, seasonal wetness", "0-3"},
    {"Ma", "Madrid", "sandy loam", "well drained", "8-15"},
    {"Ni", "Niagara", "silty lake deposits", "somewhat poorly drained, high ground water table", "0-3"},
    {"Od", "Odessa", "clayey lake deposits", "somewhat poorly drained", "0-2"},
    {"Pa", "Palmyra", "gravelly outwash", "well drained", "3-8"}};

// sheet-rupees.html: amounts grouped in lakhs and crores, a debit or a
// credit left empty in every row.
const Rows kRupees = {{"Statement of account, March 2026"},
                      {"Date", "Particulars", "Debit", "Credit", "Balance"},
                      {"01-03-2026", "Opening balance", "", "", "12,34,567.00"},
                      {"04-03-2026", "Cheque 204518", "1,23,456.78", "", "11,11,110.22"},
                      {"09-03-2026", "Transfer from Mumbai", "", "\u20B9 4,56,789.50", "15,67,899.72"},
                      {"15-03-2026", "Rent", "Rs. 1,00,000", "", "14,67,899.72"},
                      {"21-03-2026", "Bank charges", "Rs. 1,234.50", "", "14,66,665.22"},
                      {"31-03-2026", "Interest", "", "\u20B9 1,08,77,013.68", "1,23,43,678.90"}};

// sheet-arabic-digits.*, from the page's left: amounts in Arabic-Indic
// digits, the total leaving quantity and price empty.
const Rows kArabicDigits = {
    {"\u0627\u0644\u0645\u0628\u0644\u063A", "\u0627\u0644\u0633\u0639\u0631", "\u0627\u0644\u0643\u0645\u064A\u0629",
     "\u0627\u0644\u0628\u0646\u062F"},
    {"\u0665\u0664\u0666\u066B\u0660\u0660", "\u0664\u0665\u066B\u0665\u0660", "\u0661\u0662",
     "\u062D\u0628\u0627\u0644 \u0627\u0644\u0625\u0631\u0633\u0627\u0621"},
    {"\u0661\u0660\u066C\u0660\u0662\u0663\u066B\u0663\u0660", "\u0663\u066C\u0663\u0664\u0661\u066B\u0661\u0660",
     "\u0663", "\u0631\u0627\u0641\u0639\u0627\u062A \u0627\u0644\u0645\u064A\u0646\u0627\u0621"},
    {"\u06F6\u06F8\u066B\u06F0\u06F0", "\u06F0\u066B\u06F6\u06F8", "\u0661\u0660\u0660",
     "\u0627\u0644\u0648\u0642\u0648\u062F"},
    {"\u0661\u0660\u066C\u0666\u0663\u0667\u066B\u0663\u0660", "", "", "\u0627\u0644\u0645\u062C\u0645\u0648\u0639"}};

// sheet-tight-invoice.*: an invoice without rules whose cells nearly touch
// (a quantity a point and a half before its amount), its descriptions
// wrapped in their column, the total row leaving the item and quantity
// empty. The HTML has a second one, narrower, on a page of its own, whose
// descriptions wrap onto two to five lines.
const Rows kTightInvoice = {
    {"Invoice 2041"},
    {"Item", "Description", "Quantity", "Amount"},
    {"A-100", "Steel hinges for the east gate, galvanised, with screws and plates", "12", "1,240.50"},
    {"A-220", "Oak planks", "40", "3,600.00"},
    {"B-310", "Paint for the railings, two coats, marine grade and slow drying in cold weather", "8", "512.75"},
    {"C-005", "Delivery", "1", "95.00"},
    {"", "Total", "", "5,448.25"}};
// The .tex spells it the way its dictionary knows, which pdfLaTeX breaks
// at a line's end with a hyphen ("galva-" / "nized").
const Rows kTightInvoiceHyphenated = [] {
  Rows rows = kTightInvoice;
  rows[2][1] = "Steel hinges for the east gate, galvanized, with screws and plates";
  return rows;
}();
const Rows kTightInvoices =
    With({kTightInvoice,
          {{"Item", "Description", "Quantity", "Amount"},
           {"D-410", "Brass padlocks with two keys each", "6", "87.30"},
           {"E-120", "Gravel for the yard path, washed and graded, delivered in bulk bags", "3", "264.00"},
           {"F-007", "Labour", "14", "560.00"},
           {"G-330", "Hinge pins, stainless, in assorted lengths for the old doors of the barn", "25", "1,012.50"},
           {"", "Total", "", "1,923.80"}}});

// sheet-losses.py: a loss every year, whole numbers in parentheses, beside
// grouped counts.
const Rows kLosses = {{"Region", "Visitors", "Change"}, {"North", "77,145", "(725)"}, {"South", "61,310", "(357)"},
                      {"East", "48,902", "(781)"},      {"West", "52,077", "(477)"},  {"Islands", "9,414", "(79)"}};

std::vector<Case> Cases() {
  return {
      {"calc_grid_merged_wrapped",
       "sheet-grid-merged.fods",
       Producer::LibreOffice,
       {{"Quarterly sales by region"},
        {"Region", "Units", "Revenue", "Change"},
        {"North", "1,250", "$15,625.00", "12.5%"},
        {"Harbour stores\nand outer\nislands", "310", "$4,980.50", "-4.5%"},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "86", "-$310.20", "3.2%"},
        {"\xE5\x8D\x8E\xE5\x8D\x97\xE5\x9C\xB0\xE5\x8C\xBA", "12,400", "$120,400.75", "150.0%"}}},
      {"writer_rule_under_head_french",
       "sheet-header-rule.fodt",
       Producer::LibreOffice,
       {{"Article", "Quantit\xC3\xA9", "Montant", "Remise"},
        {"Bornes d\xE2\x80\x99"
         "amarrage",
         French("1 250"), French("15 625,00 \u20AC"), French("12,5 %")},
        {"\xCE\x9C\xCE\xB1\xCF\x8D\xCF\x81\xCE\xB5\xCF\x82 \xCE\xB5\xCE\xBB\xCE\xB9\xCE\xAD\xCF\x82", "300",
         French("630,40 \u20AC"), French("5 %")},
        {"\xD0\x93\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xB8 \xD1\x81\xD1\x82\xD0\xB0\xD0\xBB\xD1\x8C\xD0\xBD\xD1\x8B\xD0\xB5",
         "75", kMinus + French("1 250,75 \u20AC"), French("0 %")},
        {"\xD7\x9E\xD7\xA2\xD7\xA7\xD7\x95\xD7\xAA \xD7\xA4\xD7\x9C\xD7\x93\xD7\x94", "4", French("3 120,80 \u20AC"),
         French("7,5 %")},
        {"\xD9\x85\xD8\xB1\xD8\xB3\xD8\xA7\xD8\xA9 \xD8\xAD\xD8\xAF\xD9\x8A\xD8\xAF", "40", French("760,35 \u20AC"),
         French("10 %")}}},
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
      {"weasyprint_zebra_spans_two_pages", "sheet-zebra-spans.html", Producer::WeasyPrint, Budget("Lisboa")},
      {"chromium_zebra_spans_two_pages", "sheet-zebra-spans.html", Producer::Chromium, Budget("Valletta")},
      {"chromium_ledger_signs_dates_wrapped", "sheet-amount-kinds.html", Producer::Chromium, kLedger},
      {"weasyprint_ledger_signs_dates_wrapped", "sheet-amount-kinds.html", Producer::WeasyPrint, kLedger},
      {"chromium_sign_heads_rupees", "sheet-sign-heads.html", Producer::Chromium, kSignHeads},
      {"weasyprint_sign_heads_rupees", "sheet-sign-heads.html", Producer::WeasyPrint, kSignHeads},
      {"chromium_right_to_left_amounts", "sheet-rtl-amounts.html", Producer::Chromium, kRightToLeftTables},
      // WeasyPrint paints a cell of figures alone left to right.
      {"weasyprint_right_to_left_amounts", "sheet-rtl-amounts.html", Producer::WeasyPrint, kRightToLeftTables},
      {"reportlab_invoice_totals_in_columns", "sheet-invoice.py", Producer::ReportLab, kInvoice, true},
      {"chromium_invoice_totals_in_columns", "sheet-invoice.html", Producer::Chromium, kInvoice, true},
      {"writer_invoice_totals_in_columns", "sheet-invoice.fodt", Producer::LibreOffice, kInvoice, true},
      {"writer_sum_under_its_amounts", "sheet-summe.fodt", Producer::LibreOffice, kSumme, true},
      {"chromium_wrapped_cells", "sheet-wrapped.html", Producer::Chromium, kSoils, true},
      {"weasyprint_wrapped_cells", "sheet-wrapped.html", Producer::WeasyPrint, kSoils, true},
      {"chromium_lakhs_and_crores", "sheet-rupees.html", Producer::Chromium, kRupees, true},
      {"weasyprint_lakhs_and_crores", "sheet-rupees.html", Producer::WeasyPrint, kRupees, true},
      {"chromium_arabic_indic_digits", "sheet-arabic-digits.html", Producer::Chromium, kArabicDigits, true},
      {"writer_arabic_indic_digits", "sheet-arabic-digits.fodt", Producer::LibreOffice, kArabicDigits, true},
      {"reportlab_whole_losses_in_parentheses", "sheet-losses.py", Producer::ReportLab, kLosses, true},
      // Chromium and WeasyPrint centre a row's cells on its wrapped
      // description, ReportLab sets them at its top.
      {"chromium_tight_invoice_wrapped", "sheet-tight-invoice.html", Producer::Chromium, kTightInvoices, true},
      {"weasyprint_tight_invoice_wrapped", "sheet-tight-invoice.html", Producer::WeasyPrint, kTightInvoices, true},
      {"reportlab_tight_invoice_wrapped", "sheet-tight-invoice.py", Producer::ReportLab, kTightInvoice, true},
      {"writer_tight_invoice_wrapped", "sheet-tight-invoice.fodt", Producer::LibreOffice, kTightInvoice, true},
      {"pdflatex_tight_invoice_wrapped", "sheet-tight-invoice.tex", Producer::PdfLatex, kTightInvoiceHyphenated, true},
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

// The rows without their empty cells.
Rows Filled(Rows rows) {
  for (auto& row : rows) std::erase(row, std::string());
  return rows;
}

// The rows with every no-break and narrow no-break space a blank.
Rows WithBlanks(Rows rows) {
  for (auto& row : rows)
    for (auto& cell : row) cell = std::regex_replace(cell, std::regex(kNarrowSpace + "|" + kNoBreakSpace), " ");
  return rows;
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
  const Rows rows = Filled(c.rows);
  // Each number as its format shows it, in English.
  const Rows shown = rtest::WorkbookRows(xlsx, [](double, const std::string& text) { return InEnglish(text); });
  // Each of the three readings is right, reads as a known fault of the
  // case leaves it, or is wrong.
  std::vector<const char*> faultsLeft;
  const auto check = [&](const char* what, const Rows& got, const std::function<Rows(const Rows&)>& want,
                         std::initializer_list<const Fault*> faults) {
    const bool right = got == want(rows);
    std::printf("  %-34s %s %s\n", c.name, what, right ? "ok" : "fails");
    for (const Fault* fault : faults) {
      if (!fault->why) continue;
      if (right) {
        ADD_FAILURE() << "mended: drop the fault noted for " << c.name << " (" << what << ")";
        return;
      }
      if (got == want(fault->read(rows))) {
        faultsLeft.push_back(fault->why);
        return;
      }
    }
    EXPECT_TRUE(right) << what << ":\n" << rtest::Described(got);
  };
  check("xlsx", values, [](const Rows& rows) { return Expected(rows, false); }, {&c.fault});
  check("shown", shown, [](const Rows& rows) { return Expected(rows, true); }, {&c.fault, &c.shownFault});
  // A page's no-break spaces may be drawn as, and read back as, blanks.
  check("csv", WithBlanks(fields), [](const Rows& rows) { return WithBlanks(rows); }, {&c.fault});
  if (c.inColumns) {
    // Every cell in its column, empty ones kept: an amount under its head.
    const Rows grid = rtest::WorkbookGrid(xlsx), csvGrid = WithBlanks(rtest::CsvGrid(csv));
    EXPECT_EQ(grid, Expected(c.rows, false)) << "xlsx columns:\n" << rtest::Described(grid);
    EXPECT_EQ(csvGrid, WithBlanks(c.rows)) << "csv columns:\n" << rtest::Described(csvGrid);
  }
  std::string why;
  for (const char* fault : faultsLeft)
    if (why.find(fault) == std::string::npos) why += std::string("\nfault left: ") + fault;
  // A case read wrong as a whole is skipped while its fault lasts; one that
  // only shows some numbers otherwise passes, noting it.
  if (std::find(faultsLeft.begin(), faultsLeft.end(), c.fault.why) != faultsLeft.end() && !HasFailure())
    GTEST_SKIP() << why;
  if (!why.empty()) std::printf("  %-34s%s\n", c.name, why.c_str());
}

INSTANTIATE_TEST_SUITE_P(Producers, SpreadsheetTablesEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

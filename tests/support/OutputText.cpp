/*
 * Turns the files a program writes (DOCX, XLSX, PPTX, HTML, RTF, CSV and plain text) into plain
 * text that tests can compare. The three Office formats are unzipped into a map from part name to
 * bytes, and their XML is parsed with pugixml and walked recursively. HTML, RTF and CSV are read
 * whole and scanned by hand. Across the walks, a paragraph or row ends with a newline and a table
 * cell with a tab. OutputText picks the reader by a format name, and finer views reuse the same
 * walks: DOCX paragraphs with a break flag, XLSX cells with their numbers, per-shape PPTX text and
 * CSV rows.
 */
#include "support/OutputText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace vqtest {

namespace {

// Reads in binary mode so line ends reach the readers exactly as stored; a file that cannot be
// opened throws OutputTextError.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OutputTextError("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ICU encodes the single code point as UTF-8 and appends it to `out`.
void AppendCodePoint(std::string& out, UChar32 c) { icu::UnicodeString(c).toUTF8String(out); }

// `what` only names the part in the error message.
pugi::xml_document ParseXml(const std::string& xml, const std::string& what) {
  pugi::xml_document doc;
  // A text element of blanks alone (<w:t xml:space="preserve"> </w:t>, the
  // word gap of a line written a run per word) is text, not layout.
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    throw OutputTextError(what + " is not well-formed XML");
  return doc;
}

// Looks a part up by its exact name inside the package; a missing part throws instead of yielding
// empty text, so a test fails with the part's name.
const std::string& Part(const std::map<std::string, std::string>& parts, const std::string& name) {
  auto it = parts.find(name);
  if (it == parts.end()) throw OutputTextError("the package has no " + name);
  return it->second;
}

// The part a relationship of `relsPart` (a folder's _rels/x.rels) points at,
// by its id, as a name inside the package.
std::string RelationshipTarget(const std::map<std::string, std::string>& parts, const std::string& relsPart,
                               const std::string& folder, const std::string& id) {
  // The relationships part is parsed again on every call.
  const auto rels = ParseXml(Part(parts, relsPart), relsPart);
  for (const auto& rel : rels.child("Relationships").children("Relationship")) {
    if (id != rel.attribute("Id").value()) continue;
    std::string target = rel.attribute("Target").value();
    // A target starting with '/' is taken from the package root with the slash dropped; any other
    // target is joined to `folder`, e.g. "xl/" and "worksheets/sheet1.xml" give
    // "xl/worksheets/sheet1.xml".
    return target.rfind('/', 0) == 0 ? target.substr(1) : folder + target;
  }
  // An id with no matching Relationship throws rather than returning an empty name.
  throw OutputTextError(relsPart + " has no relationship " + id);
}

// ---- DOCX ----

void WalkDocx(const pugi::xml_node& node, std::string& out) {
  // Depth-first, so text comes out in document order.
  for (const auto& child : node.children()) {
    const std::string_view name = child.name();
    // Property elements, the fallback half of alternate content (so its choice is read only once),
    // field instructions and deleted text are skipped because none of them is text the reader
    // sees.
    if (name == "mc:Fallback" || name == "w:pPr" || name == "w:rPr" || name == "w:tblPr" || name == "w:trPr" ||
        name == "w:tcPr" || name == "w:sectPr" || name == "w:tblGrid" || name == "w:instrText" || name == "w:delText")
      continue;
    if (name == "w:t") {
      out += child.text().get();
    } else if (name == "w:tab") {
      out += '\t';
    } else if (name == "w:br" || name == "w:cr") {
      out += '\n';
    } else if (name == "w:noBreakHyphen") {
      out += '-';
    } else {
      // A text box inside a run is set apart from the text around it.
      const bool box = name == "w:txbxContent";
      // The order gives a table cell holding the paragraph "a" the text "a\n\t": the paragraph's
      // newline comes first, then the cell's tab.
      if (box) out += '\n';
      WalkDocx(child, out);
      if (box || name == "w:p") out += '\n';
      if (name == "w:tc") out += '\t';
    }
  }
}

// The paragraphs below `node`; `open` holds the paragraphs being read, the
// innermost last, and `pendingBreak` tells of a break no text has followed
// yet.
void WalkDocxParagraphs(const pugi::xml_node& node, std::vector<DocxParagraph>& out, std::vector<DocxParagraph>& open,
                        bool& pendingBreak) {
  // Text that arrives while no paragraph is open is dropped.
  auto add = [&](const std::string& text) {
    if (open.empty()) return;
    DocxParagraph& paragraph = open.back();
    // The pending break is handed to a paragraph only with its first word, so blank runs before it
    // do not use it up. For example, a page break, then " ", then "Title" sets afterBreak on that
    // paragraph when "Title" arrives.
    if (!SplitWords(text).empty() && SplitWords(paragraph.text).empty()) {
      paragraph.afterBreak = pendingBreak;
      pendingBreak = false;
    }
    paragraph.text += text;
  };
  for (const auto& child : node.children()) {
    const std::string_view name = child.name();
    if (name == "mc:Fallback" || name == "w:instrText" || name == "w:delText" || name == "w:rPr") continue;
    // Page and column breaks only mark the next paragraph; any other break is a line end within
    // the text.
    if (name == "w:br") {
      const std::string_view type = child.attribute("w:type").value();
      if (type == "page" || type == "column") pendingBreak = true;
      else add("\n");
    } else if (name == "w:pageBreakBefore") {
      pendingBreak = true;
    } else if (name == "w:p") {
      // A paragraph nested inside another, such as one in a text box, gets its own entry on
      // `open`, so its text stays out of the outer one; the outer paragraph takes text again once
      // it is popped.
      open.emplace_back();
      WalkDocxParagraphs(child, out, open, pendingBreak);
      DocxParagraph paragraph = std::move(open.back());
      open.pop_back();
      // A paragraph that holds a section's properties is the section's last.
      if (child.child("w:pPr").child("w:sectPr")) pendingBreak = true;
      // A paragraph with no words is not kept, but a break it set stays pending for the next
      // paragraph that has words.
      if (!SplitWords(paragraph.text).empty()) out.push_back(std::move(paragraph));
    } else if (name == "w:t") {
      add(child.text().get());
    } else if (name == "w:tab") {
      add("\t");
    } else if (name == "w:cr") {
      add("\n");
    } else if (name == "w:noBreakHyphen") {
      add("-");
    } else {
      WalkDocxParagraphs(child, out, open, pendingBreak);
    }
  }
}

// ---- XLSX ----

// A number as General shows it: the shortest text that reads back as the
// same value.
std::string GeneralNumber(double value) {
  char buffer[64];
  // With no format given, to_chars writes the shortest text that parses back to the same double,
  // e.g. 0.1 gives "0.1"; the 64-byte buffer holds any double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Takes digits only (FormatNumber passes a value that has no sign) and puts a comma before each
// digit that has a multiple of three digits after it: "1234567" gives commas at i=1 and i=4,
// "1,234,567".
std::string GroupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The sections of a number format, parted at semicolons outside quotes.
std::vector<std::string> FormatSections(const std::string& code) {
  // Starts with one empty section, so a code without semicolons yields one section. Backslash
  // escapes are copied as a pair, so "\;" stays inside its section; e.g. `0.00;(0.00)` gives
  // "0.00" and "(0.00)".
  std::vector<std::string> sections(1);
  bool quoted = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') quoted = !quoted;
    if (c == '\\' && i + 1 < code.size()) {
      sections.back() += code.substr(i++, 2);
      continue;
    }
    if (c == ';' && !quoted) sections.emplace_back();
    else sections.back() += c;
  }
  return sections;
}

// The condition a section starts with ("[>=100000]", "[<=-100000]"), when
// it has one: whether `value` meets it.
std::optional<bool> MeetsCondition(const std::string& section, double value) {
  // The regex is anchored at the start of the section, so only a leading bracket counts as a
  // condition; e.g. "[>=100000]0" with 123456 gives true.
  static const std::regex condition(R"(^\[(>=|<=|<>|>|<|=)(-?[0-9.]+)\])");
  std::smatch m;
  if (!std::regex_search(section, m, condition)) return std::nullopt;
  const std::string op = m[1];
  const double bound = std::stod(m[2]);
  if (op == ">=") return value >= bound;
  if (op == "<=") return value <= bound;
  if (op == ">") return value > bound;
  if (op == "<") return value < bound;
  if (op == "=") return value == bound;
  // Only "<>" is left by this point.
  return value != bound;
}

// `value` shown through the number format `code`: its first section, or
// for a negative value its second where it has one, which shows the value
// without its sign; a format of conditions shows the value without its
// sign through the first section whose condition it meets, else its last.
// Shown are the literal text before and after the digits, decimals,
// thousands groups, literal commas between digit places (a group of three
// and groups of two, as India writes them), per cent.
std::string FormatNumber(const std::string& valueText, const std::string& code) {
  double value = 0;
  const auto parsed = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
  // Value text that is not wholly a number, e.g. "12abc", is returned unchanged.
  if (parsed.ec != std::errc() || parsed.ptr != valueText.data() + valueText.size()) return valueText;
  const std::vector<std::string> sections = FormatSections(code);
  std::string format = sections.front();
  // This test asks whether the first section has a condition at all, met or not. When it has one,
  // the first section whose condition holds is chosen, else the last, and the sign is dropped, so
  // "[<0]0;0" shows -5 as "5".
  if (MeetsCondition(sections.front(), value)) {
    format = sections.back();
    for (const auto& section : sections)
      if (MeetsCondition(section, value).value_or(false)) {
        format = section;
        break;
      }
    value = std::fabs(value);
  } else if (value < 0 && sections.size() > 1) {
    format = sections[1];
    value = -value;
  }
  // An empty section, General or text (@) falls back to the shortest number text.
  if (format.empty() || format == "General" || format == "@") return GeneralNumber(value);
  // Literal text (quoted, escaped or plain) around and between the digit
  // places; a literal between two places is a fixed group mark.
  std::string before, after;
  std::vector<std::string> field;  // digit places one character each, literals between
  bool percent = false;
  // Sorts every character of the section into three places: literal text before the first digit
  // place, digit places with the literals between them in `field`, and literal text still after
  // the last place.
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    std::string literal;
    if (c == '"') {
      // A quote with no closing quote makes the rest of the section literal and ends the loop.
      const size_t end = format.find('"', i + 1);
      literal = format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? format.size() : end;
    } else if (c == '\\' && i + 1 < format.size()) {
      literal = format.substr(++i, 1);
    } else if (c == '0' || c == '#' || c == '?' || ((c == ',' || c == '.') && !field.empty())) {
      // Literal text that is followed by another digit place moves into the field behind a \x01
      // marker. For `00" "000`, the field is 0, 0, \x01 and a space, 0, 0, 0.
      if (!after.empty()) {
        field.push_back("\x01" + after);  // a literal between digit places
        after.clear();
      }
      field.push_back(std::string(1, c));
      continue;
    } else if (c == '[') {  // colours and conditions show nothing
      // With no closing bracket, `i` goes to the end and the scan stops.
      i = std::min(format.find(']', i), format.size());
      continue;
    } else if (c == '_' || c == '*') {  // padding to the width of the next character
      // Skips the character that sets the padding width, so it is not shown.
      ++i;
      continue;
    } else {
      percent |= c == '%';
      literal = std::string(1, c);
    }
    (field.empty() ? before : after) += literal;
  }
  // A section with no digit places, e.g. only quoted text, shows the value as General.
  if (field.empty()) return GeneralNumber(value);
  if (percent) value *= 100;
  // Decimals are the digit places after the point: "#,##0.00" gives 2, and a field with no point
  // gives 0.
  const auto point = std::find(field.begin(), field.end(), ".");
  const int decimals = static_cast<int>(
      std::count_if(point, field.end(), [](const std::string& t) { return t == "0" || t == "#" || t == "?"; }));
  const bool grouped = std::find(field.begin(), point, ",") != point;
  // fmt rounds to the decimals: 1234.5 with "#,##0.00" gives "1234.50", then its whole part is
  // grouped as "1,234", which gives "1,234.50".
  std::string number = fmt::format("{:.{}f}", std::fabs(value), decimals);
  const size_t dot = number.find('.');
  std::string whole = number.substr(0, dot);
  // With literal marks among the places, digits are placed from the right and plain commas are
  // ignored. `##\,##\,##0` with 1234567 yields "7", "567", ",567", "34,567", "12,34,567". Digits
  // beyond the places stay in front unplaced.
  if (std::any_of(field.begin(), point, [](const std::string& t) { return t.front() == '\x01'; })) {
    // Digits fill the places from the right, the marks between them shown.
    std::string placed;
    size_t left = whole.size();
    for (auto it = std::make_reverse_iterator(point); it != field.rend(); ++it) {
      if (it->front() == '\x01') placed.insert(0, it->substr(1));
      else if (*it != "," && left > 0) placed.insert(0, 1, whole[--left]);
    }
    whole = whole.substr(0, left) + placed;
  } else if (grouped) {
    whole = GroupThousands(whole);
  }
  number = whole + (dot == std::string::npos ? "" : number.substr(dot));
  // A minus sign is written only when no section took the sign away, i.e. a single-section format
  // showing a negative value.
  return (value < 0 ? "-" : "") + before + number + after;
}

// The column of a cell reference such as "AB12", from 1.
int ColumnOf(std::string_view reference) {
  // Reads the leading capital letters as base 26 with no zero digit: "AB12" gives 1, then 1*26+2 =
  // 28. A reference with no leading letter gives 0.
  int column = 0;
  for (char c : reference) {
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + (c - 'A' + 1);
  }
  return column;
}

std::string StringItemText(const pugi::xml_node& item) {
  std::string text;
  // Phonetic runs (rPh) are reading aids, not cell text.
  for (const auto& t : item.select_nodes(".//*[local-name()='t'][not(ancestor::*[local-name()='rPh'])]"))
    text += t.node().text().get();
  return text;
}

// The format code of every cell format (cellXfs), by index.
std::vector<std::string> CellFormatCodes(const std::map<std::string, std::string>& parts) {
  // Only these built-in ids are known; any other id without a custom code shows as General.
  static const std::map<int, std::string> builtIn = {{0, "General"},  {1, "0"},  {2, "0.00"},   {3, "#,##0"},
                                                     {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {49, "@"}};
  std::vector<std::string> codes;
  auto it = parts.find("xl/styles.xml");
  // A workbook with no styles part gives no codes, and ForEachCell then treats every cell as
  // General.
  if (it == parts.end()) return codes;
  const auto styles = ParseXml(it->second, "xl/styles.xml");
  const auto sheet = styles.child("styleSheet");
  std::map<int, std::string> custom;
  for (const auto& f : sheet.child("numFmts").children("numFmt"))
    custom[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
  // The vector's index is the position in cellXfs, which is the number a cell's s attribute holds.
  for (const auto& xf : sheet.child("cellXfs").children("xf")) {
    const int id = xf.attribute("numFmtId").as_int();
    if (auto c = custom.find(id); c != custom.end()) codes.push_back(c->second);
    else if (auto b = builtIn.find(id); b != builtIn.end()) codes.push_back(b->second);
    else codes.push_back("General");
  }
  return codes;
}

// Each cell of a sheet row by row, as `each(reference, number, value,
// shown)` with its number (when it is one) and its text as shown;
// `rowEnd()` after each row.
template <class Each, class RowEnd>
void ForEachCell(const std::string& sheetXml, const std::string& name, const std::vector<std::string>& strings,
                 const std::vector<std::string>& formats, Each each, RowEnd rowEnd) {
  const auto sheet = ParseXml(sheetXml, name);
  std::vector<pugi::xml_node> rows;
  for (const auto& row : sheet.child("worksheet").child("sheetData").children("row")) rows.push_back(row);
  // A row without r reads as 0 and sorts first; the stable sort keeps rows with equal r in
  // document order.
  std::stable_sort(rows.begin(), rows.end(), [](const pugi::xml_node& a, const pugi::xml_node& b) {
    return a.attribute("r").as_int() < b.attribute("r").as_int();
  });
  for (const auto& row : rows) {
    std::vector<pugi::xml_node> cells;
    for (const auto& c : row.children("c")) cells.push_back(c);
    // Cells are put in column order by the letters of their reference. Only cells written in the
    // XML are reported, so a column that is skipped adds nothing.
    std::stable_sort(cells.begin(), cells.end(), [](const pugi::xml_node& a, const pugi::xml_node& b) {
      return ColumnOf(a.attribute("r").value()) < ColumnOf(b.attribute("r").value());
    });
    for (const auto& c : cells) {
      const std::string type = c.attribute("t").value();
      const std::string v = c.child("v").text().get();
      std::string shown;
      bool number = false;
      if (type == "s") {
        // A shared-string cell holds an index into `strings`; an index past the end throws.
        const size_t index = static_cast<size_t>(c.child("v").text().as_ullong());
        if (index >= strings.size()) throw OutputTextError(name + " names shared string " + v + " that is not there");
        shown = strings[index];
      } else if (type == "inlineStr") {
        shown = StringItemText(c.child("is"));
      } else if (type == "str" || type == "e") {
        // A formula's cached string and an error's text are shown as stored.
        shown = v;
      } else if (type == "b") {
        shown = v == "1" ? "TRUE" : "FALSE";
      } else if (!v.empty()) {
        const size_t style = c.attribute("s").as_uint();
        shown = FormatNumber(v, style < formats.size() ? formats[style] : "General");
        number = true;
      }
      // Every cell is reported, empty ones too, and the value is parsed only when the cell is a
      // number.
      each(std::string(c.attribute("r").value()), number, number ? std::stod(v) : 0.0, shown);
    }
    rowEnd();
  }
}

std::string SheetText(const std::string& sheetXml, const std::string& name, const std::vector<std::string>& strings,
                      const std::vector<std::string>& formats) {
  std::string out;
  // A tab follows each shown cell and a newline each row, so a row of "x" and 2 reads "x\t2\t\n".
  ForEachCell(
      sheetXml, name, strings, formats,
      [&](const std::string&, bool, double, const std::string& shown) { out += shown + '\t'; }, [&] { out += '\n'; });
  return out;
}

// ---- PPTX ----

void WalkSlide(const pugi::xml_node& node, std::string& out) {
  // Fallback content is skipped so an alternate-content block is read once; other elements are
  // walked for their text.
  for (const auto& child : node.children()) {
    const std::string_view name = child.name();
    if (name == "mc:Fallback") continue;
    if (name == "a:t") {
      out += child.text().get();
    } else if (name == "a:br") {
      out += '\n';
    } else {
      WalkSlide(child, out);
      // A shape's last paragraph is followed by its own newline and then the shape's, leaving a
      // blank line between shapes.
      if (name == "a:p" || name == "p:sp") out += '\n';
      if (name == "a:tc") out += '\t';
    }
  }
}

// ---- HTML ----

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  // Only `text` is lowercased, so `prefix` must already be lowercase; `at` must not be past the
  // end of `text`.
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  return true;
}

void AppendEntity(std::string& out, std::string_view entity) {
  static const std::map<std::string_view, UChar32> named = {
      {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
      {"nbsp", 0xA0},    {"shy", 0xAD},     {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018},
      {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},  {"hellip", 0x2026}};
  // A numeric reference is decimal, or hexadecimal after "x" or "X", so "#x2014" and "#8212" give
  // the same character.
  if (!entity.empty() && entity[0] == '#') {
    const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
    const std::string_view digits = entity.substr(hex ? 2 : 1);
    uint32_t value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
      AppendCodePoint(out, static_cast<UChar32>(value));
      return;
    }
  } else if (auto it = named.find(entity); it != named.end()) {
    AppendCodePoint(out, it->second);
    return;
  }
  // Digits that do not parse fully also end here.
  out += "&" + std::string(entity) + ";";  // not an entity this reader knows: kept as written
}

bool IsBlockElement(const std::string& name) {
  static const std::set<std::string> blocks = {
      "address",    "article", "aside",  "blockquote", "br",  "dd",    "div", "dl",  "dt",
      "figcaption", "figure",  "footer", "h1",         "h2",  "h3",    "h4",  "h5",  "h6",
      "header",     "hr",      "li",     "main",       "nav", "ol",    "p",   "pre", "section",
      "table",      "tbody",   "td",     "tfoot",      "th",  "thead", "tr",  "ul"};
  // HtmlText writes a line end, or a tab for cells, at both opening and closing tags of these
  // names.
  return blocks.count(name) > 0;
}

// ---- RTF ----

// Windows-1252's characters 0x80 to 0x9F; the rest of the code page is Latin-1.
UChar32 FromWindows1252(unsigned char c) {
  static const UChar32 high[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                   0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  // The 32 bytes 0x80 to 0x9F are looked up in the table; every other byte is its own code point.
  return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

bool IsSkippedDestination(std::string_view word) {
  static const std::set<std::string_view> skipped = {"fonttbl",
                                                     "colortbl",
                                                     "stylesheet",
                                                     "info",
                                                     "pict",
                                                     "listtable",
                                                     "listoverridetable",
                                                     "header",
                                                     "headerl",
                                                     "headerr",
                                                     "headerf",
                                                     "footer",
                                                     "footerl",
                                                     "footerr",
                                                     "footerf",
                                                     "fldinst",
                                                     "themedata",
                                                     "colorschememapping",
                                                     "datastore",
                                                     "latentstyles",
                                                     "rsidtbl",
                                                     "generator",
                                                     "xmlnstbl",
                                                     "filetbl",
                                                     "revtbl",
                                                     "object",
                                                     "objdata"};
  // RtfText marks a group that opens with one of these words as skipped, so its contents up to the
  // matching '}' give no text.
  return skipped.count(word) > 0;
}

}  // namespace

std::map<std::string, std::string> ZipParts(const fs::path& zip) {
  // Every entry is inflated into memory under its name in the archive.
  unzFile file = unzOpen64(zip.string().c_str());
  if (!file) throw OutputTextError(zip.string() + " is not a zip archive");
  std::map<std::string, std::string> parts;
  std::string failure;
  // On a failure, the loop is left so the archive is closed before the exception is thrown.
  for (int status = unzGoToFirstFile(file); status == UNZ_OK; status = unzGoToNextFile(file)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(file) != UNZ_OK) {
      failure = "an entry cannot be opened";
      break;
    }
    std::string data;
    char buffer[65536];
    int n;
    while ((n = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
    // A negative count from the last read means inflating failed even when closing the entry
    // succeeded.
    if (unzCloseCurrentFile(file) != UNZ_OK || n < 0) {
      failure = std::string(name) + " does not inflate";
      break;
    }
    parts[name] = std::move(data);
  }
  unzClose(file);
  if (!failure.empty()) throw OutputTextError(zip.string() + ": " + failure);
  return parts;
}

std::string DocxText(const std::string& documentXml) {
  const auto doc = ParseXml(documentXml, "word/document.xml");
  std::string out;
  // Only the body is read, so headers, footers and notes in other parts are not included.
  WalkDocx(doc.child("w:document").child("w:body"), out);
  return out;
}

// Each paragraph that has words comes out once in document order, with afterBreak telling whether
// a page, column or section break came before it.
std::vector<DocxParagraph> DocxParagraphs(const std::string& documentXml) {
  const auto doc = ParseXml(documentXml, "word/document.xml");
  std::vector<DocxParagraph> out, open;
  bool pendingBreak = false;
  WalkDocxParagraphs(doc.child("w:document").child("w:body"), out, open, pendingBreak);
  return out;
}

namespace {
// Each sheet of a workbook in the workbook's order, as `each(sheetXml, name,
// strings, formats)`.
template <class Each>
void ForEachSheet(const std::map<std::string, std::string>& parts, Each each) {
  std::vector<std::string> strings;
  // The shared-string part is optional; a workbook without it can only hold inline, formula,
  // boolean and number cells.
  if (auto it = parts.find("xl/sharedStrings.xml"); it != parts.end()) {
    const auto sst = ParseXml(it->second, "xl/sharedStrings.xml");
    for (const auto& si : sst.child("sst").children("si")) strings.push_back(StringItemText(si));
  }
  const std::vector<std::string> formats = CellFormatCodes(parts);
  const auto workbook = ParseXml(Part(parts, "xl/workbook.xml"), "xl/workbook.xml");
  // Sheets are visited in the order of the workbook's sheets list, each found through its
  // relationship id.
  for (const auto& sheet : workbook.child("workbook").child("sheets").children("sheet")) {
    const std::string target =
        RelationshipTarget(parts, "xl/_rels/workbook.xml.rels", "xl/", sheet.attribute("r:id").value());
    each(Part(parts, target), target, strings, formats);
  }
}
}  // namespace

std::string XlsxText(const std::map<std::string, std::string>& parts) {
  std::string out;
  ForEachSheet(parts, [&](const std::string& xml, const std::string& name, const std::vector<std::string>& strings,
                          const std::vector<std::string>& formats) { out += SheetText(xml, name, strings, formats); });
  return out;
}

std::vector<XlsxCell> XlsxCells(const std::map<std::string, std::string>& parts) {
  std::vector<XlsxCell> out;
  size_t index = 0;
  ForEachSheet(parts, [&](const std::string& xml, const std::string& name, const std::vector<std::string>& strings,
                          const std::vector<std::string>& formats) {
    // Sheets are numbered from 1 in workbook order.
    ++index;
    ForEachCell(
        xml, name, strings, formats,
        [&](const std::string& reference, bool number, double value, const std::string& shown) {
          out.push_back(XlsxCell{index, reference, number, value, shown});
        },
        [] {});
  });
  return out;
}

namespace {
// A CSV table's text: UTF-16 with its byte-order mark, or UTF-8.
std::string CsvUtf8(const std::string& table) {
  std::string text;
  // FF FE opens little-endian UTF-16 and FE FF big-endian; the mark is skipped and an odd last
  // byte is dropped.
  if (table.size() >= 2 && (table.compare(0, 2, "\xFF\xFE") == 0 || table.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool little = table[0] == '\xFF';
    std::u16string units;
    for (size_t i = 2; i + 1 < table.size(); i += 2) {
      const auto a = static_cast<unsigned char>(table[i]), b = static_cast<unsigned char>(table[i + 1]);
      units += static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
    }
    icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(text);
  } else {
    // Without a UTF-16 mark, the text is taken as UTF-8 and its byte-order mark removed.
    text = table.compare(0, 3, "\xEF\xBB\xBF") == 0 ? table.substr(3) : table;
  }
  return text;
}
}  // namespace

std::vector<std::vector<std::string>> CsvRows(const std::string& table) {
  const std::string text = CsvUtf8(table);
  // Parsing starts with one row holding one empty field, and characters are added to the last
  // field of the last row.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false, fieldStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        rows.back().back() += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    // A quote opens a quoted field only at the start of a field; elsewhere it is plain text.
    if (c == '"' && fieldStart) {
      quoted = true;
      fieldStart = false;
    } else if (c == '\t' || c == ',') {
      rows.back().emplace_back();
      fieldStart = true;
    } else if (c == '\n' || c == '\r') {
      // CR LF counts as one line end.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.emplace_back(1);
      fieldStart = true;
    } else {
      rows.back().back() += c;
      fieldStart = false;
    }
  }
  // The empty row left by a final line end is removed, and empty input gives no rows. So
  // "a,\"b,c\"\r\n" gives the single row ["a", "b,c"].
  if (rows.back().size() == 1 && rows.back().front().empty()) rows.pop_back();
  return rows;
}

std::string CsvText(const std::string& table) {
  std::string out;
  for (const auto& row : CsvRows(table)) {
    // Fields are joined by tabs, whatever separated them in the file.
    for (size_t k = 0; k < row.size(); ++k) out += (k ? "\t" : "") + row[k];
    out += '\n';
  }
  return out;
}

// Each slide's shape tree, in the order of the slide list.
template <class Each>
void ForEachSlideTree(const std::map<std::string, std::string>& parts, Each each) {
  // Slides are taken in the order of the presentation's slide list, each found through its
  // relationship id.
  const auto presentation = ParseXml(Part(parts, "ppt/presentation.xml"), "ppt/presentation.xml");
  for (const auto& id : presentation.child("p:presentation").child("p:sldIdLst").children("p:sldId")) {
    const std::string target =
        RelationshipTarget(parts, "ppt/_rels/presentation.xml.rels", "ppt/", id.attribute("r:id").value());
    const auto slide = ParseXml(Part(parts, target), target);
    each(slide.child("p:sld"));
  }
}

std::string PptxText(const std::map<std::string, std::string>& parts) {
  std::string out;
  ForEachSlideTree(parts, [&](const pugi::xml_node& slide) {
    WalkSlide(slide, out);
    // A slide's text is followed by one more newline.
    out += '\n';
  });
  return out;
}

std::vector<std::string> PptxShapeTexts(const std::map<std::string, std::string>& parts) {
  std::vector<std::string> out;
  ForEachSlideTree(parts, [&](const pugi::xml_node& slide) {
    // The query finds shapes at any depth, including shapes inside groups, but none inside
    // fallback content; a shape whose text is only blanks is dropped.
    for (const auto& shape : slide.select_nodes(".//p:sp[not(ancestor::mc:Fallback)]")) {
      std::string text;
      WalkSlide(shape.node(), text);
      if (text.find_first_not_of(" \t\n") != std::string::npos) out.push_back(std::move(text));
    }
  });
  return out;
}

std::string HtmlText(const std::string& html) {
  std::string out;
  const std::string_view text(html);
  // Text outside tags is copied byte by byte; spaces and line ends in the source are kept as
  // written.
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const size_t end = text.find(';', i);
      // A reference is read only when ';' comes within ten characters of '&', so "&amp;" is one
      // and a lone '&' in prose stays as it is.
      if (end != std::string_view::npos && end - i <= 10) {
        AppendEntity(out, text.substr(i + 1, end - i - 1));
        i = end + 1;
      } else {
        out += text[i++];
      }
      continue;
    }
    if (text[i] != '<') {
      out += text[i++];
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      const size_t end = text.find("-->", i + 4);
      // A comment that never closes hides the rest of the document.
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    // A tag: its name, then to its end, past quoted attribute values.
    size_t j = i + 1;
    const bool closing = j < text.size() && text[j] == '/';
    if (closing) ++j;
    std::string name;
    // The name is letters and digits only, lowercased, so "<P class=x>" gives "p".
    while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j])))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[j++])));
    char quote = 0;
    // Quotes inside the tag hide any '>' in attribute values until they close.
    while (j < text.size() && (quote || text[j] != '>')) {
      if (quote && text[j] == quote) quote = 0;
      else if (!quote && (text[j] == '"' || text[j] == '\'')) quote = text[j];
      ++j;
    }
    // With no '>', `j` is the end of the text and the loop stops.
    i = j + 1;
    // A self-closed tag such as "<script/>" skips nothing.
    if (!closing && text[j - 1] != '/' && (name == "head" || name == "script" || name == "style")) {
      // Skipped to its end tag, which ends the skipped element.
      size_t end = i;
      while (end < text.size() && !(text[end] == '<' && StartsWithNoCase(text, end, "</" + name))) ++end;
      // Continues past the end tag's '>', or to the end of the text when there is none.
      i = std::min(text.find('>', end), text.size() - 1) + 1;
      continue;
    }
    if (IsBlockElement(name)) out += name == "td" || name == "th" ? '\t' : '\n';
  }
  return out;
}

std::string RtfText(const std::string& rtf) {
  struct Group {
    bool skip = false;
    int fallback = 1;  // characters after \uN that stand in for it (\ucN)
  };
  // The outermost state is never popped, so a stray '}' cannot empty the stack.
  std::vector<Group> groups(1);
  std::string out;
  UChar32 highSurrogate = 0;
  int toSkip = 0;  // fallback characters still to pass over
  auto emit = [&](UChar32 c) {
    if (toSkip > 0) {
      --toSkip;
      return;
    }
    if (groups.back().skip) return;
    if (c >= 0xD800 && c < 0xDC00) {
      highSurrogate = c;
      return;
    }
    if (c >= 0xDC00 && c < 0xE000 && highSurrogate) c = 0x10000 + ((highSurrogate - 0xD800) << 10) + (c - 0xDC00);
    highSurrogate = 0;
    AppendCodePoint(out, c);
  };
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      groups.push_back(groups.back());
      // A fallback count does not reach across a group boundary.
      toSkip = 0;
    } else if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      toSkip = 0;
    } else if (c == '\r' || c == '\n') {
      // Line ends in RTF source are no text.
    } else if (c != '\\') {
      // A plain byte is emitted as the code point of the same value.
      emit(static_cast<unsigned char>(c));
    } else if (++i < rtf.size()) {
      const char s = rtf[i];
      if (std::isalpha(static_cast<unsigned char>(s))) {
        // A control word is letters, then an optional signed number; a '-' with no digits after it
        // is not part of the word.
        size_t j = i;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word = rtf.substr(i, j - i);
        size_t k = j;
        if (k < rtf.size() && rtf[k] == '-') ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
        const bool hasParameter = k > j && std::isdigit(static_cast<unsigned char>(rtf[k - 1]));
        const long parameter = hasParameter ? std::stol(rtf.substr(j, k - j)) : 0;
        if (!hasParameter) k = j;
        // `i` is left on the space or on the word's last character, so the loop's ++i lands on the
        // next text; "\par Hello" resumes at 'H'.
        i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;  // one space ends the word and is part of it
        if (IsSkippedDestination(word)) {
          groups.back().skip = true;
        } else if (word == "uc") {
          groups.back().fallback = static_cast<int>(parameter);
        } else if (word == "u") {
          // The parameter is a signed 16-bit value, so a negative one is raised by 65536; the
          // fallback count is set after emitting, so the character itself is not skipped.
          emit(static_cast<UChar32>(parameter < 0 ? parameter + 65536 : parameter));
          toSkip = groups.back().fallback;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "column" ||
                   word == "row") {
          // Each of these words ends a line of text.
          emit('\n');
        } else if (word == "tab" || word == "cell") {
          emit('\t');
        } else if (word == "emdash") {
          emit(0x2014);
        } else if (word == "endash") {
          emit(0x2013);
        } else if (word == "lquote" || word == "rquote") {
          emit(word == "lquote" ? 0x2018 : 0x2019);
        } else if (word == "ldblquote" || word == "rdblquote") {
          emit(word == "ldblquote" ? 0x201C : 0x201D);
        } else if (word == "bullet") {
          emit(0x2022);
        } else if (toSkip > 0) {
          --toSkip;  // a control word may stand in for \uN, and then counts as one character
        }
      } else if (s == '\'') {
        unsigned value = 0;
        // \'hh is read as two hex digits and decoded as Windows-1252; the two characters are
        // passed over either way.
        if (i + 2 < rtf.size() && std::from_chars(rtf.data() + i + 1, rtf.data() + i + 3, value, 16).ec == std::errc())
          emit(FromWindows1252(static_cast<unsigned char>(value)));
        i += 2;
      } else if (s == '*') {
        // \* marks a destination that readers may ignore, so the whole group is skipped.
        groups.back().skip = true;
      } else if (s == '\n' || s == '\r') {
        // A backslash before a line end is a paragraph break.
        emit('\n');
      } else if (s == '~') {
        // The nonbreaking space is U+00A0, and the nonbreaking hyphen becomes a plain '-'.
        emit(0xA0);
      } else if (s == '_') {
        emit('-');
      } else if (s == '-') {
        // An optional hyphen: no character unless the line breaks there.
      } else {
        emit(static_cast<unsigned char>(s));  // \\, \{ and \}
      }
    }
  }
  return out;
}

// Dispatches on the format name; any name not handled here throws.
std::string OutputText(const fs::path& file, const std::string& format) {
  if (format == "docx") return DocxText(Part(ZipParts(file), "word/document.xml"));
  if (format == "xlsx") return XlsxText(ZipParts(file));
  if (format == "pptx") return PptxText(ZipParts(file));
  if (format == "html") return HtmlText(ReadWholeFile(file));
  if (format == "rtf") return RtfText(ReadWholeFile(file));
  if (format == "txt") return ReadWholeFile(file);
  if (format == "csv") {
    // A CSV output can be a folder of tables; each table is followed by an empty line.
    if (!fs::is_directory(file)) return CsvText(ReadWholeFile(file));
    std::string out;
    for (const auto& path : CsvTables(file)) out += CsvText(ReadWholeFile(path)) + "\n";
    return out;
  }
  throw OutputTextError("no reader for the format " + format);
}

std::vector<fs::path> CsvTables(const fs::path& folder) {
  std::map<int, fs::path> tables;
  // Keeps files named "Table " followed by a number and a .csv extension, keyed by that number;
  // when two files share a number, only one is kept.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    int n = 0;
    if (name.rfind("Table ", 0) == 0 && entry.path().extension() == ".csv" &&
        std::from_chars(name.data() + 6, name.data() + name.size(), n).ec == std::errc())
      tables[n] = entry.path();
  }
  std::vector<fs::path> paths;
  // The map keeps the paths in numeric order, so "Table 10" comes after "Table 2".
  for (auto& [n, path] : tables) paths.push_back(std::move(path));
  return paths;
}

// Splits at Unicode white space, no-break space included. A run of blanks gives no empty word, and
// text that is empty or all blank gives no words; this is how DocxParagraphs decides whether a
// paragraph has text.
std::vector<std::string> SplitWords(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::vector<std::string> words;
  icu::UnicodeString word;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      // The comma expression adds an empty string, writes the word into it as UTF-8 and clears the
      // word for the next one.
      if (!word.isEmpty()) words.emplace_back(), word.toUTF8String(words.back()), word.remove();
    } else {
      word.append(c);
    }
  }
  if (!word.isEmpty()) words.emplace_back(), word.toUTF8String(words.back());
  return words;
}

}  // namespace vqtest

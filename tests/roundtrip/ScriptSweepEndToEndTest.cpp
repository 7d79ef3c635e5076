// Prose and a price list in Latin, Greek, Cyrillic, Chinese, Japanese,
// Korean, Hebrew and Arabic (scripts/scripts.txt), printed by each producer
// in the scripts it sets, in the fonts users have, and converted to every
// text format. Every word must come back once, unglued and in reading order,
// with no character a search for it cannot match (a presentation form, or a
// Kangxi radical for the ideograph whose glyph it shares), and in XLSX and
// CSV every amount must be a number in a cell of its own.
//
// Some cases set the paragraphs in two or three columns over a price list
// ruled across or not at all, its amounts as German, French and Russian
// pages write them (a full stop, a narrow no-break space, a no-break space
// or TeX's thin space between digit groups, a decimal comma, a minus sign):
// the text formats keep them as written, a workbook and the CSV tables hold
// each as a number of its value.
//
// Each producer's source is written from the one text at test time: a web
// page for the browsers and wkhtmltopdf (right-to-left paragraphs marked so),
// the plain text for pango-view and ReportLab, ms macros with a tbl table for
// groff (in URW's Nimbus Roman, whose font description is made for the run:
// groff's own lacks the Greek small letters and Cyrillic), and a babel
// document for pdfLaTeX (Cyrillic in T2A).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

#include <fmt/format.h>

#include "Producers.h"
#include "TableRows.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;
using rtest::Quoted;

fs::path ScriptsDir() { return fs::path(VQ_ROUNDTRIP_SCRIPTS); }

struct ScriptText {
  std::string name, paragraph, item, amount;
  double value = 0;  // the amount's
};

// The blocks of scripts.txt: a script's name, its paragraph, and its item and
// amount apart by a tab.
const std::vector<ScriptText>& AllScripts() {
  static const std::vector<ScriptText> scripts = [] {
    std::vector<ScriptText> out;
    for (const auto& block : rtest::TextBlocks(ScriptsDir() / "scripts.txt"))
      if (block.size() == 3 && block[2].find('\t') != std::string::npos) {
        const std::string amount = block[2].substr(block[2].find('\t') + 1);
        out.push_back({block[0], block[1], block[2].substr(0, block[2].find('\t')), amount, *rtest::AmountOf(amount)});
      }
    return out;
  }();
  return scripts;
}

bool RightToLeft(const ScriptText& s) {
  return s.name.find("Hebrew") != std::string::npos || s.name.find("Arabic") != std::string::npos;
}

// The scripts whose marks are glyphs of their own, printed only where a case
// names them, as is the accented Latin.
const std::vector<std::string> kMarked = {"Pointed Hebrew", "Vowelled Arabic"};
const std::string kAccented = "Accented Latin";

bool NamedOnly(const ScriptText& s) {
  return s.name == kAccented || std::find(kMarked.begin(), kMarked.end(), s.name) != kMarked.end();
}

// A price list ruled around every cell, across between its rows only, or
// not at all (its columns a gap apart).
enum class Rules { Grid, Across, None };
// Amounts as English ("1,250.75"), German ("-1.250,75"), French
// ("\u22121\u202F250,75", narrow no-break spaces grouping the digits) and
// Russian ("-1\u00A0250,75") pages write them.
enum class Locale { English, German, French, Russian };

struct Case {
  const char* name;
  Producer producer;
  std::vector<std::string> scripts;  // empty for all
  // Whether a web page marks its Hebrew and Arabic paragraphs right to left
  // (set flush right).
  bool rightToLeftParagraphs = true;
  // Whether the price list is a table, whose amounts the spreadsheets hold
  // as numbers of their own.
  bool table = true;
  // Whether the paragraphs are justified (their word gaps stretched).
  bool justified = false;
  // The formats that still get this page wrong ("*" for all), each with
  // the kinds of fault it shows and why: shown in the table, not failed.
  std::map<std::string, rtest::KnownFault> knownFaults = {};
  // What parts an item from its amount in a plain text (pango-view's).
  std::string apart = " ";
  // How the price list is ruled, and in how many columns the paragraphs
  // above it stand (the price list across the page under them, or in the
  // columns too where the producer sets no span).
  Rules rules = Rules::Grid;
  int columns = 1;
  // How the amounts are written; in another locale than English, the
  // third row's amount is negative.
  Locale locale = Locale::English;
  // pdfLaTeX's font encodings; none for TeX's own OT1.
  std::string fontenc = "T2A,T1";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kEuropean = {"Latin", "Greek", "Cyrillic"};

std::vector<Case> Cases() {
  return {
      // wkhtmltopdf sets a paragraph marked right to left too wide, its
      // start past the page's right edge: its lines run off the page, over
      // the table below them, which is no column beside them.
      {"wkhtmltopdf", Producer::Wkhtmltopdf, {}},
      {"wkhtmltopdf_ltr", Producer::Wkhtmltopdf, {}, false},
      // pango-view sets the price list as lines of text: no column to read
      // the amounts from. Its Korean paragraph's one line break, at a blank,
      // stops within a syllable of the column's edge.
      {"pango", Producer::PangoView, {}, true, false},
      // An item and its amount two tab stops apart, a column gap or more:
      // the two parts of a right-to-left row are read from the right, and
      // each amount is a cell of its own (the Chinese item's gap is as wide
      // as the longer Cyrillic item above runs across).
      {"pango_tab", Producer::PangoView, {}, true, true, false, {}, "\t\t"},
      {"chromium", Producer::Chromium, {}},
      // WeasyPrint maps the glyphs of right-to-left runs to the text of their
      // neighbours' words, or to none: the embedded font's own map names them.
      {"weasyprint", Producer::WeasyPrint, {}},
      {"writer", Producer::LibreOffice, {}},
      {"groff", Producer::Groff, kEuropean},
      // pdfTeX's Greek is left out: Debian's (texlive-lang-greek) installs
      // faces of its own for every program, which other conversions' text
      // would then fall back to.
      {"pdflatex", Producer::PdfLatex, {"Latin", "Cyrillic"}},
      // Polish, Lithuanian, Czech and German letters that OT1 draws as a
      // letter with an accent glyph over it (a capital's raised on a line of
      // its own), ł as an l with a stroke glyph over it; T1 has most of them
      // as glyphs of their own, and draws the rest so too.
      {.name = "pdflatex_ot1_accents", .producer = Producer::PdfLatex, .scripts = {"Latin", kAccented}, .fontenc = ""},
      {.name = "pdflatex_t1_accents", .producer = Producer::PdfLatex, .scripts = {"Latin", kAccented}, .fontenc = "T1"},
      // Justified: the word gaps stretched, Hebrew and Arabic too; a Korean
      // line that the page broke at a blank short of the column's edge.
      {"chromium_justified", Producer::Chromium, {}, true, true, true},
      {"weasyprint_justified", Producer::WeasyPrint, {}, true, true, true},
      // Hebrew points and Arabic vowel marks, each a glyph of its own that
      // pango paints after its letter, under a narrow one starting before it,
      // and that Chromium paints before its letter, to its right, in a span
      // of replacement text.
      {"pango_marks", Producer::PangoView, kMarked, true, false},
      {"chromium_marks", Producer::Chromium, kMarked},
      // wkhtmltopdf leaves its glyph of a shadda with a vowel out of its map
      // to text, and its subset font keeps no map of its own: the installed
      // font's glyph of the same shape is built of the two marks.
      {"wkhtmltopdf_marks", Producer::Wkhtmltopdf, kMarked, false},
      // Writer paints the letters from the left, a letter's marks just
      // before the letter, with no replacement text.
      {"writer_marks", Producer::LibreOffice, kMarked},
      // ReportLab sets right-to-left text left to right, unshaped: its page
      // shows Hebrew and Arabic words backwards.
      {"reportlab", Producer::ReportLab, {"Latin", "Greek", "Cyrillic", "Chinese", "Japanese", "Korean"}},
      // Paragraphs in columns over a price list ruled across or not at all,
      // its amounts in a locale of their own, figures grouped by a full
      // stop, a no-break space, a narrow one or TeX's thin space.
      {.name = "chromium_3col_unruled_de",
       .producer = Producer::Chromium,
       .scripts = {},
       .rules = Rules::None,
       .columns = 3,
       .locale = Locale::German},
      {.name = "weasyprint_2col_across_fr",
       .producer = Producer::WeasyPrint,
       .scripts = {},
       .rules = Rules::Across,
       .columns = 2,
       .locale = Locale::French},
      // Writer sets the Hebrew and Arabic rows' items flush right in their
      // cells, the amounts right of them as in every other row.
      {.name = "writer_unruled_ru",
       .producer = Producer::LibreOffice,
       .scripts = {},
       .rules = Rules::None,
       .locale = Locale::Russian},
      {.name = "groff_2col_across_de",
       .producer = Producer::Groff,
       .scripts = kEuropean,
       .rules = Rules::Across,
       .columns = 2,
       .locale = Locale::German},
      {.name = "pdflatex_2col_unruled_ru",
       .producer = Producer::PdfLatex,
       .scripts = {"Latin", "Cyrillic"},
       .rules = Rules::None,
       .columns = 2,
       .locale = Locale::Russian},
      {.name = "reportlab_across_fr",
       .producer = Producer::ReportLab,
       .scripts = {"Latin", "Greek", "Cyrillic", "Chinese", "Japanese", "Korean"},
       .rules = Rules::Across,
       .locale = Locale::French},
  };
}

// An English amount ("1,250.75") as `locale` writes it, negative or not.
std::string Localised(const std::string& amount, Locale locale, bool negative) {
  if (locale == Locale::English) return (negative ? "-" : "") + amount;
  static const std::map<Locale, std::pair<const char*, const char*>> signAndGroup = {
      {Locale::German, {"-", "."}},
      {Locale::French, {"\xE2\x88\x92", "\xE2\x80\xAF"}},
      {Locale::Russian, {"-", "\xC2\xA0"}}};
  const auto& [sign, group] = signAndGroup.at(locale);
  std::string out = negative ? sign : "";
  for (char ch : amount) out += ch == ',' ? group : ch == '.' ? "," : std::string(1, ch);
  return out;
}

std::vector<ScriptText> ScriptsOf(const Case& c) {
  std::vector<ScriptText> out;
  for (const auto& s : AllScripts())
    if (c.scripts.empty() ? !NamedOnly(s) : std::find(c.scripts.begin(), c.scripts.end(), s.name) != c.scripts.end())
      out.push_back(s);
  if (c.locale != Locale::English)
    for (size_t k = 0; k < out.size(); ++k) {
      out[k].amount = Localised(out[k].amount, c.locale, k == 2);
      if (k == 2) out[k].value = -out[k].value;
    }
  return out;
}

const char* LanguageOf(const ScriptText& s) {
  static const std::map<std::string, const char*> languages = {
      {"Latin", "en"},          {"Greek", "el"},           {"Cyrillic", "ru"}, {"Chinese", "zh"},
      {"Japanese", "ja"},       {"Korean", "ko"},          {"Hebrew", "he"},   {"Arabic", "ar"},
      {"Pointed Hebrew", "he"}, {"Vowelled Arabic", "ar"}, {kAccented, "pl"}};
  return languages.at(s.name);
}

// A Korean page keeps its words whole at a line's end, as Korean pages do
// (a browser may break a Korean word between any two syllables otherwise,
// and WeasyPrint does, whatever the style sheet's word-break). Paragraphs in
// columns stand in a box of their own above the price list, which spans the
// page; a price list not ruled around its cells sets its amounts flush right.
std::string Html(const std::vector<ScriptText>& scripts, const Case& c) {
  static const std::map<Rules, const char*> cellStyle = {
      {Rules::Grid, "td { border: 0.75pt solid #000; padding: 2pt; }\n"},
      {Rules::Across,
       "td { border-top: 0.75pt solid #000; border-bottom: 0.75pt solid #000; padding: 2pt 8pt; }\n"
       "td + td { text-align: right; }\n"},
      {Rules::None, "td { padding: 2pt 8pt; }\ntd + td { text-align: right; }\n"}};
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/><title>Scripts</title><style>\n"
      "body { font-family: 'Noto Sans'; font-size: 11pt; }\n"
      ".word { white-space: nowrap; }\n" +
      std::string(c.justified ? "p { text-align: justify; }\n" : "") +
      (c.columns > 1 ? fmt::format(".columns {{ column-count: {}; column-gap: 2em; }}\n", c.columns) : "") +
      "table { border-collapse: collapse; } " + cellStyle.at(c.rules) + "</style></head><body>\n";
  auto attributes = [&](const ScriptText& s) {
    return fmt::format(" lang=\"{}\"{}", LanguageOf(s),
                       RightToLeft(s) && c.rightToLeftParagraphs ? " dir=\"rtl\"" : "");
  };
  auto wholeWords = [](const ScriptText& s) {
    if (s.name != "Korean") return s.paragraph;
    std::string out;
    for (const auto& word : vqtest::SplitWords(s.paragraph))
      out += (out.empty() ? "" : " ") + ("<span class=\"word\">" + word + "</span>");
    return out;
  };
  if (c.columns > 1) html += "<div class=\"columns\">\n";
  for (const auto& s : scripts) html += fmt::format("<p{}>{}</p>\n", attributes(s), wholeWords(s));
  if (c.columns > 1) html += "</div>\n";
  // Writer takes a table's rules from its border attribute alone.
  html += c.rules == Rules::Grid ? "<table border=\"1\">\n" : "<table>\n";
  for (const auto& s : scripts)
    html += fmt::format("<tr><td{}>{}</td><td>{}</td></tr>\n", attributes(s), s.item, s.amount);
  return html + "</table>\n</body></html>\n";
}

// The paragraphs, then the price list's rows, an item and its amount apart
// by `apart`.
std::string PlainText(const std::vector<ScriptText>& scripts, const std::string& apart) {
  std::string text;
  for (const auto& s : scripts) text += s.paragraph + "\n\n";
  for (const auto& s : scripts) text += s.item + apart + s.amount + "\n";
  return text;
}

// tbl rules a row across with a line of its own ("_"); in two columns the
// price list stands in the second.
std::string Ms(const std::vector<ScriptText>& scripts, const Case& c) {
  // No hyphens (ms sets them at every paragraph by HY): the text formats
  // keep a line-end hyphen as the page draws it.
  std::string ms = ".ds FAM U\n.nr HY 0\n";
  if (c.columns == 2) ms += ".2C\n";
  for (const auto& s : scripts) ms += ".PP\n" + s.paragraph + "\n";
  ms += c.rules == Rules::Grid ? ".TS\nallbox;\nl r.\n" : ".TS\nl r.\n";
  if (c.rules == Rules::Across) ms += "_\n";
  for (const auto& s : scripts) ms += s.item + "\t" + s.amount + (c.rules == Rules::Across ? "\n_\n" : "\n");
  return ms + ".TE\n";
}

// A digit group of an amount is set a thin space apart, as TeX writes a
// blank inside a number.
std::string Tex(const std::vector<ScriptText>& scripts, const Case& c) {
  const bool russian =
      std::any_of(scripts.begin(), scripts.end(), [](const ScriptText& s) { return s.name == "Cyrillic"; });
  std::string tex = fmt::format(
      "\\documentclass{}{{article}}\n{}\\usepackage[utf8]{{inputenc}}\n"
      "\\usepackage[{}english]{{babel}}\n\\pagestyle{{empty}}\n\\begin{{document}}\n"
      // No hyphens: the text formats keep a line-end hyphen as the page
      // draws it.
      "\\hyphenpenalty=10000\\sloppy\n",
      c.columns == 2 ? "[twocolumn]" : "",
      c.fontenc.empty() ? std::string() : "\\usepackage[" + c.fontenc + "]{fontenc}\n", russian ? "russian," : "");
  auto inLanguage = [](const ScriptText& s, const std::string& text) {
    return s.name == "Cyrillic" ? "\\foreignlanguage{russian}{" + text + "}" : text;
  };
  auto amount = [](const std::string& text) {
    return std::regex_replace(text, std::regex("\xC2\xA0|\xE2\x80\xAF"), "\\,");
  };
  for (const auto& s : scripts) tex += inLanguage(s, s.paragraph) + "\n\n";
  const std::string rule = c.rules == Rules::None ? "" : "\\hline";
  tex += (c.rules == Rules::Grid ? "\\begin{tabular}{|l|r|}" : "\\begin{tabular}{lr}") + rule + "\n";
  for (const auto& s : scripts) tex += inLanguage(s, s.item) + " & " + amount(s.amount) + "\\\\" + rule + "\n";
  return tex + "\\end{tabular}\n\\end{document}\n";
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// groff's PDF device with Nimbus Roman as its family U, described from the
// font's metrics (every glyph it has, by Unicode name); the folder to add to
// groff's font path, empty when the font or groff's own files are missing.
fs::path GroffFonts(const vqtest::ScratchDir& dir) {
  const fs::path urw = "/usr/share/fonts/type1/urw-base35";
  std::string devpdf;
  vqtest::runCommand("ls -d /usr/share/groff/[0-9]*/font/devpdf 2>/dev/null | head -1", &devpdf);
  devpdf.erase(devpdf.find_last_not_of('\n') + 1);
  if (devpdf.empty() || !fs::exists(urw / "NimbusRoman-Regular.afm")) return {};
  const fs::path fonts = dir / "groff-fonts", device = fonts / "devpdf";
  fs::create_directories(device);
  fs::copy_file(fs::path(devpdf) / "DESC", device / "DESC");
  WriteFile(device / "download", "\tNimbusRoman-Regular\t" + (urw / "NimbusRoman-Regular.t1").string() + "\n");
  vqtest::runCommand("cd " + Quoted(device) + " && afmtodit -e " + Quoted(fs::path(devpdf) / "enc" / "text.enc") +
                     " -i 0 -m " + Quoted(urw / "NimbusRoman-Regular.afm") + " " +
                     Quoted(fs::path(devpdf) / "map" / "textmap") + " UR > /dev/null 2>&1");
  return fs::exists(device / "UR") ? fonts : fs::path();
}

const char* RulesName(Rules rules) {
  return rules == Rules::Grid ? "grid" : rules == Rules::Across ? "across" : "none";
}

fs::path MakePDF(const Case& c, const std::vector<ScriptText>& scripts, const vqtest::ScratchDir& dir) {
  switch (c.producer) {
    case Producer::PangoView: {
      WriteFile(dir / "scripts.txt", PlainText(scripts, c.apart));
      return rtest::PangoViewPDF(dir / "scripts.txt", dir, c.justified ? "--justify" : "");
    }
    case Producer::ReportLab: {
      WriteFile(dir / "scripts.txt", PlainText(scripts, "\t"));
      const fs::path pdf = dir / "scripts.pdf";
      vqtest::runCommand(VQTEST_HANG_LIMIT "/usr/bin/python3 " + Quoted(ScriptsDir() / "reportlab-scripts.py") + " " +
                         Quoted(dir / "scripts.txt") + " " + Quoted(pdf) + " " + RulesName(c.rules) +
                         " > /dev/null 2>&1");
      return pdf;
    }
    case Producer::Groff: {
      const fs::path fonts = GroffFonts(dir);
      if (fonts.empty()) return {};
      WriteFile(dir / "scripts.ms", Ms(scripts, c));
      const fs::path pdf = dir / "scripts.pdf";
      vqtest::runCommand("GROFF_FONT_PATH=" + Quoted(fonts) + " " VQTEST_HANG_LIMIT "groff -k -t -ms -Tpdf " +
                         Quoted(dir / "scripts.ms") + " > " + Quoted(pdf) + " 2> /dev/null");
      return pdf;
    }
    case Producer::PdfLatex:
      WriteFile(dir / "scripts.tex", Tex(scripts, c));
      return rtest::MakePDF(c.producer, dir / "scripts.tex", dir);
    case Producer::LibreOffice: {
      // A folder of its own, which LibreOffice converts in one run.
      const fs::path folder = dir / "writer";
      fs::create_directories(folder);
      WriteFile(folder / "scripts.html", Html(scripts, c));
      return rtest::MakePDF(c.producer, folder / "scripts.html", dir);
    }
    default:
      WriteFile(dir / "scripts.html", Html(scripts, c));
      return rtest::MakePDF(c.producer, dir / "scripts.html", dir);
  }
}

// The amounts of `scripts` that no cell of the workbook holds as a number of
// their value.
std::vector<std::string> AmountsNotNumbers(const fs::path& xlsx, const std::vector<ScriptText>& scripts) {
  const auto cells = vqtest::XlsxCells(vqtest::ZipParts(xlsx));
  std::vector<std::string> missing;
  for (const auto& s : scripts) {
    const double value = s.value;
    if (std::none_of(cells.begin(), cells.end(),
                     [&](const vqtest::XlsxCell& c) { return c.number && std::fabs(c.value - value) < 1e-9; }))
      missing.push_back(s.amount);
  }
  return missing;
}

// The amounts that no field of the CSV tables holds alone.
std::vector<std::string> AmountsNotFields(const fs::path& folder, const std::vector<ScriptText>& scripts) {
  std::vector<double> values;
  for (int n = 1; fs::exists(folder / fmt::format("Table {}.csv", n)); ++n)
    for (const auto& row : vqtest::CsvRows(vqtest::readFile(folder / fmt::format("Table {}.csv", n))))
      for (const auto& field : row)
        if (const auto value = rtest::AmountOf(field)) values.push_back(*value);
  std::vector<std::string> missing;
  for (const auto& s : scripts)
    if (std::none_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - s.value) < 1e-9; }))
      missing.push_back(s.amount);
  return missing;
}

// The amounts of `scripts` that a slide's or a document's text runs on from
// their items with no more than blanks between: a row whose item and amount
// share one box or paragraph keeps them a tab (or a cell) apart. A no-break
// space grouping an amount's digits may come back as a blank.
std::vector<std::string> AmountsRunOnFromItems(const std::string& text, const std::vector<ScriptText>& scripts) {
  const auto plain = [](const std::string& s) {
    return std::regex_replace(s, std::regex("\xC2\xA0|\xE2\x80\xAF"), " ");
  };
  const std::string blanked = plain(text);
  std::vector<std::string> joined;
  for (const auto& s : scripts) {
    const std::string amount = plain(s.amount);
    for (size_t at = blanked.find(s.item); at != std::string::npos; at = blanked.find(s.item, at + 1)) {
      const size_t next = blanked.find_first_not_of(' ', at + s.item.size());
      if (next != std::string::npos && blanked.compare(next, amount.size(), amount) == 0) {
        joined.push_back(s.amount);
        break;
      }
    }
  }
  return joined;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The words that are no figures (amounts or pieces of them, "-1" or
// "250,75"), where amounts are written in another locale than English.
std::vector<std::string> WithoutFigures(std::vector<std::string> words, Locale locale) {
  if (locale == Locale::English) return words;
  static const std::regex figure("(-|\xE2\x88\x92)?[0-9][0-9.,]*");
  words.erase(
      std::remove_if(words.begin(), words.end(), [](const std::string& w) { return std::regex_match(w, figure); }),
      words.end());
  return words;
}

class ScriptSweepEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(ScriptSweepEndToEnd, EveryWordOnceInOrderInEveryFormat) {
  const Case& c = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  const std::vector<ScriptText> scripts = ScriptsOf(c);
  ASSERT_FALSE(scripts.empty());
  vqtest::ScratchDir dir;
  const fs::path pdf = MakePDF(c, scripts, dir);
  ASSERT_TRUE(!pdf.empty() && fs::exists(pdf) && fs::file_size(pdf) > 0) << c.name << " made no PDF";
  // The paragraphs, then the price list row by row.
  std::vector<std::string> source;
  for (const auto& s : scripts)
    for (auto& w : rtest::IdeographWords(s.paragraph)) source.push_back(std::move(w));
  for (const auto& s : scripts)
    for (auto& w : rtest::IdeographWords(s.item + " " + s.amount)) source.push_back(std::move(w));
  std::string table = fmt::format("  {:<12}", c.name);
  for (const auto& format : rtest::kTextFormats) {
    SCOPED_TRACE(format);
    const fs::path out = rtest::OutputPath(dir, format);
    ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0);
    rtest::WordCheck check;
    std::string text;
    const bool sheet = format == "xlsx" || format == "csv";
    if (format == "pptx") {
      std::vector<std::vector<std::string>> shapes;
      for (const auto& shape : vqtest::PptxShapeTexts(vqtest::ZipParts(out))) {
        shapes.push_back(rtest::IdeographWords(shape));
        text += shape + "\n";
      }
      check = rtest::CompareShapeWords({source}, shapes);
    } else if (sheet && (c.columns > 1 || c.locale != Locale::English)) {
      // A row of a sheet holds a line of each column, so each cell is read
      // on its own. A workbook shows an amount in the reader's own locale,
      // and the amounts are checked as numbers below: figures are left out.
      text = vqtest::OutputText(out, format);
      auto pieces = rtest::PieceWords(out, format);
      for (auto& piece : pieces) piece = WithoutFigures(piece, c.locale);
      check = rtest::CompareShapeWords({WithoutFigures(source, c.locale)}, pieces);
    } else {
      text = vqtest::OutputText(out, format);
      check = rtest::CompareWords({source}, rtest::IdeographWords(text), false);
    }
    std::vector<std::string> amounts;
    if (format == "xlsx" && c.table) amounts = AmountsNotNumbers(out, scripts);
    if (format == "csv" && c.table) amounts = AmountsNotFields(out, scripts);
    if ((format == "docx" || format == "pptx") && c.table) amounts = AmountsRunOnFromItems(text, scripts);
    auto known = c.knownFaults.find(format);
    if (known == c.knownFaults.end()) known = c.knownFaults.find("*");
    std::string faults;  // "known" while the known fault still shows
    if (known != c.knownFaults.end()) {
      const auto& [kinds, why] = known->second;
      EXPECT_TRUE(rtest::Shows(check, kinds))
          << c.name << " to " << format << " no longer shows its known fault (" << why << "): take it off the list";
      if (rtest::Shows(check, kinds)) {
        std::printf("  %s to %s, known: %s\n%s", c.name, format.c_str(), why, check.describe().c_str());
        faults = "known";
      }
      check = rtest::Without(check, kinds);
    }
    EXPECT_TRUE(check.ok()) << c.name << " to " << format << ":\n" << check.describe() << text;
    const auto unsearchable = rtest::UnsearchableCharacters(text);
    EXPECT_TRUE(unsearchable.empty()) << c.name << " to " << format << ": " << Joined(unsearchable);
    EXPECT_TRUE(amounts.empty()) << c.name << " to " << format
                                 << ": amounts not a number or a part of their own: " << Joined(amounts) << "\n"
                                 << text;
    std::string summary = faults.empty() || !check.ok() ? check.summary() : faults;
    if (!unsearchable.empty()) summary += " s" + std::to_string(unsearchable.size());
    if (!amounts.empty()) summary += " n" + std::to_string(amounts.size());
    table += fmt::format(" {}:{:<10}", format, summary);
  }
  std::printf("%s\n", table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Producers, ScriptSweepEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Prose and a price list in Latin, Greek, Cyrillic, Chinese, Japanese,
// Korean, Hebrew and Arabic (scripts/scripts.txt), printed by each producer
// in the scripts it sets, in the fonts users have, and converted to every
// text format. Every word must come back once, unglued and in reading order,
// with no character a search for it cannot match (a presentation form, or a
// Kangxi radical for the ideograph whose glyph it shares), and in XLSX and
// CSV every amount must be a number in a cell of its own.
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
};

// The blocks of scripts.txt: a script's name, its paragraph, and its item and
// amount apart by a tab.
const std::vector<ScriptText>& AllScripts() {
  static const std::vector<ScriptText> scripts = [] {
    std::vector<ScriptText> out;
    std::ifstream in(ScriptsDir() / "scripts.txt");
    std::vector<std::string> block;
    auto flush = [&] {
      if (block.size() == 3 && block[2].find('\t') != std::string::npos)
        out.push_back(
            {block[0], block[1], block[2].substr(0, block[2].find('\t')), block[2].substr(block[2].find('\t') + 1)});
      block.clear();
    };
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#", 0) == 0) continue;
      if (line.empty()) flush();
      else block.push_back(line);
    }
    flush();
    return out;
  }();
  return scripts;
}

bool RightToLeft(const ScriptText& s) {
  return s.name.find("Hebrew") != std::string::npos || s.name.find("Arabic") != std::string::npos;
}

// The scripts whose marks are glyphs of their own, printed only where a case
// names them.
const std::vector<std::string> kMarked = {"Pointed Hebrew", "Vowelled Arabic"};

bool Marked(const ScriptText& s) { return std::find(kMarked.begin(), kMarked.end(), s.name) != kMarked.end(); }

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
  // why: checked and shown in the table, not failed.
  std::map<std::string, const char*> knownFaults = {};
  // What parts an item from its amount in a plain text (pango-view's).
  std::string apart = " ";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kEuropean = {"Latin", "Greek", "Cyrillic"};

std::vector<Case> Cases() {
  return {
      // wkhtmltopdf sets a paragraph marked right to left too wide, its
      // start past the page's right edge: its lines run off the page, over
      // the table below them, which is no column beside them.
      {"wkhtmltopdf",
       Producer::Wkhtmltopdf,
       {},
       true,
       true,
       false,
       {{"docx", "a DOCX loses the Arabic paragraph's first words, past the page's right edge"}}},
      {"wkhtmltopdf_ltr", Producer::Wkhtmltopdf, {}, false},
      // pango-view sets the price list as lines of text: no column to read
      // the amounts from. Its Korean paragraph's one line break, at a blank,
      // stops within a syllable of the column's edge.
      {"pango", Producer::PangoView, {}, true, false},
      // An item and its amount two tab stops apart, a column gap or more:
      // the two parts of a right-to-left row are read from the right.
      {"pango_tab",
       Producer::PangoView,
       {},
       true,
       false,
       false,
       {{"docx", "a DOCX reads the Arabic paragraph's last line after the price list"},
        {"pptx", "a slide makes one text of a right-to-left row's item and amount, glued"},
        {"xlsx", "a right-to-left row's cells stand as painted, its amount first"},
        {"csv", "as xlsx"}},
       "\t\t"},
      {"chromium", Producer::Chromium, {}},
      // WeasyPrint maps the glyphs of right-to-left runs to the wrong text.
      {"weasyprint", Producer::WeasyPrint, {"Latin", "Greek", "Cyrillic", "Chinese", "Japanese", "Korean"}},
      {"writer", Producer::LibreOffice, {}},
      {"groff", Producer::Groff, kEuropean},
      // pdfTeX's Greek is left out: Debian's (texlive-lang-greek) installs
      // faces of its own for every program, which other conversions' text
      // would then fall back to.
      {"pdflatex", Producer::PdfLatex, {"Latin", "Cyrillic"}},
      // Justified: the word gaps stretched, Hebrew and Arabic too; a Korean
      // line that the page broke at a blank short of the column's edge.
      {"chromium_justified", Producer::Chromium, {}, true, true, true},
      {"weasyprint_justified",
       Producer::WeasyPrint,
       {"Latin", "Greek", "Cyrillic", "Chinese", "Japanese", "Korean"},
       true,
       true,
       true,
       {}},
      // Hebrew points and Arabic vowel marks, each a glyph of its own that
      // pango paints after its letter, under a narrow one starting before it,
      // and that Chromium paints before its letter, to its right, in a span
      // of replacement text.
      {"pango_marks", Producer::PangoView, kMarked, true, false},
      {"chromium_marks", Producer::Chromium, kMarked},
      {"wkhtmltopdf_marks",
       Producer::Wkhtmltopdf,
       kMarked,
       false,
       true,
       false,
       {{"*", "wkhtmltopdf leaves its glyph of a shadda with a vowel out of its map to text: those words lose both"}}},
      // Writer paints the letters from the left, a letter's marks just
      // before the letter, with no replacement text.
      {"writer_marks", Producer::LibreOffice, kMarked},
      // ReportLab sets right-to-left text left to right, unshaped: its page
      // shows Hebrew and Arabic words backwards.
      {"reportlab", Producer::ReportLab, {"Latin", "Greek", "Cyrillic", "Chinese", "Japanese", "Korean"}},
  };
}

std::vector<ScriptText> ScriptsOf(const Case& c) {
  std::vector<ScriptText> out;
  for (const auto& s : AllScripts())
    if (c.scripts.empty() ? !Marked(s) : std::find(c.scripts.begin(), c.scripts.end(), s.name) != c.scripts.end())
      out.push_back(s);
  return out;
}

const char* LanguageOf(const ScriptText& s) {
  static const std::map<std::string, const char*> languages = {
      {"Latin", "en"},  {"Greek", "el"},  {"Cyrillic", "ru"}, {"Chinese", "zh"},        {"Japanese", "ja"},
      {"Korean", "ko"}, {"Hebrew", "he"}, {"Arabic", "ar"},   {"Pointed Hebrew", "he"}, {"Vowelled Arabic", "ar"}};
  return languages.at(s.name);
}

// A Korean page keeps its words whole at a line's end, as Korean pages do
// (a browser may break a Korean word between any two syllables otherwise,
// and WeasyPrint does, whatever the style sheet's word-break).
std::string Html(const std::vector<ScriptText>& scripts, bool rightToLeftParagraphs, bool justified) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/><title>Scripts</title><style>\n"
      "body { font-family: 'Noto Sans'; font-size: 11pt; }\n"
      ".word { white-space: nowrap; }\n" +
      std::string(justified ? "p { text-align: justify; }\n" : "") +
      "table { border-collapse: collapse; } td { border: 0.75pt solid #000; padding: 2pt; }\n"
      "</style></head><body>\n";
  auto attributes = [&](const ScriptText& s) {
    return fmt::format(" lang=\"{}\"{}", LanguageOf(s), RightToLeft(s) && rightToLeftParagraphs ? " dir=\"rtl\"" : "");
  };
  auto wholeWords = [](const ScriptText& s) {
    if (s.name != "Korean") return s.paragraph;
    std::string out;
    for (const auto& word : vqtest::SplitWords(s.paragraph))
      out += (out.empty() ? "" : " ") + ("<span class=\"word\">" + word + "</span>");
    return out;
  };
  for (const auto& s : scripts) html += fmt::format("<p{}>{}</p>\n", attributes(s), wholeWords(s));
  // Writer takes a table's rules from its border attribute alone.
  html += "<table border=\"1\">\n";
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

std::string Ms(const std::vector<ScriptText>& scripts) {
  // No hyphens (ms sets them at every paragraph by HY): the text formats
  // keep a line-end hyphen as the page draws it.
  std::string ms = ".ds FAM U\n.nr HY 0\n";
  for (const auto& s : scripts) ms += ".PP\n" + s.paragraph + "\n";
  ms += ".TS\nallbox;\nl r.\n";
  for (const auto& s : scripts) ms += s.item + "\t" + s.amount + "\n";
  return ms + ".TE\n";
}

std::string Tex(const std::vector<ScriptText>& scripts) {
  std::string tex =
      "\\documentclass{article}\n\\usepackage[T2A,T1]{fontenc}\n\\usepackage[utf8]{inputenc}\n"
      "\\usepackage[russian,english]{babel}\n\\pagestyle{empty}\n\\begin{document}\n";
  auto inLanguage = [](const ScriptText& s, const std::string& text) {
    return s.name == "Cyrillic" ? "\\foreignlanguage{russian}{" + text + "}" : text;
  };
  for (const auto& s : scripts) tex += inLanguage(s, s.paragraph) + "\n\n";
  tex += "\\begin{tabular}{|l|r|}\\hline\n";
  for (const auto& s : scripts) tex += inLanguage(s, s.item) + " & " + s.amount + "\\\\\\hline\n";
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

fs::path MakePDF(const Case& c, const std::vector<ScriptText>& scripts, const vqtest::ScratchDir& dir) {
  switch (c.producer) {
    case Producer::PangoView: {
      WriteFile(dir / "scripts.txt", PlainText(scripts, c.apart));
      return rtest::PangoViewPDF(dir / "scripts.txt", dir, c.justified ? "--justify" : "");
    }
    case Producer::ReportLab: {
      WriteFile(dir / "scripts.txt", PlainText(scripts, "\t"));
      const fs::path pdf = dir / "scripts.pdf";
      vqtest::runCommand("timeout 120 /usr/bin/python3 " + Quoted(ScriptsDir() / "reportlab-scripts.py") + " " +
                         Quoted(dir / "scripts.txt") + " " + Quoted(pdf) + " > /dev/null 2>&1");
      return pdf;
    }
    case Producer::Groff: {
      const fs::path fonts = GroffFonts(dir);
      if (fonts.empty()) return {};
      WriteFile(dir / "scripts.ms", Ms(scripts));
      const fs::path pdf = dir / "scripts.pdf";
      vqtest::runCommand("GROFF_FONT_PATH=" + Quoted(fonts) + " timeout 60 groff -k -t -ms -Tpdf " +
                         Quoted(dir / "scripts.ms") + " > " + Quoted(pdf) + " 2> /dev/null");
      return pdf;
    }
    case Producer::PdfLatex:
      WriteFile(dir / "scripts.tex", Tex(scripts));
      return rtest::MakePDF(c.producer, dir / "scripts.tex", dir);
    case Producer::LibreOffice: {
      // A folder of its own, which LibreOffice converts in one run.
      const fs::path folder = dir / "writer";
      fs::create_directories(folder);
      WriteFile(folder / "scripts.html", Html(scripts, c.rightToLeftParagraphs, c.justified));
      return rtest::MakePDF(c.producer, folder / "scripts.html", dir);
    }
    default:
      WriteFile(dir / "scripts.html", Html(scripts, c.rightToLeftParagraphs, c.justified));
      return rtest::MakePDF(c.producer, dir / "scripts.html", dir);
  }
}

// An amount as the page shows it ("1,250.75"); its value.
std::optional<double> AmountOf(const std::string& text) {
  static const std::regex amount(R"(\s*-?[0-9]{1,3}(,[0-9]{3})*(\.[0-9]+)?\s*)");
  if (!std::regex_match(text, amount)) return std::nullopt;
  return std::stod(std::regex_replace(text, std::regex("[, ]"), ""));
}

// The amounts of `scripts` that no cell of the workbook holds as a number of
// their value.
std::vector<std::string> AmountsNotNumbers(const fs::path& xlsx, const std::vector<ScriptText>& scripts) {
  const auto cells = vqtest::XlsxCells(vqtest::ZipParts(xlsx));
  std::vector<std::string> missing;
  for (const auto& s : scripts) {
    const double value = *AmountOf(s.amount);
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
        if (const auto value = AmountOf(field)) values.push_back(*value);
  std::vector<std::string> missing;
  for (const auto& s : scripts)
    if (std::none_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - *AmountOf(s.amount)) < 1e-9; }))
      missing.push_back(s.amount);
  return missing;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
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
    if (format == "pptx") {
      std::vector<std::vector<std::string>> shapes;
      for (const auto& shape : vqtest::PptxShapeTexts(vqtest::ZipParts(out))) {
        shapes.push_back(rtest::IdeographWords(shape));
        text += shape + "\n";
      }
      check = rtest::CompareShapeWords({source}, shapes);
    } else {
      text = vqtest::OutputText(out, format);
      check = rtest::CompareWords({source}, rtest::IdeographWords(text), false);
    }
    auto known = c.knownFaults.find(format);
    if (known == c.knownFaults.end()) known = c.knownFaults.find("*");
    if (known != c.knownFaults.end()) {
      // Its table entry tells whether it is still wrong.
      const bool ok = check.ok() && rtest::UnsearchableCharacters(text).empty();
      table += fmt::format(" {}:{:<10}", format, ok ? "ok (known)" : "known");
      if (!ok)
        std::printf("  %s to %s, known: %s\n%s", c.name, format.c_str(), known->second, check.describe().c_str());
      continue;
    }
    EXPECT_TRUE(check.ok()) << c.name << " to " << format << ":\n" << check.describe() << text;
    const auto unsearchable = rtest::UnsearchableCharacters(text);
    EXPECT_TRUE(unsearchable.empty()) << c.name << " to " << format << ": " << Joined(unsearchable);
    std::vector<std::string> amounts;
    if (format == "xlsx" && c.table) amounts = AmountsNotNumbers(out, scripts);
    if (format == "csv" && c.table) amounts = AmountsNotFields(out, scripts);
    EXPECT_TRUE(amounts.empty()) << c.name << " to " << format
                                 << ": amounts not a number of their own: " << Joined(amounts) << "\n"
                                 << text;
    std::string summary = check.summary();
    if (!unsearchable.empty()) summary += " s" + std::to_string(unsearchable.size());
    if (!amounts.empty()) summary += " n" + std::to_string(amounts.size());
    table += fmt::format(" {}:{:<10}", format, summary);
  }
  std::printf("%s\n", table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Producers, ScriptSweepEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

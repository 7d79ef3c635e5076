// Documents whose text is known exactly are printed to PDF by real
// producers (LibreOffice Writer, Impress and Calc, Chromium), converted to
// every text format, and read back: every word of the source must come out
// once, unglued, in reading order, and a DOCX must keep the source's
// paragraphs (one for each paragraph, heading, list item and table cell),
// cut only where a page or column ends. These producers set text in TrueType
// subsets, clip each frame and cell, and space words with blank glyphs or
// positioning, which a converter tuned on other producers may lose.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string_view>

#include <fmt/format.h>

#include "Producers.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::ChromiumPDF;
using rtest::Installed;
using rtest::Quoted;

const std::vector<std::string> kFormats = {"docx", "xlsx", "csv", "pptx", "html", "rtf", "txt"};

fs::path SourcesDir() { return fs::path(VQ_ROUNDTRIP_SOURCES); }

std::vector<fs::path> Sources(const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(SourcesDir()))
    if (e.path().extension() == extension) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

const fs::path& LibreOfficePDFs(const std::string& extension) {
  return rtest::LibreOfficePDFs(SourcesDir(), extension);
}

// The DOCX's paragraphs against the source's; the summary for the table.
std::string CheckParagraphs(const fs::path& source, const fs::path& docx) {
  if (!fs::exists(docx)) return "-";
  try {
    std::vector<rtest::OutputParagraph> paragraphs;
    for (const auto& p : vqtest::DocxParagraphs(vqtest::ZipParts(docx).at("word/document.xml")))
      paragraphs.push_back({rtest::NormalisedWords(p.text), p.afterBreak});
    const rtest::ParagraphCheck check = rtest::CompareParagraphs(rtest::SourceParagraphs(source), paragraphs);
    EXPECT_TRUE(check.ok()) << "the paragraphs of the DOCX of " << source.filename().string() << ":\n"
                            << check.describe();
    return check.summary();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the DOCX of " << source.filename().string() << ": " << e.what();
    return "unreadable";
  }
}

// Converts the PDF of each source to every format and compares the words;
// prints a table of the outcomes at the end (ok, or counts of m(issing),
// d(oubled), g(lued), u(nexpected) and o(ut of order) words), and of the
// DOCX's paragraphs ("ok" or not, the DOCX's count against the source's, and
// the counts of j(oined) and s(plit) paragraphs). The paragraphs are checked
// for office documents and web pages, whose paragraphs the source tells; a
// plain text's lines are set by the producer as it likes.
void CheckRoundTrips(const std::vector<std::pair<fs::path, fs::path>>& sourcesAndPDFs, bool checkParagraphs = true) {
  vqtest::ScratchDir dir;
  std::string table = fmt::format("  {:<22}", "document");
  for (const auto& format : kFormats) table += fmt::format(" {:<12}", format);
  table += " docx paragraphs\n";
  for (const auto& [source, pdf] : sourcesAndPDFs) {
    const std::string document = source.filename().string();
    table += fmt::format("  {:<22}", document);
    if (!fs::exists(pdf) || fs::file_size(pdf) == 0) {
      table += " (no PDF)\n";
      ADD_FAILURE() << "the producer made no PDF of " << document;
      continue;
    }
    const auto streams = rtest::SourceStreams(source);
    size_t words = 0;
    for (const auto& s : streams) words += s.size();
    ASSERT_GT(words, 20u) << document << " reads as almost no words";
    for (const auto& format : kFormats) {
      const fs::path out = dir / (source.stem().string() + "." + format);
      const int status = rtest::RunConverter(pdf, format, out);
      std::string summary;
      if (status != 0) {
        summary = "exit " + std::to_string(status);
        ADD_FAILURE() << "format " << format << ", document " << document << ": the conversion failed";
      } else {
        try {
          // Spreadsheets are read row by row, and a row of a page in
          // columns holds a line of each column: the columns' texts may
          // interleave there, each keeping its own order. A slide's shapes
          // may come in any order (they stack in paint order), each keeping
          // the source's. Every other format reads one column after the
          // other.
          const bool sheet = format == "xlsx" || format == "csv";
          rtest::WordCheck check;
          if (format == "pptx") {
            std::vector<std::vector<std::string>> shapes;
            for (const auto& text : vqtest::PptxShapeTexts(vqtest::ZipParts(out)))
              shapes.push_back(rtest::NormalisedWords(text));
            check = rtest::CompareShapeWords(streams, shapes);
          } else {
            check = rtest::CompareWords(streams, rtest::NormalisedWords(vqtest::OutputText(out, format)), sheet);
          }
          summary = check.summary();
          EXPECT_TRUE(check.ok()) << "format " << format << ", document " << document << ":\n" << check.describe();
        } catch (const vqtest::OutputTextError& e) {
          summary = "unreadable";
          ADD_FAILURE() << "format " << format << ", document " << document << ": " << e.what();
        }
      }
      table += fmt::format(" {:<12}", summary);
    }
    table += " " + (checkParagraphs ? CheckParagraphs(source, dir / (source.stem().string() + ".docx")) : "-") + "\n";
  }
  std::printf("%s", table.c_str());
}

void CheckLibreOffice(const std::string& extension) {
  if (!Installed("soffice")) GTEST_SKIP() << "soffice is not installed";
  std::vector<std::pair<fs::path, fs::path>> pairs;
  for (const auto& source : Sources(extension))
    pairs.emplace_back(source, LibreOfficePDFs(extension) / (source.stem().string() + ".pdf"));
  ASSERT_FALSE(pairs.empty());
  CheckRoundTrips(pairs);
}

TEST(RoundTripEndToEnd, LibreOfficeWriterDocuments) { CheckLibreOffice(".fodt"); }

TEST(RoundTripEndToEnd, LibreOfficeImpressSlides) { CheckLibreOffice(".fodp"); }

TEST(RoundTripEndToEnd, LibreOfficeCalcSheets) { CheckLibreOffice(".fods"); }

// White rules of a table and white lines drawn over a slide's coloured
// background keep their colour and stand above the background: a white
// stroke is paint like any other.
TEST(RoundTripEndToEnd, WhiteRulesOverAColouredSlide) {
  if (!Installed("soffice")) GTEST_SKIP() << "soffice is not installed";
  const fs::path pdf = LibreOfficePDFs(".fodp") / "impress-rules.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << "the producer made no PDF of impress-rules.fodp";
  vqtest::ScratchDir dir;
  const fs::path out = dir / "rules.pptx";
  ASSERT_EQ(rtest::RunConverter(pdf, "pptx", out), 0);
  pugi::xml_document slide;
  ASSERT_TRUE(slide.load_string(vqtest::ZipParts(out).at("ppt/slides/slide1.xml").c_str()));
  // The colour of a solid fill, "" for none or a transparent one.
  auto paint = [](const pugi::xml_node& solidFill) -> std::string {
    const pugi::xml_node rgb = solidFill.child("a:srgbClr");
    if (!rgb || rgb.child("a:alpha").attribute("val").as_int(100000) == 0) return "";
    return rgb.attribute("val").as_string();
  };
  // The slide's background (#1f3a5f) is painted first; count the white rules after it.
  bool background = false;
  int whiteRulesAfter = 0, whiteRulesBefore = 0;
  for (const auto& shape : slide.select_nodes("//p:sp")) {
    const pugi::xml_node spPr = shape.node().child("p:spPr");
    const std::string fill = paint(spPr.child("a:solidFill"));
    if (fill.size() == 6 && std::abs(std::stoi(fill.substr(0, 2), nullptr, 16) - 0x1f) <= 2 &&
        std::abs(std::stoi(fill.substr(2, 2), nullptr, 16) - 0x3a) <= 2 &&
        std::abs(std::stoi(fill.substr(4, 2), nullptr, 16) - 0x5f) <= 2)
      background = true;
    const pugi::xml_node ext = spPr.child("a:xfrm").child("a:ext");
    const bool thin = std::min(ext.attribute("cx").as_llong(), ext.attribute("cy").as_llong()) < 4 * 12700;
    if (thin && paint(spPr.child("a:ln").child("a:solidFill")) == "ffffff")
      (background ? whiteRulesAfter : whiteRulesBefore) += 1;
  }
  EXPECT_TRUE(background) << "the slide's colour is lost";
  // Two lines, four rules across the table and four down it.
  EXPECT_EQ(whiteRulesAfter, 10);
  EXPECT_EQ(whiteRulesBefore, 0);
}

// The PDF that `command` makes (it names the PDF as {pdf}) of a plain-text
// source, in a folder of its own; empty when the producer made none.
fs::path ProducedPDF(const vqtest::ScratchDir& dir, const fs::path& source, const std::string& command) {
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  const std::string filled = std::regex_replace(command, std::regex("\\{pdf\\}"), Quoted(pdf));
  vqtest::runCommand("cd " + Quoted(dir.path()) + " && (" + filled + ") > /dev/null 2>&1");
  return pdf;
}

// The paragraphs of a plain-text source, each with its "#N " size mark
// split off (0 for none).
std::vector<std::pair<double, std::string>> PlainParagraphs(const fs::path& source) {
  std::ifstream in(source, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::pair<double, std::string>> out;
  std::istringstream blocks(std::regex_replace(text, std::regex("\n\n+"), "\x1e"));
  for (std::string block; std::getline(blocks, block, '\x1e');) {
    block = std::regex_replace(block, std::regex("\\s+"), " ");
    double size = 0;
    if (std::smatch m; std::regex_search(block, m, std::regex("^#([0-9.]+) "))) {
      size = std::stod(m[1]);
      block = m.suffix();
    }
    if (block.find_first_not_of(' ') != std::string::npos) out.emplace_back(size, block);
  }
  return out;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Whether the text holds an Arabic letter (U+0620 to U+06FF).
bool HasArabic(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
    if ((lead == 0xD8 && next >= 0xA0) || (lead >= 0xD9 && lead <= 0xDB)) return true;
  }
  return false;
}

// Arabic letters join, and a word processor sets a word in its joined forms,
// far narrower than its letters' forms side by side: a DOCX that kept the
// page's width by condensing every letter (the width its letters take alone
// against the page's) squeezes each Arabic word into itself. No DOCX run of
// Arabic letters is condensed by more than half a point a character.
void ExpectArabicNotCondensed(const fs::path& docx) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(vqtest::ZipParts(docx).at("word/document.xml").c_str()));
  int runs = 0;
  for (const auto& found : doc.select_nodes("//w:r[w:t]")) {
    const pugi::xml_node run = found.node();
    const std::string text = run.child("w:t").text().as_string();
    if (!HasArabic(text)) continue;
    ++runs;
    const int twips = run.child("w:rPr").child("w:spacing").attribute("w:val").as_int(0);
    EXPECT_GE(twips, -10) << "\"" << text << "\" is condensed by " << -twips / 20.0 << " pt a character";
  }
  EXPECT_GT(runs, 0) << "no run holds Arabic";
}

// Text of Latin, Greek, Cyrillic, Chinese, Japanese, Hebrew and Arabic
// paragraphs, laid out by pango and drawn by cairo in the faces the reader
// has (Noto): cairo draws right-to-left text from its right end, a glyph at
// a time, and maps a ligature glyph to all its characters.
TEST(RoundTripEndToEnd, PangoCairoScripts) {
  if (!Installed("pango-view")) GTEST_SKIP() << "pango-view is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "producers-scripts.txt";
  const fs::path pdf = ProducedPDF(
      dir, source, "pango-view --no-display --font='Noto Sans 12' --width=450 --wrap=word -o {pdf} " + Quoted(source));
  CheckRoundTrips({{source, pdf}}, false);
  // The line of Latin, Hebrew and a number comes back exactly, in one piece
  // (a cell, a shape, a line), in every format.
  const std::string line = "Hebrew: הדוח הרבעוני 2024";
  for (const auto& format : kFormats) {
    SCOPED_TRACE(format);
    const fs::path out = dir / ("line." + format);
    ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0);
    std::string text;
    if (format == "pptx") {
      for (const auto& shape : vqtest::PptxShapeTexts(vqtest::ZipParts(out))) text += shape + "\n";
    } else {
      text = vqtest::OutputText(out, format);
    }
    text = std::regex_replace(text, std::regex("[ \t]+"), " ");
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // cairo draws Arabic a glyph at a time: the DOCX joins the glyphs of a
    // word into one run, measured as a word processor shapes it.
    if (format == "docx") ExpectArabicNotCondensed(out);
  }
}

// The right-to-left words of each line of a page as pdftotext reads them
// (each stretch of Hebrew and Arabic characters, U+0590 to U+06FF), sorted:
// the words a line holds, whichever way round it reads them and wherever it
// puts its direction marks.
std::vector<std::vector<std::string>> RightToLeftLines(const fs::path& pdf) {
  std::string text;
  vqtest::runCommand("pdftotext -enc UTF-8 " + Quoted(pdf) + " - 2> /dev/null", &text);
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < line.size(); ++i) {
      const auto lead = static_cast<unsigned char>(line[i]);
      const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
      if (((lead == 0xD6 && next >= 0x90) || (lead >= 0xD7 && lead <= 0xDB)) && (next & 0xC0) == 0x80) {
        words.back() += line.substr(i++, 2);
      } else if (!words.back().empty()) {
        words.emplace_back();
      }
    }
    if (words.back().empty()) words.pop_back();
    std::sort(words.begin(), words.end());
    if (!words.empty()) lines.push_back(words);
  }
  return lines;
}

// An Arabic and a Hebrew paragraph printed by LibreOffice Writer: the
// DOCX's runs keep the words' shaped widths, and LibreOffice lays each
// paragraph out on the page's lines, each holding the words the page's does
// (squeezed letters pulled the next line's words up).
TEST(RoundTripEndToEnd, RightToLeftParagraphsKeepThePageLinesInDocx) {
  if (!Installed("soffice") || !Installed("pdftotext")) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const fs::path pdf = LibreOfficePDFs(".fodt") / "writer-scripts.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << "the producer made no PDF of writer-scripts.fodt";
  vqtest::ScratchDir dir;
  const fs::path docx = dir / "scripts.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
  ExpectArabicNotCondensed(docx);
  ASSERT_EQ(vqtest::libreOfficePageCounts({docx}, dir.path()), std::vector<int>{1});
  const auto page = RightToLeftLines(pdf), shown = RightToLeftLines(dir / "out" / "scripts.pdf");
  ASSERT_EQ(page.size(), 4u) << "the page's Arabic and Hebrew paragraphs take two lines each";
  EXPECT_EQ(shown, page);
}

// Lines each led by a Latin label, their words Hebrew or Arabic, and lines
// read in different directions, set by pango (each line in the direction
// of its first letter): each line is a DOCX paragraph of its own, read from
// its first word on, and only one that reads from the right is marked so.
// Joined, the labelled lines became one paragraph read from the right with
// each label behind its words.
TEST(RoundTripEndToEnd, LabelledAndTurningLinesAreParagraphsOfTheirOwnInDocx) {
  if (!Installed("pango-view")) GTEST_SKIP() << "pango-view is not installed";
  struct Line {
    const char* text;
    bool rightToLeft;
  };
  const std::vector<std::vector<Line>> cases = {
      {{"Hebrew: הדוח הרבעוני מראה "
        "עלייה",
        false},
       {"Arabic: تقرير المبيعات "
        "للربع الثالث",
        false}},
      {{"The quarterly report of the harbour shows a rise.", false},
       {"הדוח הרבעוני מראה "
        "עלייה במכירות.",
        true}},
  };
  for (const auto& lines : cases) {
    SCOPED_TRACE(lines.front().text);
    vqtest::ScratchDir dir;
    std::string text;
    for (const auto& line : lines) text += std::string(line.text) + "\n";
    WriteFile(dir / "lines.txt", text);
    const fs::path pdf = rtest::PangoViewPDF(dir / "lines.txt", dir);
    ASSERT_TRUE(fs::exists(pdf)) << "pango-view made no PDF";
    const fs::path docx = dir / "lines.docx";
    ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(vqtest::ZipParts(docx).at("word/document.xml").c_str(),
                                pugi::parse_default | pugi::parse_ws_pcdata));
    std::vector<Line> written;
    std::vector<std::string> texts;
    for (const auto& found : doc.select_nodes("//w:body/w:p")) {
      std::string words;
      for (const auto& t : found.node().select_nodes(".//w:t")) words += t.node().text().get();
      words = std::regex_replace(words, std::regex("^ +| +$"), "");
      if (words.empty()) continue;
      texts.push_back(std::regex_replace(words, std::regex(" +"), " "));
      written.push_back({nullptr, static_cast<bool>(found.node().child("w:pPr").child("w:bidi"))});
    }
    ASSERT_EQ(texts.size(), lines.size()) << fmt::format("{}", fmt::join(texts, "\n"));
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(texts[k], lines[k].text);
      EXPECT_EQ(written[k].rightToLeft, lines[k].rightToLeft) << texts[k];
    }
  }
}

// Latin prose with accented words, justified by groff's PDF device in its
// own Type 1 faces.
TEST(RoundTripEndToEnd, GroffProse) {
  if (!Installed("groff")) GTEST_SKIP() << "groff is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "producers-latin.txt";
  std::string ms;
  for (const auto& [size, text] : PlainParagraphs(source)) ms += ".PP\n" + text + "\n";
  WriteFile(dir / "prose.ms", ms);
  CheckRoundTrips({{source, ProducedPDF(dir, source, "groff -Tpdf -k -ms prose.ms > {pdf}")}}, false);
}

// Accented prose that groff's ms macros set with their accent strings
// (.AM): each letter drawn first, then its accent set back over it, one
// accent after the other for Vietnamese ế. The gap to the glyph after is
// the letter's, however far short of a wide capital's end the accent stops.
TEST(RoundTripEndToEnd, GroffAccentStrings) {
  if (!Installed("groff")) GTEST_SKIP() << "groff is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "producers-accents.txt";
  static const std::vector<std::pair<std::string, std::string>> kStrings = {
      {"Ä", "A\\*:"},     {"Ö", "O\\*:"}, {"Ü", "U\\*:"}, {"ö", "o\\*:"}, {"ï", "i\\*:"},     {"Å", "A\\*o"},
      {"ů", "u\\*o"},     {"Ř", "R\\*v"}, {"Š", "S\\*v"}, {"ž", "z\\*v"}, {"ť", "t\\*v"},     {"č", "c\\*v"},
      {"ň", "n\\*v"},     {"ď", "d\\*v"}, {"ě", "e\\*v"}, {"Ć", "C\\*'"}, {"í", "i\\*'"},     {"ú", "u\\*'"},
      {"ó", "o\\*'"},     {"é", "e\\*'"}, {"á", "a\\*'"}, {"ý", "y\\*'"}, {"à", "a\\*`"},     {"è", "e\\*`"},
      {"ç", "c\\*,"},     {"â", "a\\*^"}, {"ô", "o\\*^"}, {"ê", "e\\*^"}, {"ế", "e\\*^\\*'"}, {"ố", "o\\*^\\*'"},
      {"ồ", "o\\*^\\*`"},
  };
  std::string ms = ".AM\n";
  for (auto [size, text] : PlainParagraphs(source)) {
    for (const auto& [letter, drawn] : kStrings) text = std::regex_replace(text, std::regex(letter), drawn);
    ms += ".PP\n" + text + "\n";
  }
  WriteFile(dir / "accents.ms", ms);
  CheckRoundTrips({{source, ProducedPDF(dir, source, "groff -Tpdf -k -ms accents.ms > {pdf}")}}, false);
}

// Latin prose set by pdfTeX in T1-encoded fonts (whose code 32 draws a
// visible blank half an em wide), with tight word gaps of 0.22 to 0.28 em.
TEST(RoundTripEndToEnd, PdfTeXT1Prose) {
  if (!Installed("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "producers-latin.txt";
  std::string tex =
      "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[utf8]{inputenc}\n"
      "\\setlength{\\textwidth}{9cm}\n\\pagestyle{empty}\n\\hyphenpenalty=10000\n\\begin{document}\n"
      "\\spaceskip=2.2pt plus 0.6pt minus 0.1pt\\relax\n";
  for (const auto& [size, text] : PlainParagraphs(source)) tex += text + "\n\n";
  WriteFile(dir / "prose.tex", tex + "\\end{document}\n");
  CheckRoundTrips(
      {{source, ProducedPDF(dir, source, "pdflatex -interaction=batchmode prose.tex && mv prose.pdf {pdf}")}}, false);
}

// An invoice laid out by ReportLab: Latin, Greek and Cyrillic in an
// embedded TrueType face, Chinese in a CID font the reader supplies, and
// terms in 6- and 5.5-point small print.
TEST(RoundTripEndToEnd, ReportLabInvoice) {
  if (vqtest::runCommand("/usr/bin/python3 -c 'import reportlab' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ReportLab is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "reportlab-invoice.txt";
  CheckRoundTrips({{source, ProducedPDF(dir, source,
                                        "/usr/bin/python3 " + Quoted(SourcesDir() / "reportlab-invoice.py") + " " +
                                            Quoted(source) + " {pdf}")}},
                  false);
}

TEST(RoundTripEndToEnd, ChromiumPages) {
  if (!Installed("chromium")) GTEST_SKIP() << "chromium is not installed";
  vqtest::ScratchDir dir;
  std::vector<std::pair<fs::path, fs::path>> pairs;
  for (const auto& source : Sources(".html")) pairs.emplace_back(source, ChromiumPDF(source, dir));
  ASSERT_FALSE(pairs.empty());
  CheckRoundTrips(pairs);
}

}  // namespace

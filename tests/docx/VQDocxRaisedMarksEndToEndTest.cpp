// Small print set above or below the base line (a note's mark after the last
// word of a paragraph and before the note's text, a square, an index) stands
// there in DOCX too, as pdflatex and a word processor set it: not on the base
// line at its small size. Laid out by a word processor, a raised mark stands
// as high above its words as on the page.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"
#include "office/docx/DocxTestSupport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program) { return vqtest::runCommand("command -v " + program + " > /dev/null") == 0; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// How text is moved off its base line: 1 raised, -1 lowered, 0 not.
int Moved(const pugi::xml_node& rPr) {
  const std::string align = rPr.child("w:vertAlign").attribute("w:val").value();
  if (align == "superscript") return 1;
  if (align == "subscript") return -1;
  const double position = rPr.child("w:position").attribute("w:val").as_double();
  return position > 0 ? 1 : position < 0 ? -1 : 0;
}

struct Run {
  std::string text;
  int moved = 0;
};

// The body's text runs in order (blank ones left out), and how many
// paragraph marks are moved off the base line.
struct Written {
  std::vector<Run> runs;
  int movedParagraphMarks = 0;
};

Written Read(const std::string& documentXML) {
  pugi::xml_document doc;
  Written out;
  if (!doc.load_string(documentXML.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return out;
  for (const auto& r : doc.select_nodes("//w:body//w:r[w:t]")) {
    std::string text;
    for (const auto& t : r.node().children("w:t")) text += t.text().get();
    if (!Trimmed(text).empty()) out.runs.push_back({Trimmed(text), Moved(r.node().child("w:rPr"))});
  }
  for (const auto& rPr : doc.select_nodes("//w:body//w:pPr/w:rPr"))
    if (Moved(rPr.node()) != 0) ++out.movedParagraphMarks;
  return out;
}

// Two runs that follow each other: the first ends in the word `first`, the
// second starts with the word `second` (words alike may share a run).
struct Pair {
  const char* first;
  const char* second;
  int firstMoved, secondMoved;
};

std::optional<std::pair<Run, Run>> FindPair(const std::vector<Run>& runs, const Pair& pair) {
  const auto lastWord = [](const std::string& text) { return text.substr(text.find_last_of(' ') + 1); };
  const auto firstWord = [](const std::string& text) { return text.substr(0, text.find(' ')); };
  for (size_t k = 0; k + 1 < runs.size(); ++k)
    if (lastWord(runs[k].text) == pair.first && firstWord(runs[k + 1].text) == pair.second)
      return std::make_pair(runs[k], runs[k + 1]);
  return std::nullopt;
}

// How far the bottom of the second word's box stands above the first's,
// for the first two words of those texts that follow each other on a PDF's
// page; nullopt when there are none.
std::optional<double> Rise(const fs::path& pdf, const std::string& first, const std::string& second) {
  std::string html;
  if (vqtest::runCommand("pdftotext -bbox -enc UTF-8 " + vqtest::quoted(pdf) + " -", &html) != 0) return std::nullopt;
  pugi::xml_document doc;
  if (!doc.load_string(html.c_str())) return std::nullopt;
  std::vector<std::pair<std::string, double>> words;
  for (const auto& w : doc.select_nodes("//word"))
    words.emplace_back(w.node().text().get(), w.node().attribute("yMax").as_double());
  for (size_t k = 0; k + 1 < words.size(); ++k)
    if (words[k].first == first && words[k + 1].first == second) return words[k].second - words[k + 1].second;
  return std::nullopt;
}

// The bottom of the first word of that text on a PDF's page.
std::optional<double> WordBottom(const fs::path& pdf, const std::string& text) {
  std::string html;
  if (vqtest::runCommand("pdftotext -bbox -enc UTF-8 " + vqtest::quoted(pdf) + " -", &html) != 0) return std::nullopt;
  pugi::xml_document doc;
  if (!doc.load_string(html.c_str())) return std::nullopt;
  for (const auto& w : doc.select_nodes("//word"))
    if (w.node().text().get() == text) return w.node().attribute("yMax").as_double();
  return std::nullopt;
}

// The PDF pdflatex makes in `dir` of the source `stem`.tex of this folder's
// sources (none there when it makes none).
fs::path Pdflatex(const fs::path& dir, const std::string& stem) {
  vqtest::runCommand("cd " + vqtest::quoted(dir) +
                     " && " VQTEST_HANG_LIMIT "pdflatex -interaction=nonstopmode -halt-on-error " +
                     vqtest::quoted(fs::path(VQ_DOCX_SOURCES) / (stem + ".tex")) + " > /dev/null 2>&1");
  return dir / (stem + ".pdf");
}

// Converts the PDF to DOCX beside it and checks each pair of runs; raised
// marks that follow their words are then looked for in a word processor's
// layout of the DOCX.
void CheckMarks(const fs::path& pdf, const std::vector<Pair>& pairs, const fs::path& work) {
  const fs::path docx = work / (pdf.stem().string() + ".docx");
  std::string out;
  ASSERT_EQ(vqtest::ConvertWithProgram(pdf, docx, &out), 0) << out;
  ASSERT_TRUE(vqtest::unzipTo(docx, work / "package"));
  const Written written = Read(vqtest::readFile(work / "package" / "word" / "document.xml"));
  for (const auto& pair : pairs) {
    const auto found = FindPair(written.runs, pair);
    ASSERT_TRUE(found) << pdf.filename() << ": no run " << pair.second << " after " << pair.first;
    EXPECT_EQ(found->first.moved, pair.firstMoved) << pdf.filename() << ": " << pair.first << pair.second;
    EXPECT_EQ(found->second.moved, pair.secondMoved) << pdf.filename() << ": " << pair.first << pair.second;
  }
  // A paragraph mark moved like the mark that ends its line would lend its
  // move to the paragraph's text in the reader.
  EXPECT_EQ(written.movedParagraphMarks, 0) << pdf.filename();

  if (!vqtest::haveSoffice() || !Installed("pdftotext"))
    GTEST_SKIP() << "the word-processor layout needs soffice and pdftotext";
  ASSERT_EQ(vqtest::libreOfficePageCounts({docx}, work / "laid-out"), std::vector<int>{1});
  const fs::path laidOut = work / "laid-out" / "out" / (pdf.stem().string() + ".pdf");
  for (const auto& pair : pairs) {
    if (pair.firstMoved != 0 || pair.secondMoved <= 0) continue;
    const auto page = Rise(pdf, pair.first, pair.second);
    const auto layout = Rise(laidOut, pair.first, pair.second);
    ASSERT_TRUE(page && layout) << pdf.filename() << ": " << pair.first << pair.second;
    EXPECT_NEAR(*layout, *page, 1.0) << pdf.filename() << ": " << pair.first << pair.second;
  }
}

TEST(VQDocxRaisedMarksEndToEnd, PdflatexMarksStandWhereThePageHasThem) {
  for (const char* tool : {"pdflatex", "unzip"})
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!fs::exists(vqtest::binaryDir() / "cli" / "vqpapyrant")) GTEST_SKIP() << "the command-line program is not built";
  vqtest::ScratchDir dir;
  const fs::path pdf = Pdflatex(dir.path(), "footnote-marks");
  ASSERT_TRUE(fs::exists(pdf)) << "pdflatex made no PDF";
  // The note's mark ends its paragraph's line and starts the note's text,
  // where it stands before the text's first word.
  CheckMarks(pdf, {{"note.", "1", 0, 1}, {"x", "2", 0, 1}, {"F", "1", 0, -1}, {"F", "2", 0, -1}, {"1", "The", 1, 0}},
             dir.path());
}

TEST(VQDocxRaisedMarksEndToEnd, WordProcessorMarksStandWhereThePageHasThem) {
  if (!Installed("unzip") || !vqtest::haveSoffice()) GTEST_SKIP() << "unzip or soffice is not installed";
  if (!fs::exists(vqtest::binaryDir() / "cli" / "vqpapyrant")) GTEST_SKIP() << "the command-line program is not built";
  vqtest::ScratchDir dir;
  const fs::path source = fs::path(VQ_DOCX_SOURCES) / "footnote-marks-writer.fodt";
  ASSERT_EQ(vqtest::libreOfficePageCounts({source}, dir / "made"), std::vector<int>{1});
  CheckMarks(dir / "made" / "out" / "footnote-marks-writer.pdf",
             {{"note.", "1", 0, 1}, {"x", "2", 0, 1}, {"F", "1", 0, -1}, {"F", "2", 0, -1}}, dir.path());
}

// A radical sign that TeX hangs from the rule over its radicand stands
// beside the radicand on its line, as a text face draws it: not a line
// above it, raised or alone on a line of its own that splits the paragraph
// there. Plain text reads the sign with its radicand too.
TEST(VQDocxRaisedMarksEndToEnd, PdflatexRadicalSignsStandBesideTheirRadicands) {
  for (const char* tool : {"pdflatex", "unzip"})
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
  const fs::path program = vqtest::binaryDir() / "cli" / "vqpapyrant";
  if (!fs::exists(program)) GTEST_SKIP() << "the command-line program is not built";
  vqtest::ScratchDir dir;
  const fs::path pdf = Pdflatex(dir.path(), "radicals");
  ASSERT_TRUE(fs::exists(pdf)) << "pdflatex made no PDF";
  const fs::path docx = dir / "radicals.docx";
  std::string log;
  ASSERT_EQ(vqtest::ConvertWithProgram(pdf, docx, &log), 0) << log;
  ASSERT_TRUE(vqtest::unzipTo(docx, dir / "package"));
  const std::string documentXML = vqtest::readFile(dir / "package" / "word" / "document.xml");
  const Written written = Read(documentXML);
  for (const Pair& pair : {Pair{"is", "\u221A", 0, 0}, Pair{"radius", "\u221A", 0, 0}}) {
    const auto found = FindPair(written.runs, pair);
    ASSERT_TRUE(found) << "the sign does not follow " << pair.first;
    EXPECT_EQ(found->second.moved, 0) << "the sign after " << pair.first << " is moved off the base line";
  }
  // The first line is one paragraph, "2" after its sign within it.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(documentXML.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
  int firstLines = 0;
  for (const auto& p : doc.select_nodes("//w:body//w:p")) {
    std::string text;
    for (const auto& t : p.node().select_nodes(".//w:t")) text += t.node().text().get();
    if (text.find("diagonal") == std::string::npos) continue;
    ++firstLines;
    EXPECT_NE(text.find("is \u221A2 long"), std::string::npos) << text;
  }
  EXPECT_EQ(firstLines, 1) << "paragraphs holding the first line";

  const fs::path txt = dir / "radicals.txt";
  ASSERT_EQ(
      vqtest::runCommand(
          vqtest::quoted(program) + " -i " + vqtest::quoted(pdf) + " -f txt -o " + vqtest::quoted(txt) + " 2>&1", &log),
      0)
      << log;
  const std::string text = vqtest::readFile(txt);
  EXPECT_NE(text.find("is \u221A2 long"), std::string::npos) << text;
  EXPECT_NE(text.find("radius \u221A2/"), std::string::npos) << text;
}

// A heading that starts level with the last line of the block before it
// (a slide's next column down the page, a label beside another block's line)
// shares that line in DOCX, with a tab between them. A reader sets every run
// of a line on the line's base line; the heading is raised to its own, and in
// a word processor's layout stands as far above the line's words as on the
// page.
TEST(VQDocxRaisedMarksEndToEnd, TextOnABaseLineOfItsOwnStandsThereInTheLine) {
  if (!Installed("unzip")) GTEST_SKIP() << "unzip is not installed";
  if (!fs::exists(vqtest::binaryDir() / "cli" / "vqpapyrant")) GTEST_SKIP() << "the command-line program is not built";
  vqtest::ScratchDir dir;
  const fs::path pdf = dir / "beside.pdf";
  {
    std::ofstream out(pdf, std::ios::binary);
    out << vqtest::OneHelveticaPagePDF(
        "BT /F1 11 Tf 72 500 Td (Catcodes are set) Tj ET\n"
        "BT /F1 16 Tf 250 506 Td (Mouth) Tj ET\n"
        "BT /F1 11 Tf 72 470 Td (Forming tokens) Tj ET\n");
  }
  const fs::path docx = dir / "beside.docx";
  std::string log;
  ASSERT_EQ(vqtest::ConvertWithProgram(pdf, docx, &log), 0) << log;
  ASSERT_TRUE(vqtest::unzipTo(docx, dir / "package"));
  const Written written = Read(vqtest::readFile(dir / "package" / "word" / "document.xml"));
  const auto found = FindPair(written.runs, {"set", "Mouth", 0, 1});
  ASSERT_TRUE(found) << "the heading does not share the line";
  EXPECT_EQ(found->first.moved, 0);
  EXPECT_EQ(found->second.moved, 1);
  EXPECT_EQ(written.movedParagraphMarks, 0);

  if (!vqtest::haveSoffice() || !Installed("pdftotext"))
    GTEST_SKIP() << "the word-processor layout needs soffice and pdftotext";
  ASSERT_EQ(vqtest::libreOfficePageCounts({docx}, dir / "laid-out"), std::vector<int>{1});
  const fs::path laidOut = dir / "laid-out" / "out" / "beside.pdf";
  const auto page = WordBottom(pdf, "set"), pageHeading = WordBottom(pdf, "Mouth");
  const auto layout = WordBottom(laidOut, "set"), layoutHeading = WordBottom(laidOut, "Mouth");
  ASSERT_TRUE(page && pageHeading && layout && layoutHeading);
  EXPECT_NEAR(*layout - *layoutHeading, *page - *pageHeading, 1.0);
}

}  // namespace

// Lines of words as a browser prints them (each word fitted to the page's
// width, the blanks between them a little wider or as wide as the face's)
// are written as a few runs, not a run for every word and every blank, and
// a word processor still sets every word where the page has it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"
#include "office/docx/DocxTestSupport.h"

namespace {

const std::vector<std::string> kLines = {"Our newsletter sets its stories in columns around the pictures",
                                         "of the month, with captions under them and the odd pull quote.",
                                         "Readers write in with news of their own, and the editors answer."};

// The lines in 11-point Helvetica, far enough apart to be paragraphs of
// their own; the blanks of the second line 0.15 points wider than the
// face's (a word spacing), those of the third 0.1 points narrower.
std::string NewsletterLinesPDF() {
  std::string content = "BT /F1 11 Tf\n";
  const double wordSpacing[] = {0, 0.15, -0.1};
  for (size_t i = 0; i < kLines.size(); ++i)
    content +=
        fmt::format("{} Tw 1 0 0 1 72 {} Tm ({}) Tj\n", wordSpacing[i], 700 - 40 * static_cast<int>(i), kLines[i]);
  content += "ET";
  return vqtest::OneHelveticaPagePDF(content);
}

struct WrittenLine {
  std::string text;
  size_t runs = 0;
};

std::vector<WrittenLine> TextLines(const std::string& mainPart) {
  pugi::xml_document doc;
  std::vector<WrittenLine> out;
  if (!doc.load_string(mainPart.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return out;
  for (const auto& node : doc.select_nodes("/w:document/w:body/w:p")) {
    WrittenLine line;
    for (const auto& t : node.node().select_nodes(".//w:r/w:t")) {
      line.text += t.node().text().get();
      ++line.runs;
    }
    if (line.text.find_first_not_of(' ') != std::string::npos) out.push_back(std::move(line));
  }
  return out;
}

size_t WordCount(const std::string& text) {
  size_t words = 0;
  bool inWord = false;
  for (const char c : text) {
    if (c != ' ' && !inWord) ++words;
    inWord = c != ' ';
  }
  return words;
}

struct PlacedWord {
  std::string text;
  double left = 0;
};

// The words of a PDF's first page as pdftotext finds them, in reading order.
std::vector<PlacedWord> PlacedWords(const std::filesystem::path& pdf) {
  std::string html;
  std::vector<PlacedWord> words;
  if (vqtest::runCommand("pdftotext -l 1 -bbox -enc UTF-8 " + vqtest::quoted(pdf) + " -", &html) != 0) return words;
  pugi::xml_document doc;
  if (!doc.load_string(html.c_str())) return words;
  for (const auto& node : doc.select_nodes("//word"))
    words.push_back({node.node().text().get(), node.node().attribute("xMin").as_double()});
  return words;
}

TEST(VQDocxRunFoldingEndToEnd, ALineOfWordsIsWrittenAsFewRuns) {
  vqtest::ScratchDir dir;
  const std::string mainPart = vqtest::ConvertToMainPart(NewsletterLinesPDF(), dir);
  EXPECT_EQ(vqtest::SchemaProblems(mainPart, dir.path()), "");
  const auto lines = TextLines(mainPart);
  ASSERT_EQ(lines.size(), kLines.size()) << mainPart;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, kLines[i]);
    // A run for each word and each blank would be twice the words, less
    // one: fewer runs than words are written.
    EXPECT_LT(lines[i].runs, WordCount(kLines[i])) << lines[i].text;
  }
}

// Laid out again by a word processor, every word stands within a point of
// where the page has it.
TEST(VQDocxRunFoldingEndToEnd, WordProcessorSetsTheWordsWhereThePageDoes) {
  if (!vqtest::haveSoffice() || vqtest::runCommand("command -v pdftotext > /dev/null") != 0)
    GTEST_SKIP() << "soffice or pdftotext is not installed";
  vqtest::ScratchDir dir;
  ASSERT_FALSE(vqtest::ConvertToMainPart(NewsletterLinesPDF(), dir).empty());
  ASSERT_EQ(vqtest::libreOfficePageCounts({dir / "out.docx"}, dir.path()), std::vector<int>{1});
  const auto page = PlacedWords(dir / "in.pdf");
  const auto layout = PlacedWords(dir / "out" / "out.pdf");
  ASSERT_EQ(page.size(), WordCount(kLines[0]) + WordCount(kLines[1]) + WordCount(kLines[2]));
  ASSERT_EQ(layout.size(), page.size());
  for (size_t k = 0; k < page.size(); ++k) {
    EXPECT_EQ(layout[k].text, page[k].text);
    EXPECT_NEAR(layout[k].left, page[k].left, 1) << page[k].text;
  }
}

}  // namespace

// Pages longer than office applications take, which the formats with pages
// scale down to fit, and a page too small for them, scaled up: every word of
// the page comes back once and in order in every format, and each line of
// the page is a line of its own where the format keeps lines (text, HTML,
// RTF, slides, cells). A 612 x 6000 page once came out of DOCX with no text
// at all, a page 10,000 points long read as one line in text, HTML and RTF,
// and a long page of 120,000 letters lost its last sixth.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Producers.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  double width, height;
  double typeSize;
  int lines;
  int wordsPerLine;
};

// Line k's words: each its own, so that order, loss and doubling all show.
std::vector<std::string> Lines(const Case& c) {
  std::vector<std::string> lines;
  for (int k = 0; k < c.lines; ++k) {
    std::string line;
    for (int j = 0; j < c.wordsPerLine; ++j) line += fmt::format("{}l{:04}w{:02}abc", j ? " " : "", k, j);
    lines.push_back(line);
  }
  return lines;
}

// One Helvetica page of the case's size, its lines from the top down, each
// 1.2 times the type apart.
std::string TallPagePDF(const Case& c) {
  std::string content = fmt::format("BT /F1 {} Tf\n", c.typeSize);
  double y = c.height - 1.2 * c.typeSize;
  for (const std::string& line : Lines(c)) {
    content += fmt::format("1 0 0 1 10 {} Tm ({}) Tj\n", y, line);
    y -= 1.2 * c.typeSize;
  }
  content += "ET";
  return vqtest::OneHelveticaPagePDF(content, "", {}, "", c.width, c.height);
}

// The output's lines that hold text, their white space evened out (a cell's
// tab, a run of blanks).
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string even;
    for (const std::string& word : vqtest::SplitWords(line)) even += (even.empty() ? "" : " ") + word;
    if (!even.empty()) lines.push_back(even);
  }
  return lines;
}

TEST(TallPagesEndToEnd, EveryWordOnceAndEveryLineItsOwnInEveryFormat) {
  const Case cases[] = {
      // 10-point type comes down to 2.6 points in the formats with pages.
      {"letter_wide_6000", 612, 6000, 10, 20, 8},
      // ... to 1.6 points, its lines 1.9 points apart.
      {"wide_10000", 1400, 10000, 10, 20, 8},
      // 1,190 lines, 122,000 glyphs, on a page the length of eighteen.
      {"dense_14400", 612, 14400, 10, 1190, 8},
      // Five points high: scaled up to seven, its words as far apart as
      // the page has them.
      {"tiny_5", 400, 5, 3.5, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::ScratchDir dir;
    const fs::path pdf = dir / "tall.pdf";
    std::ofstream(pdf, std::ios::binary) << TallPagePDF(c);
    const std::vector<std::string> lines = Lines(c);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    rtest::ExpectWordsInEveryFormat(c.name, pdf, dir, rtest::NormalisedWords(all), {});
    // A word processor flows the lines of one paragraph together: DOCX
    // keeps the words, its lines are the reader's.
    for (const std::string format : {"txt", "html", "rtf", "pptx", "xlsx", "csv"}) {
      SCOPED_TRACE(format);
      EXPECT_EQ(TextLines(vqtest::OutputText(rtest::OutputPath(dir, format), format)), lines);
    }
  }
}

}  // namespace

// A page whose lines end in hyphens of every kind, set by pdfTeX: a word
// broken at a line end, compounds broken at their own hyphen, a name, a
// range of numbers and a word no dictionary knows, and the same in a ruled
// table's cells. Text, HTML and RTF keep the page's lines with each hyphen
// as drawn; the DOCX joins them into paragraphs, and its hyphen becomes a
// soft one only where it breaks a word of the text's language outside a
// table cell. Every format shows the same characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSoft = "\u00AD";  // the hyphen becomes a soft one, the word whole
constexpr const char* kKept = "-";       // the hyphen stays, the words either side joined
constexpr const char* kBlank = " ";

// The paragraph's lines as the page sets them, each with how the DOCX joins
// it to the next. The lines' natural widths nearly fill the measure, so that
// each reads as a wrapped line of its paragraph.
struct Line {
  const char* text;
  const char* join;
};
const Line kParagraph[] = {
    {"Every copy of the report and of the signed legal deed and its docu-", kSoft},
    {"ment goes to the office that keeps the records, where an imperfect", kBlank},
    {"and slightly rough but quite usable sheet of that old grey medium-", kKept},
    {"textured paper is filed with a plain round stamp that is now well-", kKept},
    {"known to the clerks, along with the notes of the staff on the anti-", kKept},
    {"inflammatory drugs and the summary of the report on the Anti-", kKept},
    {"Inflammatory Trial that fills up most of the book on pages 20-", kKept},
    {"30, and with the long list of the stores and the cards of the frobni-", kKept},
    {"cation log that nobody ever reads.", ""},
};
// A table's rows: a label, and a cell of two lines, whose hyphen stays.
const struct {
  const char* label;
  Line first;
  const char* second;
} kRows[] = {
    {"Paper", {"An imperfect medium-", kKept}, "textured sheet"},
    {"Record", {"The signed docu-", kKept}, "ment itself"},
};

// The lines joined as the DOCX joins them.
std::string Joined(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    std::string text = line.text;
    const std::string join = line.join;
    // A soft hyphen stands for the page's hyphen; a kept one is the page's.
    if (join == kSoft) text.pop_back();
    out += text + (join == kKept ? "" : join);
  }
  return out;
}

// The text with each run of white space one blank, none at either end.
std::string Collapsed(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("(?:[ \t]|\u00A0)+"), " ");
  const size_t start = out.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return out.substr(start, out.find_last_not_of(' ') - start + 1);
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (const std::string c = Collapsed(line); !c.empty()) out.push_back(c);
  return out;
}

// The page, made by pdfTeX: each line ends where the table above says (no
// word is hyphenated but those), and f-ligatures are set as single letters,
// whose text the fonts do not give.
fs::path HyphensPDF(const vqtest::ScratchDir& dir) {
  const auto letters = [](const std::string& text) {
    return std::regex_replace(text, std::regex("f(?=[fil])"), "f{}");
  };
  std::string tex =
      "\\documentclass[11pt]{article}\n\\usepackage[T1]{fontenc}\n"
      "\\usepackage[paperwidth=16cm,paperheight=14cm,textwidth=322pt,top=2cm]{geometry}\n"
      "\\pagestyle{empty}\n\\parindent=0pt\n\\lefthyphenmin=64\n\\begin{document}\n";
  for (const Line& line : kParagraph) tex += letters(line.text) + std::string(*line.join ? "\\linebreak\n" : "\n\n");
  tex += "\\bigskip\n\\begin{tabular}{|l|p{4cm}|}\n\\hline\n";
  for (const auto& row : kRows)
    tex += std::string(row.label) + " & " + row.first.text + "\\linebreak " + row.second + " \\\\\n\\hline\n";
  tex += "\\end{tabular}\n\\end{document}\n";
  std::ofstream(dir / "hyphens.tex") << tex;
  return rtest::PdfLatexPDF(dir / "hyphens.tex", dir);
}

TEST(LineEndHyphensEndToEnd, EveryFormatKeepsOrJoinsTheSameHyphens) {
  if (!rtest::Installed("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = HyphensPDF(dir);
  ASSERT_TRUE(fs::exists(pdf)) << "pdflatex made no PDF";
  const auto convert = [&](const std::string& format) {
    const fs::path out = dir / ("hyphens." + format);
    EXPECT_EQ(rtest::RunConverter(pdf, format, out), 0) << format;
    return vqtest::OutputText(out, format);
  };

  // The page's lines, each hyphen where the page has it: the paragraph's,
  // and each cell's (after its row's label, on its line or before it).
  for (const char* format : {"txt", "html", "rtf"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> lines = NonEmptyLines(convert(format));
    ASSERT_GE(lines.size(), std::size(kParagraph));
    for (size_t i = 0; i < std::size(kParagraph); ++i) EXPECT_EQ(lines[i], kParagraph[i].text);
    for (const auto& row : kRows) {
      const auto first =
          std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(row.first.text); });
      ASSERT_TRUE(first != lines.end() && first + 1 != lines.end()) << row.first.text;
      EXPECT_EQ(first[1], row.second);
    }
  }

  // The paragraph whole, and each cell whole.
  std::vector<std::string> paragraphs = {Joined(std::vector<Line>(std::begin(kParagraph), std::end(kParagraph)))};
  for (const auto& row : kRows) {
    paragraphs.push_back(row.label);
    paragraphs.push_back(Joined({row.first, {row.second, ""}}));
  }
  convert("docx");
  std::vector<std::string> written;
  for (const auto& p : vqtest::DocxParagraphs(vqtest::ZipParts(dir / "hyphens.docx").at("word/document.xml")))
    if (const std::string c = Collapsed(p.text); !c.empty()) written.push_back(c);
  EXPECT_EQ(written, paragraphs);
}

}  // namespace

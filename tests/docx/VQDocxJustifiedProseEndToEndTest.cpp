// Justified prose as TeX sets it (each word its own string, the gaps as TJ
// numbers stretched to the measure) comes out as one justified paragraph of
// the document for each paragraph of the page, however the document's face
// is installed here, and words broken over a line end are whole again.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"
#include "office/docx/DocxTestSupport.h"

namespace {

constexpr double kSize = 10;
constexpr double kAdvance = 6;  // a Courier glyph at 10 points, the blank too
constexpr double kLeft = 72;
constexpr double kLeading = 12;
constexpr double kIndent = 18;

// A line drawn at (x, y), its words stretched to `width` (0: set with gaps of
// 1.6 blanks, as a paragraph's last line is), its glyphs scaled horizontally
// by `scaling` (Tz, which scales the TJ numbers too).
std::string TeXLine(const std::string& text, double x, double y, double width, double scaling = 1) {
  std::istringstream in(text);
  std::vector<std::string> words;
  size_t letters = 0;
  for (std::string w; in >> w;) words.push_back(w), letters += w.size();
  const double advance = kAdvance * scaling;
  const double gap = width > 0
                         ? (width - static_cast<double>(letters) * advance) / static_cast<double>(words.size() - 1)
                         : 1.6 * advance;
  std::string shown;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) shown += fmt::format(" {:.0f} ", -gap * 1000 / (kSize * scaling));
    shown += "(" + words[i] + ")";
  }
  return fmt::format("{} Tz 1 0 0 1 {} {} Tm [{}] TJ\n", scaling * 100, x, y, shown);
}

const std::vector<std::string> kFirst = {
    "Justified prose is set so that every line of the",   "paragraph fills the column from edge to edge, its",
    "word gaps growing a little where the line is mate-", "rial enough to need it, and shrinking where the",
    "words would not otherwise fit in the measure of",    "the column it stands in."};

// Two paragraphs: six lines justified (gaps of 1.4 to 1.8 blanks, about 1.6),
// one of them ending in a hyphen that breaks "material", the last line short,
// its lines from `condensedFrom` on condensed to 80 %; then a paragraph with
// a first-line indent whose first line ends in a hyphen the text keeps
// ("non-English").
std::string JustifiedPDF(size_t condensedFrom = kFirst.size()) {
  const std::vector<std::string> second = {"A second paragraph starts with an indent of non-",
                                           "English words kept whole, and it runs on over",
                                           "lines before it ends here."};
  const double measure = 40 * kAdvance + 9 * 1.6 * kAdvance;  // the first line at 1.6 blanks
  std::string content = fmt::format("BT /F1 {} Tf\n", kSize);
  double y = 700;
  for (size_t i = 0; i < kFirst.size(); ++i, y -= kLeading)
    content += TeXLine(kFirst[i], kLeft, y, i + 1 < kFirst.size() ? measure : 0, i >= condensedFrom ? 0.8 : 1);
  for (size_t i = 0; i < second.size(); ++i, y -= kLeading) {
    const double indent = i == 0 ? kIndent : 0;
    content += TeXLine(second[i], kLeft + indent, y, i + 1 < second.size() ? measure - indent : 0);
  }
  content += "ET";
  return vqtest::BuildPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      vqtest::PDFStream(content),
  });
}

struct WrittenParagraph {
  std::string text, jc;
  double firstLine = 0;
  size_t tabs = 0;
};

std::vector<WrittenParagraph> TextParagraphs(const std::string& mainPart) {
  pugi::xml_document doc;
  std::vector<WrittenParagraph> out;
  if (!doc.load_string(mainPart.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return out;
  for (const auto& node : doc.select_nodes("/w:document/w:body/w:p")) {
    WrittenParagraph p;
    for (const auto& t : node.node().select_nodes(".//w:r/w:t")) p.text += t.node().text().get();
    if (p.text.find_first_not_of(' ') == std::string::npos) continue;
    p.tabs = node.node().select_nodes(".//w:r/w:tab").size();
    const pugi::xml_node pPr = node.node().child("w:pPr");
    p.jc = pPr.child("w:jc").attribute("w:val").value();
    p.firstLine = pPr.child("w:ind").attribute("w:firstLine").as_double();
    out.push_back(std::move(p));
  }
  return out;
}

TEST(VQDocxJustifiedProseEndToEnd, EachParagraphOfThePageIsOneJustifiedParagraph) {
  vqtest::ScratchDir dir;
  const auto paragraphs = TextParagraphs(vqtest::ConvertToMainPart(JustifiedPDF(), dir));
  ASSERT_EQ(paragraphs.size(), 2u);

  // The hyphen that breaks "material" is a soft one: the word reads whole,
  // and the line still breaks there.
  EXPECT_EQ(paragraphs[0].text,
            "Justified prose is set so that every line of the paragraph fills the column from edge to edge, its "
            "word gaps growing a little where the line is mate\u00ADrial enough to need it, and shrinking where the "
            "words would not otherwise fit in the measure of the column it stands in.");
  // The hyphen before a capital is the text's own: it stays, and the words
  // either side of it join.
  EXPECT_EQ(paragraphs[1].text,
            "A second paragraph starts with an indent of non-English words kept whole, and it runs on over lines "
            "before it ends here.");
  for (const auto& p : paragraphs) {
    EXPECT_EQ(p.jc, "both") << p.text;
    EXPECT_EQ(p.tabs, 0u) << p.text;
  }
  EXPECT_EQ(paragraphs[0].firstLine, 0);
  EXPECT_NEAR(paragraphs[1].firstLine, kIndent * 20, 20);
}

// Laid out again by a word processor, the paragraphs break their lines where
// the page does: the measure is the page's and the blanks keep its stretch.
TEST(VQDocxJustifiedProseEndToEnd, WordProcessorBreaksTheLinesWhereThePageDoes) {
  for (const char* tool : {"soffice", "pdftotext"})
    if (vqtest::runCommand(std::string("command -v ") + tool + " > /dev/null") != 0)
      GTEST_SKIP() << tool << " is not installed";
  vqtest::ScratchDir dir;
  ASSERT_FALSE(vqtest::ConvertToMainPart(JustifiedPDF(), dir).empty());
  ASSERT_EQ(vqtest::libreOfficePageCounts({dir / "out.docx"}, dir.path()), std::vector<int>{1});
  std::string text;
  vqtest::runCommand("pdftotext -layout -enc UTF-8 " + vqtest::quoted(dir / "out" / "out.pdf") + " -", &text);
  // Each line as its words, one blank apart: the layout keeps a justified
  // line's wider gaps.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string joined;
    for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
    if (!joined.empty()) lines.push_back(joined);
  }
  std::vector<std::string> expected = kFirst;
  for (const char* line : {"A second paragraph starts with an indent of non-",
                           "English words kept whole, and it runs on over", "lines before it ends here."})
    expected.push_back(line);
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The hyphen shown at a soft hyphen's break may come out as the soft
    // hyphen itself.
    std::string line = lines[i];
    if (line.ends_with("\u00AD")) line = line.substr(0, line.size() - 2) + "-";
    EXPECT_EQ(line, expected[i]);
  }
}

// Lines condensed by another horizontal scaling are set apart on purpose:
// they do not join the paragraph of the lines above them.
TEST(VQDocxJustifiedProseEndToEnd, LinesOfAnotherHorizontalScalingStayApart) {
  vqtest::ScratchDir dir;
  const auto paragraphs = TextParagraphs(vqtest::ConvertToMainPart(JustifiedPDF(2), dir));
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0].text,
            "Justified prose is set so that every line of the paragraph fills the column from edge to edge, its");
  EXPECT_EQ(paragraphs[1].text.rfind("word gaps growing", 0), 0u) << paragraphs[1].text;
}

struct PlacedWord {
  std::string text;
  double left = 0, right = 0, top = 0;
};

// The words of a PDF's first page as pdftotext finds them, line by line.
std::vector<std::vector<PlacedWord>> PlacedLines(const std::filesystem::path& pdf) {
  std::string html;
  std::vector<std::vector<PlacedWord>> lines;
  if (vqtest::runCommand("pdftotext -l 1 -bbox -enc UTF-8 " + vqtest::quoted(pdf) + " -", &html) != 0) return lines;
  pugi::xml_document doc;
  if (!doc.load_string(html.c_str())) return lines;
  for (const auto& node : doc.select_nodes("//word")) {
    const pugi::xml_node w = node.node();
    PlacedWord word{w.text().get(), w.attribute("xMin").as_double(), w.attribute("xMax").as_double(),
                    w.attribute("yMin").as_double()};
    if (lines.empty() || std::fabs(lines.back().back().top - word.top) > 2) lines.emplace_back();
    lines.back().push_back(std::move(word));
  }
  return lines;
}

std::string Words(const std::vector<PlacedWord>& line) {
  std::string text;
  for (const auto& word : line) text += (text.empty() ? "" : " ") + word.text;
  return text;
}

// Justified paragraphs a word processor set, in Korean (a serif and a sans
// CJK face, whose Korean blank is wider than the face's default one, many
// one-syllable words) and in English: laid out again from the DOCX, every
// line holds the page's words, and every word of a full line stands where the
// page has it. The measure is the page's: a wider one stretches each full
// line's gaps until its last word stands points right of the page's.
TEST(VQDocxJustifiedProseEndToEnd, WordProcessorSetsKoreanAndEnglishJustifiedLinesAsThePageDoes) {
  if (!vqtest::haveSoffice() || vqtest::runCommand("command -v pdftotext > /dev/null") != 0)
    GTEST_SKIP() << "soffice or pdftotext is not installed";
  for (const char* face : {"Noto Serif CJK KR", "Noto Sans CJK KR"})
    if (vqtest::runCommand(std::string("fc-list '") + face + "' | grep -q .") != 0)
      GTEST_SKIP() << face << " is not installed";
  if (!std::filesystem::exists(vqtest::binaryDir() / "cli" / "vqpapyrant"))
    GTEST_SKIP() << "the command-line program is not built";
  vqtest::ScratchDir dir;
  const std::filesystem::path source = std::filesystem::path(VQ_DOCX_SOURCES) / "justified-korean-writer.fodt";
  ASSERT_EQ(vqtest::libreOfficePageCounts({source}, dir / "made"), std::vector<int>{1});
  const std::filesystem::path pdf = dir / "made" / "out" / "justified-korean-writer.pdf";
  const std::filesystem::path docx = dir / "justified-korean-writer.docx";
  std::string log;
  ASSERT_EQ(vqtest::ConvertWithProgram(pdf, docx, &log), 0) << log;
  ASSERT_EQ(vqtest::libreOfficePageCounts({docx}, dir / "laid-out"), std::vector<int>{1});

  const auto page = PlacedLines(pdf);
  const auto layout = PlacedLines(dir / "laid-out" / "out" / "justified-korean-writer.pdf");
  ASSERT_EQ(page.size(), 9u);
  ASSERT_EQ(layout.size(), page.size());
  double measureRight = 0;
  for (const auto& line : page) measureRight = std::max(measureRight, line.back().right);
  size_t full = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    ASSERT_EQ(Words(layout[i]), Words(page[i])) << "line " << i;
    // A paragraph's last line is no justified line.
    if (page[i].back().right < measureRight - 1) continue;
    ++full;
    for (size_t k = 0; k < page[i].size(); ++k)
      EXPECT_NEAR(layout[i][k].left, page[i][k].left, 2) << page[i][k].text << " on line " << i;
  }
  EXPECT_EQ(full, 6u);
}

// Commands named in justified prose, in a typewriter face that the PDF does
// not mark fixed-width (as ghostscript writes TeX's CMTT): the face stands in
// as Courier, condensed to the page's narrower pitch (0.525 em a letter), and
// a word processor that leaves each run's last letter uncondensed still fits
// every line of the page on its line.
TEST(VQDocxJustifiedProseEndToEnd, TypewriterCommandsInJustifiedLinesKeepThePageLines) {
  for (const char* tool : {"soffice", "pdftotext"})
    if (vqtest::runCommand(std::string("command -v ") + tool + " > /dev/null") != 0)
      GTEST_SKIP() << tool << " is not installed";
  // Words in capitals are commands, set in the typewriter face, lower case.
  const std::vector<std::string> page = {"Rules set with TOPRULE and MIDRULE and BOTTOMRULE in turn",
                                         "are as thick as HEAVYRULEWIDTH and LIGHTRULEWIDTH say and",
                                         "CMIDRULE trims them where CMIDRULEKERN says it should do",
                                         "so, and ADDLINESPACE adds the space that is wanted."};
  constexpr double kMeasure = 400;
  std::string content = "BT\n";
  double y = 700;
  for (size_t i = 0; i < page.size(); ++i, y -= kLeading) {
    std::istringstream in(page[i]);
    std::vector<std::pair<std::string, bool>> words;
    double letters = 0;
    for (std::string w; in >> w;) {
      const bool typed = std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) && w.size() > 1;
      if (typed) std::transform(w.begin(), w.end(), w.begin(), [](char c) { return static_cast<char>(c - 'A' + 'a'); });
      letters += static_cast<double>(w.size()) * (typed ? 5.25 : kAdvance);
      words.emplace_back(w, typed);
    }
    const bool last = i + 1 == page.size();
    const double gap = last ? kAdvance : (kMeasure - letters) / static_cast<double>(words.size() - 1);
    double x = kLeft;
    for (const auto& [w, typed] : words) {
      content += fmt::format("/{} {} Tf 1 0 0 1 {} {} Tm ({}) Tj\n", typed ? "F2" : "F1", kSize, x, y, w);
      x += static_cast<double>(w.size()) * (typed ? 5.25 : kAdvance) + gap;
    }
  }
  content += "ET";
  std::string widths;
  for (int c = 32; c <= 126; ++c) widths += " 525";
  const std::string pdf = vqtest::BuildPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 6 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      vqtest::PDFStream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /FPBXSK+CMTT10 /FirstChar 32 /LastChar 126 /Widths [" + widths +
          " ] /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>",
      "<< /Type /FontDescriptor /FontName /FPBXSK+CMTT10 /Flags 4 /FontBBox [-4 -233 537 696] /ItalicAngle 0 "
      "/Ascent 696 /Descent -233 /CapHeight 611 /StemV 69 >>",
  });
  vqtest::ScratchDir dir;
  const std::string mainPart = vqtest::ConvertToMainPart(pdf, dir);
  ASSERT_FALSE(mainPart.empty());
  EXPECT_NE(mainPart.find("w:ascii=\"Courier\""), std::string::npos);
  ASSERT_EQ(vqtest::libreOfficePageCounts({dir / "out.docx"}, dir.path()), std::vector<int>{1});
  const auto layout = PlacedLines(dir / "out" / "out.pdf");
  ASSERT_EQ(layout.size(), page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    std::string expected = page[i];
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    std::string laidOut = Words(layout[i]);
    std::transform(laidOut.begin(), laidOut.end(), laidOut.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    EXPECT_EQ(laidOut, expected) << "line " << i;
  }
}

}  // namespace

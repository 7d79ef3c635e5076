// A page's DOCX, laid out again by a word processor (LibreOffice, headless),
// puts each line of the page where the page has it: paragraphs start at the
// page's base lines, a form keeps its blank lines between its fields, a list
// of short lines stays a list, a bullet stays beside its item, and columns
// under headings, story after story, keep their places, and a word in a
// typewriter face keeps its letters' pitch before a blank of another face.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"

namespace {

struct PageLine {
  double x, baseLine, size;
  std::string text;
};

// A one-page PDF of Helvetica lines.
std::string LinesPDF(const std::vector<PageLine>& lines) {
  std::string content = "BT\n";
  for (const auto& l : lines)
    content += fmt::format("/F1 {} Tf 1 0 0 1 {} {} Tm ({}) Tj\n", l.size, l.x, 792 - l.baseLine, l.text);
  content += "ET";
  return vqtest::OneHelveticaPagePDF(content);
}

struct ShownLine {
  std::string text;
  double x = 0, baseLine = 0;
};

// The lines of the first page of a PDF as mutool reads them: their text, the
// left edge and the base line of their first character.
std::vector<ShownLine> ShownLines(const std::filesystem::path& pdf) {
  std::string xml;
  vqtest::runCommand("mutool draw -F stext -o - " + vqtest::quoted(pdf) + " 1 2> /dev/null", &xml);
  pugi::xml_document doc;
  std::vector<ShownLine> out;
  if (!doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return out;
  for (const auto& node : doc.select_nodes("//line")) {
    ShownLine line;
    bool first = true;
    for (const auto& c : node.node().select_nodes(".//char")) {
      line.text += c.node().attribute("c").value();
      if (first) {
        line.x = c.node().attribute("x").as_double();
        line.baseLine = c.node().attribute("y").as_double();
        first = false;
      }
    }
    const auto end = line.text.find_last_not_of(' ');
    line.text.erase(end == std::string::npos ? 0 : end + 1);
    if (!line.text.empty()) out.push_back(line);
  }
  return out;
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Converts the page, lays its DOCX out and compares the lines with the
// page's, both as mutool reads them: the same lines in the same order, each
// within a point of the page's base line and left edge.
void ExpectLaidOutAsThePage(const std::vector<PageLine>& page) {
  for (const char* tool : {"soffice", "mutool"})
    if (vqtest::runCommand(std::string("command -v ") + tool + " > /dev/null") != 0)
      GTEST_SKIP() << tool << " is not installed";
  vqtest::ScratchDir dir;
  ASSERT_FALSE(vqtest::ConvertToMainPart(LinesPDF(page), dir).empty());
  ASSERT_EQ(vqtest::libreOfficePageCounts({dir / "out.docx"}, dir.path()), std::vector<int>{1});
  const auto expected = ShownLines(dir / "in.pdf");
  const auto shown = ShownLines(dir / "out" / "out.pdf");
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(WithoutBlanks(shown[i].text), WithoutBlanks(expected[i].text));
    EXPECT_NEAR(shown[i].baseLine, expected[i].baseLine, 1.0);
    EXPECT_NEAR(shown[i].x, expected[i].x, 1.0);
  }
}

TEST(VQDocxPageLayoutEndToEnd, AFormKeepsItsTitleFieldsAndBlankLinesInPlace) {
  ExpectLaidOutAsThePage({
      {200, 90, 18, "Release and Waiver Form"},
      {72, 140, 11, "Participant name: ______________________________"},
      {72, 172, 11, "Date of birth: ____________"},
      {72, 204, 11, "Emergency contact: ____________________"},
      {72, 262, 11, "I agree to the terms of the activity and accept the risks"},
      {72, 276, 11, "that it involves for me and for the equipment I use."},
      {72, 372, 11, "Signature: ______________________"},
      {320, 372, 11, "Date: __________"},
      {72, 430, 9, "Keep a copy of this form for your records."},
  });
}

TEST(VQDocxPageLayoutEndToEnd, AListOfShortLinesStaysAList) {
  ExpectLaidOutAsThePage({
      {72, 100, 12, "Contacts"},
      {72, 124, 11, "Office: 555 0100"},
      {72, 138, 11, "Support: 555 0199"},
      {72, 152, 11, "Sales: 555 0142"},
      {72, 166, 11, "Billing: 555 0177"},
      {72, 180, 11, "Press: 555 0123"},
      {72, 194, 11, "Fax: 555 0160"},
  });
}

TEST(VQDocxPageLayoutEndToEnd, ABulletStaysBesideItsItem) {
  // Items of two lines each: the bullets stand in a narrow strip of their
  // own left of the text, which is no column of the page.
  ExpectLaidOutAsThePage({
      {72, 100, 11, "What to bring:"},
      {80, 120, 11, "\\225"},
      {92, 120, 11, "a packed lunch and plenty of water for the whole day, since there is"},
      {92, 134, 11, "no shop on the way"},
      {80, 150, 11, "\\225"},
      {92, 150, 11, "boots that keep out the wet, with a spare pair of socks in a bag that"},
      {92, 164, 11, "keeps them dry"},
      {80, 180, 11, "\\225"},
      {92, 180, 11, "a warm layer for the evening, when the wind on the ridge turns cold and"},
      {92, 194, 11, "the light goes early"},
      {72, 218, 11, "We start at nine from the car park by the church."},
  });
}

// Two columns under a heading, the first starting lower than the second: a
// word processor sets the space before the columns' first paragraph above
// both columns, and each column's lines still land on the page's.
TEST(VQDocxPageLayoutEndToEnd, ColumnsUnderAHeadingStartWhereThePageStartsThem) {
  std::vector<PageLine> page = {{72, 90, 16, "Harbour News"}};
  const char* left[] = {"The survey team reached the eastern", "pier shortly after dawn, when the",
                        "tide was out and the mudflats shone", "like polished pewter in the light.",
                        "Each member carried a clipboard.",    "The first count began at seven."};
  const char* right[] = {"Along the breakwater we counted",  "forty-two iron rings, many of them",
                         "rusted through, and a row of old", "timber posts worn smooth by waves.",
                         "Gulls watched from the lamps.",    "We finished before the rain came."};
  for (int i = 0; i < 6; ++i) page.push_back({72, 140.0 + 14 * i, 11, left[i]});
  for (int i = 0; i < 6; ++i) page.push_back({320, 126.0 + 14 * i, 11, right[i]});
  ExpectLaidOutAsThePage(page);
}

// Three stories, each a heading over two columns whose second column is the
// shorter: the break that closes a story's columns stands at the foot of its
// second column and adds nothing below the first, so the next heading and
// its columns still land on the page's lines.
TEST(VQDocxPageLayoutEndToEnd, StoriesInColumnsUnderTheirHeadingsKeepTheirPlaces) {
  const char* left[] = {"The survey team reached the eastern", "pier shortly after dawn, when the",
                        "tide was out and the mudflats shone", "like polished pewter in the light.",
                        "Each member carried a clipboard."};
  const char* right[] = {"Along the breakwater we counted", "forty-two iron rings, many of them",
                         "rusted through by salt and rain."};
  std::vector<PageLine> page;
  double top = 90;
  for (const char* heading : {"Harbour", "Quayside", "Lighthouse"}) {
    page.push_back({72, top, 16, heading});
    for (int i = 0; i < 5; ++i) page.push_back({72, top + 26 + 14 * i, 11, left[i]});
    for (int i = 0; i < 3; ++i) page.push_back({320, top + 26 + 14 * i, 11, right[i]});
    top += 26 + 14 * 5 + 24;
  }
  ExpectLaidOutAsThePage(page);
}

}  // namespace

namespace {

// The left edge of every character of the first page as mutool reads it, in
// reading order.
std::vector<std::pair<std::string, double>> ShownCharacters(const std::filesystem::path& pdf) {
  std::string xml;
  vqtest::runCommand("mutool draw -F stext -o - " + vqtest::quoted(pdf) + " 1 2> /dev/null", &xml);
  pugi::xml_document doc;
  std::vector<std::pair<std::string, double>> out;
  if (!doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return out;
  for (const auto& c : doc.select_nodes("//char"))
    out.emplace_back(c.node().attribute("c").value(), c.node().attribute("x").as_double());
  return out;
}

// The left edge of the character at `offset` in the first stretch of
// characters that spells `text`, blanks left out of both; NaN when none does.
double EdgeOf(const std::vector<std::pair<std::string, double>>& chars, const std::string& text, size_t offset) {
  std::string all;
  std::vector<std::pair<size_t, double>> at;
  for (const auto& [c, x] : chars) {
    if (c == " " || c.empty()) continue;
    at.emplace_back(all.size(), x);
    all += c;
  }
  const size_t found = all.find(text);
  if (found == std::string::npos) return std::nan("");
  for (const auto& [index, x] : at)
    if (index == found + offset) return x;
  return std::nan("");
}

}  // namespace

// A command in a typewriter face followed by a sentence's words: the page's
// gap after it is a blank of the sentence's face, narrower than the
// typewriter's. The blank is written in the sentence's face, so that the
// command keeps the page's letter pitch and the word after it its place.
TEST(VQDocxPageLayoutEndToEnd, ATypewriterWordKeepsItsPitchBeforeANarrowerBlank) {
  for (const char* tool : {"soffice", "mutool"})
    if (vqtest::runCommand(std::string("command -v ") + tool + " > /dev/null") != 0)
      GTEST_SKIP() << tool << " is not installed";
  // Courier's letters are 6 pt apart at 10 pt, Helvetica's blank 2.78 pt.
  const std::string content =
      "BT /F2 10 Tf 1 0 0 1 72 700 Tm (\\\\section) Tj "
      "/F1 10 Tf 1 0 0 1 122.78 700 Tm (commands are extended by a second argument) Tj ET";
  const std::string pdf = vqtest::BuildPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 6 0 R >> >> "
       "/Contents 5 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", vqtest::PDFStream(content),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"});
  vqtest::ScratchDir dir;
  ASSERT_FALSE(vqtest::ConvertToMainPart(pdf, dir).empty());
  ASSERT_EQ(vqtest::libreOfficePageCounts({dir / "out.docx"}, dir.path()), std::vector<int>{1});
  const auto page = ShownCharacters(dir / "in.pdf");
  const auto shown = ShownCharacters(dir / "out" / "out.pdf");
  for (const size_t offset : {size_t{0}, size_t{7}, size_t{8}}) {
    SCOPED_TRACE(offset);
    const double expected = EdgeOf(page, "\\sectioncommands", offset);
    ASSERT_FALSE(std::isnan(expected));
    EXPECT_NEAR(EdgeOf(shown, "\\sectioncommands", offset), expected, 0.5);
  }
}

// Hebrew and Arabic paragraphs that hold Latin words (brand names, "PDF", a
// product code) and numbers (amounts with decimals, dates, phone numbers,
// percentages, Arabic-Indic digits) at the start, in the middle and at the
// end of their lines (bidi/bidi.txt), printed by Chromium, WeasyPrint,
// wkhtmltopdf, Writer and pango-view and converted to every text format. A
// line of a right-to-left paragraph whose left-most word is Latin must still
// read from the right, a number in it keep its digits left to right, and a
// paragraph read from the left that starts with a Hebrew word must read from
// the left: every word must come back once, in reading order.
//
// Each producer's source is written from the one text at test time: a web
// page for the browsers, wkhtmltopdf and Writer (right-to-left paragraphs
// marked so, a paragraph's own line breaks as <br>), the plain text for
// pango-view (a paragraph's own line breaks as line separators, which pango
// keeps in the paragraph, and a right-to-left or left-to-right mark, no
// glyph, before each paragraph: pango sets a paragraph in the direction of
// its first letter otherwise, a Hebrew one that starts with "PDF" from the
// left).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "Producers.h"
#include "WordCheck.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;

struct Paragraph {
  std::string language;
  std::vector<std::string> lines;  // the paragraph's own line breaks
};

bool RightToLeft(const Paragraph& p) { return p.language == "he" || p.language == "ar"; }

// The blocks of bidi.txt: a language, then the paragraph's lines.
const std::vector<Paragraph>& Paragraphs() {
  static const std::vector<Paragraph> paragraphs = [] {
    std::vector<Paragraph> out;
    for (const auto& block : rtest::TextBlocks(fs::path(VQ_ROUNDTRIP_BIDI) / "bidi.txt"))
      if (block.size() >= 2) out.push_back({block[0], {block.begin() + 1, block.end()}});
    return out;
  }();
  return paragraphs;
}

// The paragraphs in `languages` (all for none).
std::vector<Paragraph> ParagraphsIn(const std::vector<std::string>& languages) {
  std::vector<Paragraph> out;
  for (const auto& p : Paragraphs())
    if (languages.empty() || std::find(languages.begin(), languages.end(), p.language) != languages.end())
      out.push_back(p);
  return out;
}

// A narrow page, so that the long paragraphs wrap over several lines.
std::string Html(const std::vector<Paragraph>& paragraphs) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/><title>Bidi</title><style>\n"
      "body { font-family: 'Noto Sans'; font-size: 12pt; width: 13cm; }\n</style></head><body>\n";
  for (const auto& p : paragraphs) {
    std::string text;
    for (const auto& line : p.lines) text += (text.empty() ? "" : "<br/>\n") + line;
    html += fmt::format("<p lang=\"{}\"{}>{}</p>\n", p.language, RightToLeft(p) ? " dir=\"rtl\"" : "", text);
  }
  return html + "</body></html>\n";
}

std::string PlainText(const std::vector<Paragraph>& paragraphs) {
  std::string text;
  for (const auto& p : paragraphs) {
    text += RightToLeft(p) ? "\u200F" : "\u200E";
    for (size_t k = 0; k < p.lines.size(); ++k) text += (k ? "\u2028" : "") + p.lines[k];
    text += "\n\n";
  }
  return text;
}

std::vector<std::string> SourceWords(const std::vector<Paragraph>& paragraphs) {
  std::vector<std::string> words;
  for (const auto& p : paragraphs)
    for (const auto& line : p.lines)
      for (auto& w : rtest::IdeographWords(line)) words.push_back(std::move(w));
  return words;
}

struct Case {
  const char* name;
  Producer producer;
  std::vector<std::string> languages = {};  // the paragraphs printed, by language; empty for all
  // The formats that still get this page wrong ("*" for all), each with
  // the kinds of fault it shows and why: shown in the table, not failed.
  std::map<std::string, rtest::KnownFault> knownFaults = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> Cases() {
  return {
      {"chromium", Producer::Chromium},
      // WeasyPrint sets each paragraph in the direction of its first letter,
      // whatever its dir or direction says: a Hebrew paragraph that starts
      // with "PDF" or "Canon" is painted as a line read from the left, which
      // shows that word last to a reader starting at the right, and the
      // English paragraph that starts with a Hebrew word as a line read from
      // the right. Its other words must come back once, unglued and whole.
      {"weasyprint",
       Producer::WeasyPrint,
       {},
       {{"*",
         {rtest::kOutOfOrder,
          "WeasyPrint paints a paragraph whose first letter reads the other way than its words in that letter's "
          "direction"}}}},
      // wkhtmltopdf sets Arabic lines that hold Latin words and numbers over
      // one another and past the page's right edge, whether they are marked
      // right to left or not: its Hebrew lines stand as they should.
      {"wkhtmltopdf", Producer::Wkhtmltopdf, {"he", "en"}},
      // Writer draws a right-to-left line a stretch at a time in reading
      // order, each stretch's blanks ahead of its words: the slide keeps the
      // line in one box, so that a number drawn left of an Arabic stretch
      // ("04-5559876", set as two numbers, the first right of the hyphen)
      // still reads in the line's direction.
      {"writer", Producer::LibreOffice},
      {"pango", Producer::PangoView},
  };
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

fs::path MakePDF(const Case& c, const vqtest::ScratchDir& dir) {
  const std::vector<Paragraph> paragraphs = ParagraphsIn(c.languages);
  if (c.producer == Producer::PangoView) {
    WriteFile(dir / "bidi.txt", PlainText(paragraphs));
    return rtest::PangoViewPDF(dir / "bidi.txt", dir);
  }
  // Writer converts every page of its folder in one run: a folder of its own.
  const fs::path folder = c.producer == Producer::LibreOffice ? dir / "writer" : dir.path();
  fs::create_directories(folder);
  WriteFile(folder / "bidi.html", Html(paragraphs));
  return rtest::MakePDF(c.producer, folder / "bidi.html", dir);
}

class BidiSweepEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(BidiSweepEndToEnd, EveryWordOnceInReadingOrderInEveryFormat) {
  const Case& c = GetParam();
  if (!rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = MakePDF(c, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << c.name << " made no PDF";
  const std::vector<std::string> source = SourceWords(ParagraphsIn(c.languages));
  rtest::ExpectWordsInEveryFormat(c.name, pdf, dir, source, c.knownFaults);
}

INSTANTIATE_TEST_SUITE_P(Producers, BidiSweepEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

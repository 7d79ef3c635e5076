// Marked spans that give their glyphs a replacement text (/ActualText)
// where the text cannot stand for them: a producer that wraps a whole page
// body in one span with a few characters of text, and a span that is never
// closed before lines further down the page. Every word the page draws
// comes back in every format, and DOCX and slides, laid out by LibreOffice,
// set the words where the page has them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <vector>

#include "Producers.h"
#include "WordCheck.h"
#include "support/PageLikeness.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLines = {
    "Harbour records from the winter of the long frost",    "show that the ferries kept their crossings on time",
    "although ice closed the upper channel for six weeks.", "Pilots logged every passage in a ledger kept ashore,",
    "and the clerks copied each entry into a second book",  "that travelled with the mail coach to the county town.",
    "Merchants complained about the price of lamp oil,",    "which rose threefold before the thaw in early March,",
    "while fishermen mended nets in the covered market",    "and sold dried cod to households along the quay.",
    "The council voted funds for a new breakwater",         "after storms damaged the old stone pier twice,",
    "and masons from the quarry worked through April",      "setting granite blocks with iron clamps and lime.",
    "Children watched the cranes swing from the wharf",     "as barges brought timber for the scaffolding,",
    "until the last block settled before midsummer.",
};

// The page body: every line one below the other, all of them inside one
// span whose replacement text is six characters, or in none.
std::string Body(bool spanned) {
  std::string lines;
  for (const std::string& line : kLines) lines += fmt::format("({}) '\n", line);
  if (spanned) lines = "/Span << /ActualText (more.\\)) >> BDC\n" + lines + "EMC ";
  return vqtest::OneHelveticaPagePDF("BT /F1 11 Tf 72 720 Td 15 TL " + lines + "ET");
}

// A span opened and never closed, then two lines 100 pt apart.
std::string UnclosedSpan() {
  return vqtest::OneHelveticaPagePDF(fmt::format(
      "BT /F1 12 Tf 72 700 Td /Span << /ActualText (X) >> BDC ({}) Tj 0 -100 Td ({}) Tj ET", kLines[0], kLines[1]));
}

struct Case {
  const char* name;
  std::string pdf;
  std::vector<std::string> lines;
};

std::vector<std::string> WordsOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return rtest::NormalisedWords(text);
}

TEST(ReplacementTextEndToEnd, SpannedLinesKeepEveryWordInEveryFormat) {
  const Case cases[] = {
      {"body_in_one_span", Body(true), kLines},
      {"span_never_closed", UnclosedSpan(), {kLines[0], kLines[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::ScratchDir dir;
    const fs::path pdf = dir / "in.pdf";
    std::ofstream(pdf, std::ios::binary) << c.pdf;
    rtest::ExpectWordsInEveryFormat(c.name, pdf, dir, WordsOf(c.lines), {});
  }
}

// LibreOffice sets each word of the spanned body within a few points of
// where the page has it, in DOCX and on the slide: the span's glyphs keep
// their places, not one run at the first glyph's.
TEST(ReplacementTextEndToEnd, SpannedBodyStandsInPlaceInDocxAndSlides) {
  for (const char* program : {"soffice", "pdftotext"})
    if (!rtest::Installed(program)) GTEST_SKIP() << program << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = dir / "body.pdf", plain = dir / "plain.pdf";
  std::ofstream(pdf, std::ios::binary) << Body(true);
  // pdftotext reads the span as its replacement: the words' places are
  // read from the same page without it.
  std::ofstream(plain, std::ios::binary) << Body(false);
  const std::vector<vqtest::PlacedWord> page = vqtest::PlacedWords(plain);
  ASSERT_EQ(page.size(), WordsOf(kLines).size());
  std::vector<fs::path> outputs;
  for (const char* format : {"docx", "pptx"}) {
    outputs.push_back(dir / fmt::format("body-{0}.{0}", format));
    ASSERT_EQ(rtest::RunConverter(pdf, format, outputs.back()), 0) << format;
  }
  const std::vector<int> pages = vqtest::libreOfficePageCounts(outputs, dir.path());
  for (size_t k = 0; k < outputs.size(); ++k) {
    SCOPED_TRACE(outputs[k].filename().string());
    ASSERT_EQ(pages[k], 1);
    const std::vector<vqtest::PlacedWord> laid =
        vqtest::PlacedWords(dir / "out" / outputs[k].filename().replace_extension(".pdf"));
    ASSERT_EQ(laid.size(), page.size());
    for (size_t w = 0; w < page.size(); ++w) {
      EXPECT_EQ(laid[w].text, page[w].text);
      EXPECT_NEAR(laid[w].left, page[w].left, 3.0) << page[w].text;
      EXPECT_NEAR(laid[w].bottom, page[w].bottom, 3.0) << page[w].text;
    }
  }
}

}  // namespace

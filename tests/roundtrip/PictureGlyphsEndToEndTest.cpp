// A diagram of LaTeX's picture environment between two paragraphs
// (layouts/latex-picture.tex): its slanted lines, arrows and circles are
// glyphs of the line and circle fonts, an arrowhead a glyph of wasy10 and
// the circle of \textcircled a glyph of the companion font. They are
// drawing, not text: no format may hold a character the paragraphs do not
// have, and the pages of DOCX and PPTX, laid out by LibreOffice, show ink
// where the PDF draws the diagram. (The words themselves are checked with
// the other layouts, in LayoutSweepEndToEndTest.)
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <regex>
#include <set>

#include <fmt/format.h>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Quoted;

fs::path Source() { return fs::path(VQ_ROUNDTRIP_LAYOUTS) / "latex-picture.tex"; }

// The characters of a text that are not white space.
std::set<UChar32> Characters(const std::string& utf8) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
  std::set<UChar32> out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
    if (const UChar32 c = u.char32At(i); !u_isUWhiteSpace(c)) out.insert(c);
  return out;
}

TEST(PictureGlyphsEndToEnd, NoFormatReadsTheDrawingAsText) {
  if (!rtest::Installed("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::PdfLatexPDF(Source(), dir);
  ASSERT_TRUE(fs::exists(pdf));
  fs::path words = Source();
  const std::set<UChar32> allowed = Characters(vqtest::readFile(words.replace_extension(".txt")));
  for (const auto& format : rtest::kTextFormats) {
    const fs::path out = rtest::OutputPath(dir, format);
    ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0) << format;
    const std::string text = vqtest::OutputText(out, format);
    for (const UChar32 c : Characters(text))
      EXPECT_TRUE(allowed.count(c)) << format << " holds U+" << fmt::format("{:04X}", static_cast<uint32_t>(c))
                                    << ", a character no paragraph has:\n"
                                    << text;
  }
}

// A page rendered in grey at 72 dots per inch, at the size of an A4 page.
using Grey = rtest::GreyPage;

Grey Render(const fs::path& pdf, const vqtest::ScratchDir& dir, const std::string& name) {
  return rtest::RenderGrey(pdf, dir / name, "-scale-to-x 595 -scale-to-y 842");
}

// The top of the first word and the bottom of the last word that the
// paragraph around the diagram end and start with, in points from the
// page's top, as pdftotext places them.
std::pair<double, double> DiagramBand(const fs::path& pdf) {
  std::string bbox;
  vqtest::runCommand("pdftotext -bbox " + Quoted(pdf) + " - 2> /dev/null", &bbox);
  auto edge = [&](const std::string& word, const char* which) {
    std::smatch m;
    const std::regex re(
        fmt::format(R"re(<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">{}</word>)re", word));
    return std::regex_search(bbox, m, re) ? std::stod(m[std::string(which) == "top" ? 1 : 2]) : NAN;
  };
  return {edge("building\\.", "bottom"), edge("archivist", "top")};
}

// Of the squares of the diagram's band (ten points a side) where the PDF
// puts ink, the share where the rendered output has ink too, in that square
// or one beside it.
double InkKept(const Grey& source, const Grey& output, std::pair<double, double> band) {
  constexpr int kSide = 10;
  auto inked = [&](const Grey& g, int cx, int cy) {
    int dark = 0;
    for (int y = cy * kSide; y < (cy + 1) * kSide && y < g.height; ++y)
      for (int x = cx * kSide; x < (cx + 1) * kSide && x < g.width; ++x) dark += 255 - g.at(x, y);
    return dark > 3 * 255;
  };
  int wanted = 0, kept = 0;
  for (int cy = static_cast<int>(band.first) / kSide + 1; (cy + 1) * kSide <= band.second; ++cy) {
    for (int cx = 0; (cx + 1) * kSide <= source.width; ++cx) {
      if (!inked(source, cx, cy)) continue;
      ++wanted;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = inked(output, cx + dx, cy + dy);
      kept += found;
    }
  }
  return wanted ? static_cast<double>(kept) / wanted : 0;
}

TEST(PictureGlyphsEndToEnd, DocxAndSlidesDrawTheDiagram) {
  for (const char* program : {"pdflatex", "soffice", "pdftoppm"})
    if (!rtest::Installed(program)) GTEST_SKIP() << program << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = rtest::PdfLatexPDF(Source(), dir);
  ASSERT_TRUE(fs::exists(pdf));
  const auto band = DiagramBand(pdf);
  ASSERT_TRUE(band.second - band.first > 100) << band.first << " " << band.second;
  const Grey source = Render(pdf, dir, "source");
  ASSERT_GT(source.width, 0);
  std::vector<fs::path> outputs;
  for (const char* format : {"docx", "pptx"}) {
    outputs.push_back(dir / fmt::format("picture-{0}.{0}", format));
    ASSERT_EQ(rtest::RunConverter(pdf, format, outputs.back()), 0) << format;
  }
  const std::vector<int> pages = vqtest::libreOfficePageCounts(outputs, dir.path());
  for (size_t k = 0; k < outputs.size(); ++k) {
    ASSERT_GT(pages[k], 0) << outputs[k];
    const fs::path laidOut = dir / "out" / (outputs[k].stem().string() + ".pdf");
    const Grey output = Render(laidOut, dir, outputs[k].extension().string().substr(1));
    ASSERT_GT(output.width, 0) << laidOut;
    // The lines are runs of short glyphs, drawn as shapes of their own:
    // nearly every square the PDF inks must be inked.
    EXPECT_GE(InkKept(source, output, band), 0.9) << outputs[k];
  }
}

}  // namespace

// Paths filled by the nonzero winding rule whose even-odd fill differs: a
// star drawn as one outline (its middle wound round twice), filled and
// filled and stroked, and a square inside another turning the same way.
// Shapes of DOCX and PPTX say no fill rule and LibreOffice fills them
// even-odd, so laid out by it the pages must still show each middle filled,
// while a star painted with f* keeps its hole.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include <fmt/format.h>

#include "Producers.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Star(double cx, double cy, double r) {
  std::string ops;
  for (int k = 0; k < 5; ++k) {
    const double a = 2 * std::numbers::pi * k * 2 / 5;
    ops += fmt::format("{:.2f} {:.2f} {} ", cx + r * std::sin(a), cy + r * std::cos(a), k == 0 ? "m" : "l");
  }
  return ops + "h ";
}

std::string Square(double x, double y, double s) {
  return fmt::format("{0} {1} m {2} {1} l {2} {3} l {0} {3} l h ", x, y, x + s, y + s);
}

// The grey of a page rendered at 50 dots per inch at the point (x, y) of a
// 612 x 792 page (PDF space, y up).
int GreyAt(const rtest::GreyPage& page, double x, double y) {
  return page.at(static_cast<int>(x * page.width / 612), static_cast<int>((792 - y) * page.height / 792));
}

TEST(FillRuleEndToEnd, NonzeroFillsKeepTheirMiddleInDocxAndSlides) {
  for (const char* program : {"soffice", "pdftoppm"})
    if (!rtest::Installed(program)) GTEST_SKIP() << program << " is not installed";
  const std::string content = "0 0 1 rg " + Star(150, 600, 100) + "f " +  //
                              "1 0 0 rg " + Square(350, 500, 200) + Square(400, 550, 100) + "f " +
                              "0 0.5 0 rg 0 0 0 RG 2 w " + Star(150, 250, 100) + "B " +  //
                              "0 0 1 rg " + Star(450, 250, 100) + "f* ";
  struct Middle {
    const char* what;
    double x, y;
    bool filled;
  };
  const Middle middles[] = {{"the star filled with f", 150, 600, true},
                            {"the square inside a square", 450, 600, true},
                            {"the star filled and stroked with B", 150, 250, true},
                            {"the star filled with f*", 450, 250, false}};
  vqtest::ScratchDir dir;
  const fs::path pdf = dir / "fill.pdf";
  {
    std::ofstream out(pdf, std::ios::binary);
    out << vqtest::BuildPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                             vqtest::PDFStream(content)});
  }
  const rtest::GreyPage source = rtest::RenderGrey(pdf, dir / "source", "-r 50");
  ASSERT_GT(source.width, 0);
  for (const Middle& m : middles) ASSERT_EQ(GreyAt(source, m.x, m.y) < 160, m.filled) << "the PDF: " << m.what;

  std::vector<fs::path> outputs;
  for (const char* format : {"docx", "pptx"}) {
    outputs.push_back(dir / fmt::format("fill-{0}.{0}", format));
    ASSERT_EQ(rtest::RunConverter(pdf, format, outputs.back()), 0) << format;
  }
  // The stars filled by the nonzero rule are pictures; the squares, drawn
  // without the inner one, and the star filled by f* stay shapes.
  std::string listing;
  ASSERT_EQ(vqtest::runCommand("unzip -l " + rtest::Quoted(outputs.front()), &listing), 0);
  size_t pictures = 0;
  for (size_t at = listing.find("word/media/"); at != std::string::npos; at = listing.find("word/media/", at + 1))
    ++pictures;
  EXPECT_EQ(pictures, 2U) << listing;

  const std::vector<int> pages = vqtest::libreOfficePageCounts(outputs, dir.path());
  for (size_t k = 0; k < outputs.size(); ++k) {
    ASSERT_GT(pages[k], 0) << outputs[k];
    const rtest::GreyPage page =
        rtest::RenderGrey(dir / "out" / (outputs[k].stem().string() + ".pdf"), dir / outputs[k].stem(), "-r 50");
    ASSERT_GT(page.width, 0) << outputs[k];
    for (const Middle& m : middles) EXPECT_EQ(GreyAt(page, m.x, m.y) < 160, m.filled) << outputs[k] << ": " << m.what;
  }
}

}  // namespace

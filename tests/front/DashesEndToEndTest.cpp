// A rule dashed through an ExtGState stays dashed in the office formats,
// whether its lengths are integers or reals (as many producers write them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string hostProgram() { return (vqtest::binaryDir() / "cli" / "vqpapyrant").string(); }

TEST(DashesEndToEnd, ExtGStateDashesOfRealsAreDashedInDocxAndPptx) {
  struct Case {
    const char* dash;
    const char* docx;  // in word/document.xml
    const char* pptx;  // in ppt/slides/slide1.xml
  };
  // In DrawingML, d and sp are the dash and gap in thousandths of a per cent of the line width,
  // which is 3 here: 12.5 / 3 × 100000 ≈ 416667 and 8 / 3 × 100000 ≈ 266667.
  const Case cases[] = {
      {"[[12.5 8.5] 0.0]", "dashstyle=\"dash\"", "<a:ds d=\"416667\" sp=\"283333\"/>"},
      {"[[12 8] 0]", "dashstyle=\"dash\"", "<a:ds d=\"400000\" sp=\"266667\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dash);
    vqtest::ScratchDir scratch;
    const fs::path pdf = scratch / "rule.pdf";
    // One page whose content selects /G, giving width 3 and the case's dash, then strokes a
    // 180-point horizontal rule.
    std::ofstream(pdf, std::ios::binary) << vqtest::BuildPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                    "/Resources << /ExtGState << /G << /LW 3 /D ") +
            c.dash + " >> >> >> >>",
        vqtest::PDFStream("/G gs 10 150 m 190 150 l S"),
    });
    for (const auto& [format, part, expected] :
         {std::tuple{"docx", "word/document.xml", c.docx}, std::tuple{"pptx", "ppt/slides/slide1.xml", c.pptx}}) {
      SCOPED_TRACE(format);
      const fs::path out = scratch / (std::string("rule.") + format);
      std::string said;
      // Standard error goes into said with standard output, so a failed conversion shows its
      // messages.
      ASSERT_EQ(
          vqtest::runCommand(
              hostProgram() + " -i '" + pdf.string() + "' -f " + format + " -o '" + out.string() + "' 2>&1", &said),
          0)
          << said;
      std::string xml;
      // unzip -p writes just the named part to standard output, so the search runs over that XML
      // alone.
      ASSERT_EQ(vqtest::runCommand("unzip -p '" + out.string() + "' " + part, &xml), 0);
      EXPECT_NE(xml.find(expected), std::string::npos) << xml;
    }
  }
}

}  // namespace

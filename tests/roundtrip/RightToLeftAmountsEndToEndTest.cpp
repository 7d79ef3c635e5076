// Amounts in the cells of right-to-left tables, printed by Chromium, which
// paints a minus sign, a bracket or a currency sign set apart on the far
// side of the figure (a cell "-3,210.75" shows "3,210.75-"): the text
// formats, DOCX and slides write each amount as it is written and read, its
// sign in front, never as it is painted.
#include <gtest/gtest.h>

#include <regex>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;

struct Case {
  const char* name;
  const char* source;  // in tables/
  // Each amount as written, and as the page paints it.
  std::vector<std::pair<std::string, std::string>> amounts;
};

const char* const kFormats[] = {"txt", "html", "rtf", "docx", "pptx"};

// How often `token` stands in `text` between blanks (or at its ends).
size_t Count(const std::string& text, const std::string& token) {
  const std::regex escaped(R"([.()+$])");
  const std::regex whole("(^|\\s)" + std::regex_replace(token, escaped, R"(\$&)") + "(?=\\s|$)");
  return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), whole), {}));
}

const std::string kMinus = "\u2212";

TEST(RightToLeftAmountsEndToEnd, EveryAmountReadsWithItsSignInFrontInEveryFormat) {
  if (!rtest::Installed(rtest::ProgramOf(Producer::Chromium))) GTEST_SKIP() << "chromium is not installed";
  const Case cases[] = {
      {"statement",
       "rtl-negative-amounts.html",
       {{"-3,210.75", "3,210.75-"}, {"-12,500.00", "12,500.00-"}, {"-8,500.00", "8,500.00-"}}},
      {"price list",
       "sheet-rtl-amounts.html",
       {{kMinus + "4.5%", "4.5%" + kMinus},
        {"(630.00)", ")630.00("},
        {kMinus + "1,200.00", "1,200.00" + kMinus},
        {kMinus + "3,150.50", "3,150.50" + kMinus}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::ScratchDir dir;
    const fs::path pdf = rtest::ChromiumPDF(fs::path(VQ_ROUNDTRIP_TABLES) / c.source, dir);
    ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "chromium made no PDF of " << c.source;
    for (const char* format : kFormats) {
      SCOPED_TRACE(format);
      const fs::path out = rtest::OutputPath(dir, format);
      ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0);
      const std::string text = vqtest::OutputText(out, format);
      for (const auto& [written, painted] : c.amounts) {
        EXPECT_GE(Count(text, written), 1u) << written << " in\n" << text;
        EXPECT_EQ(Count(text, painted), 0u) << painted << " in\n" << text;
      }
    }
  }
}

}  // namespace

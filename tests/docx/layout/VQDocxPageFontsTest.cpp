#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "docx/capture/PlacedTextRun.h"
#include "docx/layout/VQDocxPage.h"
#include "fonts/VQPDFFontUtilities.h"
#include "office/docx/VQDocxUtilities.h"

namespace {

// A page of one line of the given text in a font that is not installed,
// named `font`, whose stand-in is `standIn`.
std::shared_ptr<vq::VQDocxPage> PageOf(const std::string& text, const char* standIn = "Times",
                                       const char* font = "NotInstalledFont-X") {
  auto page = std::make_shared<vq::VQDocxPage>(612, 792, vq::AffineTransformIdentity, 1, 1, true, true);
  vqtest::PlacedText p;
  p.text = text;
  p.x = 72;
  p.base = 100;
  p.top = 92;
  p.width = 300;
  auto run = vqtest::PlacedTextRun(p);
  vq::VQDocxSetText(run->mutableRProperty().rFonts.ascii, font);
  vq::VQDocxSetText(run->mutableRProperty().rFonts_replace.ascii, standIn);
  page->allRunTextArray.push_back(run);
  return page;
}

}  // namespace

// A Chinese page is marked Chinese and its stand-ins become installed
// Chinese faces of their kind: a Latin stand-in has no Han glyphs, and the
// reader filled them from any face, a serif page's text in a sans one; a
// Chinese one that is not installed was shown in the reader's substitute
// and measured in another face. A font the PDF leaves unnamed (Chromium's
// Type 3 glyphs) has the serif stand-in by default, not by its look: it is
// shown in the sans face, as a sans newsletter came out in serif strokes.
// An English page keeps its stand-in and language.
TEST(VQDocxPageFontsTest, ChinesePagesGetChineseFacesAndLanguage) {
  const char* const text = "这是一段用于检测语言的中文文本内容，包含足够多的汉字以便识别。";
  const bool notoInstalled = vq::VQPDFFontUtilities::SystemFontNameIsExist("Noto Serif CJK SC") &&
                             vq::VQPDFFontUtilities::SystemFontNameIsExist("Noto Sans CJK SC");
  const bool usualInstalled = vq::VQPDFFontUtilities::SystemFontNameIsExist("STSong") ||
                              vq::VQPDFFontUtilities::SystemFontNameIsExist("SimSun") ||
                              vq::VQPDFFontUtilities::SystemFontNameIsExist("SimHei");
  const struct {
    const char* standIn;
    const char* face;
    const char* font = "NotInstalledFont-X";
  } cases[] = {{"Times", "Noto Serif CJK SC"},
               {"Courier", "Noto Serif CJK SC"},
               {"Arial Unicode MS", "Noto Sans CJK SC"},
               {"Consolas", "Noto Sans CJK SC"},
               {"SimSun", "Noto Serif CJK SC"},
               {"SimHei", "Noto Sans CJK SC"},
               {"Times", "Noto Sans CJK SC", "Unknow Font"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " as " + c.standIn);
    const auto chinese = PageOf(text, c.standIn, c.font);
    chinese->processPDFPage();
    EXPECT_EQ(chinese->localizedLanguage, "zh-CN");
    const auto& run = *chinese->allRunTextArray.front();
    ASSERT_TRUE(run.markLanguage());
    EXPECT_EQ(*run.markLanguage(), "zh-CN");
    const std::string face(vq::VQDocxText(run.rProperty().rFonts_replace.ascii));
    // Where the usual Chinese faces are installed they come first.
    if (notoInstalled && !usualInstalled) EXPECT_EQ(face, c.face);
    else
      EXPECT_TRUE(vq::VQPDFFontUtilities::SystemFontNameIsExist(face) || face == "Arial Unicode MS" ||
                  face == c.standIn)
          << face;
  }

  const auto english = PageOf("This is a line of plain English text, long enough to be recognised as such.");
  english->processPDFPage();
  EXPECT_EQ(english->localizedLanguage, "en-US");
  EXPECT_EQ(vq::VQDocxText(english->allRunTextArray.front()->rProperty().rFonts_replace.ascii), "Times");
}

// A Korean page whose face and stand-in are not installed is shown in an
// installed Korean face, serif for a serif stand-in: a face without Hangul
// leaves the reader to pick one as wide as it likes.
TEST(VQDocxPageFontsTest, KoreanPagesGetAnInstalledKoreanFace) {
  if (!vq::VQPDFFontUtilities::SystemFontNameIsExist("Noto Serif CJK KR"))
    GTEST_SKIP() << "no Korean serif face is installed";
  if (vq::VQPDFFontUtilities::SystemFontNameIsExist("Times")) GTEST_SKIP() << "the stand-in is installed";
  const auto korean = PageOf("나는 여름 방학이 되어 집에 내려 오면 한 번씩은 이 집을 찾는다.");
  korean->processPDFPage();
  EXPECT_EQ(korean->localizedLanguage, "ko-KR");
  EXPECT_EQ(vq::VQDocxText(korean->allRunTextArray.front()->rProperty().rFonts_replace.ascii), "Noto Serif CJK KR");
}

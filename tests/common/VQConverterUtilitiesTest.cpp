#include <gtest/gtest.h>

#include <fstream>

#include "common/VQConverterUtilities.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/SpellingDictionaries.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"
#include "support/TestSupport.h"

namespace {

using vq::VQConverterUtilities;
using vq::text::InstalledFace;
using vq::text::InstalledFonts;

// Two faces, whatever the machine has: Liberation Sans, which has no
// ideographs, and a face built here that has U+4E16 and U+754C at 1 em and
// 0.9 em.
class FixedFaces : public vq::text::FontProvider {
 public:
  explicit FixedFaces(std::string ideographs) : ideographs_(std::move(ideographs)) {}
  std::vector<InstalledFace> faces() const override {
    return {{"Liberation Sans", "Regular", "Liberation Sans", "LiberationSans",
             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0},
            {"Ideographs", "Regular", "Ideographs", "Ideographs", ideographs_, 0}};
  }

 private:
  std::string ideographs_;
};

class TextWidthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = (dir_ / "ideographs.ttf").string();
    std::ofstream(file, std::ios::binary) << vqtest::BuildTrueTypeFont("Ideographs", {{0x4E16, 1000}, {0x754C, 900}});
    InstalledFonts::setProvider(std::make_shared<FixedFaces>(file));
  }
  void TearDown() override { InstalledFonts::setProvider(nullptr); }
  vqtest::ScratchDir dir_;
};

TEST_F(TextWidthTest, CharactersTheFontLacksAreMeasuredInAFaceThatHasThem) {
  const double hello = VQConverterUtilities::TextWidth("Hello", "LiberationSans", 10, 0);
  const double space = VQConverterUtilities::TextWidth(" ", "LiberationSans", 10, 0);
  ASSERT_GT(hello, 0);
  ASSERT_GT(space, 0);
  struct Row {
    const char* text;
    const char* font;
    double width;
  } rows[] = {
      {"Hello \xE4\xB8\x96\xE7\x95\x8C", "LiberationSans", hello + space + 19},  // "Hello 世界"
      {"\xE4\xB8\x96\xE7\x95\x8C", "Liberation Sans", 19},
      {"\xE4\xB8\x96\xE7\x95\x8C", "Ideographs", 19},
      {"Hello \xE0\xB8\x81", "LiberationSans", hello + space},           // no face has U+0E01: it measures nothing
      {"Hi\nHello \xE4\xB8\x96", "LiberationSans", hello + space + 10},  // the widest line
      {"Hello", "NoSuchFont", 0},                                        // an unknown font measures nothing
      {"\xE4\xB8\x96", "NoSuchFont", 0},
      {"", "LiberationSans", 0},
  };
  for (const auto& r : rows)
    EXPECT_NEAR(VQConverterUtilities::TextWidth(r.text, r.font, 10, 0), r.width, 1e-9) << r.text << " in " << r.font;
}

TEST(VQConverterUtilitiesTest, LikePercent) {
  struct Row {
    const char* s;
    const char* t;
    float percent;
  } rows[] = {{"kitten", "sitting", 50.0f},
              {"abc", "abc", 100.0f},
              {"ab", "abcdef", -100.0f},
              {"", "", 100.0f},  // nothing to divide by: two empty strings are alike
              {"", "abc", 0.0f},
              {"abc", "", 0.0f},
              {"\xC3\xA9t\xC3\xA9", "ete", 33.333336f}};  // compared by character, not byte
  for (const auto& r : rows) EXPECT_FLOAT_EQ(VQConverterUtilities::String(r.s, r.t), r.percent) << r.s << "/" << r.t;
}

TEST(VQConverterUtilitiesTest, TextTests) {
  EXPECT_TRUE(VQConverterUtilities::isBlankString(std::nullopt));
  EXPECT_TRUE(VQConverterUtilities::isBlankString(std::string(" \t\n\r\x01\xE3\x80\x80\xE2\x80\x8B")));
  EXPECT_FALSE(VQConverterUtilities::isBlankString(std::string(" a ")));
  // ASCII is answered without the Unicode library, as the library answers:
  // white space and control characters are blank.
  const auto& icu = vq::text::icu();
  for (UChar32 c = 0; c < 0x80; ++c) {
    const int8_t type = icu.u_charType(c);
    EXPECT_EQ(VQConverterUtilities::isBlankString(std::string(1, static_cast<char>(c))),
              icu.u_isUWhiteSpace(c) || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)
        << c;
  }
  EXPECT_TRUE(VQConverterUtilities::IsFullWidthCharacter("\xC3\xA9t\xC3\xA9"));
  EXPECT_FALSE(VQConverterUtilities::IsFullWidthCharacter("A\xC3\xA9"));
  EXPECT_FALSE(VQConverterUtilities::IsFullWidthCharacter(""));
  // Alphabets break lines at blanks; Chinese, Japanese, Korean and Thai
  // between any two characters.
  for (char32_t c : {U'a', U'é', U'λ', U'ж', U'א', U'ع', U'1', U' '})
    EXPECT_FALSE(VQConverterUtilities::BreaksWithoutBlank(c)) << static_cast<uint32_t>(c);
  for (char32_t c : {U'中', U'ひ', U'カ', U'한', U'，', U'。', U'ก', U'Ａ'})
    EXPECT_TRUE(VQConverterUtilities::BreaksWithoutBlank(c)) << static_cast<uint32_t>(c);
  EXPECT_EQ(VQConverterUtilities::ComponentsSeparatedByWords("Hello, big world."),
            (std::vector<std::string>{"Hello", "big", "world"}));
  EXPECT_EQ(VQConverterUtilities::ComponentsSeparatedByWords("\xE4\xB8\xAD\xE6\x96\x87"
                                                             "a"),
            (std::vector<std::string>{"\xE4\xB8\xAD", "\xE6\x96\x87", "a"}));
  // Each call splits its own text, whatever the calls before it split.
  EXPECT_EQ(VQConverterUtilities::ComponentsSeparatedByWords("to be"), (std::vector<std::string>{"to", "be"}));
  EXPECT_EQ(VQConverterUtilities::ComponentsSeparatedByWords("Hello, big world."),
            (std::vector<std::string>{"Hello", "big", "world"}));
}

// How a line ending in a hyphen joins the next: a hyphen goes where the
// word without it is a word of the text's language (in the dictionaries
// Debian's packages install, which the project installs with the others),
// and stays on compounds, unknown words, codes and in table cells; without
// a dictionary for the language, only on what is plainly no broken word.
TEST(VQConverterUtilitiesTest, LineEndHyphenJoin) {
  using Join = VQConverterUtilities::HyphenJoin;
  auto& installed = vq::text::SpellingDictionaries::installed();
  for (const char* language : {"en_US", "de_DE", "fr", "ru_RU"})
    ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/hunspell/") + language + ".dic"))
        << language << " is not installed: scripts/install-deps installs the spelling dictionaries";
  vqtest::ScratchDir empty;
  vq::text::SpellingDictionaries none(empty.path());
  const struct {
    const char* end;
    const char* next;
    bool cell;
    Join withDictionary;
    Join without;
  } cases[] = {
      {"the line is mate-", "rial enough", false, Join::Drop, Join::Drop},
      {"The docu-", "ment was signed", false, Join::Drop, Join::Drop},
      {"mate\xE2\x80\x90", "rial", false, Join::Drop, Join::Drop},  // U+2010
      {"mate\xC2\xAD", "rial", false, Join::Drop, Join::Drop},      // a soft hyphen only ever breaks
      // Two words either side: a compound, whatever the page's line did.
      {"an imperfect medium-", "textured stream", false, Join::Keep, Join::Drop},
      {"it is well-", "known to all", false, Join::Keep, Join::Drop},
      {"with anti-", "inflammatory agents", false, Join::Keep, Join::Drop},
      // A word the dictionary does not know keeps its hyphen.
      {"the frobni-", "cation of the device", false, Join::Keep, Join::Drop},
      // The dictionary lists the hyphenated form as a word of its own.
      {"une campagne anti-", "tabac en France", false, Join::Keep, Join::Drop},
      {"das Doku-", "ment der Firma", false, Join::Drop, Join::Drop},
      {"\xD1\x8D\xD1\x82\xD0\xBE\xD1\x82 \xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83-",  // этот доку-
       "\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82 \xD0\xB1\xD1\x8B\xD0\xBB",           // мент был
       false, Join::Drop, Join::Drop},
      // A table cell keeps every hyphen as drawn.
      {"The docu-", "ment was signed", true, Join::Keep, Join::Keep},
      {"mate\xC2\xAD", "rial", true, Join::Keep, Join::Keep},
      // Compounds, capitals, digits and codes keep it in any case.
      {"read right-", "to-left", false, Join::Keep, Join::Keep},
      {"read right-", "to-left, here", false, Join::Keep, Join::Keep},
      {"read right-to-", "left", false, Join::Keep, Join::Keep},
      {"right\xE2\x80\x90to\xE2\x80\x90", "left", false, Join::Keep, Join::Keep},
      {"right-to\xC2\xAD", "left", false, Join::Drop, Join::Drop},
      {"the rest of non-", "English words", false, Join::Keep, Join::Keep},
      {"Anti-", "Inflammatory", false, Join::Keep, Join::Keep},
      {"pages 20-", "30", false, Join::Keep, Join::Keep},
      {"built on x86-", "based chips", false, Join::Keep, Join::Keep},
      {"for pre-", "iOS devices", false, Join::Keep, Join::Keep},
      {"the code ab1-", "cd was", false, Join::Keep, Join::Keep},
      {"the code ab-", "cd2 was", false, Join::Keep, Join::Keep},
      // A footnote's mark after a word the dictionary knows.
      {"the signed docu-", "ment2 was sent", false, Join::Drop, Join::Keep},
      // No hyphen of a word.
      {"a dash -", "then", false, Join::None, Join::None},
      {"words -", "- and more", false, Join::None, Join::None},
      {"-", "then", false, Join::None, Join::None},
      {"mate-", "", false, Join::None, Join::None},
      {"mate-", " rial", false, Join::None, Join::None},
      {"material", "enough", false, Join::None, Join::None},
      {"pages 20-", "30", true, Join::Keep, Join::Keep},
      {"a dash -", "then", true, Join::None, Join::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.end) + " / " + c.next + (c.cell ? " (cell)" : ""));
    const std::u32string end = vq::text::utf8ToCodePoints(c.end), next = vq::text::utf8ToCodePoints(c.next);
    EXPECT_EQ(VQConverterUtilities::LineEndHyphenJoin(end, next, c.cell, nullptr, installed), c.withDictionary);
    EXPECT_EQ(VQConverterUtilities::LineEndHyphenJoin(end, next, c.cell, nullptr, none), c.without);
  }

  // Where the text writes one form whole elsewhere (in any case, with either
  // hyphen) and not the other, that form is the word, a dictionary or not;
  // a table cell still keeps its hyphen. Both forms, or only the pieces a
  // line-end hyphen parts, tell nothing.
  const struct {
    std::vector<const char*> lines;  // the text's
    const char* end;
    const char* next;
    bool cell;
    Join withDictionary;
    Join without;
  } used[] = {
      {{"The Multicols environment"}, "the mul-", "ticols option", false, Join::Drop, Join::Drop},
      {{"To re\xE2\x80\x90"
        "enter the room"},
       "we re-",
       "enter it",
       false,
       Join::Keep,
       Join::Keep},
      {{"we reenter the room"}, "we re-", "enter it", false, Join::Drop, Join::Drop},
      {{"to re-enter or reenter"}, "we re-", "enter it", false, Join::Drop, Join::Drop},
      {{"the mul-", "ticols option"}, "the mul-", "ticols option", false, Join::Keep, Join::Drop},
      {{"The Multicols environment"}, "the mul-", "ticols option", true, Join::Keep, Join::Keep},
  };
  for (const auto& c : used) {
    SCOPED_TRACE(std::string(c.end) + " / " + c.next + (c.cell ? " (cell)" : ""));
    vq::VQTextWords words;
    for (const char* line : c.lines) words.addLine(vq::text::utf8ToCodePoints(line));
    const std::u32string end = vq::text::utf8ToCodePoints(c.end), next = vq::text::utf8ToCodePoints(c.next);
    EXPECT_EQ(VQConverterUtilities::LineEndHyphenJoin(end, next, c.cell, &words, installed), c.withDictionary);
    EXPECT_EQ(VQConverterUtilities::LineEndHyphenJoin(end, next, c.cell, &words, none), c.without);
  }
}

TEST(VQConverterUtilitiesTest, RectangleOverlap) {
  vq::Rect a = vq::RectMake(0, 0, 10, 10);
  EXPECT_DOUBLE_EQ(VQConverterUtilities::PecentAreaOfIntersectRect(a, vq::RectMake(5, 0, 10, 10)), 0.5);
  EXPECT_DOUBLE_EQ(VQConverterUtilities::PecentAreaOfIntersectRect(a, vq::RectMake(10, 0, 10, 10)), 0);
  EXPECT_DOUBLE_EQ(VQConverterUtilities::PecentAreaOfIntersectRect(vq::RectMake(10, 10, -10, -10), a), 1.0);
  EXPECT_DOUBLE_EQ(VQConverterUtilities::WidthOfNoneIntersectRect(a, vq::RectMake(5, 0, 10, 10)), 5);
  EXPECT_DOUBLE_EQ(VQConverterUtilities::WidthOfNoneIntersectRect(a, vq::RectMake(0, 10, 10, 10)), 0);
}

}  // namespace

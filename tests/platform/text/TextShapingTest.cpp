// Which texts are shaped before they are measured, and what shaping
// measures: Arabic set in joined forms is narrower than its letters'
// isolated forms side by side, Hebrew keeps its letters' widths, a CJK face
// sets Korean text with its Korean blank, and a face with no OpenType tables
// cannot be shaped at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text/FontFace.h"
#include "platform/text/TextShaping.h"

namespace {

using vq::text::FontFace;

TEST(TextShaping, TextsWhoseWidthDependsOnShaping) {
  struct Row {
    const char* text;
    bool shaped;
    bool joining;
  } rows[] = {
      {"The harbour survey", false, false},
      {"Η επιτροπή του λιμανιού", false, false},
      {"Городской совет", false, false},
      {"城市港口每年", false, false},
      {"caf\xC3\xA9", false, false},                      // café, precomposed
      {"cafe\xCC\x81", false, false},                     // e and a combining acute: fonts give the mark no advance
      {"\xD7\x94\xD7\x93\xD7\x95\xD7\x97", true, false},  // הדוח
      {"\xD8\xA7\xD9\x84\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1", true, true},                   // التقرير
      {"2024 \xD8\x8C", true, false},                                                             // an Arabic comma
      {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80", true, false},  // हिन्दी
      {"\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2", true, false},                          // ภาษา
      {"\xDC\x90\xDC\x9D", true, true},                                                           // Syriac letters
      {"\xD9\x8E", true, false},                                                                  // a fatha drawn apart
      // A Hebrew point, or a code no script has, among Latin letters: text
      // read through a wrong map, whose letters shaping would not touch.
      {"\xC5\xAE\xC4\x88\xD6\xBB\xC4\x84", false, false},
      {"\xC4\x84\xE0\xB8\xBC", false, false},
      {"", false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(vq::text::NeedsShaping(r.text), r.shaped) << r.text;
    EXPECT_EQ(vq::text::HasJoiningLetters(r.text), r.joining) << r.text;
  }
}

// Each face's shaped advance of a word against the sum of its characters'
// own advances, at size 1.
TEST(TextShaping, JoinedLettersAreMeasuredInTheirJoinedForms) {
  const std::string noto = "/usr/share/fonts/truetype/noto/";
  const auto arabic = FontFace::fromFile(noto + "NotoSansArabic-Regular.ttf");
  const auto hebrew = FontFace::fromFile(noto + "NotoSansHebrew-Regular.ttf");
  if (!arabic || !hebrew) GTEST_SKIP() << "the Noto faces are not installed";
  const auto isolated = [](const FontFace& face, std::u32string_view text) {
    double sum = 0;
    for (const char32_t c : text) sum += face.advanceOfChar(c);
    return sum;
  };
  // The annual report: joined, the word is far narrower than its letters
  // alone, which is what condensed every letter of it before.
  const std::u32string report = U"\u0627\u0644\u062A\u0642\u0631\u064A\u0631";
  const auto joined = arabic->shapedAdvance(report);
  ASSERT_TRUE(joined.has_value());
  EXPECT_LT(*joined, 0.9 * isolated(*arabic, report));
  EXPECT_GT(*joined, 0.4 * isolated(*arabic, report));
  // Marks stand on their letters and take no room of their own.
  const auto marked = arabic->shapedAdvance(U"\u0643\u064E\u062A\u064E\u0628\u064E");
  const auto bare = arabic->shapedAdvance(U"\u0643\u062A\u0628");
  ASSERT_TRUE(marked && bare);
  EXPECT_NEAR(*marked, *bare, 1e-9);
  // Hebrew letters do not join: shaped, the report keeps its letters' widths.
  const std::u32string hebrewReport = U"\u05D4\u05D3\u05D5\u05D7";
  const auto hebrewWidth = hebrew->shapedAdvance(hebrewReport);
  ASSERT_TRUE(hebrewWidth.has_value());
  EXPECT_NEAR(*hebrewWidth, isolated(*hebrew, hebrewReport), 1e-3);
  // A line of two scripts is shaped a script at a time.
  const auto line = arabic->shapedAdvance(report + U" 2024");
  const auto digits = arabic->shapedAdvance(U" 2024");
  ASSERT_TRUE(line && digits);
  EXPECT_NEAR(*line, *joined + *digits, 1e-9);
}

// A word processor sets a text written in Korean with the face's Korean
// forms: the blank of a CJK face is a quarter wider than its default one,
// alone or among Hangul, while Hangul keeps its width and text in another
// language its default forms.
TEST(TextShaping, KoreanTextTakesTheFacesKoreanForms) {
  const std::filesystem::path file = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "the Noto CJK faces are not installed";
  const auto face = FontFace::fromFile(file.string());
  ASSERT_TRUE(face);
  const auto width = [&](std::u32string_view text, std::string_view language) {
    const auto advance = face->shapedAdvance(text, language);
    EXPECT_TRUE(advance.has_value()) << language;
    return advance.value_or(0);
  };
  struct Row {
    std::u32string_view text;
    const char* language;
    double width;
  } rows[] = {
      {U" ", "", 0.224},   {U" ", "en-US", 0.224}, {U" ", "ko-KR", 0.280},
      {U" ", "ko", 0.280}, {U" ", "zh-CN", 0.224}, {U"\uAC00", "ko-KR", face->advanceOfChar(U'\uAC00')},
  };
  for (const auto& r : rows) EXPECT_NEAR(width(r.text, r.language), r.width, 1e-3) << r.language;
  EXPECT_NEAR(width(U"\uAC00 \uB098", "ko-KR"), 2 * face->advanceOfChar(U'\uAC00') + 0.280, 1e-3);
}

TEST(TextShaping, AFaceWithoutOpenTypeTablesIsNotShaped) {
  const std::filesystem::path type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  if (!std::filesystem::exists(type1)) GTEST_SKIP() << "the URW faces are not installed";
  const auto face = FontFace::fromFile(type1.string());
  ASSERT_TRUE(face);
  EXPECT_FALSE(face->shapedAdvance(U"Harbour").has_value());
}

}  // namespace

#include "platform/text/VQIcu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using vq::text::utf16FromUTF8;
using vq::text::utf8FromUTF16;

// ICU opens on first use and converts both ways; an ill-formed sequence
// reads as U+FFFD, whichever way it goes.
TEST(Icu, OpensOnFirstUseAndConvertsBothWays) {
  EXPECT_EQ(vq::text::icu().u_charType(U'A'), U_UPPERCASE_LETTER);
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"a\xC3\xA9\xE4\xB8\xAD", u"a\u00E9\u4E2D"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"x\xFFy", u"x\uFFFDy"},
      {"\xE4\xB8", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf16FromUTF8(c.utf8), c.utf16);
  }
  EXPECT_EQ(utf8FromUTF16(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(utf8FromUTF16(std::u16string(1, u'\xD800') + u"b"),
            "\xEF\xBF\xBD"
            "b");
}

// Regular expressions and transliteration come from a library of their own,
// opened when one of them is first called: the common functions leave it
// unloaded.
TEST(Icu, RegularExpressionsOpenTheirLibraryWhenFirstCalled) {
  const auto mapped = [](const char* library) {
    std::ifstream in("/proc/self/maps");
    const std::string maps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return maps.find(library) != std::string::npos;
  };
  EXPECT_EQ(vq::text::icu().u_tolower(U'A'), U'a');
  EXPECT_TRUE(mapped("libicuuc"));
  EXPECT_FALSE(mapped("libicui18n"));
  const auto& i18n = vq::text::icuI18n();
  UErrorCode status = U_ZERO_ERROR;
  const std::u16string pattern = u"a+b", text = u"aaab";
  URegularExpression* expression =
      i18n.uregex_open(reinterpret_cast<const UChar*>(pattern.data()), -1, 0, nullptr, &status);
  ASSERT_TRUE(U_SUCCESS(status) && expression);
  i18n.uregex_setText(expression, reinterpret_cast<const UChar*>(text.data()), -1, &status);
  EXPECT_TRUE(i18n.uregex_matches(expression, -1, &status));
  i18n.uregex_close(expression);
  EXPECT_TRUE(mapped("libicui18n"));
}

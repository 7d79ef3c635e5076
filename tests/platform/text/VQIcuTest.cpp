#include "platform/text/VQIcu.h"

#include <gtest/gtest.h>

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

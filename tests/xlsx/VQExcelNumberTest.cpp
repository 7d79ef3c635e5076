// Number recognition in both decimal conventions.
#include <gtest/gtest.h>

#include "xlsx/VQExcelNumber.h"

namespace {

struct NumberCase {
  const char* text;
  const char* thousands;  // the user's choice
  bool isNumber;
  int type;
  int numID;
  const char* value;
  const char* formatCode = "";  // when numID is -1
  bool amountsAround = false;   // the text stands in a column of amounts
};

TEST(VQExcelNumber, RecognisesNumberKinds) {
  const NumberCase cases[] = {
      {"1,234.50", ",", true, 2, -1, "1234.50", "#,##0.00"},
      {"12.5%", ",", true, 9, -1, "0.125", "0.0%"},
      {"12.50%", ",", true, 9, 10, "0.125"},
      {"50%", ",", true, 9, 9, "0.5"},
      {"200%", ",", true, 9, 9, "2"},
      {"-42", ",", true, 0, 0, "-42"},
      // Parentheses mean a negative amount only in a table of amounts; in
      // prose "(2)" is a list or equation number.
      {"(2)", ",", false, 0, -1, ""},
      // A negative the page writes in parentheses is shown so.
      {"(2)", ",", true, 0, -1, "-2", "0;(0)", true},
      {"(1,234)", ",", false, 0, -1, ""},
      {"(1,234)", ",", true, 2, -1, "-1234", "#,##0;(#,##0)", true},
      {"(1,234.50)", ",", true, 2, -1, "-1234.50", "#,##0.00;(#,##0.00)", true},
      {"($1,234.50)", ",", true, 4, -1, "-1234.50", "$#,##0.00;($#,##0.00)", true},
      {"(42", ",", false, 0, -1, "", "", true},
      {"(-42)", ",", false, 0, -1, "", "", true},
      // The minus sign is one anywhere, and shown as the page writes it; an
      // en dash before a number is one among amounts only.
      {"\xE2\x88\x92"
       "40.6%",
       ",", true, 9, -1, "-0.406", "0.0%;\"\xE2\x88\x92\"0.0%"},
      {"\xE2\x88\x92"
       "1,234.50",
       ",", true, 2, -1, "-1234.50", "#,##0.00;\"\xE2\x88\x92\"#,##0.00"},
      {"\xE2\x88\x92"
       "7",
       ",", true, 0, -1, "-7", "0;\"\xE2\x88\x92\"0"},
      {"\xE2\x80\x93"
       "2.5%",
       ",", false, 0, -1, ""},
      {"\xE2\x80\x93"
       "2.5%",
       ",", true, 9, -1, "-0.025", "0.0%;\"\xE2\x80\x93\"0.0%", true},
      {"12\xE2\x80\x93"
       "15",
       ",", false, 0, -1, "", "", true},
      {"-42", ",", true, 0, 0, "-42", "", true},
      // One text, two conventions: a thousands dot, or three decimals.
      {"1.200", ".", true, 3, -1, "1200", "#,##0"},
      {"1.200", ",", true, 0, -1, "1.200", "0.000"},
      // Leading zeros make a code (postal, account, part number): text.
      {"007", ",", false, 0, -1, ""},
      {"-007", ",", false, 0, -1, ""},
      {"0.10", ",", true, 0, -1, "0.10", "0.00"},
      {"0", ",", true, 0, 0, "0"},
      // The decimals the page shows are the cell's to show.
      {"92.50", ",", true, 0, -1, "92.50", "0.00"},
      {".01", ",", true, 0, -1, "0.01", ".00"},
      {"-,5", ".", true, 1, -1, "-0.5", ".0"},
      {".5%", ",", false, 0, -1, ""},
      {".", ",", false, 0, -1, ""},
      {"11.0", ",", true, 0, -1, "11.0", "0.0"},
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", ",", true, 0, 0, "123"},  // full-width 123
      {"123456789012345", ",", true, 0, 0, "123456789012345"},
      {"1234567890123456", ",", false, 0, -1, ""},  // a 16th digit would be lost
      {"0.000123456789012345", ",", true, 0, -1, "0.000123456789012345", "0.000000000000000000"},
      {"3.14", ",", true, 0, -1, "3.14", "0.00"},
      {"$1,234.50", ",", true, 4, -1, "1234.50", "$#,##0.00"},
      {"1,234.50\xE2\x82\xAC", ",", true, 6, -1, "1234.50", "#,##0.00\xE2\x82\xAC"},
      {"1.234,50", ".", true, 3, -1, "1234.50", "#,##0.00"},
      {"3,14", ".", true, 1, -1, "3.14", "0.00"},
      {"12,5%", ".", true, 8, -1, "0.125", "0.0%"},
      {"abc", ",", false, 0, -1, ""},
      {"12a", ",", false, 0, -1, ""},
      {"1,23", ",", false, 0, -1, ""},
      // Blanks group digits in threes or set a symbol apart; anywhere else
      // they part two numbers, and the text stays as written. A word gap
      // groups digits only among amounts; a no-break or thin space always.
      // The cell shows the groups, in the reader's separator.
      {"12 345", ",", true, 0, -1, "12345", "#,##0", true},
      {"1 234 567", ",", true, 0, -1, "1234567", "#,##0", true},
      {"1 250", ".", true, 1, -1, "1250", "#,##0", true},
      {"12 345,50", ".", true, 1, -1, "12345.50", "#,##0.00", true},
      {"\xE2\x88\x92"
       "12 345",
       ",", true, 0, -1, "-12345", "#,##0;\"\xE2\x88\x92\"#,##0", true},
      {"12 345", ",", false, 0, -1, ""},
      {"134 132 140", ",", false, 0, -1, ""},
      {"133 135", ",", false, 0, -1, ""},
      {"12\xE2\x80\xAF"
       "345",
       ",", true, 0, -1, "12345", "#,##0"},
      {"1\xC2\xA0"
       "234\xE2\x80\x89"
       "567",
       ",", true, 0, -1, "1234567", "#,##0"},
      {"12\xC2\xA0"
       "34",
       ",", false, 0, -1, ""},
      {"$ 12", ",", true, 4, -1, "12", "$ #,##0"},
      {"128, 139", ",", false, 0, -1, ""},
      {"128, 139, 144, 149", ",", false, 0, -1, ""},
      {"12 34", ",", false, 0, -1, ""},
      {"1 234, 5", ".", false, 0, -1, ""},
      // An amount with a currency sign after it takes its digits grouped:
      // the blanks between them group them in the convention's place.
      {"15\xE2\x80\xAF"
       "625,00\xC2\xA0\xE2\x82\xAC",
       ".", true, 7, -1, "15625.00", "#,##0.00 \xE2\x82\xAC"},
      {"\xE2\x88\x92"
       "1 250,75 \xE2\x82\xAC",
       ".", true, 7, -1, "-1250.75", "#,##0.00 \xE2\x82\xAC;\"\xE2\x88\x92\"#,##0.00 \xE2\x82\xAC", true},
      {"1 234 567,00 \xE2\x82\xAC", ".", true, 7, -1, "1234567.00", "#,##0.00 \xE2\x82\xAC", true},
      {"1 234.50 \xE2\x82\xAC", ",", true, 6, -1, "1234.50", "#,##0.00 \xE2\x82\xAC", true},
      {"12 34,00 \xE2\x82\xAC", ".", false, 0, -1, "", "", true},
      {"1 234,5 6 \xE2\x82\xAC", ".", false, 0, -1, "", "", true},
      {"", ",", false, 0, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with thousands " + c.thousands + (c.amountsAround ? " among amounts" : ""));
    vq::VQExcelNumber n(c.text, c.thousands, c.amountsAround);
    EXPECT_EQ(n.isNumber, c.isNumber);
    if (!c.isNumber) continue;
    EXPECT_EQ(n.type, c.type);
    EXPECT_EQ(n.numID, c.numID);
    EXPECT_EQ(n.readNumber, c.value);
    if (c.numID == -1) {
      EXPECT_EQ(n.formatCode, c.formatCode);
    }
  }
}

// Currency signs users meet, before and after the amount, with and without
// a blank: the value, and a format showing the sign where the page does.
TEST(VQExcelNumber, CurrencySignsBeforeAndAfter) {
  struct Case {
    const char* text;
    const char* thousands;
    const char* value;
    const char* formatCode;
  } cases[] = {
      {"\u00A31,250.00", ",", "1250.00", "\"\u00A3\"#,##0.00"},
      {"-\u00A3310.20", ",", "-310.20", "\"\u00A3\"#,##0.00"},
      {"(\u00A3420.75)", ",", "-420.75", "\"\u00A3\"#,##0.00;(\"\u00A3\"#,##0.00)"},
      {"\u00A5 12,400", ",", "12400", "\u00A5 #,##0"},
      {"\u20B912,400.50", ",", "12400.50", "\"\u20B9\"#,##0.00"},
      {"CHF 1,250.00", ",", "1250.00", "\"CHF\" #,##0.00"},
      {"1.250,00 kr", ".", "1250.00", "#,##0.00 \"kr\""},
      {"125 kr.", ",", "125", "#,##0 \"kr.\""},
      {"1 250,75 z\u0142", ".", "1250.75", "#,##0.00 \"z\u0142\""},
      {"\u2212"
       "980,25\u00A0\u20BD",
       ".", "-980.25", "#,##0.00 \"\u20BD\";\"\u2212\"#,##0.00 \"\u20BD\""},
      {"R$ 1.250,00", ".", "1250.00", "\"R$\" #,##0.00"},
      // A sign written short, its full stop a blank from the digits.
      {"Rs. 1,234.50", ",", "1234.50", "\"Rs.\" #,##0.00"},
      {"Rs.1,234.50", ",", "1234.50", "\"Rs.\"#,##0.00"},
      {"-Rs. 96.40", ",", "-96.40", "\"Rs.\" #,##0.00"},
      {"kr. 1.250,00", ".", "1250.00", "\"kr.\" #,##0.00"},
      {"\u0440\u0443\u0431. 1.250,00", ".", "1250.00", "\"\u0440\u0443\u0431.\" #,##0.00"},
      {"US$12", ",", "12", "\"US$\"#,##0"},
      // A minus between the sign and the digits stays there.
      {"CHF \u2212"
       "420.75",
       ",", "-420.75", "\"CHF\" #,##0.00;\"CHF\" \"\u2212\"#,##0.00"},
      {"$-12", ",", "-12", "$#,##0;$-#,##0"},
      // A minus and a sign side by side are one quoted text.
      {"\u2212\u00A3310.20", ",", "-310.20", "\"\u00A3\"#,##0.00;\"\u2212\u00A3\"#,##0.00"},
      {"\u2212kr 5", ",", "-5", "\"kr\" #,##0;\"\u2212kr\" #,##0"},
      {"CHF\u2212"
       "5",
       ",", "-5", "\"CHF\"#,##0;\"CHF\u2212\"#,##0"},
      // Digits the page does not group stay ungrouped.
      {"$1234.50", ",", "1234.50", "$0.00"},
      {"\u20AC1250", ",", "1250", "\u20AC0"},
      {"-\u00A31250.00", ",", "-1250.00", "\"\u00A3\"0.00"},
      {"1250 kr", ",", "1250", "0 \"kr\""},
      {"1250,00 \u20AC", ".", "1250.00", "0.00 \u20AC"},
      {"3,120\u5186", ",", "3120", "#,##0\"\u5186\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const vq::VQExcelNumber n(c.text, c.thousands, true);
    ASSERT_TRUE(n.isNumber);
    EXPECT_TRUE(vq::VQExcelNumber::isCurrency(n.type));
    EXPECT_EQ(n.readNumber, c.value);
    EXPECT_EQ(n.formatCode, c.formatCode);
  }
  // A sign is the amount's only when it stands alone beside it.
  // A full stop after letters ends a word; after digits it still parts
  // two numbers.
  EXPECT_TRUE(vq::VQExcelNumber("Rs. 1,234.50", ",", false).isNumber);
  for (const char* text : {"No. 12", "12. 34", "Rs. 12. 5", "Rs. .5"})
    EXPECT_FALSE(vq::VQExcelNumber(text, ",", true).isNumber) << text;
  for (const char* text : {"12 kroner", "krone 12", "\u00A3\u00A312", "12CHFX", "\u00A3", "kr", "$0123", "$12.3.4"})
    EXPECT_FALSE(vq::VQExcelNumber(text, ",", true).isNumber) << text;
  // A code behind a sign keeps its leading zeros as text, as one without.
  for (const char* text : {"kr 007", "$007", "-\u20AC012", "CHF 0120"})
    EXPECT_FALSE(vq::VQExcelNumber(text, ",", true).isNumber) << text;
  for (const char* text : {"kr 0", "$0.50", "-\u00A30.75"})
    EXPECT_TRUE(vq::VQExcelNumber(text, ",", true).isNumber) << text;
}

// Digits grouped as India writes them, a group of three and then groups of
// two, in the decimal-point convention: the value, and a format that keeps
// those groups for the value's size and its negative (a format groups only
// by threes, so its groups are literal commas), the usual one below a lakh.
TEST(VQExcelNumber, LakhAndCroreGroups) {
  struct Case {
    const char* text;
    const char* value;
    const char* formatCode;
  } cases[] = {
      {"1,23,456.78", "123456.78", "[>=100000]##\\,##\\,##0.00;[<=-100000]-##\\,##\\,##0.00;#,##0.00"},
      {"12,34,567.00", "1234567.00", "[>=100000]##\\,##\\,##0.00;[<=-100000]-##\\,##\\,##0.00;#,##0.00"},
      {"1,23,45,678.90", "12345678.90",
       "[>=10000000]##\\,##\\,##\\,##0.00;[<=-10000000]-##\\,##\\,##\\,##0.00;#,##0.00"},
      {"\u20B9 4,56,789.50", "456789.50",
       "[>=100000]\"\u20B9\" ##\\,##\\,##0.00;[<=-100000]-\"\u20B9\" ##\\,##\\,##0.00;\"\u20B9\" #,##0.00"},
      {"Rs. 1,00,000", "100000", "[>=100000]\"Rs.\" ##\\,##\\,##0;[<=-100000]-\"Rs.\" ##\\,##\\,##0;\"Rs.\" #,##0"},
      {"(1,23,456.78)", "-123456.78", "[>=100000]##\\,##\\,##0.00;[<=-100000](##\\,##\\,##0.00);#,##0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const vq::VQExcelNumber n(c.text, ",", true);
    ASSERT_TRUE(n.isNumber);
    EXPECT_EQ(n.readNumber, c.value);
    EXPECT_EQ(n.numID, -1);
    EXPECT_EQ(n.formatCode, c.formatCode);
  }
  // Groups of two elsewhere than between a first group and the last three
  // digits are no grouping; nor are they in the decimal-comma convention.
  for (const char* text : {"1,23,45", "12,345,67.00", "1,2,345", "123,45,678"})
    EXPECT_FALSE(vq::VQExcelNumber(text, ",", true).isNumber) << text;
  EXPECT_FALSE(vq::VQExcelNumber("1,23,456", ".", true).isNumber);
}

// Arabic-Indic and Eastern Arabic-Indic digits, with the Arabic decimal
// separator and thousands separator, read as the amounts they show in
// either convention, their value the same as their Western twins'.
TEST(VQExcelNumber, ArabicIndicDigits) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"\u0664\u0665\u066B\u0665\u0660", "45.50"},
      {"\u0661\u0660\u066C\u0665\u0666\u0669\u066B\u0663\u0661", "10569.31"},
      {"\u06F6\u06F8\u066B\u06F0\u06F0", "68.00"},
      {"\u0661\u0662", "12"},
      {"(\u0661\u066C\u0662\u0665\u0660)", "-1250"},
  };
  for (const auto& c : cases) {
    for (const char* convention : {",", "."}) {
      SCOPED_TRACE(std::string(c.text) + " with thousands " + convention);
      const vq::VQExcelNumber n(c.text, convention, true);
      ASSERT_TRUE(n.isNumber);
      EXPECT_EQ(n.readNumber, c.value);
    }
  }
  // A separator between other digits or a group too short stays text.
  for (const char* text : {"\u0661\u066C\u0662\u0665", "\u0661\u066B\u0662\u066B\u0663"})
    EXPECT_FALSE(vq::VQExcelNumber(text, ",", true).isNumber) << text;
}

TEST(VQExcelNumber, AmountsOfATable) {
  const std::pair<const char*, bool> cases[] = {
      {"1,234", true},  {"(1,234)", true}, {"$12", true}, {"12.50", true}, {"(0.50)", true}, {"3.1%", true},
      {"(2.1)", false}, {"(2)", false},    {"2", false},  {"007", false},  {"Total", false}, {"1 234", false},
  };
  for (const auto& [text, amount] : cases)
    EXPECT_EQ(vq::VQExcelNumber(text, ",", true).looksLikeAmount(), amount) << text;
}

TEST(VQExcelNumber, CurrencySymbolLeavesTheValue) {
  vq::VQExcelNumber n("$1,234.50", ",");
  ASSERT_TRUE(n.isNumber);
  EXPECT_EQ(n.currencySymbol, "$");
  EXPECT_NE(n.formatCode.find('$'), std::string::npos);
  EXPECT_NE(n.formatCode.find("0.00"), std::string::npos);
}

}  // namespace

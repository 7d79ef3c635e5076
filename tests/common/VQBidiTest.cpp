#include "common/VQBidi.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vq::bidi;

// Lines as a page paints them, left to right, and as they are read.
TEST(VQBidi, LinesPaintedRightToLeftReadInOrder) {
  struct Case {
    const char* name;
    std::string painted, read;
  } cases[] = {
      {"Hebrew in a line read left to right, a number after it", "Hebrew: 2024 ינועברה חודה",
       "Hebrew: הדוח הרבעוני 2024"},
      {"a Hebrew line", "ןאכ םולש", "שלום כאן"},
      {"a Latin name and a number inside a Hebrew line", ".ףלא Harbor Works 350 תרבח רובע",
       "עבור חברת Harbor Works 350 אלף."},
      {"brackets mapped to the characters they stand for", "زهاج )2024( يونسلا ريرقتلا", "التقرير السنوي (2024) جاهز"},
      {"brackets mapped to the glyphs they are painted with", "زهاج (2024) يونسلا ريرقتلا",
       "التقرير السنوي (2024) جاهز"},
      {"a number with its separators", "םילקש 3,500.75 םולשת", "תשלום 3,500.75 שקלים"},
      {"Arabic-Indic digits", "٢٠٢٤ ماع", "عام ٢٠٢٤"},
      {"a Hebrew word in a line read left to right", "The word םולש means peace", "The word שלום means peace"},
      {"pointed Hebrew: each mark stays after its letter", "םוֹלשָ", "שָלוֹם"},
      {"a blank at the end of a Hebrew line stays at its end", "ןאכ םולש ", "שלום כאן "},
      {"a line without right-to-left text", "plain (text) 2024", "plain (text) 2024"},
      // A minus sign before a number is no part of it: read right to left,
      // the page paints it on the number's right.
      {"a negative amount in a Hebrew line", "לקש 5\u2212 לש הרתי", "יתרה של \u22125 שקל"},
      {"a per cent and a date in a Hebrew line", "2026-03-14 םוי 12.5% החנה", "הנחה 12.5% יום 2026-03-14"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadingOrderText(c.painted), c.read) << c.name;
}

// Numbers in a line read right to left keep their digits left to right, each
// with the signs a producer sets with it: a European number its digit
// groups' signs, a "-" or "%" beside it; a number after an Arabic word only
// the signs between its digit groups, its "%" and a phone number's hyphen
// being set apart, and a full stop after a number ends the sentence. The
// lines as painted are what the bidirectional algorithm sets them as.
TEST(VQBidi, NumbersInRightToLeftLines) {
  struct Case {
    const char* name;
    std::string painted, read;
  } cases[] = {
      {"a year and a percentage a comma apart", "םידרשמהמ 78% ,2023 תנשמ", "משנת 2023, 78% מהמשרדים"},
      {"a phone number and a date", "31/12/2024 דע 03-5551234 ןופלטב", "בטלפון 03-5551234 עד 31/12/2024"},
      {"a negative amount", "1,250.75- םוכס", "סכום -1,250.75"},
      {"a full stop after a year", ".2024 תנשב", "בשנת 2024."},
      {"an Arabic phone number", "ىتح 5559876-04 مقرلا", "الرقم 04-5559876 حتى"},
      {"an Arabic percentage", "لصتل %12.5 ةبسنب", "بنسبة 12.5% لتصل"},
      {"an Arabic date before a full stop", "ظفحت .30/06/2024 خيرات", "تاريخ 30/06/2024. تحفظ"},
      {"an Arabic amount", "لاير 1,899.99 عوفدملا", "المدفوع 1,899.99 ريال"},
      {"a percentage after a Latin name in Arabic", "Windows 10% ليغشتلا ماظن ةصح", "حصة نظام التشغيل Windows 10%"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadingOrderText(c.painted), c.read) << c.name;
}

// A line reads in the direction a full stop or comma at one end shows, or a
// label's colon, else that of most of its words: its left-most word may be
// a Latin name in a Hebrew line as in an English one. A line of a block (a
// paragraph) reads with the lines next to it.
TEST(VQBidi, LineAndBlockDirections) {
  const auto rtl = Direction::RightToLeft, ltr = Direction::LeftToRight;
  struct Case {
    const char* name;
    std::string painted;
    Direction direction;
  } cases[] = {
      {"a Hebrew line ending in a Latin name", "LaserJet Pro תארקנ דרשמה לש השדחה תספדמה", rtl},
      {"an English line starting with a Hebrew word", "םולש is how a letter in Hebrew begins", ltr},
      {"an Arabic line ending in a Latin name and a full stop", ".Google Drive ةمدخ يف", rtl},
      {"an Arabic line with as many Latin words, its full stop on the left", ".Google Drive ةمدخ", rtl},
      {"as many words each way, no full stop: the left-most word's", "איה Canon", rtl},
      {"a Latin label before a Hebrew title", "Hebrew: 2024 ינועברה חודה", ltr},
      {"one Hebrew word more", "Google ןפדפדב וא Adobe Acrobat Reader תנכותב ותוא םיחתופ", rtl},
      {"a line of Latin words and numbers", "Windows 10 and 11", ltr},
  };
  for (const auto& c : cases) {
    const std::string_view piece = c.painted;
    EXPECT_EQ(LineDirection(std::span(&piece, 1)), c.direction) << c.name;
  }

  // A line of a Hebrew paragraph with more Latin words than Hebrew ones
  // reads from the right with the rest of the paragraph, as alone it would
  // not.
  const std::vector<std::vector<std::string_view>> hebrew = {{"Adobe Acrobat Reader DC תנכותב ושמתשה"},
                                                             {"םויה וחלשנש םיצבקה תא חותפל ידכ"}};
  EXPECT_EQ(LineDirection(hebrew[0]), ltr);
  EXPECT_EQ(BlockDirections(hebrew), (std::vector<Direction>{rtl, rtl}));
  EXPECT_EQ(ReadingOrderText(hebrew[0][0], rtl), "השתמשו בתוכנת Adobe Acrobat Reader DC");
  // A label keeps its line left to right beside Hebrew lines.
  const std::vector<std::vector<std::string_view>> labelled = {{"Hebrew: 2024 ינועברה חודה"}, hebrew[1]};
  EXPECT_EQ(BlockDirections(labelled), (std::vector<Direction>{ltr, rtl}));
  // An English paragraph with a Hebrew word stays left to right.
  const std::vector<std::vector<std::string_view>> english = {{"The greeting םולש opens"}, {"the letter"}};
  EXPECT_EQ(BlockDirections(english), (std::vector<Direction>{ltr, ltr}));
}

// A glyph that paints several right-to-left characters (a ligature) holds
// them in paint order, so that the line turned round reads them in order.
TEST(VQBidi, GlyphsOfSeveralCharacters) {
  struct Case {
    std::string glyph, painted;
  } cases[] = {{"لا", "ال"}, {"لى", "ىل"}, {"fi", "fi"}, {"שָ", "שָ"}, {"ab", "ab"}, {"", ""}};
  for (const auto& c : cases) {
    std::string text = c.glyph;
    GlyphTextInPaintOrder(text);
    EXPECT_EQ(text, c.painted) << c.glyph;
  }
  // على painted as a lam-alef-maksura ligature left of its ain.
  std::string ligature = "لى";
  GlyphTextInPaintOrder(ligature);
  const std::string_view pieces[] = {ligature, "ع"};
  std::string read;
  for (const auto& s : ReadingOrder(pieces, Direction::RightToLeft)) read += s.text;
  EXPECT_EQ(read, "على");
}

// The pieces of a line (runs of their own faces) come back in reading
// order, each stretch with the piece it came from.
TEST(VQBidi, PiecesInReadingOrder) {
  const std::string_view pieces[] = {"Hebrew: ", "2024 ", "ינועברה ", "חודה"};
  EXPECT_EQ(LineDirection(pieces), Direction::LeftToRight);
  const std::vector<Segment> expected = {
      {0, "Hebrew: ", false}, {3, "הדוח", true}, {2, " הרבעוני", true}, {1, " ", true}, {1, "2024", false}};
  EXPECT_EQ(ReadingOrder(pieces, Direction::LeftToRight), expected);

  // A tab orders the text either side of it apart: a Hebrew item a tab left
  // of its amount, as a table read from the left sets it, reads item first
  // in a line read left to right, which its row is, its right-most part
  // holding no Hebrew; a row read from the right holds its item there.
  const std::string_view row[] = {"הדלפ תוקעמ", "\t", "3 120,80"};
  const std::vector<Segment> itemFirst = {{0, "מעקות פלדה", true}, {1, "\t", false}, {2, "3 120,80", false}};
  EXPECT_EQ(ReadingOrder(row, Direction::LeftToRight), itemFirst);
  EXPECT_FALSE(PartsReadRightToLeft(row, 2));
  const std::string_view fromRight[] = {"3 120,80", "\t", "הדלפ תוקעמ"};
  EXPECT_TRUE(PartsReadRightToLeft(fromRight, 2));

  const std::string_view hebrew[] = {".", "ףלא ", "350 ", "תרבח"};
  EXPECT_EQ(LineDirection(hebrew), Direction::RightToLeft);
  const std::string_view latin[] = {"a line", " of text"};
  EXPECT_TRUE(ReadingOrder(latin, Direction::LeftToRight).empty());
  const std::string_view none[] = {" ", "123"};
  EXPECT_EQ(LineDirection(none), Direction::LeftToRight);

  // A cell of figures and signs alone reads in its row's direction: a
  // right-to-left page paints a minus, a bracket and a currency sign set
  // apart on the far side of the figure.
  struct Cell {
    const char* painted;
    Direction row;
    const char* read;
  } cells[] = {
      {"4.5%\u2212", Direction::RightToLeft, "\u22124.5%"},
      {")630.00(", Direction::RightToLeft, "(630.00)"},
      {"16.00 \u20AA", Direction::RightToLeft, "\u20AA 16.00"},
      {"1,250.75", Direction::RightToLeft, "1,250.75"},
      {"2026-03-14", Direction::RightToLeft, "2026-03-14"},
      {"4.5%\u2212", Direction::LeftToRight, "4.5%\u2212"},
      {"Total \u22125", Direction::RightToLeft, "Total \u22125"},
      {"\u05E1\u05D4\"\u05DB", Direction::RightToLeft, "\u05DB\"\u05D4\u05E1"},
  };
  for (const auto& c : cells) EXPECT_EQ(ReadingOrderInRow(c.painted, c.row), c.read) << c.painted;
  // So does a line of them read right to left (a line of a right-to-left
  // paragraph, or an amount its row reads so): one with a letter read left
  // to right, or read left to right, reads as painted.
  const std::string_view amount[] = {"3,210.75", "-"};
  std::string read;
  for (const auto& s : ReadingOrder(amount, Direction::RightToLeft)) read += s.text;
  EXPECT_EQ(read, "-3,210.75");
  EXPECT_TRUE(ReadingOrder(amount, Direction::LeftToRight).empty());
  const std::string_view total[] = {"Total ", "3-"};
  EXPECT_TRUE(ReadingOrder(total, Direction::RightToLeft).empty());
  const std::string_view groups[] = {"3 120,80"};
  EXPECT_TRUE(ReadingOrder(groups, Direction::RightToLeft).empty());

  EXPECT_TRUE(HasRightToLeft("abc ש"));
  EXPECT_TRUE(HasRightToLeft("\xEF\xBB\xBB"));  // an Arabic presentation form
  EXPECT_FALSE(HasRightToLeft("Ελληνικά Кириллица 中文 é"));
}

}  // namespace

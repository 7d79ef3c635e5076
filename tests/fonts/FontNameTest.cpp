// Font names: cleaning /BaseFont, installed-font matching against a fixed
// font list, replacement names and the style tests.
#include <gtest/gtest.h>

#include <iterator>

#include "FontFixture.h"
#include "fonts/VQPDFFontUtilities.h"
#include "platform/text/Utf8.h"

namespace {

using vq::VQPDFFontUtilities;
using vqtest::FontFixture;

class FontNameTest : public ::testing::Test {
 protected:
  void SetUp() override { vqtest::useFakeInstalledFonts(); }
};

TEST_F(FontNameTest, BaseFontBecomesNamesAndReplacement) {
  struct Row {
    const char* font;
    const char* fontName;
    const char* family;
    const char* replacement;
  } rows[] = {
      // Not installed: the subset prefix goes, the family is the name's first part.
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial-BoldMT >>", "Arial-BoldMT", "Arial", "Arial"},
      // Installed (any spelling): the face's full name.
      {"<< /Type /Font /Subtype /TrueType /BaseFont /XYZABC+LiberationSans-Bold >>", "Liberation Sans Bold",
       "Liberation Sans Bold", "Liberation Sans Bold"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Liberation#20Serif >>", "Liberation Serif", "Liberation Serif",
       "Liberation Serif"},
      // The family is installed although this face is not.
      {"<< /Type /Font /Subtype /TrueType /BaseFont /LiberationMono,Italic >>", "LiberationMono,Italic",
       "LiberationMono", "Liberation Mono"},
      // Unknown names: fall-backs by the descriptor's flags, or by the name without one.
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Qwerty /FontDescriptor << /Type /FontDescriptor /Flags 3 >> >>",
       "Qwerty", "Qwerty", "Courier"},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Qwerty /FontDescriptor << /Type /FontDescriptor /Flags 1 >> >>",
       "Qwerty", "Qwerty", "Consolas"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /PeterTimes >>", "PeterTimes", "PeterTimes", "Times New Roman"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Qwerty-Roman >>", "Qwerty-Roman", "Qwerty", "Times"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Qwerty >>", "Qwerty", "Qwerty", "Arial Unicode MS"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Font0000 >>", "", "", "Arial Unicode MS"},
  };
  for (const auto& r : rows) {
    FontFixture fx;
    fx.addFont("F", fx.parse(r.font));
    auto font = vq::VQPDFFont::NewFontWithDictionary(fx.font("F"), "F");
    ASSERT_TRUE(font) << r.font;
    EXPECT_EQ(font->fontName, r.fontName) << r.font;
    EXPECT_EQ(font->fontFamilyName, r.family) << r.font;
    EXPECT_EQ(font->fontSystemReplaceName, r.replacement) << r.font;
  }
}

// TeX's text faces are not installed anywhere and seldom carry a flag that
// says serif or sans: their names say which kind each is. Sans faces must
// stand in as Arial, a face as wide as they are, and not as the general sans
// stand-in, a much wider face; typewriter faces as Courier whatever their
// flags say; roman faces (cm-super's sfrm too, whose name holds no serif
// piece) as the serif stand-in. The weight and shape letters of the name
// make the face bold or italic.
TEST_F(FontNameTest, TeXFacesStandInByKind) {
  struct Row {
    const char* baseFont;
    int flags;
    const char* replacement;
    bool bold, italic;
  } rows[] = {
      {"YRVCJC+CMSS10", 4, "Arial", false, false},
      {"BMFHDT+CMSSBX10", 4, "Arial", true, false},
      {"TCDIOC+CMSSI10", 68, "Arial", false, true},
      {"QEKBYZ+CMSS9", 32, "Arial", false, false},
      {"ABCDEF+SFSS1000", 4, "Arial", false, false},
      {"ABCDEF+SFSX1200", 4, "Arial", true, false},
      {"ABCDEF+SFSI1000", 32, "Arial", false, true},
      {"ABCDEF+ECSS1095", 32, "Arial", false, false},
      {"ABCDEF+LMSans10-Regular", 32, "Arial", false, false},
      {"ABCDEF+LMSans10-Bold", 32, "Arial", true, false},
      {"ABCDEF+CMUSansSerif", 32, "Arial", false, false},
      {"ABCDEF+TeXGyreHeros-Italic", 32, "Arial", false, true},
      // Typewriter faces that the PDF does not mark fixed-width (ghostscript
      // writes CMTT so) stand in as the fixed-width serif face, as marked ones do.
      {"FPBXSK+CMTT10", 4, "Courier", false, false},
      {"ABCDEF+CMSLTT10", 4, "Courier", false, true},
      {"ABCDEF+SFTT1000", 4, "Courier", false, false},
      {"ABCDEF+SFIT1000", 4, "Courier", false, true},
      {"ABCDEF+ECTT1000", 4, "Courier", false, false},
      {"ABCDEF+LMMono10-Regular", 32, "Courier", false, false},
      {"ABCDEF+CMTT10", 5, "Courier", false, false},
      {"ESSHSN+CMR10", 4, "Times", false, false},
      {"ABCDEF+CMBX12", 4, "Times", true, false},
      {"ABCDEF+CMSL10", 4, "Times", false, true},
      {"ABCDEF+SFRM1000", 4, "Times", false, false},
      {"ABCDEF+SFRM1095", 32, "Times", false, false},
      {"ABCDEF+SFBX1200", 4, "Times", true, false},
      {"ABCDEF+SFTI1000", 4, "Times", false, true},
      {"ABCDEF+SFBI1000", 4, "Times", true, true},
      {"ABCDEF+SFCC1000", 4, "Times", false, false},
      {"ABCDEF+ECRM1000", 4, "Times", false, false},
      {"ABCDEF+ECSL1000", 4, "Times", false, true},
      {"ABCDEF+LMRoman10-BoldItalic", 4, "Times", true, true},
      {"ABCDEF+TeXGyreTermes-Regular", 32, "Times", false, false},
      {"KFYFQJ+CMMI10", 4, "Times", false, false},
  };
  for (const auto& r : rows) {
    FontFixture fx;
    fx.addFont("F", fx.parse(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + r.baseFont +
                             " /FontDescriptor << /Type /FontDescriptor /Flags " + std::to_string(r.flags) + " >> >>"));
    auto font = vq::VQPDFFont::NewFontWithDictionary(fx.font("F"), "F");
    ASSERT_TRUE(font && font->fontDescriptor) << r.baseFont;
    EXPECT_EQ(font->fontSystemReplaceName, r.replacement) << r.baseFont;
    EXPECT_EQ(font->fontDescriptor->isBold(), r.bold) << r.baseFont;
    EXPECT_EQ(font->fontDescriptor->isItalic(), r.italic) << r.baseFont;
  }
  // Names that only look like TeX's: no size after the letters, or letters
  // that are no cut of the family.
  for (const char* name : {"SFRM", "ECRMX1000", "CMRX10", "SFQQ1000", "CMSY10", "Arial"})
    EXPECT_EQ(VQPDFFontUtilities::TeXFaceForFontName(name).kind, VQPDFFontUtilities::TeXFace::kNone) << name;
}

TEST_F(FontNameTest, FamilyMatchMarksStyleFromTheName) {
  FontFixture fx;
  fx.addFont("F", fx.parse("<< /Type /Font /Subtype /TrueType /BaseFont /LiberationMono-BoldItalic "
                           "/FontDescriptor << /Type /FontDescriptor /Flags 32 >> >>"));
  auto font = vq::VQPDFFont::NewFontWithDictionary(fx.font("F"), "F");
  ASSERT_TRUE(font && font->fontDescriptor);
  EXPECT_TRUE(font->fontDescriptor->isBold());
  EXPECT_TRUE(font->fontDescriptor->isItalic());
}

TEST_F(FontNameTest, NameBytesThatAreNotUTF8BecomeUTF8) {
  FontFixture fx;
  // GBK bytes of the name 宋体, and a Latin-1 byte that no GBK sequence explains.
  fx.addFont("G", fx.parse("<< /Type /Font /Subtype /TrueType /BaseFont /#CB#CE#CC#E5 >>"));
  fx.addFont("L", fx.parse("<< /Type /Font /Subtype /TrueType /BaseFont /Caf#E9 >>"));
  auto g = vq::VQPDFFont::NewFontWithDictionary(fx.font("G"), "G");
  auto l = vq::VQPDFFont::NewFontWithDictionary(fx.font("L"), "L");
  ASSERT_TRUE(g && l);
  EXPECT_EQ(g->baseFontName, "\xE5\xAE\x8B\xE4\xBD\x93");
  EXPECT_EQ(g->fontSystemReplaceName, "SimSun");
  for (const std::string* s : {&l->baseFontName, &l->fontName, &l->fontFamilyName, &l->fontSystemReplaceName})
    EXPECT_TRUE(vq::text::isValidUTF8(*s)) << *s;
  EXPECT_EQ(l->baseFontName, "Caf\xC3\xA9");
}

TEST(FontNameTests, StyleTests) {
  struct Row {
    const char* name;
    bool bold, italic, serif, allCap;
  } rows[] = {
      {"HelveticaNeue-Medium", true, false, false, false},
      {"W11", false, false, false, false},
      {"Times.I", false, true, true, false},
      {"Arial-BoldItalicMT", true, true, false, false},
      {"CMCSC10", false, false, true, true},
      {"", false, false, false, false},
  };
  // Asked again, last name first: the answers kept for recent names are
  // those names' own.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < std::size(rows); ++k) {
      const Row& r = rows[pass == 0 ? k : std::size(rows) - 1 - k];
      EXPECT_EQ(VQPDFFontUtilities::isBoldFontName(r.name), r.bold) << r.name;
      EXPECT_EQ(VQPDFFontUtilities::isItalicFontName(r.name), r.italic) << r.name;
      EXPECT_EQ(VQPDFFontUtilities::isSerifFontName(r.name), r.serif) << r.name;
      EXPECT_EQ(VQPDFFontUtilities::isAllCapFontName(r.name), r.allCap) << r.name;
    }
  }
}

// Glyphs that are pieces of drawings: every glyph of LaTeX's line and circle
// fonts, TeX's arrow heads and circles, and "circle" only in the European
// Computer Modern fonts (sf or tc, two to four letters, three or four digits).
TEST(FontNameTests, PictureGlyphs) {
  const struct {
    const char* font;
    const char* glyph;
    bool picture;
  } rows[] = {
      {"ABCDEF+LINE10", "a0", true},  {"lcirclew10", "a12", true},    {"CMSY10", "bigcircle", true},
      {"CMSY10", "circle", false},    {"SFRM1000", "circle", true},   {"ABCDEF+tcss0900", "circle", true},
      {"sfrm1000", "a", false},       {"sfr1000", "circle", false},   {"sfrmbxx1000", "circle", false},
      {"sfrm10", "circle", false},    {"sfrm10000", "circle", false}, {"xfrm1000", "circle", false},
      {"sfrm1000x", "circle", false}, {"Helvetica", "circle", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(VQPDFFontUtilities::IsPictureGlyph(r.font, r.glyph), r.picture) << r.font << " " << r.glyph;
}

// The font book of the installed faces finds a face by any of its names
// (full, word, PostScript: lowered, without "- ,." and '+') and a family by
// its name or a face's (as written, without "- ,."); where two faces share a
// name, the one whose family sorts first answers.
TEST(FontNameTests, InstalledFacesAnswerByTheirNames) {
  // Listed out of order, one twice.
  vqtest::useInstalledFaces({{"Alpha Sans", "Black", "Alpha Sans Heavy", "AlphaSans-Heavy"},
                             {"Beta", "", "Beta Book", "Beta-Book"},
                             {"Alpha Sans", "Regular", "Alpha Sans", "AlphaSans"},
                             {"Alpha Sans", "Alpha Sans", "Alpha Sans Alt", "AlphaSans-Alt"},
                             {"Aardvark", "Heavy", "Aardvark Heavy", "AlphaSans+Bold"},
                             {"Alpha Sans", "Bold", "Alpha Sans Bold", "AlphaSans-Bold"},
                             {"Beta", "", "Beta Book", "Beta-Book"}});
  const std::pair<const char*, std::optional<std::string>> fullNames[] = {
      {"Alpha Sans", "Alpha Sans"},
      {"alphasans-REGULAR", "Alpha Sans"},
      {"Alpha Sans Black", "Alpha Sans Heavy"},  // its word name
      {"AlphaSans-Alt", "Alpha Sans Alt"},
      {"Alpha Sans Bold", "Aardvark Heavy"},  // Aardvark's PostScript name lowers to the same
      {"Beta Book", "Beta Book"},
      {"beta,book.", "Beta Book"},
      {"Gamma", std::nullopt},
      {"- ,.", std::nullopt},
  };
  const std::pair<const char*, std::optional<std::string>> families[] = {
      {"Alpha Sans", "Alpha Sans"},
      {"Alpha-Sans", "Alpha Sans"},
      {"alpha sans", std::nullopt},
      {"Beta", "Beta"},
      {"Beta Book", "Beta Book"},
      {"AlphaSans+Bold", "Aardvark Heavy"},
      {"AlphaSansHeavy", "Alpha Sans Heavy"},
      {"Alpha Sans Black", "Alpha Sans Heavy"},
      {"Gamma", std::nullopt},
  };
  // A process's first questions are answered by going through the faces, a
  // process that goes on asking from an index of their names: the same
  // answers.
  for (int round = 0; round < 20; ++round) {
    for (const auto& [name, full] : fullNames)
      EXPECT_EQ(VQPDFFontUtilities::FontNameExistInFontBook(name), full) << name << " round " << round;
    for (const auto& [name, family] : families)
      EXPECT_EQ(VQPDFFontUtilities::FamilyNameExistInFontBook(name), family) << name << " round " << round;
  }
  vqtest::useFakeInstalledFonts();
}

TEST(FontNameTests, CutsAndReplacements) {
  EXPECT_EQ(VQPDFFontUtilities::FamilyNameCut("Foo,Bold"), "Foo");
  EXPECT_EQ(VQPDFFontUtilities::FamilyNameCut("Foo-Bold,Italic"), "Foo");
  EXPECT_EQ(VQPDFFontUtilities::FamilyNameCut("ABC+.Foo"), "ABC");
  EXPECT_EQ(VQPDFFontUtilities::FamilyNameCut("Foo"), "Foo");
  EXPECT_FALSE(VQPDFFontUtilities::ReplaceFontNameInFontBook("NullFont"));
  EXPECT_FALSE(VQPDFFontUtilities::ReplaceFontNameInFontBook(""));
  EXPECT_EQ(VQPDFFontUtilities::ReplaceFontNameInFontBook("CourierNewPSMT"), "Courier New");
  auto book = VQPDFFontUtilities::ParseReplaceBookPlist(
      "<plist><dict><key>A</key><array><string>x</string></array><key>B</key><array/></dict></plist>");
  ASSERT_TRUE(book);
  ASSERT_EQ(book->size(), 2u);
  EXPECT_EQ((*book)[0].first, "A");
  EXPECT_FALSE(VQPDFFontUtilities::ParseReplaceBookPlist("<plist><dict>"));
  auto fonts = VQPDFFontUtilities::ParseFontBookPlist(
      "<plist><dict><key>Foo</key><dict><key>Foo-Bold</key><dict><key>Full name</key><string>Foo Bold</string>"
      "<key>ascender</key><real>7.5</real></dict></dict></dict></plist>");
  ASSERT_TRUE(fonts);
  EXPECT_EQ(fonts->at("Foo").at("Foo-Bold").fullName, "Foo Bold");
  EXPECT_FLOAT_EQ(fonts->at("Foo").at("Foo-Bold").ascender, 7.5f);
}

}  // namespace

// Composite fonts: encoding CMaps (identity, predefined with usecmap,
// embedded streams), ToUnicode and collection maps, W/W2 widths, CIDToGIDMap,
// text from the embedded program where the PDF's maps say nothing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "FontFixture.h"
#include "fonts/VQPDFType0Font.h"
#include "platform/text/FontFace.h"

namespace {

using vqtest::FontFixture;

class Type0FontTest : public ::testing::Test {
 protected:
  void SetUp() override { vqtest::useFakeInstalledFonts(); }

  // A Type 0 font over one descendant; `encoding` and `descendant` are PDF syntax.
  std::shared_ptr<vq::VQPDFType0Font> make(FontFixture& fx, const std::string& encoding, const std::string& descendant,
                                           const std::string& toUnicode = "") {
    QPDFObjectHandle font = fx.parse("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+MSMincho >>");
    font.replaceKey("/Encoding", fx.parse(encoding));
    QPDFObjectHandle d = fx.parse(descendant);
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({d}));
    if (!toUnicode.empty()) font.replaceKey("/ToUnicode", fx.stream(toUnicode));
    fx.addFont("C", font);
    return std::dynamic_pointer_cast<vq::VQPDFType0Font>(vq::VQPDFFont::NewFontWithDictionary(fx.font("C"), "C"));
  }
};

const char* kJapan1 =
    "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MSMincho /CIDSystemInfo << /Registry (Adobe) /Ordering "
    "(Japan1) /Supplement 6 >> /DW 1000 /W [1 [500 600] 10 20 250] >>";

TEST_F(Type0FontTest, IdentityHWithToUnicodeAndWidths) {
  FontFixture fx;
  auto font = make(fx, "/Identity-H", kJapan1,
                   "3 beginbfchar <0001> <0041> <000A> <D83DDE00> <000B> <845BDB40DD00> endbfchar 1 beginbfrange "
                   "<0010> <0012> <0061> endbfrange");
  ASSERT_TRUE(font);
  struct Row {
    std::string bytes;
    uint32_t cid;
    std::string text;
    float dx;
  } rows[] = {
      {std::string("\x00\x01", 2), 1, "A", 0.5f},
      {std::string("\x00\x02", 2), 2, "", 0.6f},                    // left out of the font's own map: no text
      {std::string("\x00\x0A", 2), 10, "\xF0\x9F\x98\x80", 0.25f},  // a surrogate pair is one character
      {std::string("\x00\x0B", 2), 11, "\xE8\x91\x9B\xF3\xA0\x84\x80", 0.25f},  // a producer's selector stays
      {std::string("\x00\x11", 2), 17, "b", 0.25f},
      {std::string("\x00\x15", 2), 21, "", 1.0f},
  };
  for (const auto& r : rows) {
    auto c = font->getNextChar(r.bytes);
    EXPECT_EQ(c.bytesUsed, 2u);
    EXPECT_EQ(c.code, r.cid);
    EXPECT_EQ(c.text, r.text) << r.cid;
    EXPECT_FLOAT_EQ(c.dx, r.dx) << r.cid;
    EXPECT_FALSE(c.isSpace);
  }
  // A lone last byte is one code whose CID is the byte itself.
  auto last = font->getNextChar(std::string("\x07", 1));
  EXPECT_EQ(last.bytesUsed, 1u);
  EXPECT_EQ(last.code, 7u);
  EXPECT_EQ(font->wMode, 0);
  EXPECT_EQ(font->fontName, "MSMincho");
}

TEST_F(Type0FontTest, CollectionMapGivesTextWithoutToUnicode) {
  FontFixture fx;
  auto font = make(fx, "/Identity-H", kJapan1);
  ASSERT_TRUE(font);
  // Adobe-Japan1 CID 34 is the letter A; CID 1 is the space.
  EXPECT_EQ(vqtest::decodeAll(*font, std::string("\x00\x22\x00\x01", 4)), "A ");
  // The collection gives CID 1481 as U+845B with a variation selector naming
  // its own glyph shape; the text is the character alone.
  EXPECT_EQ(font->getNextChar(std::string("\x05\xC9", 2)).text, "\xE8\x91\x9B");
  EXPECT_EQ(font->cidTypeFont()->cidSystemRegion, "Adobe-Japan1");
  EXPECT_EQ(font->cidTypeFont()->cidSystemInfo, "Adobe-Japan1-6");
}

TEST_F(Type0FontTest, PredefinedVerticalCMapWithUseCMap) {
  FontFixture fx;
  auto font = make(fx, "/90ms-RKSJ-V",
                   "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MSMincho /CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (Japan1) /Supplement 2 >> /DW2 [880 -1000] /W2 [843 843 -900 450 800] >>");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->wMode, 1);
  auto hiragana = font->getNextChar(std::string("\x82\xA0", 2));  // from 90ms-RKSJ-H through usecmap
  EXPECT_EQ(hiragana.bytesUsed, 2u);
  EXPECT_EQ(hiragana.code, 843u);
  EXPECT_FLOAT_EQ(hiragana.dx, 0);
  EXPECT_FLOAT_EQ(hiragana.dy, -0.9f);
  EXPECT_FLOAT_EQ(hiragana.ox, 0.45f);
  EXPECT_EQ(font->getNextChar(std::string("\x81\x41", 2)).code, 7887u);  // the vertical map's own entry
  auto ascii = font->getNextChar(std::string("A"));
  EXPECT_EQ(ascii.bytesUsed, 1u);
  // The DW2 array form leaves the default height and origin.
  EXPECT_FLOAT_EQ(ascii.dy, -1.0f);
  EXPECT_FLOAT_EQ(ascii.oy, 0.88f);
}

TEST_F(Type0FontTest, VerticalMetricsHoldForEveryCIDOfARange) {
  FontFixture fx;
  auto font = make(fx, "/Identity-V",
                   "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /W2 [100 200 -500 250 700 5 [-600 300 "
                   "800 -700 350 900]] >>");
  ASSERT_TRUE(font);
  struct Row {
    uint16_t cid;
    float dy, ox, oy;
  } rows[] = {{5, -0.6f, 0.3f, 0.8f},    {6, -0.7f, 0.35f, 0.9f},   {7, -1.0f, 0.5f, 0.88f},  {100, -0.5f, 0.25f, 0.7f},
              {150, -0.5f, 0.25f, 0.7f}, {200, -0.5f, 0.25f, 0.7f}, {201, -1.0f, 0.5f, 0.88f}};
  for (const auto& r : rows) {
    std::string bytes{static_cast<char>(r.cid >> 8), static_cast<char>(r.cid & 0xFF)};
    auto c = font->getNextChar(bytes);
    EXPECT_FLOAT_EQ(c.dy, r.dy) << r.cid;
    EXPECT_FLOAT_EQ(c.ox, r.ox) << r.cid;
    EXPECT_FLOAT_EQ(c.oy, r.oy) << r.cid;
  }
}

TEST_F(Type0FontTest, EmbeddedCMapStreamWithUseCMap) {
  FontFixture fx;
  QPDFObjectHandle cmap = fx.stream(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom def "
      "1 begincodespacerange <00> <7F> endcodespacerange 1 begincidrange <41> <43> 500 endcidrange "
      "endcmap CMapName currentdict /CMap defineresource pop end end",
      "<< /Type /CMap /CMapName /Custom /UseCMap /90ms-RKSJ-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> >>");
  QPDFObjectHandle font = fx.parse("<< /Type /Font /Subtype /Type0 /BaseFont /Foo >>");
  font.replaceKey("/Encoding", cmap);
  font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({fx.parse(kJapan1)}));
  fx.addFont("E", font);
  auto f = vq::VQPDFFont::NewFontWithDictionary(fx.font("E"), "E");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->getNextChar(std::string("B")).code, 501u);
  auto kana = f->getNextChar(std::string("\x82\xA0", 2));
  EXPECT_EQ(kana.bytesUsed, 2u);
  EXPECT_EQ(kana.code, 843u);
  EXPECT_EQ(kana.text, "\xE3\x81\x82");  // あ through the collection map
}

TEST_F(Type0FontTest, UnusableEncodingsMakeNoFont) {
  for (const char* encoding : {"/NoSuchCMap", "/..#2F..#2Fetc#2Fpasswd", "42"}) {
    FontFixture fx;
    EXPECT_FALSE(make(fx, encoding, kJapan1)) << encoding;
  }
}

TEST_F(Type0FontTest, CIDToGIDMapStream) {
  FontFixture fx;
  QPDFObjectHandle d = fx.parse("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo >>");
  d.replaceKey("/CIDToGIDMap", fx.stream(std::string("\x01\x02\x00\x05\x07", 5)));
  QPDFObjectHandle font = fx.parse("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H >>");
  font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({d}));
  fx.addFont("G", font);
  auto f = std::dynamic_pointer_cast<vq::VQPDFType0Font>(vq::VQPDFFont::NewFontWithDictionary(fx.font("G"), "G"));
  ASSERT_TRUE(f);
  auto* cid2 = dynamic_cast<const vq::VQPDFCIDType2Font*>(f->cidTypeFont());
  ASSERT_NE(cid2, nullptr);
  EXPECT_EQ(cid2->glyphForCID(0), 258u);
  EXPECT_EQ(cid2->glyphForCID(1), 5u);
  EXPECT_EQ(cid2->glyphForCID(2), 2u);  // beyond the map (the odd last byte is ignored)
}

// One table of an OpenType file (empty when it has none).
std::string sfntTable(const std::string& font, const std::string& tag) {
  auto u16 = [&](size_t at) { return (static_cast<uint8_t>(font[at]) << 8) | static_cast<uint8_t>(font[at + 1]); };
  auto u32 = [&](size_t at) { return (static_cast<uint32_t>(u16(at)) << 16) | static_cast<uint32_t>(u16(at + 2)); };
  if (font.size() < 12) return {};
  for (size_t i = 0, n = u16(4); i < n && 28 + 16 * i <= font.size(); ++i) {
    const size_t at = 12 + 16 * i;
    if (font.compare(at, 4, tag) != 0) continue;
    const uint32_t offset = u32(at + 8), length = u32(at + 12);
    if (offset > font.size() || length > font.size() - offset) return {};
    return font.substr(offset, length);
  }
  return {};
}

// A Type 0 font (Identity-H, no ToUnicode) over a descendant of `subtype`
// whose descriptor embeds `program` under `fileKey`.
std::shared_ptr<vq::VQPDFFont> embeddedProgramFont(FontFixture& fx, const std::string& subtype,
                                                   const std::string& fileKey, const std::string& program,
                                                   const std::string& fileDictionary,
                                                   const std::string& toUnicode = "") {
  QPDFObjectHandle descriptor = fx.parse(
      "<< /Type /FontDescriptor /FontName /ABCDEF+Embedded /Flags 32 /FontBBox [0 -200 1000 900] "
      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>");
  descriptor.replaceKey(fileKey, fx.stream(program, fileDictionary));
  QPDFObjectHandle descendant =
      fx.parse("<< /Type /Font /Subtype /" + subtype +
               " /BaseFont /ABCDEF+Embedded /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
               ">> /DW 1000" +
               (subtype == "CIDFontType2" ? " /CIDToGIDMap /Identity" : "") + " >>");
  descendant.replaceKey("/FontDescriptor", descriptor);
  QPDFObjectHandle font = fx.parse("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Embedded >>");
  font.replaceKey("/Encoding", fx.parse("/Identity-H"));
  font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
  if (!toUnicode.empty()) font.replaceKey("/ToUnicode", fx.stream(toUnicode));
  fx.addFont("E", font);
  return vq::VQPDFFont::NewFontWithDictionary(fx.font("E"), "E");
}

// Two-byte codes of a text's glyphs in a face (the glyph number as CID).
std::string glyphCodes(const vq::text::FontFace& face, std::u32string_view text) {
  std::string bytes;
  for (char32_t c : text) {
    const uint32_t g = face.glyphForChar(c).value_or(0);
    bytes += static_cast<char>(g >> 8);
    bytes += static_cast<char>(g & 0xFF);
  }
  return bytes;
}
std::string glyphCodes(const vq::text::FontFace& face, const std::string& text) {
  return glyphCodes(face, std::u32string(text.begin(), text.end()));
}

// The code of a character's glyph as a ToUnicode map writes it ("<002B>").
std::string entryCode(const vq::text::FontFace& face, char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "<%04X>", face.glyphForChar(static_cast<unsigned char>(c)).value_or(0));
  return hex;
}

}  // namespace

// A TrueType program embedded without any map to text still says, through
// its own Unicode map, which character each glyph draws.
TEST_F(Type0FontTest, EmbeddedTrueTypeMapGivesTextWithoutToUnicode) {
  const std::string path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  auto face = vq::text::FontFace::fromFile(path);
  if (!face) GTEST_SKIP() << "no " << path;
  FontFixture fx;
  auto font = embeddedProgramFont(fx, "CIDFontType2", "/FontFile2", vqtest::readFile(path), "<< >>");
  ASSERT_TRUE(font);
  EXPECT_EQ(vqtest::decodeAll(*font, glyphCodes(*face, "Hi!")), "Hi!");
}

// CFF programs without a text map of the PDF's: an OpenType program through
// its cmap, a bare name-keyed CFF program through its glyph names.
TEST_F(Type0FontTest, EmbeddedCFFProgramGivesTextWithoutToUnicode) {
  const std::string path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  auto face = vq::text::FontFace::fromFile(path);
  if (!face) GTEST_SKIP() << "no " << path;
  const std::string otf = vqtest::readFile(path);
  const std::string bytes = glyphCodes(*face, "Hello, World");
  struct Case {
    const char* dictionary;
    std::string program;
  } cases[] = {
      {"<< /Subtype /OpenType >>", otf},
      {"<< /Subtype /CIDFontType0C >>", sfntTable(otf, "CFF ")},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.program.empty());
    FontFixture fx;
    auto font = embeddedProgramFont(fx, "CIDFontType0", "/FontFile3", c.program, c.dictionary);
    ASSERT_TRUE(font) << c.dictionary;
    EXPECT_EQ(vqtest::decodeAll(*font, bytes), "Hello, World") << c.dictionary;
  }
}

// A text map's entries that say nothing (a replacement character, a
// private-use character, a null) give way to the program's own map; an entry
// that names a character wins over the program, and a code the map leaves
// out reads through the program too. So do entries of several characters
// that the glyph cannot have drawn (WeasyPrint maps the glyphs of
// right-to-left runs to their run's words): a blank beside other text, or a
// Latin letter mapped to more than itself with marks; a letter with a mark
// is the entry's.
TEST_F(Type0FontTest, UnreadableToUnicodeEntriesReadThroughTheProgram) {
  const std::string path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  auto face = vq::text::FontFace::fromFile(path);
  if (!face) GTEST_SKIP() << "no " << path;
  auto code = [&](char c) { return entryCode(*face, c); };
  const struct {
    std::string entries;
    const char* text;
    const char* expected;
  } cases[] = {
      {"5 beginbfchar " + code('H') + " <FFFD> " + code('e') + " <E000> " + code('l') + " <0000> " + code('o') +
           " <00F6> " + code('!') + " <DB80DC00> endbfchar",
       "Hello, World!", "Hellö, Wörld!"},
      {"6 beginbfchar " + code(' ') + " <002005D005DC05E3> " + code('.') + " <05E905DC05D505DD002E> " + code('W') +
           " <00570061006C006C> " + code('e') + " <00650301> " + code('o') + " <00F6> " + code('d') +
           " <00640020> endbfchar",
       "Hello World.", "He\u0301llö Wörld."},
  };
  for (const auto& c : cases) {
    FontFixture fx;
    auto font = embeddedProgramFont(fx, "CIDFontType2", "/FontFile2", vqtest::readFile(path), "<< >>", c.entries);
    ASSERT_TRUE(font);
    EXPECT_EQ(vqtest::decodeAll(*font, glyphCodes(*face, c.text)), c.expected) << c.entries;
  }
}

// A TrueType program without any character map still names its glyphs in
// its post table: the names give the text.
TEST_F(Type0FontTest, GlyphNamesGiveTextWithoutAnyCharacterMap) {
  const std::string path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  auto face = vq::text::FontFace::fromFile(path);
  if (!face) GTEST_SKIP() << "no " << path;
  const std::string program = vqtest::WithoutTables(vqtest::readFile(path), {"cmap"});
  FontFixture fx;
  auto font = embeddedProgramFont(fx, "CIDFontType2", "/FontFile2", program, "<< >>");
  ASSERT_TRUE(font);
  EXPECT_EQ(vqtest::decodeAll(*font, glyphCodes(*face, "Hello, World!")), "Hello, World!");
}

// A subset that keeps no map of its own, whose ToUnicode map leaves glyphs
// out (wkhtmltopdf's): the installed font of the same name has glyphs of the
// same shapes, and its map names them. A font of that name drawn otherwise
// names none.
TEST_F(Type0FontTest, GlyphsNoMapNamesReadThroughTheInstalledFontOfTheName) {
  const std::string path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const std::string other = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  auto face = vq::text::FontFace::fromFile(path);
  if (!face || !vq::text::FontFace::fromFile(other)) GTEST_SKIP() << "no " << path << " or " << other;
  const std::string program = vqtest::WithoutTables(vqtest::readFile(path), {"cmap", "post"});
  const std::string entry = "1 beginbfchar " + entryCode(*face, 'H') + " <0048> endbfchar";
  for (const auto& [file, expected] : {std::pair{path, "H\u00C1\u00E9!"}, std::pair{other, "H"}}) {
    vqtest::useInstalledFaceFiles({{"Embedded", "Regular", "Embedded", "Embedded", file, 0}});
    FontFixture fx;
    auto font = embeddedProgramFont(fx, "CIDFontType2", "/FontFile2", program, "<< >>", entry);
    ASSERT_TRUE(font);
    EXPECT_EQ(vqtest::decodeAll(*font, glyphCodes(*face, U"H\u00C1\u00E9!")), expected) << file;
  }
  vqtest::useFakeInstalledFonts();
}

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct ArabicCase {
  const char* name;
  std::string toUnicode;
  std::u32string glyphs;  // by the characters of their forms, as painted
  const char* expected;
};

// Each case's glyphs of DejaVu Sans read through a subset of it that keeps
// no map of its own (no cmap, no glyph names) and the case's ToUnicode map,
// with the installed font of the name at hand.
void ExpectArabicReadings(const vq::text::FontFace& face, const std::vector<ArabicCase>& cases) {
  const std::string program = vqtest::WithoutTables(vqtest::readFile(kDejaVuSans), {"cmap", "post"});
  vqtest::useInstalledFaceFiles({{"Embedded", "Regular", "Embedded", "Embedded", kDejaVuSans, 0}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FontFixture fx;
    auto font = embeddedProgramFont(fx, "CIDFontType2", "/FontFile2", program, "<< >>", c.toUnicode);
    ASSERT_TRUE(font);
    EXPECT_EQ(vqtest::decodeAll(*font, glyphCodes(face, c.glyphs)), c.expected);
  }
  vqtest::useFakeInstalledFonts();
}

// A font draws some glyphs alike for two letters: a medial yeh for Arabic's
// yeh and for the Farsi yeh (which sorts first, and which Persian and Urdu
// add to the alphabet). An Arabic word whose subset keeps no map of its own
// and whose ToUnicode map names none of its glyphs (WeasyPrint 54's) reads
// with Arabic's yeh, which a search for the word finds; a map that names the
// Farsi yeh (a Persian word) is kept.
TEST_F(Type0FontTest, GlyphsDrawnAlikeForTwoArabicLettersReadAsArabicsOwn) {
  auto face = vq::text::FontFace::fromFile(kDejaVuSans);
  if (!face) GTEST_SKIP() << "no " << kDejaVuSans;
  // حبيبي, each letter in the form it takes in the word (the text reads
  // as these forms; the writers put letters in their place).
  const std::u32string forms = U"\uFEA3\uFE92\uFEF4\uFE92\uFEF2";
  const std::string medialYeh = glyphCodes(*face, std::u32string(1, U'\uFEF4'));
  char entry[64];
  std::snprintf(entry, sizeof entry, "1 beginbfchar <%02X%02X> <06CC> endbfchar", static_cast<uint8_t>(medialYeh[0]),
                static_cast<uint8_t>(medialYeh[1]));
  ExpectArabicReadings(*face, {
                                  {"no map", "", forms, "\uFEA3\uFE92\uFEF4\uFE92\uFEF2"},
                                  {"a map naming the Farsi yeh", entry, forms, "\uFEA3\uFE92\u06CC\uFE92\uFEF2"},
                              });
}

// A map that gives an Arabic word to one of its glyphs and an empty text to
// the others, as painted left to right (WeasyPrint 54's, its subset keeping
// no map of its own): the word reads once, the other glyphs give no letters
// of the installed font of the name, by an entry of their own or a range. A
// glyph the map leaves out still reads through the installed font.
TEST_F(Type0FontTest, AWordTheMapGivesOneGlyphReadsOnce) {
  auto face = vq::text::FontFace::fromFile(kDejaVuSans);
  if (!face) GTEST_SKIP() << "no " << kDejaVuSans;
  // حبيبي as painted: final yeh, medial beh, medial yeh, medial beh, initial hah.
  const std::u32string painted = U"\uFEF2\uFE92\uFEF4\uFE92\uFEA3";
  auto code = [&](char32_t form) { return fmt::format("<{:04X}>", face->glyphForChar(form).value_or(0)); };
  const std::string word = code(U'\uFEF2') + " <062D0628064A0628064A>";
  ExpectArabicReadings(
      *face, {
                 {"empty entries",
                  "4 beginbfchar " + word + " " + code(U'\uFE92') + " <> " + code(U'\uFEF4') + " <> " +
                      code(U'\uFEA3') + " <> endbfchar",
                  painted, "\u062D\u0628\u064A\u0628\u064A"},
                 {"empty ranges",
                  "1 beginbfchar " + word + " endbfchar 3 beginbfrange " + code(U'\uFE92') + " " + code(U'\uFE92') +
                      " <> " + code(U'\uFEF4') + " " + code(U'\uFEF4') + " <> " + code(U'\uFEA3') + " " +
                      code(U'\uFEA3') + " <> endbfrange",
                  painted, "\u062D\u0628\u064A\u0628\u064A"},
                 {"the initial hah left out",
                  "3 beginbfchar " + word + " " + code(U'\uFE92') + " <> " + code(U'\uFEF4') + " <> endbfchar", painted,
                  "\u062D\u0628\u064A\u0628\u064A\uFEA3"},
             });
}

}  // namespace

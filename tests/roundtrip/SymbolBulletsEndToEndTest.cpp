// Bullets drawn with the letters of a symbol font: Wingdings draws a black
// circle at "l", a square at the section sign, an arrowhead at "Ø" and a
// check mark at "ü", and Symbol its bullet at 0xB7. Word prints them in a
// font left out of the file, with no map to text or one that gives the
// private-use code (U+F06C); LibreOffice prints them in its own face for
// marks, keeping the private-use codes in its map. Every format reads each
// bullet as the character it draws, with its item's words after it, and
// DOCX and slides name a face that has that character. A symbol font's
// Greek letters read as those letters, and a text font's letters and
// hyphens stay what they are.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Quoted;

const std::vector<std::string> kItems = {"Slashing costs", "Department merger"};

struct Case {
  const char* name;
  std::string baseFont;
  int flags;              // the descriptor's: 4 symbolic, 32 not
  std::string code;       // the bullet's codes
  std::string toUnicode;  // each code's text in the map (hex), empty for no map
  std::string encoding;   // the /Encoding name, empty for none
  std::string bullet;     // what every format reads
  // A composite font (two-byte codes, as Identity-H gives them to a
  // TrueType descendant) in place of a simple one; it takes a map.
  bool composite = false;
};

// A page of two items, each led by the bullet shown in the font under test
// (a TrueType font that is not embedded, or such a composite font) a tab's
// width before Helvetica's words.
std::string BulletsPDF(const Case& c) {
  std::string content;
  double y = 700;
  for (const std::string& item : kItems) {
    std::string hex;
    for (unsigned char b : c.code) hex += fmt::format("{:0{}X}", b, c.composite ? 4 : 2);
    // Each code 8.8 pt wide, the item a tab's width after the last.
    const double itemX = 72 + 8.8 * static_cast<double>(c.code.size()) + 9;
    content +=
        fmt::format("BT /F2 11 Tf 72 {0} Td <{1}> Tj ET BT /F1 11 Tf {3} {0} Td ({2}) Tj ET\n", y, hex, item, itemX);
    y -= 20;
  }
  std::string widths;
  for (int code = 32; code <= 255; ++code) widths += " 800";
  std::string font = c.composite ? fmt::format(
                                       "<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H "
                                       "/DescendantFonts [9 0 R]",
                                       c.baseFont)
                                 : fmt::format(
                                       "<< /Type /Font /Subtype /TrueType /BaseFont /{} /FirstChar 32 /LastChar 255 "
                                       "/Widths [{} ] /FontDescriptor 7 0 R",
                                       c.baseFont, widths);
  if (!c.encoding.empty()) font += " /Encoding /" + c.encoding;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
      "/Contents 4 0 R >>",
      vqtest::PDFStream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  if (!c.toUnicode.empty()) font += " /ToUnicode 8 0 R";
  objects.push_back(font + " >>");
  objects.push_back(fmt::format(
      "<< /Type /FontDescriptor /FontName /{} /Flags {} /FontBBox [0 -210 1000 900] /ItalicAngle 0 /Ascent 900 "
      "/Descent -210 /CapHeight 700 /StemV 80 >>",
      c.baseFont, c.flags));
  if (!c.toUnicode.empty()) {
    std::string pairs;
    for (size_t k = 0; k < c.code.size(); ++k)
      pairs += fmt::format("<{:0{}X}> <{}> ", static_cast<unsigned char>(c.code[k]), c.composite ? 4 : 2,
                           c.toUnicode.substr(4 * k, 4));
    objects.push_back(vqtest::PDFStream(fmt::format(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Bullets def 1 begincodespacerange "
        "{} endcodespacerange {} beginbfchar {}endbfchar endcmap CMapName currentdict /CMap defineresource "
        "pop end end",
        c.composite ? "<0000> <FFFF>" : "<00> <FF>", c.code.size(), pairs)));
  }
  if (c.composite)
    objects.push_back(
        fmt::format("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /{} /CIDSystemInfo << /Registry (Adobe) /Ordering "
                    "(Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 800 /CIDToGIDMap /Identity >>",
                    c.baseFont));
  return vqtest::BuildPDF(objects);
}

// The words of a converted file.
std::vector<std::string> WordsOf(const fs::path& out, const std::string& format) {
  return vqtest::SplitWords(vqtest::OutputText(out, format));
}

// Each item of `items` stands in `words` once, whole, led by `bullet`.
void ExpectItemsLedBy(const std::vector<std::string>& words, const std::vector<std::string>& items,
                      const std::string& bullet, const std::string& where) {
  std::string all;
  for (const std::string& w : words) all += w + " ";
  for (const std::string& item : items) {
    const std::vector<std::string> itemWords = vqtest::SplitWords(item);
    bool found = false;
    for (size_t i = 1; i + itemWords.size() <= words.size() && !found; ++i)
      found = std::equal(itemWords.begin(), itemWords.end(), words.begin() + static_cast<long>(i)) &&
              words[i - 1] == bullet;
    EXPECT_TRUE(found) << where << ": \"" << item << "\" is not led by " << bullet << " in: " << all;
  }
}

TEST(SymbolBulletsEndToEnd, BulletsReadAsTheCharactersTheyDrawInEveryFormat) {
  const Case cases[] = {
      {"wingdings_l_no_map", "Wingdings-Regular", 4, "l", "", "", "\u25CF"},
      {"wingdings_l_private_use_map", "Wingdings-Regular", 4, "l", "F06C", "", "\u25CF"},
      {"wingdings_l_map_to_the_letter", "Wingdings", 4, "l", "006C", "", "\u25CF"},
      {"wingdings_l_under_winansi", "Wingdings-Regular", 4, "l", "", "WinAnsiEncoding", "\u25CF"},
      {"wingdings_section_sign", "Wingdings", 4, "\xA7", "", "", "\u25AA"},
      {"wingdings_o_slash", "Wingdings", 4, "\xD8", "", "", "\u27A2"},
      {"wingdings_u_umlaut", "Wingdings", 4, "\xFC", "", "", "\u2713"},
      {"symbol_bullet", "Symbol", 4, "\xB7", "", "", "\u2022"},
      {"symbol_bullet_private_use_map", "Symbol", 4, "\xB7", "F0B7", "", "\u2022"},
      {"composite_wingdings_private_use_map", "Wingdings-Regular", 4, "l", "F06C", "", "\u25CF", true},
      {"composite_symbol_private_use_map", "SymbolMT", 4, "\xB7", "F0B7", "", "\u2022", true},
      // LibreOffice's face for marks, printed in place of Wingdings and
      // Symbol, is here not embedded: its private-use codes read as the
      // usual bullets.
      {"stand_in_face_private_use_map", "BAAAAA+OpenSymbol", 4, "\x01", "F06C", "", "\u25CF"},
      {"stand_in_face_symbol_bullet", "BAAAAA+OpenSymbol", 4, "\x01", "F0B7", "", "\u2022"},
      // Symbol's Greek letters stay letters.
      {"symbol_greek_letters", "Symbol", 4, "ab", "", "", "\u03B1\u03B2"},
      {"symbol_greek_private_use_map", "Symbol", 4, "ab", "F061F062", "", "\u03B1\u03B2"},
      // A text font's hyphen and letter stay what they are, also where the
      // producer calls every font symbolic.
      {"text_font_hyphen", "Arial", 32, "-", "", "", "-"},
      {"symbolic_text_font_letter", "ABCDEF+Calibri", 4, "o", "006F", "", "o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::ScratchDir dir;
    const fs::path pdf = dir / "bullets.pdf";
    std::ofstream(pdf, std::ios::binary) << BulletsPDF(c);
    for (const std::string& format : rtest::kTextFormats) {
      const fs::path out = rtest::OutputPath(dir, format);
      ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0) << format;
      ExpectItemsLedBy(WordsOf(out, format), kItems, c.bullet, format);
    }
  }
}

// A document whose list bullets are Wingdings' and Symbol's characters,
// with a line of Symbol's Greek letters, made at test time: as Word writes
// it (the private-use characters), and as Writer keeps it (the letters of
// the codes, in fonts of the symbol character set).
struct WordBullet {
  const char* character;  // UTF-8 of the private-use character
  const char* letter;     // UTF-8 of the code's own letter
  const char* font;
  const char* item;
  const char* reads;  // what every format reads
};
const WordBullet kWordBullets[] = {
    {"\uF06C", "l", "Wingdings", "Slashing costs", "\u25CF"},
    {"\uF0A7", "\u00A7", "Wingdings", "Department merger", "\u25AA"},
    {"\uF0D8", "\u00D8", "Wingdings", "In pursuit of happiness", "\u27A2"},
    {"\uF0FC", "\u00FC", "Wingdings", "Checked and done", "\u2713"},
    {"\uF0B7", "\u00B7", "Symbol", "Plain round bullet", "\u2022"},
};

// The document written as its parts and zipped with Debian's python3; the
// path of the .docx, missing when that failed.
fs::path WordBulletsDocx(const fs::path& folder) {
  const fs::path parts = folder / "parts";
  fs::create_directories(parts / "_rels");
  fs::create_directories(parts / "word" / "_rels");
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::ofstream(parts / "[Content_Types].xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/><Override "
         "PartName=\"/word/numbering.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/></Types>";
  std::ofstream(parts / "_rels" / ".rels")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>";
  std::ofstream(parts / "word" / "_rels" / "document.xml.rels")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
         "Target=\"numbering.xml\"/></Relationships>";
  std::string abstracts, nums, body;
  for (size_t k = 0; k < std::size(kWordBullets); ++k) {
    const WordBullet& b = kWordBullets[k];
    abstracts += fmt::format(
        "<w:abstractNum w:abstractNumId=\"{0}\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
        "w:val=\"bullet\"/><w:lvlText w:val=\"{1}\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" "
        "w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"{2}\" w:hAnsi=\"{2}\" "
        "w:hint=\"default\"/></w:rPr></w:lvl></w:abstractNum>",
        k, b.character, b.font);
    nums += fmt::format("<w:num w:numId=\"{}\"><w:abstractNumId w:val=\"{}\"/></w:num>", k + 1, k);
    body += fmt::format(
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"{}\"/></w:numPr></w:pPr><w:r><w:t>{}</w:t></w:r>"
        "</w:p>",
        k + 1, b.item);
  }
  body +=
      "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr><w:sym w:font=\"Symbol\" "
      "w:char=\"F061\"/><w:sym w:font=\"Symbol\" w:char=\"F062\"/></w:r><w:r><w:t xml:space=\"preserve\"> are Greek "
      "letters</w:t></w:r></w:p>";
  std::ofstream(parts / "word" / "numbering.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering " << w << ">" << abstracts << nums << "</w:numbering>";
  std::ofstream(parts / "word" / "document.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " << w
                                                 << "><w:body>" << body << "</w:body></w:document>";
  const fs::path docx = folder / "bullets.docx";
  vqtest::runCommand("cd " + Quoted(parts) + " && /usr/bin/python3 -m zipfile -c " + Quoted(docx) +
                     " '[Content_Types].xml' _rels word > /dev/null 2>&1");
  return docx;
}

// The same document as Writer keeps it, a flat text file.
fs::path WriterBulletsFodt(const fs::path& folder) {
  std::string styles, body;
  for (size_t k = 0; k < std::size(kWordBullets); ++k) {
    const WordBullet& b = kWordBullets[k];
    styles += fmt::format(
        "<text:list-style style:name=\"L{}\"><text:list-level-style-bullet text:level=\"1\" "
        "text:bullet-char=\"{}\"><style:list-level-properties text:space-before=\"0.25in\" "
        "text:min-label-width=\"0.25in\"/><style:text-properties "
        "style:font-name=\"{}\"/></text:list-level-style-bullet></text:list-style>",
        k, b.letter, b.font);
    body += fmt::format(
        "<text:list text:style-name=\"L{}\"><text:list-item><text:p>{}</text:p></text:list-item></text:list>", k,
        b.item);
  }
  body += "<text:p><text:span text:style-name=\"G\">ab</text:span> are Greek letters</text:p>";
  const fs::path fodt = folder / "bullets.fodt";
  std::ofstream(fodt)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:font-face-decls><style:font-face "
         "style:name=\"Wingdings\" svg:font-family=\"Wingdings\" style:font-charset=\"x-symbol\"/><style:font-face "
         "style:name=\"Symbol\" svg:font-family=\"Symbol\" "
         "style:font-charset=\"x-symbol\"/></office:font-face-decls><office:automatic-styles><style:style "
         "style:name=\"G\" style:family=\"text\"><style:text-properties style:font-name=\"Symbol\"/></style:style>"
      << styles << "</office:automatic-styles><office:body><office:text>" << body
      << "</office:text></office:body></office:document>";
  return fodt;
}

// LibreOffice prints both in its own face for marks, its map giving the
// private-use characters of the one and the letters of the other.
TEST(SymbolBulletsEndToEnd, WriterPrintedBulletsReadAsTheCharactersTheyDraw) {
  for (const char* program : {"soffice", "/usr/bin/python3"})
    if (!rtest::Installed(program)) GTEST_SKIP() << program << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path sources = dir / "sources";
  fs::create_directories(sources);
  ASSERT_TRUE(fs::exists(WordBulletsDocx(sources)));
  ASSERT_TRUE(fs::exists(WriterBulletsFodt(sources)));
  for (const char* extension : {".docx", ".fodt"}) {
    SCOPED_TRACE(extension);
    const fs::path pdf = rtest::LibreOfficePDFs(sources, extension) / "bullets.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    for (const std::string& format : rtest::kTextFormats) {
      const fs::path out = rtest::OutputPath(dir, format);
      ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0) << format;
      const std::vector<std::string> words = WordsOf(out, format);
      for (const WordBullet& b : kWordBullets) ExpectItemsLedBy(words, {b.item}, b.reads, format);
      ExpectItemsLedBy(words, {"are Greek letters"}, "\u03B1\u03B2", format);
    }
  }
}

// The faces fontconfig lists here as TrueType or OpenType that have the
// first character of a text.
std::set<std::string> FacesWith(const std::string& utf8) {
  const UChar32 c = icu::UnicodeString::fromUTF8(utf8).char32At(0);
  std::string listed;
  for (const char* format : {"TrueType", "CFF"}) {
    std::string out;
    vqtest::runCommand(fmt::format("fc-list ':charset={:X}:fontformat={}' family", static_cast<uint32_t>(c), format),
                       &out);
    listed += out;
  }
  std::set<std::string> faces;
  std::string line;
  for (std::istringstream in(listed); std::getline(in, line);)
    for (size_t start = 0; start <= line.size();) {
      const size_t comma = std::min(line.find(',', start), line.size());
      if (comma > start) faces.insert(line.substr(start, comma - start));
      start = comma + 1;
    }
  return faces;
}

// Every run of DOCX (w:rFonts w:ascii) and of the slide (a:latin) whose text
// is the bullet names a face that has it, and LibreOffice lays the DOCX out
// with the bullet where the page has it.
TEST(SymbolBulletsEndToEnd, DocxAndSlidesNameAFaceThatHasTheBullet) {
  for (const char* program : {"soffice", "fc-list", "pdftotext"})
    if (!rtest::Installed(program)) GTEST_SKIP() << program << " is not installed";
  const Case cases[] = {
      {"wingdings_l_no_map", "Wingdings-Regular", 4, "l", "", "", "\u25CF"},
      {"composite_wingdings_private_use_map", "Wingdings-Regular", 4, "l", "F06C", "", "\u25CF", true},
  };
  const std::set<std::string> having = FacesWith("\u25CF");
  ASSERT_FALSE(having.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::ScratchDir dir;
    const fs::path pdf = dir / "bullets.pdf";
    std::ofstream(pdf, std::ios::binary) << BulletsPDF(c);
    const fs::path docx = dir / "bullets.docx", pptx = dir / "bullets.pptx";
    ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
    ASSERT_EQ(rtest::RunConverter(pdf, "pptx", pptx), 0);
    const std::string document = vqtest::ZipParts(docx).at("word/document.xml");
    const std::regex docxRun(R"re(<w:r>(?:(?!</w:r>).)*?w:ascii="([^"]*)"(?:(?!</w:r>).)*?<w:t[^>]*>([^<]*)</w:t>)re");
    const std::regex slideRun(
        R"re(<a:r>(?:(?!</a:r>).)*?<a:latin typeface="([^"]*)"(?:(?!</a:r>).)*?<a:t>([^<]*)</a:t>)re");
    const auto expectFaces = [&](const std::string& xml, const std::regex& run, const char* where) {
      int bullets = 0;
      for (auto it = std::sregex_iterator(xml.begin(), xml.end(), run); it != std::sregex_iterator(); ++it)
        if ((*it)[2].str().find(c.bullet) != std::string::npos) {
          ++bullets;
          EXPECT_TRUE(having.count((*it)[1].str())) << where << " names " << (*it)[1].str() << " for " << c.bullet;
        }
      EXPECT_EQ(bullets, 2) << where;
    };
    expectFaces(document, docxRun, "DOCX");
    expectFaces(vqtest::ZipParts(pptx).at("ppt/slides/slide1.xml"), slideRun, "slide");

    const std::vector<int> pages = vqtest::libreOfficePageCounts({docx}, dir.path());
    ASSERT_EQ(pages[0], 1);
    std::string laid;
    vqtest::runCommand("pdftotext " + Quoted(dir / "out" / "bullets.pdf") + " -", &laid);
    ExpectItemsLedBy(vqtest::SplitWords(laid), kItems, c.bullet, "DOCX laid out by LibreOffice");
  }
}

}  // namespace

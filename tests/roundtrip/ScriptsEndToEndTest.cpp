// Scripts whose glyphs are not their letters one for one, printed by the
// producers users have, converted to every text format and read back as
// they stand, without the normalisation the word check applies: a search
// finds a word only when its letters come out as the source has them.
//  - Chromium maps the shaped glyphs of Arabic to the presentation forms
//    (an initial beh, a lam-alef ligature), which no search matches;
//  - Thai and Hindi set marks above, below and before their letters, as
//    glyphs of their own that stand at their own place on the line, and
//    producers give a glyph the text of a whole cluster in a marked span.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <fstream>
#include <regex>

#include "Producers.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Installed;
using rtest::Quoted;

fs::path SourcesDir() { return fs::path(VQ_ROUNDTRIP_SOURCES); }

struct Script {
  const char* name;
  UChar32 first, last;  // its block
};

const Script kArabic{"Arabic", 0x0600, 0x06FF};
const Script kThai{"Thai", 0x0E00, 0x0E7F};
const Script kDevanagari{"Devanagari", 0x0900, 0x097F};

// The words of a text that hold a letter of the script, in order, exactly
// as they stand: split at white space, punctuation at either end stripped.
std::vector<std::string> WordsOf(const std::string& text, const Script& script) {
  std::vector<std::string> words;
  for (const auto& token : vqtest::SplitWords(text)) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(token);
    int32_t begin = 0, end = u.length();
    while (begin < end && u_ispunct(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
    while (end > begin && u_ispunct(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
    bool inScript = false;
    for (int32_t i = begin; i < end; i = u.moveIndex32(i, 1))
      inScript |= u.char32At(i) >= script.first && u.char32At(i) <= script.last;
    if (!inScript) continue;
    std::string word;
    u.tempSubStringBetween(begin, end).toUTF8String(word);
    words.push_back(word);
  }
  return words;
}

// The text of a source's body: an HTML page's, a Writer document's, or a
// plain text's.
std::string SourceText(const fs::path& source) {
  if (source.extension() == ".txt") {
    std::string text;
    vqtest::runCommand("cat " + Quoted(source), &text);
    return text;
  }
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(source.c_str())) << source;
  const pugi::xml_node body = source.extension() == ".html" ? doc.child("html").child("body")
                                                            : doc.child("office:document").child("office:body");
  std::string text;
  for (const auto& found : body.select_nodes(".//text()")) text += std::string(found.node().value()) + " ";
  return text;
}

// Converts the PDF to every format; each gives back the words of each
// script exactly as the source has them, once and in order, and no
// character that a search for them could not match.
void ExpectWordsAsWritten(const fs::path& source, const fs::path& pdf, const std::vector<Script>& scripts) {
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "the producer made no PDF of " << source.filename();
  const std::string sourceText = SourceText(source);
  vqtest::ScratchDir dir;
  for (const auto& format : rtest::kTextFormats) {
    SCOPED_TRACE(source.filename().string() + " to " + format);
    const fs::path out = dir / ("out." + format);
    ASSERT_EQ(rtest::RunConverter(pdf, format, out), 0);
    const std::string text =
        format == "pptx" ? vqtest::PptxText(vqtest::ZipParts(out)) : vqtest::OutputText(out, format);
    EXPECT_EQ(rtest::UnsearchableCharacters(text), std::vector<std::string>{});
    for (const Script& script : scripts) {
      const auto expected = WordsOf(sourceText, script);
      ASSERT_GT(expected.size(), 10u) << script.name;
      EXPECT_EQ(WordsOf(text, script), expected) << script.name;
    }
  }
}

// The runs of a DOCX that hold a letter of the script are set about as wide
// as the page has them: none is condensed or expanded by more than a point
// a character (a mark read after the wrong letter, or a cluster cut in two,
// was measured against the width of another piece of the line, and
// condensed by up to 6 pt).
void ExpectRunsKeepTheirWidth(const fs::path& docx, const Script& script) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(vqtest::ZipParts(docx).at("word/document.xml").c_str()));
  int runs = 0;
  for (const auto& found : doc.select_nodes("//w:r[w:t]")) {
    const pugi::xml_node run = found.node();
    const std::string text = run.child("w:t").text().as_string();
    if (WordsOf(text, script).empty()) continue;
    ++runs;
    const int twips = run.child("w:rPr").child("w:spacing").attribute("w:val").as_int(0);
    EXPECT_LE(std::abs(twips), 20) << script.name << " \"" << text << "\" is spaced by " << twips / 20.0
                                   << " pt a character";
  }
  EXPECT_GT(runs, 0) << "no run holds " << script.name;
}

// Thai and Hindi clusters: their words as written, their DOCX runs as wide
// as the page's.
void ExpectClustersAsWritten(const fs::path& source, const fs::path& pdf) {
  const std::vector<Script> scripts = {kThai, kDevanagari};
  ExpectWordsAsWritten(source, pdf, scripts);
  vqtest::ScratchDir dir;
  const fs::path docx = dir / "out.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
  for (const Script& script : scripts) ExpectRunsKeepTheirWidth(docx, script);
}

// pango and cairo paint each glyph of a cluster where it stands (a Thai
// mark past the start of the next letter) and put a Hindi vowel sign i,
// which the page paints before its letter, with the letter in a span whose
// replacement text reads them.
TEST(ScriptsEndToEnd, PangoCairoClusters) {
  if (!Installed("pango-view")) GTEST_SKIP() << "pango-view is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "producers-clusters.txt", pdf = dir / "scripts.pdf";
  vqtest::runCommand("pango-view --no-display --font='Noto Sans 12' --width=450 --wrap=word -o " + Quoted(pdf) + " " +
                     Quoted(source) + " > /dev/null 2>&1");
  ExpectClustersAsWritten(source, pdf);
}

// Chromium gives a cluster's glyphs a span with its text, the glyph of the
// vowel sign none of its own.
TEST(ScriptsEndToEnd, ChromiumClusters) {
  if (!Installed("chromium")) GTEST_SKIP() << "chromium is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "chromium-clusters.html";
  ExpectClustersAsWritten(source, rtest::ChromiumPDF(source, dir));
}

// Writer maps the glyph of the vowel sign to the whole cluster and gives
// its glyphs a span too; its Thai marks are glyphs of their own.
TEST(ScriptsEndToEnd, WriterClusters) {
  if (!Installed("soffice")) GTEST_SKIP() << "soffice is not installed";
  const fs::path source = SourcesDir() / "writer-clusters.fodt";
  ExpectClustersAsWritten(source, rtest::LibreOfficePDFs(SourcesDir(), ".fodt") / "writer-clusters.pdf");
}

TEST(ScriptsEndToEnd, ChromiumArabicReadsAsPlainLetters) {
  if (!Installed("chromium")) GTEST_SKIP() << "chromium is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = SourcesDir() / "chromium-scripts.html";
  ExpectWordsAsWritten(source, rtest::ChromiumPDF(source, dir), {kArabic});
}

// Arabic set in the faces installed for it, where the font draws lam and
// alef as one glyph, and the word Allah as one: every word comes back once,
// in order, as written. WeasyPrint gives the text of a whole right-to-left
// line to its first glyph and an empty text to the others, and its subsets
// keep no substitutions, so the ligatures' glyphs have no character in the
// program's own map either; their letters come from the installed face.
struct ArabicFace {
  const char* name;
  rtest::Producer producer;
  const char* family;
};

void PrintTo(const ArabicFace& c, std::ostream* os) { *os << c.name; }

class ArabicLigatures : public ::testing::TestWithParam<ArabicFace> {};

TEST_P(ArabicLigatures, EveryWordReadsOnce) {
  const ArabicFace& c = GetParam();
  const char* program = c.producer == rtest::Producer::WeasyPrint ? "weasyprint" : "chromium";
  if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  std::string families;
  vqtest::runCommand(std::string("fc-list : family | grep -ixF '") + c.family + "'", &families);
  if (families.empty()) GTEST_SKIP() << c.family << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path source = dir / "arabic-ligatures.html";
  std::ofstream(source, std::ios::binary)
      << "<html><head><meta charset=\"utf-8\"/><style>body{font-family:\"" << c.family
      << "\";font-size:16pt}</style></head><body dir=\"rtl\">\n"
         "<p>السلام عليكم ورحمة الله وبركاته</p>\n"
         "<p>لا إله إلا الله والمستشفيات</p>\n"
         "<p>قال المعلم للطلاب لا تتأخروا عن الصلاة</p>\n"
         "</body></html>\n";
  const fs::path pdf =
      c.producer == rtest::Producer::WeasyPrint ? rtest::WeasyPrintPDF(source, dir) : rtest::ChromiumPDF(source, dir);
  ExpectWordsAsWritten(source, pdf, {kArabic});
}

INSTANTIATE_TEST_SUITE_P(
    Faces, ArabicLigatures,
    ::testing::Values(ArabicFace{"weasyprint_naskh", rtest::Producer::WeasyPrint, "Noto Naskh Arabic"},
                      ArabicFace{"weasyprint_kufi", rtest::Producer::WeasyPrint, "Noto Kufi Arabic"},
                      ArabicFace{"weasyprint_sans", rtest::Producer::WeasyPrint, "Noto Sans Arabic"},
                      ArabicFace{"weasyprint_dejavu", rtest::Producer::WeasyPrint, "DejaVu Sans"},
                      ArabicFace{"chromium_naskh", rtest::Producer::Chromium, "Noto Naskh Arabic"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Text of composite fonts that come with no ToUnicode map, read back from the
// plain-text output: the embedded font program's own character map names
// what each glyph draws, for a TrueType program (characters past the BMP
// among them) and for an OpenType one with CFF outlines.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/FontFace.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The characters of the TrueType program, glyph 1 onwards (in rising order,
// as its character map lists them): Latin letters, two ideographs, an
// ideograph of Extension B whose low 16 bits are a blank's (U+20020) and one
// whose low bits are a no-break space's (U+200A0).
const std::vector<uint32_t> kCharacters = {'C', 'J', 'K', 0x4E2D, 0x6587, 0x20020, 0x200A0};

std::string hex4(uint32_t v) { return fmt::format("{:04X}", v); }

// A one-page PDF: /F1 a Type 0 font over the built TrueType program, /F2 one
// over `otf` (an OpenType program with CFF outlines) as FontFile3; neither
// has a ToUnicode map. `f2` is the content's string in /F2.
std::string FontProgramPage(const std::string& otf, const std::string& f2) {
  std::vector<std::pair<uint32_t, uint16_t>> advances;
  std::string f1;
  for (size_t i = 0; i < kCharacters.size(); ++i) {
    advances.emplace_back(kCharacters[i], 600);
    f1 += hex4(static_cast<uint32_t>(i) + 1);
  }
  const std::string ttf = vqtest::BuildTrueTypeFont("ProgramSans", advances);
  auto fontPair = [](int first, const std::string& subtype, const std::string& file) {
    return std::vector<std::string>{
        fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Program /Encoding /Identity-H /DescendantFonts "
                    "[{} 0 R] >>",
                    first + 1),
        fmt::format("<< /Type /Font /Subtype /{} /BaseFont /ABCDEF+Program /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Identity) /Supplement 0 >> /FontDescriptor {} 0 R /DW 600 >>",
                    subtype, first + 2),
        fmt::format("<< /Type /FontDescriptor /FontName /ABCDEF+Program /Flags 32 /FontBBox [0 -200 1000 900] "
                    "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /{} {} 0 R >>",
                    file, first + 3)};
  };
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 9 0 R >> >> "
      "/Contents 4 0 R >>",
      vqtest::PDFStream("BT /F1 20 Tf 72 700 Td <" + f1 + "> Tj ET\nBT /F2 20 Tf 72 650 Td <" + f2 + "> Tj ET"),
  };
  for (const auto& o : fontPair(5, "CIDFontType2", "FontFile2")) objects.push_back(o);
  objects.push_back("<< /Length " + std::to_string(ttf.size()) + " >>\nstream\n" + ttf + "\nendstream");
  for (const auto& o : fontPair(9, "CIDFontType0", "FontFile3")) objects.push_back(o);
  objects.push_back("<< /Subtype /OpenType /Length " + std::to_string(otf.size()) + " >>\nstream\n" + otf +
                    "\nendstream");
  return vqtest::BuildPDF(objects);
}

TEST(FontProgramTextEndToEnd, GlyphsReadThroughTheProgramsOwnMap) {
  const std::string otfPath = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  auto otfFace = vq::text::FontFace::fromFile(otfPath);
  if (!otfFace) GTEST_SKIP() << "no " << otfPath;
  std::string f2;
  for (char c : std::string("Outlines")) f2 += hex4(otfFace->glyphForChar(static_cast<unsigned char>(c)).value_or(0));

  vqtest::ScratchDir scratch;
  const fs::path pdf = scratch / "program.pdf";
  std::ofstream(pdf, std::ios::binary) << FontProgramPage(vqtest::readFile(otfPath), f2);
  if (const char* keep = std::getenv("VQ_KEEP_FIXTURES"))
    fs::copy_file(pdf, fs::path(keep) / pdf.filename(), fs::copy_options::overwrite_existing);
  const fs::path out = scratch / "program.txt";
  const std::string cli = (vqtest::binaryDir() / "cli" / "vqpapyrant").string();
  ASSERT_EQ(vqtest::runCommand(cli + " -i '" + pdf.string() + "' -f txt -o '" + out.string() + "' >/dev/null 2>&1"), 0);
  const std::string text = vqtest::readFile(out);
  EXPECT_NE(text.find("CJK\u4E2D\u6587\U00020020\U000200A0"), std::string::npos) << text;
  EXPECT_NE(text.find("Outlines"), std::string::npos) << text;
}

}  // namespace

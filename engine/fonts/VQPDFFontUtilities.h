#pragma once
// Font names: cleaning, style tests, the font book of installed fonts (or the
// bundle's "FontBook.plist"), the replacement book ("FontBook_Replace.plist")
// and widths in installed or embedded fonts. The books are read once per
// process (and again after the installed-font provider changes).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/VQPath.h"

namespace vq {

// The font name a run carries where the PDF names none: every writer puts
// it in the run, and the DOCX page looks for it to tell such runs apart.
inline constexpr std::string_view kVQUnnamedFontName = "Unknow Font";

namespace text {
class FontFace;
}

struct VQFontBookRecord {
  std::string fullName;                                                                         // "Full name"
  std::string postScriptName;                                                                   // "PostScript name"
  std::string wordName;                                                                         // "Word name"
  std::string face;                                                                             // "face"
  float ascender = 0, descender = 0, leading = 0, capHeight = 0, italicAngle = 0, xHeight = 0;  // at size 10
};

// family -> PostScript name -> record
using VQFontBook = std::map<std::string, std::map<std::string, VQFontBookRecord>>;
// replacement font -> names or name fragments it replaces, in file order
using VQFontReplaceBook = std::vector<std::pair<std::string, std::vector<std::string>>>;

class VQPDFFontUtilities {
 public:
  VQPDFFontUtilities() = delete;

  // The characters Wingdings draws at the codes used as marks and bullets
  // (check marks, ballot boxes, squares, circles, arrowheads); 0 elsewhere.
  static uint32_t WingdingsCharacter(uint8_t code);
  // The characters of the Symbol font's own encoding (Greek letters, math
  // operators, the bullet), through its glyph names; 0 where it has none.
  static uint32_t SymbolCharacter(uint8_t code);
  // What a code stands for in a face that took it from Symbol or Wingdings
  // without saying which (a word processor's bullet, printed in a face of
  // its own): Wingdings' usual list bullets at their codes, the characters
  // of Symbol's encoding elsewhere (its bullet, its Greek letters).
  static uint32_t UsualBulletOrSymbolCharacter(uint8_t code);
  // Whether the font is LibreOffice's face for marks (OpenSymbol, once
  // StarSymbol), which it prints in place of Wingdings and Symbol.
  static bool StandsInForSymbolFonts(const std::string& baseFont);
  // The code-to-character table of a font named as one of the symbol fonts
  // whose layout is known (WingdingsCharacter, SymbolCharacter), whatever
  // subset prefix or style suffix its name carries (ABCDEF+Wingdings-Regular,
  // SymbolMT); null for any other name. Wingdings 2 and 3 place other marks
  // at the same codes.
  using SymbolTable = uint32_t (*)(uint8_t code);
  static SymbolTable SymbolTableForFontName(const std::string& baseFont);

  static bool isBoldFontName(const std::string& name);
  static bool isItalicFontName(const std::string& name);
  static bool isSerifFontName(const std::string& name);
  static bool isAllCapFontName(const std::string& name);

  // What TeX's text fonts are, read from their names: Computer Modern
  // (cmr10, cmbx12, cmss10, cmtt10 ...), the European Computer Modern and
  // cm-super cuts (ecrm1000, sfbx1200, sfss1000, sftt1000 ...), Latin Modern
  // (LMRoman10-Bold, LMSans10-Oblique, LMMono10-Regular) and TeX Gyre. Their
  // descriptors seldom set the serif flag, so the name is all that tells a
  // roman face from a sans one; the weight and shape letters of the name
  // (bx, b; ti, it, sl) give bold and italic. Kind is kNone for any other
  // font, math and symbol fonts among them.
  struct TeXFace {
    enum Kind { kNone, kRoman, kSans, kMono } kind = kNone;
    bool bold = false, italic = false;
  };
  static TeXFace TeXFaceForFontName(const std::string& name);
  // The installed face a TeX face of `kind` stands in as: the faces the
  // other fonts of its kind fall back to, so every reader has them.
  static const char* TeXFaceStandIn(TeXFace::Kind kind);

  // Whether a glyph draws a piece of a picture rather than a character:
  // every glyph of the fonts LaTeX's picture environment builds slanted
  // lines, arrowheads and circles from (line10, linew10, lcircle10,
  // lcirclew10), and the arrowheads and big circles other TeX fonts lend to
  // drawings and to circled figures (wasy's arrowheads, the symbol fonts'
  // big circle). `fontName` as the PDF or the font program names the font,
  // with or without a subset prefix; `glyphName` the glyph's name in it.
  static bool IsPictureGlyph(const std::string& fontName, const std::string& glyphName);
  // The outline of a slanted line of LaTeX's line fonts (line10, linew10) at
  // `code`, at size 1, for a font whose program the PDF leaves out: a code
  // of 8 (x - 1) + (y - 1), plus 64 for a line falling to the right, is the
  // line of slope y / x (x and y from 1 to 6, no common factor) whose longer
  // side is one em, drawn with round ends as thick as the font's pen (0.04
  // em, 0.08 em for linew10). Nothing for any other font or code (the other
  // codes of the line fonts are arrowheads).
  static std::optional<Path> LineFontLine(const std::string& fontName, uint32_t code);

  static std::shared_ptr<const VQFontBook> GetFontBookInThisDevice();
  static std::shared_ptr<const VQFontBook> GetFontBookInMyBundlePlist();
  static std::shared_ptr<const VQFontReplaceBook> GetFontBookInMyBundlePlist_Replace();
  static std::shared_ptr<const VQFontReplaceBook> GetFontBook_Replace() { return GetFontBookInMyBundlePlist_Replace(); }
  static std::shared_ptr<const VQFontBook> GetFontBook();

  static std::optional<std::string> FontNameExistInFontBook(const std::string& name);
  static std::optional<std::string> FontNameInComputer(const std::string& name) {
    return FontNameExistInFontBook(name);
  }
  static std::optional<std::string> FamilyNameExistInFontBook(const std::string& name);
  static std::optional<std::string> FamilyNameInComputer(const std::string& name) {
    return FamilyNameExistInFontBook(name);
  }
  static std::string FamilyNameCut(const std::string& name);
  static std::optional<std::string> ReplaceFontNameInFontBook(const std::string& name);

  static bool SystemFontNameIsExist(const std::string& name);
  // The installed font text asked for in `name` is shown in on this
  // machine: the name itself when installed, else the family the system
  // substitutes for it; nullopt when there is neither.
  static std::optional<std::string> ShownFontNameForName(const std::string& name);
  static std::optional<std::string> SystemFontFullNameForFontName(const std::string& name);
  static double SystemFontName(const std::string& name, double fontSize, const std::string& utf8);
  static double CGFontWidthOfGlyphCode(const text::FontFace& font, double fontSize, uint32_t glyph);
  static double CGFontWidthOfCharCode(const text::FontFace& font, double fontSize, uint32_t character);
  static double CGFontWidthOfString(const text::FontFace& font, double fontSize, const std::string& utf8);

  // "Word name" of an installed face: the display name, the family, or
  // "family face"; the name itself when no such font is installed.
  static std::string wordNameForFontName(const std::string& postScriptName);

  // Bytes of a PDF name or string as valid UTF-8: kept when they are UTF-8,
  // else read as GBK (the usual encoding of CJK font names), else Latin-1.
  static std::string NameBytesToUTF8(const std::string& bytes);

  // Parses a plist's top-level dictionary (for tests and the bundle readers).
  static std::optional<VQFontBook> ParseFontBookPlist(const std::string& xml);
  static std::optional<VQFontReplaceBook> ParseReplaceBookPlist(const std::string& xml);
};

}  // namespace vq

/*
 * Builds page fonts from /Font dictionaries and fills in the names, metrics and substitute faces
 * that every kind shares. NewFontWithDictionary picks a kind by /Subtype and runs
 * initWithDictionary. That step reads the descriptor, then the names, the standard-14 match,
 * widths and ToUnicode map, and last the installed replacement name; each later step reads fields
 * an earlier one set. The record form of getNextChar wraps whichever overload a kind provides,
 * clamps its results and turns its UTF-16 units into UTF-8.
 */
#include "fonts/VQPDFFont.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "fonts/BuiltinFontManager.h"
#include "fonts/VQPDFCharCodeToUnicode.h"
#include "fonts/VQPDFFontUtilities.h"
#include "fonts/VQPDFSimple8BitFont.h"
#include "fonts/VQPDFType0Font.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/Utf8.h"

namespace vq {

namespace {

// Each byte goes through unsigned char before tolower, because a negative char passed to tolower
// is undefined behaviour.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Case-insensitive substring test: "UnknownFont", "NULL" or "ABCDEF+Font0000" all match, and the
// caller clears such names.
bool isPlaceholderName(const std::string& name) {
  std::string l = lower(name);
  return l.find("unknown") != std::string::npos || l.find("null") != std::string::npos ||
         l.find("font0000") != std::string::npos;
}

}  // namespace

std::string VQUnicodeUnitsToUTF8(const uint32_t* units, int count) {
  // Most characters of most pages: one ASCII character, one byte.
  if (count == 1 && units[0] >= 1 && units[0] < 0x80) return std::string(1, static_cast<char>(units[0]));
  std::string out;
  for (int i = 0; i < count; ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        // Joins a pair into one code point, e.g. D83D DE00: 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        text::appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      }
      continue;  // an unpaired high surrogate is no character
    }
    // Low surrogates alone, NUL and values past U+10FFFF are dropped too.
    if (u == 0) continue;
    text::appendUTF8(out, u);
  }
  return out;
}

VQPDFFont::~VQPDFFont() = default;

// Only Type0, Type1, MMType1, Type3 and TrueType get a font; any other subtype at this level, such
// as CIDFontType2, yields nullptr.
std::shared_ptr<VQPDFFont> VQPDFFont::NewFontWithDictionary(const pdf::Object& dictionary,
                                                            const std::string& objectKey) {
  if (!dictionary.isDictionary() || !dictionary.get("Type").isName("Font")) return nullptr;
  auto subtype = dictionary.get("Subtype").name();
  if (!subtype) return nullptr;
  std::shared_ptr<VQPDFFont> font;
  if (*subtype == "Type0") font = std::make_shared<VQPDFType0Font>();
  else if (*subtype == "Type1") font = std::make_shared<VQPDFType1Font>();
  else if (*subtype == "MMType1") font = std::make_shared<VQPDFMMType1Font>();
  else if (*subtype == "Type3") font = std::make_shared<VQPDFType3Font>();
  else if (*subtype == "TrueType") font = std::make_shared<VQPDFTrueTypeFont>();
  else return nullptr;
  // A kind whose set-up fails is discarded rather than returned half-filled.
  if (!font->initWithDictionary(dictionary, objectKey)) return nullptr;
  return font;
}

// The base kind consumes one byte and reports no text; code and advances are left untouched, so
// the record overload keeps its zero defaults.
size_t VQPDFFont::getNextChar(const uint8_t*, size_t, uint32_t*, uint32_t*, int, int* uLen, float*, float*, float*,
                              float*) const {
  if (uLen) *uLen = 0;
  return 1;
}

VQPDFFontChar VQPDFFont::getNextChar(const uint8_t* bytes, size_t len) const {
  VQPDFFontChar c;
  if (len == 0 || !bytes) return c;
  size_t n = getNextChar(bytes, len, &c.code, c.units, VQPDFFontChar::kMaxUnits, &c.uLen, &c.dx, &c.dy, &c.ox, &c.oy);
  // Keeps a kind that reports too many units from making VQUnicodeUnitsToUTF8 read past the units
  // array.
  c.uLen = std::clamp(c.uLen, 0, VQPDFFontChar::kMaxUnits);
  // A count of 0 would stall a caller's loop, and one past len would overrun: a two-byte code with
  // one byte left is reported as 1 byte used.
  c.bytesUsed = std::clamp<size_t>(n, 1, len);
  c.text = VQUnicodeUnitsToUTF8(c.units, c.uLen);
  // Only a single byte 32 counts; a two-byte code 0x0020 does not get word spacing.
  c.isSpace = c.bytesUsed == 1 && bytes[0] == 32;
  return c;
}

double VQPDFFont::embFontWidthForCode(uint32_t) const { return 0; }
double VQPDFFont::widthOfSpace() const { return 1.0; }
// Default metrics give height() = 0.95 - (-0.35) = 1.3 font sizes.
double VQPDFFont::ascent() const { return 0.95; }
double VQPDFFont::descent() const { return -0.35; }
Rect VQPDFFont::fontBBox() const { return RectMake(0.95, -0.35, 1, 1); }
void VQPDFFont::updateBankSpaceWidth() {}

// The steps are ordered: names read the descriptor, the builtin match reads fontName, and the
// replacement name reads both names and may set descriptor flags.
bool VQPDFFont::initWithDictionary(const pdf::Object& dictionary, const std::string& key) {
  stringEncoding = kVQStringEncodingASCII;
  objectKey = key;
  wMode = 0;
  bankSpaceCharWidth = 0;
  setFontDescriptorWithFontDictionary(dictionary);
  setSubtypeBaseFontName(dictionary);
  setBuiltinFontWithFontDictionary(dictionary);
  setWidthsWithFontDictionary(dictionary);
  setToUnicodeWithFontDictionary(dictionary, 8);
  updateFontSystemReplaceName();
  return true;
}

void VQPDFFont::setWidthsWithFontDictionary(const pdf::Object&) {}

// Leaves fontDescriptor null when the entry is absent or not a dictionary; every later step checks
// for that.
void VQPDFFont::setFontDescriptorWithFontDictionary(const pdf::Object& dictionary) {
  pdf::Object d = dictionary.get("FontDescriptor");
  if (d.isDictionary()) fontDescriptor = VQPDFFontDescriptor::initWithPDFDictionary(d);
}

// Without /BaseFont all names stay empty, and setBuiltinFontWithFontDictionary then finds no
// match.
void VQPDFFont::setSubtypeBaseFontName(const pdf::Object& dictionary) {
  if (auto s = dictionary.get("Subtype").name()) subtype = VQPDFFontUtilities::NameBytesToUTF8(*s);
  auto base = dictionary.get("BaseFont").name();
  if (!base) return;
  baseFontName = VQPDFFontUtilities::NameBytesToUTF8(*base);
  baseFontName_New = baseFontName;
  if (isPlaceholderName(baseFontName_New)) baseFontName_New.clear();
  // A placeholder base name falls back to the embedded PostScript name, then the embedded full
  // name, each checked for placeholders again.
  if (baseFontName_New.empty() && fontDescriptor) {
    if (!fontDescriptor->embPostScriptName.empty()) baseFontName_New = fontDescriptor->embPostScriptName;
    else if (!fontDescriptor->embFullName.empty()) baseFontName_New = fontDescriptor->embFullName;
    if (isPlaceholderName(baseFontName_New)) baseFontName_New.clear();
  }
  // A subset prefix (ABCDEF+) is not part of the name.
  if (auto p = baseFontName_New.find("+."); p != std::string::npos) fontName = baseFontName_New.substr(p + 2);
  else if (auto q = baseFontName_New.find('+'); q != std::string::npos) fontName = baseFontName_New.substr(q + 1);
  else fontName = baseFontName_New;

  // An installed match replaces fontName by the computer's name. Otherwise the descriptor's names
  // are tried, and a match also makes that name the cleaned base name.
  if (auto full = VQPDFFontUtilities::FontNameInComputer(fontName); full && !full->empty()) {
    fontName = *full;
  } else if (fontDescriptor) {
    for (const std::string* candidate : {&fontDescriptor->embPostScriptName, &fontDescriptor->embFullName}) {
      if (auto found = VQPDFFontUtilities::FontNameInComputer(*candidate); found && !found->empty()) {
        baseFontName_New = *candidate;
        fontName = *found;
        break;
      }
    }
  }
  // Without an installed family the name is cut at its first separator, e.g. "Arial-BoldMT" gives
  // "Arial".
  if (auto family = VQPDFFontUtilities::FamilyNameInComputer(fontName); family && !family->empty())
    fontFamilyName = *family;
  else fontFamilyName = VQPDFFontUtilities::FamilyNameCut(fontName);
}

void VQPDFFont::setBuiltinFontWithFontDictionary(const pdf::Object& dictionary) {
  if (fontName.empty() || baseFontName.empty()) setSubtypeBaseFontName(dictionary);
  if (fontName.empty()) return;
  builtinFont = BuiltinFontManager::sharedManager().findBuildinFont(fontName);
}

void VQPDFFont::setToUnicodeWithFontDictionary(const pdf::Object& dictionary, int nBits) {
  pdf::Object stream = dictionary.get("ToUnicode");
  if (!stream.isStream()) return;
  auto data = stream.decodedData();
  if (!data) return;
  auto map = VQPDFCharCodeToUnicode::NewToUnicodeCMap(*data, nBits);
  // A stream that maps nothing is no map: the font's own encoding gives the
  // text, instead of every code reading as unknown.
  if (!map->isEmpty()) embToUnicodeMap = std::move(map);
}

void VQPDFFont::setExtendFontFileWithFontDictionary(const pdf::Object& dictionary) {
  if (fontName.empty() || baseFontName.empty()) setSubtypeBaseFontName(dictionary);
  // Only Type1 and TrueType fonts keep extFontFile.
  if (subtype != "Type1" && subtype != "TrueType") extFontFile.clear();
}

// Bold by Type 3 ink, by a name fragment such as "bold" or "-bd" in the cleaned name, or by the
// descriptor's flag.
bool VQPDFFont::looksBold() const {
  return drawnBold || VQPDFFontUtilities::isBoldFontName(baseFontName_New) ||
         (fontDescriptor && fontDescriptor->isBold());
}

// Goes from the most exact choice to the most generic and stops at the first that names a face:
// installed name, installed family, TeX face, keyword book, then a generic face chosen by flags.
void VQPDFFont::updateFontSystemReplaceName() {
  if (VQPDFFontUtilities::SystemFontNameIsExist(fontName)) {
    if (auto full = VQPDFFontUtilities::SystemFontFullNameForFontName(fontName)) fontName = *full;
    fontSystemReplaceName = fontName;
    return;
  }
  // e.g. "Arial-BoldMT" is not installed but "Arial" is: the descriptor is marked bold from the
  // name, and Arial's full name is used.
  if (VQPDFFontUtilities::SystemFontNameIsExist(fontFamilyName)) {
    if (fontDescriptor) {
      if (VQPDFFontUtilities::isBoldFontName(fontName)) fontDescriptor->setFontBold(true);
      if (VQPDFFontUtilities::isItalicFontName(fontName)) fontDescriptor->setFontItalic(true);
    }
    // Without a full name for the family, fontSystemReplaceName keeps its earlier value.
    if (auto full = VQPDFFontUtilities::SystemFontFullNameForFontName(fontFamilyName)) fontSystemReplaceName = *full;
    return;
  }
  // TeX's text faces say what they are only in their names (their
  // descriptors seldom set the serif flag): a cm-super roman such as sfrm1000
  // otherwise fell to the sans stand-in, and its bold and italic cuts showed
  // upright and light.
  if (const auto tex = VQPDFFontUtilities::TeXFaceForFontName(fontName);
      tex.kind != VQPDFFontUtilities::TeXFace::kNone) {
    if (fontDescriptor) {
      if (tex.kind == VQPDFFontUtilities::TeXFace::kRoman) fontDescriptor->setFontSerif(true);
      if (tex.bold) fontDescriptor->setFontBold(true);
      if (tex.italic) fontDescriptor->setFontItalic(true);
    }
    fontSystemReplaceName = VQPDFFontUtilities::TeXFaceStandIn(tex.kind);
    return;
  }
  findReplaceNameByKeyword();
  if (!fontSystemReplaceName.empty()) return;
  if (fontDescriptor) {
    if (VQPDFFontUtilities::isAllCapFontName(fontName)) fontDescriptor->setFontAllCap(true);
    if (VQPDFFontUtilities::isSerifFontName(fontName)) fontDescriptor->setFontSerif(true);
    bool fixed = fontDescriptor->isFixedWidth(), serif = fontDescriptor->isSerif();
    // Fixed serif gives Courier, fixed sans Consolas, serif Times, anything else Arial Unicode MS.
    fontSystemReplaceName = fixed ? (serif ? "Courier" : "Consolas") : (serif ? "Times" : "Arial Unicode MS");
  } else {
    // Without a descriptor only the name can say serif, and fixed width is never chosen.
    fontSystemReplaceName = VQPDFFontUtilities::isSerifFontName(fontName) ? "Times" : "Arial Unicode MS";
  }
}

// Tries fontName, then the embedded PostScript name, then the embedded full name; the first
// non-empty answer wins, and with none the field is left alone.
void VQPDFFont::findReplaceNameByKeyword() {
  std::optional<std::string> found = VQPDFFontUtilities::ReplaceFontNameInFontBook(fontName);
  if ((!found || found->empty()) && fontDescriptor)
    found = VQPDFFontUtilities::ReplaceFontNameInFontBook(fontDescriptor->embPostScriptName);
  if ((!found || found->empty()) && fontDescriptor)
    found = VQPDFFontUtilities::ReplaceFontNameInFontBook(fontDescriptor->embFullName);
  if (found && !found->empty()) fontSystemReplaceName = *found;
}

// e.g. r = 0, no space width in the descriptor, missingWidth 0, averageWidth 0.45: r = min(1.0,
// 0.45) = 0.45 is returned.
double VQPDFFont::widthOfSpaceFromDescriptor(double r) const {
  if ((r <= 0 || r >= 1) && fontDescriptor) {
    r = fontDescriptor->embFontWidthForBankSpace();
    if (r <= 0) {
      const auto& d = *fontDescriptor;
      // missingWidth is capped at 1, so it can only narrow the result.
      r = d.missingWidth > 0 ? std::min(d.missingWidth, 1.0) : 1.0;
      if (d.averageWidth > 0) r = std::min(r, d.averageWidth);
      if (d.maxWidth > 0) r = std::min(r, d.maxWidth);
      if (d.fontBBox.size.width > 0) r = std::min(r, d.fontBBox.size.width);
    }
  }
  // If every source is zero, r is still 1.0 and falls to 0.5, or 1.0 for a fixed-width font.
  if (r <= 0 || r >= 1) return fontDescriptor && fontDescriptor->isFixedWidth() ? 1.0 : 0.5;
  return r;
}

const text::FontFace* VQPDFFont::readableProgram() const {
  if (!fontDescriptor || !fontDescriptor->embFont) return nullptr;
  // Only embFontNum 2 and 3 count, the FontFile2 and FontFile3 programs that carry their own
  // character maps; a Type 1 program yields null.
  if (fontDescriptor->embFontNum != 2 && fontDescriptor->embFontNum != 3) return nullptr;
  return fontDescriptor->embFont.get();
}

std::optional<uint32_t> VQPDFFont::installedGlyphDrawnAs(const text::FontFace& installed, uint32_t glyph) const {
  const text::FontFace* program = readableProgram();
  if (!program) return std::nullopt;
  // How far a point of a subset's glyph may lie from the full font's.
  constexpr int kOutlineTolerance = 2;
  return installed.glyphDrawnAs(*program, glyph, kOutlineTolerance);
}

// With an empty set every face "shows" the characters, so an installed fontName is always kept.
void VQPDFFont::nameFaceShowing(const std::set<uint32_t>& characters) {
  const auto shows = [&](const std::string& name) {
    const auto face = text::InstalledFonts::loadExact(name);
    return face && std::all_of(characters.begin(), characters.end(),
                               [&](uint32_t c) { return face->glyphForChar(c).has_value(); });
  };
  // The face the run names keeps its name where it is installed and draws
  // the characters; a symbol face (Wingdings) draws them only at its own
  // codes, where a reader shows a box for them. Else a face made for such
  // marks, or the first face that has them.
  if (text::InstalledFonts::hasExact(fontName) && shows(fontName)) return;
  std::optional<std::string> chosen;
  // Faces made for marks are tried in this fixed order before any face found per character.
  for (const char* face : {"Segoe UI Symbol", "OpenSymbol", "DejaVu Sans", "Noto Sans Symbols2"})
    if (text::InstalledFonts::hasExact(face) && shows(face)) {
      chosen = face;
      break;
    }
  if (!chosen)
    for (const uint32_t c : characters)
      if (const auto covering = text::InstalledFonts::findCovering(c); covering && shows(covering->family)) {
        chosen = covering->family;
        break;
      }
  if (!chosen) return;
  // All three names change together, so the output names the chosen face wherever it reads any of
  // them.
  fontName = fontFamilyName = fontSystemReplaceName = *chosen;
}

}  // namespace vq

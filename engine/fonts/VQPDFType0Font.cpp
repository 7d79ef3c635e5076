#include "fonts/VQPDFType0Font.h"

#include <algorithm>
#include <set>

#include "fonts/VQPDFCharCodeToUnicode.h"
#include "fonts/VQPDFCodeToCIDMap.h"
#include "fonts/VQPDFFontDescriptor.h"
#include "fonts/VQPDFFontUtilities.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/VQIcu.h"

namespace vq {

namespace {

constexpr int kMaxEmbeddedUseDepth = 4;

// The entry whose range holds cid among entries sorted by first CID; ranges
// may overlap, so earlier entries are tried too when the nearest one ends early.
template <typename Entry>
const Entry* findRange(const std::vector<Entry>& entries, uint32_t cid) {
  auto it =
      std::upper_bound(entries.begin(), entries.end(), cid, [](uint32_t c, const Entry& e) { return c < e.first; });
  while (it != entries.begin()) {
    --it;
    if (cid <= it->last) return &*it;
  }
  return nullptr;
}

std::optional<uint32_t> cidOf(const pdf::Object& o) {
  auto v = o.integer();
  if (!v || *v < 0 || *v > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

}  // namespace

// ---- descendant CIDFonts -------------------------------------------------

bool VQPDFCIDTypeFont::initWithDictionary(const pdf::Object& dictionary, const std::string& key) {
  objectKey = key;
  embToUnicodeMap.reset();
  cidWidths = VQPDFCIDWidths{};
  setSubtypeBaseFontName(dictionary);
  pdf::Object info = dictionary.get("CIDSystemInfo");
  if (info.isDictionary()) {
    std::string registry = info.get("Registry").text().value_or("Adobe");
    std::string ordering = info.get("Ordering").text().value_or("Identity");
    int64_t supplement = info.get("Supplement").integer().value_or(0);
    registry = VQPDFFontUtilities::NameBytesToUTF8(registry);
    ordering = VQPDFFontUtilities::NameBytesToUTF8(ordering);
    cidSystemRegion = registry + "-" + ordering;
    cidSystemInfo = cidSystemRegion + "-" + std::to_string(supplement);
    extToUnicodeMap = VQPDFMapTool::SharedToUnicodeMap(cidSystemRegion);
  }
  setFontDescriptorWithFontDictionary(dictionary);
  setExtendFontFileWithFontDictionary(dictionary);
  setWidthsWithFontDictionary(dictionary);
  return true;
}

void VQPDFCIDTypeFont::setWidthsWithFontDictionary(const pdf::Object& dictionary) {
  VQPDFCIDWidths w;
  if (auto dw = dictionary.get("DW").number()) w.defaultWidth = *dw / 1000;

  pdf::Object array = dictionary.get("W");
  size_t n = array.isArray() ? array.size() : 0;
  for (size_t i = 0; i + 1 < n;) {
    auto c = cidOf(array.at(i));
    if (!c) break;
    pdf::Object next = array.at(i + 1);
    if (next.isArray()) {
      uint64_t cid = *c;
      for (const pdf::Object& e : next.elements()) {
        auto width = e.number();
        if (!width || cid > 0xFFFFFFFFu) continue;
        w.exceptions.push_back({static_cast<uint32_t>(cid), static_cast<uint32_t>(cid), *width / 1000});
        ++cid;
      }
      i += 2;
    } else if (auto c2 = cidOf(next); c2 && i + 2 < n) {
      if (auto width = array.at(i + 2).number()) w.exceptions.push_back({*c, *c2, *width / 1000});
      i += 3;
    } else {
      i += 1;
    }
  }
  std::stable_sort(w.exceptions.begin(), w.exceptions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  if (auto dw2 = dictionary.get("DW2").integer()) w.defaultHeight = static_cast<double>(*dw2) / 1000;

  pdf::Object array2 = dictionary.get("W2");
  size_t n2 = array2.isArray() ? array2.size() : 0;
  for (size_t i = 0; i + 1 < n2;) {
    auto c = cidOf(array2.at(i));
    if (!c) break;
    pdf::Object next = array2.at(i + 1);
    if (next.isArray()) {
      uint64_t cid = *c;
      auto items = next.elements();
      for (size_t k = 0; k + 3 <= items.size(); k += 3) {
        auto h = items[k].number(), vx = items[k + 1].number(), vy = items[k + 2].number();
        if (!h || !vx || !vy || cid > 0xFFFFFFFFu) continue;
        w.verticalExceptions.push_back(
            {static_cast<uint32_t>(cid), static_cast<uint32_t>(cid), *h / 1000, *vx / 1000, *vy / 1000});
        ++cid;
      }
      i += 2;
    } else if (auto c2 = cidOf(next); c2 && i + 4 < n2) {
      auto h = array2.at(i + 2).number(), vx = array2.at(i + 3).number(), vy = array2.at(i + 4).number();
      if (h && vx && vy) w.verticalExceptions.push_back({*c, *c2, *h / 1000, *vx / 1000, *vy / 1000});
      i += 5;
    } else if (c2) {
      break;  // a range without its three numbers ends the array
    } else {
      i += 1;
    }
  }
  std::stable_sort(w.verticalExceptions.begin(), w.verticalExceptions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  cidWidths = std::move(w);
}

void VQPDFCIDTypeFont::getCIDWidths(uint32_t cid, int mode, float* dx, float* dy, float* ox, float* oy) const {
  if (mode == 1) {
    double h = cidWidths.defaultHeight, vx = cidWidths.defaultWidth / 2, vy = cidWidths.defaultVerticalOriginY;
    // Every CID of a range has the range's metrics (searching by the range's
    // start, not its end, so CIDs inside a range are found).
    if (const auto* e = findRange(cidWidths.verticalExceptions, cid)) {
      h = e->height;
      vx = e->vx;
      vy = e->vy;
    }
    *dx = 0;
    *dy = static_cast<float>(h);
    *ox = static_cast<float>(vx);
    *oy = static_cast<float>(vy);
    return;
  }
  double width = cidWidths.defaultWidth;
  if (const auto* e = findRange(cidWidths.exceptions, cid)) width = e->width;
  *dx = static_cast<float>(width);
  *dy = *ox = *oy = 0;
}

bool VQPDFCIDType2Font::initWithDictionary(const pdf::Object& dictionary, const std::string& key) {
  VQPDFCIDTypeFont::initWithDictionary(dictionary, key);
  cidToGID.clear();
  identity = false;
  pdf::Object map = dictionary.get("CIDToGIDMap");
  if (map.isStream()) {
    if (auto data = map.decodedData()) {
      cidToGID.reserve(data->size() / 2);
      for (size_t i = 0; i + 1 < data->size(); i += 2)
        cidToGID.push_back(
            static_cast<uint16_t>((static_cast<uint8_t>((*data)[i]) << 8) | static_cast<uint8_t>((*data)[i + 1])));
    }
  } else if (map.isName()) {
    identity = true;
  }
  return true;
}

uint32_t VQPDFCIDType2Font::glyphForCID(uint32_t cid) const { return cid < cidToGID.size() ? cidToGID[cid] : cid; }

uint32_t VQPDFCIDType0Font::glyphForCID(uint32_t cid) const {
  if (!fontDescriptor || !fontDescriptor->embFont) return cid;
  return fontDescriptor->embFont->glyphOfCID(cid).value_or(0);
}

// ---- the Type 0 font -----------------------------------------------------

std::shared_ptr<VQPDFFont> VQPDFType0Font::copy() const {
  auto c = std::make_shared<VQPDFType0Font>(*this);
  for (auto& d : c->descendantFonts) d = std::static_pointer_cast<VQPDFCIDTypeFont>(d->copy());
  return c;
}

void VQPDFType0Font::setDescendantFonts(const pdf::Object& dictionary) {
  descendantFonts.clear();
  pdf::Object array = dictionary.get("DescendantFonts");
  for (const pdf::Object& d : array.elements()) {
    if (!d.isDictionary()) continue;
    auto sub = d.get("Subtype").name();
    if (!sub) continue;
    std::shared_ptr<VQPDFCIDTypeFont> font;
    if (*sub == "CIDFontType0") font = std::make_shared<VQPDFCIDType0Font>();
    else if (*sub == "CIDFontType2") font = std::make_shared<VQPDFCIDType2Font>();
    else continue;
    if (font->setUp(d, objectKey)) descendantFonts.push_back(std::move(font));
  }
}

std::shared_ptr<const VQPDFCodeToCIDMap> VQPDFType0Font::embeddedCMap(VQPDFCodeToCIDMapCache& cache,
                                                                      const pdf::Object& stream, int depth) const {
  std::string collection = cidTypeFont() ? cidTypeFont()->cidSystemInfo : "";
  std::string name = VQPDFFontUtilities::NameBytesToUTF8(stream.get("CMapName").name().value_or(""));
  std::shared_ptr<const VQPDFCodeToCIDMap> used;
  pdf::Object use = stream.get("UseCMap");
  if (auto useName = use.name()) used = cache.getToCIDMap(collection, *useName);
  else if (use.isStream() && depth < kMaxEmbeddedUseDepth) used = embeddedCMap(cache, use, depth + 1);
  auto text = stream.decodedData();
  if (!text || text->empty()) {
    if (used) return used;
    return name.empty() ? nullptr : VQPDFCodeToCIDMap::NewToCIDMap(&cache, collection, name);
  }
  auto map = VQPDFCodeToCIDMap::ParseCMapText(&cache, collection, name, *text, used.get());
  if (auto mode = stream.get("WMode").integer()) map->wMode = *mode == 1 ? 1 : 0;
  return map;
}

bool VQPDFType0Font::initWithDictionary(const pdf::Object& dictionary, const std::string& key) {
  objectKey = key;
  stringEncoding = kVQStringEncodingNone;
  setDescendantFonts(dictionary);
  setSubtypeBaseFontName(dictionary);
  fontDescriptor = cidTypeFont() ? cidTypeFont()->fontDescriptor : nullptr;

  std::string collection = cidTypeFont() ? cidTypeFont()->cidSystemInfo : "";
  VQPDFCodeToCIDMapCache cache;
  pdf::Object encoding = dictionary.get("Encoding");
  if (auto name = encoding.name()) {
    cMapName = VQPDFFontUtilities::NameBytesToUTF8(*name);
    extToCIDMap = VQPDFCodeToCIDMap::NewToCIDMap(&cache, collection, cMapName);
  } else if (encoding.isStream()) {
    // An embedded CMap: its own code space and CIDs, on top of its /UseCMap.
    extToCIDMap = embeddedCMap(cache, encoding, 0);
    if (extToCIDMap) cMapName = extToCIDMap->cMapName;
  }
  if (!extToCIDMap) return false;
  wMode = extToCIDMap->wMode;

  if (cidTypeFont()) extToUnicodeMap = VQPDFMapTool::SharedToUnicodeMap(cidTypeFont()->cidSystemRegion);
  setToUnicodeWithFontDictionary(dictionary, 16);
  updateFontSystemReplaceName();
  symbolCharacters = VQPDFFontUtilities::SymbolTableForFontName(baseFontName);
  if (symbolCharacters) {
    // Its codes are not known before the page shows them: the face named
    // draws every character the font's layout has.
    std::set<uint32_t> drawn;
    for (int code = 0x21; code < 0x100; ++code)
      if (const uint32_t v = symbolCharacters(static_cast<uint8_t>(code)); v >= 0x80 && (v < 0xE000 || v > 0xF8FF))
        drawn.insert(v);
    if (!drawn.empty()) nameFaceShowing(drawn);
  }
  updateBankSpaceWidth();
  return true;
}

void VQPDFType0Font::cidWidths(uint32_t cid, float* dx, float* dy, float* ox, float* oy) const {
  if (const VQPDFCIDTypeFont* d = cidTypeFont()) {
    d->getCIDWidths(cid, extToCIDMap ? extToCIDMap->wMode : 0, dx, dy, ox, oy);
  } else {
    *dx = *dy = *ox = *oy = 0;
  }
}

namespace {

// The collections' CID-to-Unicode files give some CIDs as a base character
// with an ideographic variation selector naming the collection's glyph shape.
// That shape belongs to the collection's own fonts, not to whatever font
// shows the text here, and the selector is no character of the text: only
// the base character is kept. Works on UTF-16 units; returns the new count.
int dropVariationSelectors(uint32_t* u, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (u[i] >= 0xFE00 && u[i] <= 0xFE0F) continue;
    // U+E0100..U+E01EF as a surrogate pair: DB40 DD00..DDEF.
    if (u[i] == 0xDB40 && i + 1 < count && u[i + 1] >= 0xDD00 && u[i + 1] <= 0xDDEF) {
      ++i;
      continue;
    }
    u[kept++] = u[i];
  }
  return kept;
}

// False when a map's text says nothing about the glyph: only nulls,
// replacement characters and private-use characters (whose meaning is the
// font's own), or controls other than tab and line ends.
bool readable(const uint32_t* u, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t c = u[i];
    if (c == 0 || c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF)) continue;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    // Planes 15 and 16 are private use too: DB80..DBFF lead their pairs.
    if (c >= 0xDB80 && c <= 0xDBFF && i + 1 < count) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

// The compatibility decomposition of UTF-16 units; empty when ICU fails.
std::u16string decomposed(const uint32_t* u, int count) {
  std::u16string units;
  for (int i = 0; i < count; ++i) units += static_cast<char16_t>(u[i]);
  const auto& icu = text::icu();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkd = icu.unorm2_getNFKDInstance(&status);
  // No character decomposes to more than 18.
  std::u16string out(units.size() * 18, u'\0');
  const int32_t n =
      U_SUCCESS(status)
          ? icu.unorm2_normalize(nfkd, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                                 reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status)
          : 0;
  if (U_FAILURE(status) || n <= 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

bool isMark(char16_t c) {
  const int8_t type = text::icu().u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Whether a ToUnicode entry of several characters cannot be the text of a
// glyph that the embedded program's own map gives as `glyph`. A glyph's
// entry is the cluster it drew: its character with marks the glyph shows
// too, or the letters of a ligature whose presentation form the program
// maps to it. WeasyPrint writes the entries of right-to-left runs from
// their clusters read the wrong way round: a glyph there gets the text of
// the run's words (a blank " אלף", a full stop a Hebrew sentence) or none.
// An entry that holds a blank beside other characters is no glyph's; and in
// the scripts whose clusters are one letter with its marks (Latin, Greek,
// Cyrillic, Hebrew, Arabic, and the digits and punctuation they share), an
// entry is the glyph's character followed by marks or nothing. The scripts
// whose clusters join letters (a conjunct, a syllable of jamo) keep their
// entries.
bool contradictsProgram(const uint32_t* entry, int count, const uint32_t* glyph, int glyphCount) {
  if (count < 2) return false;
  const std::u16string text = decomposed(entry, count);
  std::u16string own = decomposed(glyph, glyphCount);
  if (text.empty() || own.empty()) return false;
  // A spacing form of a mark (a shadda with its vowel, U+FC60) decomposes
  // to a blank or a tatweel before its marks: the marks are its text.
  if (own.size() > 1 && (own[0] == u' ' || own[0] == 0x0640) && isMark(own[1])) own.erase(0, 1);
  if (text.size() >= own.size() && text.compare(0, own.size(), own) == 0 &&
      std::all_of(text.begin() + static_cast<std::ptrdiff_t>(own.size()), text.end(), isMark))
    return false;
  const auto& icu = text::icu();
  if (std::any_of(text.begin(), text.end(), [&](char16_t c) { return icu.u_isUWhiteSpace(c); })) return true;
  UErrorCode status = U_ZERO_ERROR;
  UChar32 first = own[0];
  if (U16_IS_LEAD(own[0]) && own.size() > 1) first = U16_GET_SUPPLEMENTARY(own[0], own[1]);
  switch (icu.uscript_getScript(first, &status)) {
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_HEBREW:
    case USCRIPT_ARABIC:
    case USCRIPT_COMMON:
      return U_SUCCESS(status);
    default:
      return false;
  }
}

}  // namespace

namespace {

// Characters as UTF-16 units, as the maps give them: a character past the
// BMP as its surrogate pair. Writes at most uSize; returns the count.
int writeUTF16(std::u32string_view text, uint32_t* u, int uSize) {
  int count = 0;
  for (char32_t c : text) {
    if (c <= 0xFFFF && count < uSize) {
      u[count++] = c;
    } else if (c > 0xFFFF && count + 1 < uSize) {
      u[count++] = 0xD800 + ((c - 0x10000) >> 10);
      u[count++] = 0xDC00 + ((c - 0x10000) & 0x3FF);
    } else {
      break;
    }
  }
  return count;
}

// The most CIDs whose installed text a font keeps: a font has no more glyphs.
constexpr size_t kMostInstalledTexts = 65536;

}  // namespace

int VQPDFType0Font::programText(uint32_t cid, uint32_t* u, int uSize) const {
  // A CIDFont takes no Type 1 program.
  const text::FontFace* program = readableProgram();
  if (!program || uSize <= 0) return 0;
  const uint32_t glyph = cidTypeFont() ? cidTypeFont()->glyphForCID(cid) : cid;
  auto c = program->unicodeOfGlyph(glyph);
  if (!c) return 0;
  return writeUTF16(std::u32string(1, static_cast<char32_t>(*c)), u, uSize);
}

int VQPDFType0Font::formedText(uint32_t cid, uint32_t* u, int uSize) const {
  const text::FontFace* program = readableProgram();
  if (!program || uSize <= 0) return 0;
  const uint32_t glyph = cidTypeFont() ? cidTypeFont()->glyphForCID(cid) : cid;
  return writeUTF16(program->textOfFormedGlyph(glyph), u, uSize);
}

int VQPDFType0Font::overrulingText(uint32_t cid, const uint32_t* entry, int count, uint32_t* own, int ownSize) const {
  int k = programText(cid, own, std::min(ownSize, 2));
  // A text with a blank among its letters is no one glyph's (WeasyPrint's
  // whole line on the first glyph a right-to-left line shows): where the
  // program's map leaves the glyph out (a contextual form), the glyph's own
  // letters come from the substitutions that form it, or the installed font.
  const auto& icu = text::icu();
  if (k == 0 && std::any_of(entry, entry + count, [&](uint32_t c) { return icu.u_isUWhiteSpace(c); })) {
    k = formedText(cid, own, ownSize);
    if (k == 0) k = installedText(cid, own, ownSize);
  }
  return k > 0 && contradictsProgram(entry, count, own, k) ? k : 0;
}

bool VQPDFType0Font::clusterTextsOverruled() const {
  std::call_once(clusterTexts_->once, [&] {
    // Codes are CIDs only under the identity map; another map keeps its
    // clusters' texts, as it did.
    if (!embToUnicodeMap || !codesAreTwoBytes()) return;
    clusterTexts_->overruled = embToUnicodeMap->anyLongText([&](uint32_t code, const uint32_t* units, int count) {
      uint32_t own[VQPDFCharCodeToUnicode::kMaxUnits];
      return overrulingText(code, units, count, own, VQPDFCharCodeToUnicode::kMaxUnits) > 0;
    });
  });
  return clusterTexts_->overruled;
}

int VQPDFType0Font::installedText(uint32_t cid, uint32_t* u, int uSize) const {
  const text::FontFace* program = readableProgram();
  if (!program || uSize <= 0 || baseFontName_New.empty()) return 0;
  {
    std::lock_guard lock(installedTexts_->mutex);
    if (const auto it = installedTexts_->byCID.find(cid); it != installedTexts_->byCID.end())
      return writeUTF16(it->second, u, uSize);
  }
  const auto text = [&]() -> std::u32string {
    // The name without its subset prefix (ABCDEF+), else the program's own
    // name: WeasyPrint names a font by its family with hyphens for blanks
    // (Noto-Naskh-Arabic), which no installed font is called.
    const size_t plus = baseFontName_New.find('+');
    auto installed = text::InstalledFonts::loadExact(plus == 6 ? baseFontName_New.substr(plus + 1) : baseFontName_New);
    if (!installed) installed = text::InstalledFonts::loadExact(program->postScriptName());
    if (!installed) return {};
    const uint32_t glyph = cidTypeFont() ? cidTypeFont()->glyphForCID(cid) : cid;
    const auto same = installedGlyphDrawnAs(*installed, glyph);
    if (!same) return {};
    if (const auto c = installed->unicodeOfGlyph(*same)) return std::u32string(1, *c);
    if (auto parts = installed->textOfGlyphParts(*same); !parts.empty()) return parts;
    return installed->textOfFormedGlyph(*same);
  }();
  {
    // No more answers than a font has glyphs: a CMap may name CIDs past them.
    std::lock_guard lock(installedTexts_->mutex);
    if (installedTexts_->byCID.size() < kMostInstalledTexts) installedTexts_->byCID.emplace(cid, text);
  }
  return writeUTF16(text, u, uSize);
}

size_t VQPDFType0Font::getNextChar(const uint8_t* bytes, size_t len, uint32_t* code, uint32_t* u, int uSize, int* uLen,
                                   float* dx, float* dy, float* ox, float* oy) const {
  *code = 0;
  *uLen = 0;
  *dx = *dy = *ox = *oy = 0;
  if (!extToCIDMap || len == 0 || !bytes) return 1;
  uint32_t raw = 0;
  size_t n = 1;
  uint32_t cid = extToCIDMap->getCID(bytes, len, &raw, &n);
  if (n == 0 || n > len) n = 1;
  if (cid == 0) cid = bytes[0];
  *code = cid;
  int got = 0;
  // The file's map gives the glyph an empty text: the glyph is part of a
  // cluster (a ligature's parts, the letters of an Arabic word) whose text
  // the map gives one of its glyphs.
  bool partOfCluster = false;
  if (embToUnicodeMap) {
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value = (value << 8) | bytes[i];
    got = embToUnicodeMap->mapToUnicode(value, u, uSize);
    partOfCluster = got == 0 && embToUnicodeMap->givesNothing(value);
  } else if (extToUnicodeMap) {
    got = dropVariationSelectors(u, extToUnicodeMap->mapToUnicode(cid, u, uSize));
  }
  // Where the PDF's maps give nothing readable for the glyph, the embedded
  // program's own Unicode map (a TrueType or OpenType cmap, or the one
  // FreeType reads from a CFF program's glyph names) names the character
  // its glyph draws.
  // Where that map leaves the glyph out too (a subset keeps no map of its
  // own), the installed font of the same name does: its glyph drawn as this
  // one is, by the character its map gives that glyph or, for a composite
  // glyph that no character has (wkhtmltopdf's glyph of an Arabic shadda
  // with its vowel), by its parts'. A glyph no map reaches that the
  // font's substitutions form (a lam before alef, the word Allah as one
  // glyph) reads as the letters it is formed from, in the program's own
  // substitutions or else the installed font's. A glyph the file's map
  // gives an empty text takes none of these: the map gives its letter with
  // the cluster's text, and the program's own map is the one that may
  // overrule the file's (below, where a cluster's text is no glyph's).
  // Where it does overrule the text of a cluster (WeasyPrint writes a whole
  // right-to-left line as the text of one glyph and nothing for the rest),
  // every glyph reads its own letters, through whichever font tells them.
  if (got == 0 || !readable(u, got)) {
    const bool ownLetters = !partOfCluster || clusterTextsOverruled();
    if (int k = programText(cid, u, uSize); k > 0) got = k;
    else if (int k = ownLetters ? formedText(cid, u, uSize) : 0; k > 0) got = k;
    else if (int k = ownLetters ? installedText(cid, u, uSize) : 0; k > 0) got = k;
  } else if (got > 1) {
    uint32_t own[VQPDFCharCodeToUnicode::kMaxUnits];
    if (int k = overrulingText(cid, u, got, own, VQPDFCharCodeToUnicode::kMaxUnits); k > 0) {
      got = std::min(k, uSize);
      std::copy_n(own, got, u);
    }
  }
  // Else the CID itself, where the font gives no map of its own: a glyph
  // that the font's own map leaves out (wkhtmltopdf's glyph of an Arabic
  // shadda with its vowel, which no character has) reads as nothing, not as
  // whatever character its glyph number would be, and no CID reads as a
  // control character.
  const bool control = cid < 0x20 || (cid >= 0x7F && cid <= 0x9F);
  const bool leftOut = embToUnicodeMap && !embToUnicodeMap->isEmpty();
  if (got == 0 && uSize > 0 && !control && !leftOut) {
    u[0] = cid;
    got = 1;
  }
  // A symbol font's text in the private use area (U+F000 plus the code, as
  // its own character map and the maps made from it place the glyphs) is
  // shown by no other font: the text is the character the code draws.
  if (symbolCharacters && got == 1 && u[0] >= 0xF000 && u[0] <= 0xF0FF)
    if (const uint32_t v = symbolCharacters(static_cast<uint8_t>(u[0] - 0xF000))) u[0] = v;
  *uLen = got;
  cidWidths(cid, dx, dy, ox, oy);
  return n;
}

// An identity code map cuts two bytes for every code while two are left,
// and the maps that read a code are the font's own.
bool VQPDFType0Font::codesAreTwoBytes() const { return extToCIDMap && extToCIDMap->isIdentity(); }

double VQPDFType0Font::embFontWidthForCode(uint32_t code) const {
  if (!fontDescriptor || !fontDescriptor->embFont) return 0;
  uint32_t glyph = cidTypeFont() ? cidTypeFont()->glyphForCID(code) : code;
  return fontDescriptor->embFontWidthForGlyphCode(glyph);
}

void VQPDFType0Font::updateBankSpaceWidth() {
  const VQPDFCharCodeToUnicode* map = embToUnicodeMap ? embToUnicodeMap.get() : extToUnicodeMap.get();
  uint32_t space = map ? map->spaceCIDCode() : 0;
  if (space == 0) {
    bankSpaceCharWidth = 0;
    return;
  }
  double w = embFontWidthForCode(space);
  if (w > 0 && w <= 1) {
    bankSpaceCharWidth = w;
    return;
  }
  float dx, dy, ox, oy;
  cidWidths(space, &dx, &dy, &ox, &oy);
  if (dx > 0 && dx <= 1) bankSpaceCharWidth = dx;
}

double VQPDFType0Font::widthOfSpace() const {
  const VQPDFCharCodeToUnicode* map = embToUnicodeMap ? embToUnicodeMap.get() : extToUnicodeMap.get();
  uint32_t space = map ? map->spaceCIDCode() : 0;
  if (space == 0) space = 32;
  float dx = 0, dy, ox, oy;
  if (const VQPDFCIDTypeFont* d = cidTypeFont()) d->getCIDWidths(space, 0, &dx, &dy, &ox, &oy);
  return widthOfSpaceFromDescriptor(dx);
}

double VQPDFType0Font::ascent() const { return fontDescriptor ? fontDescriptor->ascent : 0.95; }
double VQPDFType0Font::descent() const { return fontDescriptor ? fontDescriptor->descent : -0.35; }
Rect VQPDFType0Font::fontBBox() const {
  return fontDescriptor ? fontDescriptor->fontBBox : RectMake(0.95, -0.35, 1, 1);
}

}  // namespace vq

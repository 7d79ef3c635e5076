#pragma once
// One font program loaded with FreeType: an embedded font of a PDF (from
// memory; the face keeps its bytes alive) or an installed font file.
// FreeType faces are not thread-safe, so every call takes the face's lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/VQPath.h"

namespace vq::text {

struct FontTraits {
  bool bold = false;
  bool italic = false;
  bool monospace = false;
  bool serif = false;   // an OS/2 serif class (old style, transitional, modern, Clarendon, slab)
  bool script = false;  // the OS/2 scripts class
};

struct FontMetrics {  // in units of the font size (1 = size)
  double ascender = 0;
  double descender = 0;
  double leading = 0;
  double capHeight = 0;
  double xHeight = 0;
  double italicAngle = 0;
  // The line Word sets the face on, from its OS/2 table's Windows ascent and
  // descent (0 without that table): a Type 1 program gives its bounding box
  // for its ascender and descender, which its OpenType twin gives here.
  double windowsLine = 0;
};

class FontFace {
 public:
  // nullptr when FreeType cannot read the data (or the file).
  static std::shared_ptr<FontFace> fromData(std::string data, int faceIndex = 0);
  static std::shared_ptr<FontFace> fromFile(const std::string& path, int faceIndex = 0);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // About what the face keeps in memory: its font program and FreeType's
  // own tables.
  size_t memoryWeight() const;

  std::string postScriptName() const;  // empty when the font has none
  std::string fullName() const;        // empty when the font has none
  std::string familyName() const;
  std::string styleName() const;
  FontTraits traits() const;
  FontMetrics metrics() const;

  // Advances at size 1 (the font's units divided by its units per em).
  double advanceOfGlyph(uint32_t glyph) const;
  // The glyph of a Unicode character through the font's character map, or of
  // a character code through its first map when it has no Unicode one.
  std::optional<uint32_t> glyphForChar(uint32_t character) const;
  double advanceOfChar(uint32_t character) const;  // 0 when it has no glyph
  // The glyph names of the codes 0-255 of a Type 1 or CFF font's own
  // encoding (empty names for codes it leaves undefined); empty when the font
  // has no such encoding or no glyph names.
  std::vector<std::string> builtinEncodingGlyphNames() const;
  // The character the font's Unicode map gives the glyph of that name;
  // nullopt when the font has no such glyph, no glyph names or no Unicode map
  // reaching it.
  std::optional<uint32_t> unicodeOfGlyphName(const std::string& name) const;
  // The outline of the glyph of that name at size 1 (the font's units
  // divided by its units per em, y upwards, origin at the glyph's origin),
  // filled by the non-zero winding rule; nullopt when the font has no glyph
  // names, no glyph of that name, or the glyph is no outline.
  std::optional<Path> outlineOfGlyphName(const std::string& name) const;
  // The character outside the controls and the private-use area that the
  // font's Unicode map takes to the glyph, the lowest of those that rank
  // first (an Arabic letter before a letter another language adds to the
  // alphabet, which the glyph may draw too); nullopt when none does.
  std::optional<uint32_t> unicodeOfGlyph(uint32_t glyph) const;
  // The glyph of this face drawn as `glyph` of `other` is (the same
  // contours, each point within `tolerance` font units, at the same units per
  // em): a subset's glyph found in the full font it came from. Of glyphs
  // drawn alike, the first whose character (unicodeOfGlyph) ranks first.
  // nullopt when no glyph is, or that glyph is no outline.
  std::optional<uint32_t> glyphDrawnAs(const FontFace& other, uint32_t glyph, int tolerance) const;
  // The characters of a composite glyph's parts in the order the glyph
  // draws them, each through the Unicode map (or its own parts): a mark
  // with its vowel built of the two marks. Empty when the glyph is no
  // composite or a part has no character.
  std::u32string textOfGlyphParts(uint32_t glyph) const;
  // The characters of a glyph the font's substitutions form (a contextual
  // form, a ligature of lam and alef, the word Allah drawn as one glyph),
  // read back through them to the glyphs its Unicode map reaches: the
  // glyph's own character where the map reaches it. Empty when neither
  // tells.
  std::u32string textOfFormedGlyph(uint32_t glyph) const;
  // The glyph that draws a CID: a CID-keyed CFF program inside an OpenType
  // wrapper numbers its glyphs apart from their CIDs (its charset pairs
  // them); any other program takes the CID as its glyph number. nullopt when
  // the program has no glyph of that CID.
  std::optional<uint32_t> glyphOfCID(uint32_t cid) const;
  // Whether the font program is a Type 1 one (a .pfa or .pfb file), whose
  // opening reads and decrypts every glyph's program.
  bool isType1() const;
  // The characters the font has a glyph for (glyphForChar), in order, each
  // with its advance at size 1 (advanceOfChar): every one of the Basic
  // Multilingual Plane, and beyond it those its character map reaches.
  static constexpr uint32_t kLastOfFirstPlane = 0xFFFF;
  std::vector<std::pair<uint32_t, double>> characterAdvances() const;
  // Sum of the advances of the characters of a UTF-8 string at a size; 0 when
  // any character has no glyph.
  double widthOfString(const std::string& utf8, double size) const;
  // The advance at size 1 of a text in reading order as a layout engine
  // shapes it (TextShaping.h): joined and contextual forms, ligatures, marks
  // on their letters. nullopt when the face cannot be shaped (it has no
  // OpenType tables, or the system no shaping library); the shaping library
  // is loaded the first time a face is asked.
  // `language` as ShapingFont::advance takes it.
  std::optional<double> shapedAdvance(std::u32string_view text, std::string_view language = {}) const;

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  // The face `open` opens (given the FreeType library) into `impl`, with a
  // character map chosen when the font names none; nullptr when it fails.
  template <class Open>
  static std::shared_ptr<FontFace> openFace(std::unique_ptr<Impl> impl, Open&& open);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq::text

#include "platform/text/FontFace.h"

#include "platform/text/GlyphSubstitutions.h"
#include "platform/text/TextShaping.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_TYPE1_TABLES_H

namespace vq::text {

namespace {

struct LibraryDeleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// An SFNT name record as UTF-8 (Windows Unicode records are UTF-16BE; Mac
// Roman ones are taken for their ASCII part).
std::string sfntName(FT_Face face, FT_UShort nameId) {
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  std::string mac;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != nameId) continue;
    if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      std::string out;
      for (FT_UInt k = 0; k + 1 < n.string_len; k += 2) {
        uint32_t u = (n.string[k] << 8) | n.string[k + 1];
        if (u >= 0xD800 && u <= 0xDBFF && k + 3 < n.string_len) {
          uint32_t lo = (n.string[k + 2] << 8) | n.string[k + 3];
          if (lo >= 0xDC00 && lo <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            k += 2;
            continue;
          }
        }
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        appendUTF8(out, u);
      }
      if (!out.empty() && (n.platform_id != TT_PLATFORM_MICROSOFT || n.language_id == 0x409)) return out;
      if (mac.empty()) mac = out;
    } else if (n.platform_id == TT_PLATFORM_MACINTOSH && mac.empty()) {
      for (FT_UInt k = 0; k < n.string_len; ++k)
        if (n.string[k] >= 0x20 && n.string[k] < 0x7F) mac += static_cast<char>(n.string[k]);
    }
  }
  return mac;
}

// Of the characters that reach one glyph, or glyphs drawn alike, the one
// the glyph's text is read as ranks lowest here, the lowest character of
// its rank first. A font draws a medial or initial yeh alike for Arabic's
// yeh and the Farsi yeh, an initial kaf alike for kaf and keheh, a final
// alef maksura alike for it and the Farsi yeh: the letters of Arabic's own
// alphabet (and their presentation forms) go before the letters other
// languages add to it (and theirs), which a search for an Arabic word would
// not find.
int textRank(uint32_t c) {
  const bool added = (c >= 0x0671 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
                     (c >= 0xFB50 && c <= 0xFDFF);
  return added ? 1 : 0;
}

std::string asciiOnly(const char* s) {
  std::string out;
  if (!s) return out;
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x20 && static_cast<unsigned char>(*s) < 0x7F) out += *s;
  return out;
}

}  // namespace

struct FontFace::Impl {
  std::string data;  // FreeType reads from these bytes for the face's life
  LibraryPtr library;
  FacePtr face;
  // The face seen by the shaping library, made the first time a text needs
  // shaping (nullptr inside when it cannot be); it goes before the face.
  mutable std::optional<std::unique_ptr<ShapingFont>> shaping;
  mutable std::mutex mutex;
  // The characters the font's Unicode map takes to a glyph: the lowest of
  // all, and the one its text is read as (textRank) outside the controls
  // and the private-use area.
  struct Characters {
    uint32_t lowest = 0;
    std::optional<uint32_t> text;
  };
  // CID to glyph of a CID-keyed OpenType program, read from its charset on
  // first use.
  mutable std::optional<std::unordered_map<uint32_t, uint32_t>> glyphOfCID;
  // Glyph to characters, read from the Unicode map on first use.
  mutable std::optional<std::unordered_map<uint32_t, Characters>> charactersOfGlyph;
  // Each outline glyph's number of contours and bounding box, read on first
  // use: where another font's glyph is looked for by its shape.
  struct GlyphBox {
    uint32_t glyph = 0;
    FT_BBox box{};
  };
  mutable std::optional<std::unordered_map<int, std::vector<GlyphBox>>> glyphBoxes;
  // The glyphs each formed glyph is made from, read from the substitutions
  // on first use, and the texts found through them (empty: none).
  mutable std::optional<GlyphSources> glyphSources;
  mutable std::unordered_map<uint32_t, std::u32string> formedTexts;
  // Advances of the one-byte characters, once each: the text interpreter
  // measures a font's blank for every glyph it shows. NaN until known; the
  // face never changes, so threads that race store the same value.
  static constexpr uint32_t kKeptAdvances = 256;
  mutable std::array<std::atomic<double>, kKeptAdvances> keptAdvances;
  Impl() {
    for (auto& a : keptAdvances) a.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
  }

  // The entry of `glyph`, or nullptr; the mutex is held.
  const Characters* characters(uint32_t glyph) const {
    if (!charactersOfGlyph) {
      auto& map = charactersOfGlyph.emplace();
      FT_Face f = face.get();
      FT_CharMap unicode = nullptr;
      for (FT_Int i = 0; i < f->num_charmaps && !unicode; ++i)
        if (f->charmaps[i]->encoding == FT_ENCODING_UNICODE) unicode = f->charmaps[i];
      FT_CharMap previous = f->charmap;
      if (unicode && FT_Set_Charmap(f, unicode) == 0) {
        // Characters come in rising order: the first to reach a glyph is
        // its lowest.
        FT_UInt g = 0;
        for (FT_ULong c = FT_Get_First_Char(f, &g); g != 0; c = FT_Get_Next_Char(f, c, &g)) {
          Characters& entry = map.try_emplace(g, Characters{static_cast<uint32_t>(c), std::nullopt}).first->second;
          const auto character = static_cast<uint32_t>(c);
          if (c >= 0x20 && !(c >= 0xE000 && c <= 0xF8FF) &&
              (!entry.text || textRank(character) < textRank(*entry.text)))
            entry.text = character;
        }
        // Other lookups go through the map that was selected before.
        if (previous) FT_Set_Charmap(f, previous);
        else f->charmap = nullptr;
      }
    }
    auto it = charactersOfGlyph->find(glyph);
    return it == charactersOfGlyph->end() ? nullptr : &it->second;
  }

  // The unscaled, unhinted outline of a glyph, or nullptr when it is none
  // (an empty glyph, a bitmap); valid until the next glyph is loaded.
  const FT_Outline* outline(uint32_t glyph) const {
    FT_Face f = face.get();
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || f->glyph->outline.n_points == 0)
      return nullptr;
    return &f->glyph->outline;
  }
  // The bounding box of each contour of an outline: the box of its curves,
  // which a subsetter that writes the outline anew (rounding its points,
  // dropping an on-curve point between two control points on a line) keeps
  // to a unit or two.
  static std::vector<FT_BBox> contourBoxes(const FT_Outline& o) {
    std::vector<FT_BBox> boxes;
    short start = 0;
    for (short c = 0; c < o.n_contours; ++c) {
      short end = static_cast<short>(o.contours[c] - start);
      if (end < 0) return {};
      FT_Outline one{};
      one.n_contours = 1;
      one.n_points = static_cast<short>(end + 1);
      one.points = o.points + start;
      one.tags = o.tags + start;
      one.contours = &end;
      FT_BBox box{};
      FT_Outline_Get_BBox(&one, &box);
      boxes.push_back(box);
      start = static_cast<short>(o.contours[c] + 1);
    }
    return boxes;
  }
  static bool near(const FT_BBox& a, const FT_BBox& b, int tolerance) {
    return std::labs(a.xMin - b.xMin) <= tolerance && std::labs(a.yMin - b.yMin) <= tolerance &&
           std::labs(a.xMax - b.xMax) <= tolerance && std::labs(a.yMax - b.yMax) <= tolerance;
  }

  std::optional<uint32_t> glyph(uint32_t character) const {
    FT_UInt g = 0;
    if (face->charmap) {
      g = FT_Get_Char_Index(face.get(), character);
      // Symbol TrueType fonts map their codes into U+F000..U+F0FF.
      if (g == 0 && face->charmap->encoding == FT_ENCODING_MS_SYMBOL && character < 0x100)
        g = FT_Get_Char_Index(face.get(), 0xF000 | character);
    }
    if (g == 0) return std::nullopt;
    return g;
  }
  double advance(uint32_t glyph) const {
    FT_Fixed adv = 0;
    if (face->units_per_EM == 0 || FT_Get_Advance(face.get(), glyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return static_cast<double>(adv) / face->units_per_EM;
  }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

size_t FontFace::memoryWeight() const {
  // A FreeType library and face take some kilobytes besides the font
  // program.
  constexpr size_t kFreeTypeBytes = 8 * 1024;
  return impl_->data.size() + kFreeTypeBytes;
}
FontFace::~FontFace() = default;

template <class Open>
std::shared_ptr<FontFace> FontFace::openFace(std::unique_ptr<Impl> impl, Open&& open) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return nullptr;
  impl->library.reset(lib);
  FT_Face face = nullptr;
  if (open(lib, &face) != 0) return nullptr;
  impl->face.reset(face);
  if (!face->charmap && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  return std::shared_ptr<FontFace>(new FontFace(std::move(impl)));
}

std::shared_ptr<FontFace> FontFace::fromData(std::string data, int faceIndex) {
  if (data.empty()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->data = std::move(data);
  const std::string& bytes = impl->data;
  return openFace(std::move(impl), [&](FT_Library lib, FT_Face* face) {
    return FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                              faceIndex, face);
  });
}

std::shared_ptr<FontFace> FontFace::fromFile(const std::string& path, int faceIndex) {
  // FreeType reads the file as it needs it: collections of CJK faces run to
  // tens of megabytes, of which measuring reads a few tables.
  if (path.empty()) return nullptr;
  return openFace(std::make_unique<Impl>(),
                  [&](FT_Library lib, FT_Face* face) { return FT_New_Face(lib, path.c_str(), faceIndex, face); });
}

std::string FontFace::postScriptName() const {
  std::lock_guard lock(impl_->mutex);
  return asciiOnly(FT_Get_Postscript_Name(impl_->face.get()));
}

std::string FontFace::fullName() const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  if (FT_IS_SFNT(face)) {
    std::string n = sfntName(face, TT_NAME_ID_FULL_NAME);
    if (!n.empty()) return n;
  }
  PS_FontInfoRec info;
  if (FT_Get_PS_Font_Info(face, &info) == 0 && info.full_name) return asciiOnly(info.full_name);
  std::string family = asciiOnly(face->family_name), style = asciiOnly(face->style_name);
  if (family.empty()) return "";
  return style.empty() || style == "Regular" ? family : family + " " + style;
}

std::string FontFace::familyName() const {
  std::lock_guard lock(impl_->mutex);
  return asciiOnly(impl_->face->family_name);
}

std::string FontFace::styleName() const {
  std::lock_guard lock(impl_->mutex);
  return asciiOnly(impl_->face->style_name);
}

FontTraits FontFace::traits() const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  FontTraits t;
  t.bold = face->style_flags & FT_STYLE_FLAG_BOLD;
  t.italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
  t.monospace = FT_IS_FIXED_WIDTH(face);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    if (os2->usWeightClass >= 600) t.bold = true;
    int cls = (os2->sFamilyClass >> 8) & 0xFF;
    t.serif = cls == 1 || cls == 2 || cls == 3 || cls == 4 || cls == 5 || cls == 7;
    t.script = cls == 10;
  }
  return t;
}

FontMetrics FontFace::metrics() const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  FontMetrics m;
  double em = face->units_per_EM ? face->units_per_EM : 1000;
  m.ascender = face->ascender / em;
  m.descender = face->descender / em;
  m.leading = (face->height - face->ascender + face->descender) / em;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version >= 2 && os2->version != 0xFFFF) {
    // A damaged or made-up table can give any number here; a height outside
    // the em reads as unknown, so nothing placed by it moves by whole sizes.
    const auto withinEm = [](double v) { return v >= 0 && v <= 1 ? v : 0; };
    m.capHeight = withinEm(os2->sCapHeight / em);
    m.xHeight = withinEm(os2->sxHeight / em);
  }
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
    m.windowsLine = (os2->usWinAscent + os2->usWinDescent) / em;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
    m.italicAngle = post->italicAngle / 65536.0;
  return m;
}

double FontFace::advanceOfGlyph(uint32_t glyph) const {
  std::lock_guard lock(impl_->mutex);
  if (glyph >= static_cast<uint32_t>(impl_->face->num_glyphs)) return 0;
  return impl_->advance(glyph);
}

std::optional<uint32_t> FontFace::glyphForChar(uint32_t character) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->glyph(character);
}

double FontFace::advanceOfChar(uint32_t character) const {
  std::atomic<double>* kept = character < Impl::kKeptAdvances ? &impl_->keptAdvances[character] : nullptr;
  if (kept) {
    const double known = kept->load(std::memory_order_relaxed);
    if (!std::isnan(known)) return known;
  }
  std::lock_guard lock(impl_->mutex);
  auto g = impl_->glyph(character);
  const double advance = g ? impl_->advance(*g) : 0;
  if (kept) kept->store(advance, std::memory_order_relaxed);
  return advance;
}

bool FontFace::isType1() const {
  std::lock_guard lock(impl_->mutex);
  const char* format = FT_Get_Font_Format(impl_->face.get());
  return format && std::string_view(format) == "Type 1";
}

std::vector<std::pair<uint32_t, double>> FontFace::characterAdvances() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::pair<uint32_t, double>> advances;
  // Each character of the plane asked as glyphForChar asks, so that a
  // character left out has no glyph; beyond it, the characters the map
  // reaches.
  for (uint32_t c = 0; c <= kLastOfFirstPlane; ++c)
    if (const auto g = impl_->glyph(c)) advances.emplace_back(c, impl_->advance(*g));
  if (!impl_->face->charmap) return advances;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_Next_Char(impl_->face.get(), kLastOfFirstPlane, &index); index != 0;
       c = FT_Get_Next_Char(impl_->face.get(), c, &index)) {
    const auto character = static_cast<uint32_t>(c);
    if (const auto g = impl_->glyph(character)) advances.emplace_back(character, impl_->advance(*g));
  }
  return advances;
}

double FontFace::widthOfString(const std::string& utf8, double size) const {
  std::lock_guard lock(impl_->mutex);
  double sum = 0;
  for (uint32_t cp : decodeUTF8(utf8)) {
    auto g = impl_->glyph(cp);
    if (!g) return 0;
    sum += impl_->advance(*g);
  }
  return sum * size;
}

std::optional<double> FontFace::shapedAdvance(std::u32string_view text, std::string_view language) const {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->shaping) impl_->shaping = ShapingFont::forFace(impl_->face.get());
  if (!*impl_->shaping) return std::nullopt;
  return (*impl_->shaping)->advance(text, language);
}

std::vector<std::string> FontFace::builtinEncodingGlyphNames() const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  if (!FT_HAS_GLYPH_NAMES(face)) return {};
  // FreeType presents a Type 1 or CFF font's own encoding as one of these maps.
  FT_CharMap builtin = nullptr;
  for (FT_Int i = 0; i < face->num_charmaps && !builtin; ++i) {
    FT_Encoding e = face->charmaps[i]->encoding;
    if (e == FT_ENCODING_ADOBE_CUSTOM || e == FT_ENCODING_ADOBE_STANDARD || e == FT_ENCODING_ADOBE_EXPERT ||
        e == FT_ENCODING_ADOBE_LATIN_1)
      builtin = face->charmaps[i];
  }
  if (!builtin) return {};
  FT_CharMap previous = face->charmap;
  if (FT_Set_Charmap(face, builtin) != 0) return {};
  std::vector<std::string> names(256);
  bool any = false;
  for (FT_ULong code = 0; code < 256; ++code) {
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    char name[128] = {};
    if (glyph == 0 || FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0) continue;
    names[code] = asciiOnly(name);
    any = any || !names[code].empty();
  }
  // Other lookups go through the map that was selected before (none is a
  // valid state, which FT_Set_Charmap cannot restore).
  if (previous) FT_Set_Charmap(face, previous);
  else face->charmap = nullptr;
  if (!any) names.clear();
  return names;
}

std::optional<uint32_t> FontFace::unicodeOfGlyphName(const std::string& name) const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  if (name.empty() || !FT_HAS_GLYPH_NAMES(face)) return std::nullopt;
  const FT_UInt glyph = FT_Get_Name_Index(face, const_cast<FT_String*>(name.c_str()));
  if (glyph == 0) return std::nullopt;
  // The map runs from characters to glyphs: the lowest character that
  // reaches the glyph stands for it.
  const Impl::Characters* found = impl_->characters(glyph);
  if (!found) return std::nullopt;
  return found->lowest;
}

std::optional<Path> FontFace::outlineOfGlyphName(const std::string& name) const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  if (name.empty() || !FT_HAS_GLYPH_NAMES(face) || face->units_per_EM == 0) return std::nullopt;
  const FT_UInt glyph = FT_Get_Name_Index(face, const_cast<FT_String*>(name.c_str()));
  if (glyph == 0) return std::nullopt;
  // Unscaled and unhinted: the shape as designed, in font units.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return std::nullopt;
  struct Sink {
    Path path;
    double unit;
    Point at(const FT_Vector* v) const { return {v->x * unit, v->y * unit}; }
  } sink{Path(), 1.0 / face->units_per_EM};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    auto* s = static_cast<Sink*>(user);
    s->path.closeSubpath();
    s->path.moveTo(s->at(to));
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    auto* s = static_cast<Sink*>(user);
    s->path.lineTo(s->at(to));
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<Sink*>(user);
    s->path.quadCurveTo(s->at(control), s->at(to));
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<Sink*>(user);
    s->path.curveTo(s->at(c1), s->at(c2), s->at(to));
    return 0;
  };
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) return std::nullopt;
  sink.path.closeSubpath();
  return std::move(sink.path);
}

std::optional<uint32_t> FontFace::unicodeOfGlyph(uint32_t glyph) const {
  std::lock_guard lock(impl_->mutex);
  const Impl::Characters* found = impl_->characters(glyph);
  return found ? found->text : std::nullopt;
}

std::optional<uint32_t> FontFace::glyphDrawnAs(const FontFace& other, uint32_t glyph, int tolerance) const {
  if (&other == this) return glyph;
  // The other glyph's contours, read under its own lock.
  std::vector<FT_BBox> wanted;
  FT_BBox whole{};
  FT_UShort unitsPerEm = 0;
  short points = 0;
  {
    std::lock_guard lock(other.impl_->mutex);
    const FT_Outline* o = other.impl_->outline(glyph);
    if (!o) return std::nullopt;
    wanted = Impl::contourBoxes(*o);
    points = o->n_points;
    FT_Outline_Get_BBox(const_cast<FT_Outline*>(o), &whole);
    unitsPerEm = other.impl_->face->units_per_EM;
  }
  if (wanted.empty()) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  FT_Face f = impl_->face.get();
  if (unitsPerEm == 0 || f->units_per_EM != unitsPerEm) return std::nullopt;
  if (!impl_->glyphBoxes) {
    auto& index = impl_->glyphBoxes.emplace();
    for (FT_Long g = 1; g < f->num_glyphs; ++g)
      if (const FT_Outline* o = impl_->outline(static_cast<uint32_t>(g))) {
        Impl::GlyphBox entry{static_cast<uint32_t>(g), {}};
        FT_Outline_Get_BBox(const_cast<FT_Outline*>(o), &entry.box);
        index[o->n_contours].push_back(entry);
      }
  }
  auto it = impl_->glyphBoxes->find(static_cast<int>(wanted.size()));
  if (it == impl_->glyphBoxes->end()) return std::nullopt;
  // Of several glyphs drawn alike, the first, unless a later one's
  // character ranks before the first's (a medial yeh the font has for the
  // Farsi yeh, then for Arabic's yeh). A glyph of as many points comes
  // before one of other points in the same boxes (a circle and a square of
  // one box are drawn alike only in their boxes); a subsetter that flattens
  // composite glyphs may leave points out, so the boxes alone still tell.
  struct Found {
    std::optional<uint32_t> glyph;
    std::optional<uint32_t> text;
  } samePoints, sameBoxes;
  for (const Impl::GlyphBox& candidate : it->second) {
    if (!Impl::near(candidate.box, whole, tolerance)) continue;
    const FT_Outline* o = impl_->outline(candidate.glyph);
    if (!o) continue;
    const std::vector<FT_BBox> boxes = Impl::contourBoxes(*o);
    if (boxes.size() != wanted.size() ||
        !std::equal(boxes.begin(), boxes.end(), wanted.begin(),
                    [&](const FT_BBox& a, const FT_BBox& b) { return Impl::near(a, b, tolerance); }))
      continue;
    const Impl::Characters* characters = impl_->characters(candidate.glyph);
    const std::optional<uint32_t> text = characters ? characters->text : std::nullopt;
    Found& found = o->n_points == points ? samePoints : sameBoxes;
    if (!found.glyph || (text && found.text && textRank(*text) < textRank(*found.text)))
      found = {candidate.glyph, text};
  }
  return samePoints.glyph ? samePoints.glyph : sameBoxes.glyph;
}

std::u32string FontFace::textOfGlyphParts(uint32_t glyph) const {
  std::lock_guard lock(impl_->mutex);
  FT_Face f = impl_->face.get();
  // Parts of parts, a few deep: a font's marks are built of a mark or two.
  constexpr int kDepth = 3;
  std::u32string text;
  auto partsOf = [&](auto&& self, uint32_t g, int depth) -> bool {
    if (depth > kDepth || FT_Load_Glyph(f, g, FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        f->glyph->format != FT_GLYPH_FORMAT_COMPOSITE || f->glyph->num_subglyphs == 0)
      return false;
    std::vector<uint32_t> parts;
    for (FT_UInt i = 0; i < f->glyph->num_subglyphs; ++i) {
      FT_Int index = 0, arg1 = 0, arg2 = 0;
      FT_UInt flags = 0;
      FT_Matrix transform;
      if (FT_Get_SubGlyph_Info(f->glyph, i, &index, &flags, &arg1, &arg2, &transform) != 0) return false;
      parts.push_back(static_cast<uint32_t>(index));
    }
    for (uint32_t part : parts) {
      if (const Impl::Characters* found = impl_->characters(part); found && found->text) text += *found->text;
      else if (!self(self, part, depth + 1)) return false;
    }
    return true;
  };
  if (!partsOf(partsOf, glyph, 0)) return {};
  return text;
}

std::u32string FontFace::textOfFormedGlyph(uint32_t glyph) const {
  std::lock_guard lock(impl_->mutex);
  FT_Face f = impl_->face.get();
  if (!impl_->glyphSources) {
    std::string gsub;
    FT_ULong length = 0;
    if (FT_IS_SFNT(f) && FT_Load_Sfnt_Table(f, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0) {
      gsub.resize(length);
      if (FT_Load_Sfnt_Table(f, TTAG_GSUB, 0, reinterpret_cast<FT_Byte*>(gsub.data()), &length) != 0) gsub.clear();
    }
    impl_->glyphSources = ReadGlyphSources(gsub, static_cast<uint32_t>(std::max<FT_Long>(f->num_glyphs, 0)));
  }
  // A form of a form (a lam before alef, from the initial lam, from lam) is
  // read a few steps back at most; each glyph's answer is kept, and a glyph
  // still being read answers nothing, so a table whose substitutions run in
  // a circle ends.
  constexpr int kDepth = 6;
  constexpr size_t kMostCharacters = 16;
  auto rankOf = [](const std::u32string& text) {
    int rank = 0;
    for (char32_t c : text) rank = std::max(rank, textRank(c));
    return rank;
  };
  auto textOf = [&](auto&& self, uint32_t g, int depth) -> std::u32string {
    const Impl::Characters* found = impl_->characters(g);
    std::u32string own;
    if (found && found->text) own.push_back(static_cast<char32_t>(*found->text));
    if (!own.empty() && textRank(own[0]) == 0) return own;
    if (depth > kDepth) return own;
    if (const auto known = impl_->formedTexts.find(g); known != impl_->formedTexts.end()) return known->second;
    impl_->formedTexts[g] = own;
    std::u32string best;
    if (const auto sources = impl_->glyphSources->find(g); sources != impl_->glyphSources->end()) {
      for (const std::vector<uint32_t>& parts : sources->second) {
        std::u32string text;
        for (uint32_t part : parts) {
          const std::u32string partText = self(self, part, depth + 1);
          if (partText.empty() || text.size() + partText.size() > kMostCharacters) {
            text.clear();
            break;
          }
          text += partText;
        }
        if (!text.empty() && (best.empty() || rankOf(text) < rankOf(best))) best = std::move(text);
      }
    }
    // A glyph the map reaches by a letter another language adds to the
    // Arabic alphabet, that the substitutions form from one of Arabic's own
    // (Noto Naskh's word Allah ends in the final heh goal's glyph, formed
    // there from the final heh), reads as Arabic's own letter, as
    // unicodeOfGlyph ranks them.
    if (!own.empty() && (best.empty() || rankOf(best) >= rankOf(own))) best = own;
    impl_->formedTexts[g] = best;
    return best;
  };
  return textOf(textOf, glyph, 0);
}

std::optional<uint32_t> FontFace::glyphOfCID(uint32_t cid) const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  FT_Bool keyed = 0;
  // A bare CFF program is loaded by CID already (FreeType looks the CID up in
  // its charset); only the OpenType wrapper gives glyph numbers of its own.
  if (!FT_IS_SFNT(face) || FT_Get_CID_Is_Internally_CID_Keyed(face, &keyed) != 0 || !keyed) return cid;
  if (!impl_->glyphOfCID) {
    auto& map = impl_->glyphOfCID.emplace();
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
      FT_UInt c = 0;
      if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(g), &c) == 0)
        map.try_emplace(c, static_cast<uint32_t>(g));
    }
  }
  auto it = impl_->glyphOfCID->find(cid);
  if (it == impl_->glyphOfCID->end()) return std::nullopt;
  return it->second;
}

}  // namespace vq::text

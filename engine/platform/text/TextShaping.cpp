#include "platform/text/TextShaping.h"

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/loader/VQSystemLibrary.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq::text {

namespace {

// clang-format off
#define VQ_HARFBUZZ_FUNCTIONS(F) \
  F(hb_ft_face_create_referenced) F(hb_face_get_upem) F(hb_face_get_glyph_count) F(hb_face_destroy) \
  F(hb_font_create) F(hb_font_destroy) \
  F(hb_buffer_create) F(hb_buffer_destroy) F(hb_buffer_clear_contents) F(hb_buffer_add_utf32) \
  F(hb_buffer_guess_segment_properties) F(hb_buffer_allocation_successful) F(hb_buffer_get_glyph_positions) \
  F(hb_shape) F(hb_unicode_funcs_get_default) F(hb_unicode_script) F(hb_language_from_string) \
  F(hb_buffer_set_language) F(hb_buffer_set_script)
// clang-format on
VQ_SYSTEM_LIBRARY(HarfBuzzLibrary, harfbuzzTable, VQ_HARFBUZZ_SONAME, VQ_HARFBUZZ_FUNCTIONS)

// The library's table, or nullptr on a system without it: text that needs
// shaping is then measured as no shaping can tell, and said to be so.
const HarfBuzzLibrary* harfbuzz() {
  static const HarfBuzzLibrary* const table = []() -> const HarfBuzzLibrary* {
    try {
      return &harfbuzzTable();
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }();
  return table;
}

// The scripts whose glyphs depend on their neighbours, as ranges of code
// points in rising order.
struct Range {
  char32_t first, last;
};
constexpr Range kShapedRanges[] = {
    {0x0590, 0x08FF},    // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic and Arabic's extensions
    {0x0900, 0x0DFF},    // the Indic scripts, Devanagari to Sinhala
    {0x0E00, 0x0FFF},    // Thai, Lao, Tibetan
    {0x1000, 0x109F},    // Myanmar
    {0x1100, 0x11FF},    // Hangul letters that join into syllables
    {0x1700, 0x18AF},    // the Philippine scripts, Khmer, Mongolian
    {0x1900, 0x1AAF},    // Limbu to Tai Tham
    {0x1B00, 0x1CBF},    // Balinese to Ol Chiki
    {0xA800, 0xAAFF},    // Syloti Nagri to Tai Viet
    {0xABC0, 0xABFF},    // Meetei Mayek
    {0xFB1D, 0xFDFF},    // Hebrew and Arabic presentation forms
    {0xFE70, 0xFEFE},    // Arabic presentation forms
    {0x10A00, 0x10AFF},  // Kharoshthi, Manichaean and their kin
    {0x10B80, 0x10BAF},  // Psalter Pahlavi
    {0x10D00, 0x10D3F},  // Hanifi Rohingya
    {0x10F30, 0x10FFF},  // Sogdian to Elymaic
    {0x11000, 0x11FFF},  // Brahmi and the Brahmic scripts after it
    {0x1E900, 0x1E95F},  // Adlam
};

// A combining mark: it takes its place from the letter before it, and says
// nothing alone of the script around it.
bool isMark(char32_t c) {
  const int8_t type = icu().u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool isAssigned(char32_t c) { return icu().u_charType(static_cast<UChar32>(c)) != U_UNASSIGNED; }

// The scripts whose letters join, as ranges of code points in rising order.
constexpr Range kJoiningRanges[] = {
    {0x0620, 0x064A},    // Arabic letters
    {0x066E, 0x06D3},    // further Arabic letters
    {0x06D5, 0x06D5},    // Arabic letter ae
    {0x06EE, 0x06EF},    // Arabic letters dal and reh with inverted v
    {0x06FA, 0x06FF},    // further Arabic letters
    {0x0710, 0x074F},    // Syriac
    {0x0750, 0x077F},    // Arabic supplement
    {0x07CA, 0x07EA},    // N'Ko letters
    {0x0840, 0x0858},    // Mandaic letters
    {0x0860, 0x086A},    // Syriac supplement
    {0x0870, 0x08C9},    // Arabic extended letters
    {0x1820, 0x18AA},    // Mongolian letters
    {0xFB50, 0xFDFF},    // Arabic presentation forms
    {0xFE70, 0xFEFC},    // Arabic presentation forms
    {0x10AC0, 0x10AFF},  // Manichaean
    {0x10B80, 0x10BAF},  // Psalter Pahlavi
    {0x10D00, 0x10D23},  // Hanifi Rohingya letters
    {0x10F30, 0x10F54},  // Sogdian letters
    {0x1E900, 0x1E943},  // Adlam letters
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c) {
  const auto* it = std::lower_bound(std::begin(ranges), std::end(ranges), c,
                                    [](const Range& r, char32_t value) { return r.last < value; });
  return it != std::end(ranges) && it->first <= c;
}

// Whether a character of the text other than a mark (a letter, a digit, a
// sign) lies in the ranges, or the text is marks of the ranges alone (a
// piece of a word the page drew apart). A mark or an unassigned code of the
// ranges among letters of other scripts (text read through a wrong map)
// makes none of them shaped.
template <size_t N>
bool holdsAny(std::string_view utf8, const Range (&ranges)[N]) {
  // The first code point of the ranges (U+0590) starts with this byte; text
  // of smaller bytes alone holds none.
  constexpr unsigned char kFirstLeadByte = 0xD6;
  if (std::none_of(utf8.begin(), utf8.end(), [](char b) { return static_cast<unsigned char>(b) >= kFirstLeadByte; }))
    return false;
  bool letter = false, marksOnly = true;
  visitUTF8(utf8, [&](uint32_t code) {
    const auto c = static_cast<char32_t>(code);
    const bool inside = inRanges(ranges, c);
    if (inside && isAssigned(c) && !isMark(c)) letter = true;
    if (!(inside && isMark(c)) && c != U' ') marksOnly = false;
    return !letter;
  });
  return letter || marksOnly;
}

}  // namespace

bool NeedsShaping(std::string_view utf8) { return holdsAny(utf8, kShapedRanges); }

bool HasJoiningLetters(std::string_view utf8) { return holdsAny(utf8, kJoiningRanges); }

namespace {

// The script a CJK language is written in (its primary subtag), or none.
hb_script_t writingOf(std::string_view language) {
  const std::string_view primary = language.substr(0, language.find_first_of("-_"));
  const auto is = [&](std::string_view code) {
    return primary.size() == code.size() &&
           std::equal(primary.begin(), primary.end(), code.begin(), [](char a, char b) {
             return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
  };
  if (is("ko")) return HB_SCRIPT_HANGUL;
  if (is("ja")) return HB_SCRIPT_HIRAGANA;
  if (is("zh")) return HB_SCRIPT_HAN;
  return HB_SCRIPT_INVALID;
}

}  // namespace

struct ShapingFont::Impl {
  const HarfBuzzLibrary& hb;
  hb_font_t* font = nullptr;
  hb_buffer_t* buffer = nullptr;
  double unitsPerEm = 0;

  explicit Impl(const HarfBuzzLibrary& library) : hb(library) {}
  ~Impl() {
    if (buffer) hb.hb_buffer_destroy(buffer);
    if (font) hb.hb_font_destroy(font);
  }

  // The summed advances of one stretch of one script, in font units.
  std::optional<double> shape(std::u32string_view stretch, hb_language_t language, hb_script_t script) {
    hb.hb_buffer_clear_contents(buffer);
    hb.hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(stretch.data()), static_cast<int>(stretch.size()),
                           0, static_cast<int>(stretch.size()));
    if (language) hb.hb_buffer_set_language(buffer, language);
    if (script != HB_SCRIPT_INVALID) hb.hb_buffer_set_script(buffer, script);
    hb.hb_buffer_guess_segment_properties(buffer);
    hb.hb_shape(font, buffer, nullptr, 0);
    if (!hb.hb_buffer_allocation_successful(buffer)) return std::nullopt;
    unsigned int count = 0;
    const hb_glyph_position_t* positions = hb.hb_buffer_get_glyph_positions(buffer, &count);
    if (count > 0 && !positions) return std::nullopt;
    double sum = 0;
    for (unsigned int i = 0; i < count; ++i) sum += positions[i].x_advance;
    return sum;
  }
};

ShapingFont::ShapingFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ShapingFont::~ShapingFont() = default;

std::unique_ptr<ShapingFont> ShapingFont::forFace(FT_FaceRec_* face) {
  // A bare Type 1 or CFF font has none of the tables that shaping reads.
  if (!face || !FT_IS_SFNT(face)) return nullptr;
  const HarfBuzzLibrary* hb = harfbuzz();
  if (!hb) return nullptr;
  auto impl = std::make_unique<Impl>(*hb);
  // The face reads its tables through FreeType and keeps a reference to the
  // FreeType face, which it lets go when it goes.
  hb_face_t* hbFace = hb->hb_ft_face_create_referenced(face);
  if (!hbFace) return nullptr;
  const unsigned int upem = hb->hb_face_get_upem(hbFace);
  const unsigned int glyphs = hb->hb_face_get_glyph_count(hbFace);
  // The font holds its own reference to the face; its scale is the face's
  // units per em, so advances come in font units.
  impl->font = hb->hb_font_create(hbFace);
  hb->hb_face_destroy(hbFace);
  impl->buffer = hb->hb_buffer_create();
  if (!impl->font || !impl->buffer || !hb->hb_buffer_allocation_successful(impl->buffer) || upem == 0 || glyphs == 0)
    return nullptr;
  impl->unitsPerEm = upem;
  return std::unique_ptr<ShapingFont>(new ShapingFont(std::move(impl)));
}

std::optional<double> ShapingFont::advance(std::u32string_view text, std::string_view language) {
  Impl& s = *impl_;
  const hb_language_t tag =
      language.empty() ? nullptr : s.hb.hb_language_from_string(language.data(), static_cast<int>(language.size()));
  // Blanks, digits and punctuation alone have no script of their own: a word
  // processor sets them in the script of the text around them, which for a
  // CJK language is the language's own.
  const hb_script_t languageScript = writingOf(language);
  hb_unicode_funcs_t* unicode = s.hb.hb_unicode_funcs_get_default();
  // Stretches of one script: characters common to every script (blanks,
  // digits, punctuation) and marks go with the script around them.
  const auto scriptOf = [&](char32_t c) {
    const hb_script_t script = s.hb.hb_unicode_script(unicode, c);
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN
               ? HB_SCRIPT_INVALID
               : script;
  };
  double sum = 0;
  size_t start = 0;
  hb_script_t current = HB_SCRIPT_INVALID;
  for (size_t i = 0; i <= text.size(); ++i) {
    const hb_script_t script = i < text.size() ? scriptOf(text[i]) : HB_SCRIPT_INVALID;
    if (i < text.size() && (script == HB_SCRIPT_INVALID || current == HB_SCRIPT_INVALID || script == current)) {
      if (script != HB_SCRIPT_INVALID) current = script;
      continue;
    }
    if (i > start) {
      const auto width = s.shape(text.substr(start, i - start), tag,
                                 current == HB_SCRIPT_INVALID ? languageScript : HB_SCRIPT_INVALID);
      if (!width) return std::nullopt;
      sum += *width;
    }
    start = i;
    current = script;
  }
  return sum / s.unitsPerEm;
}

}  // namespace vq::text

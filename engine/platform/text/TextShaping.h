#pragma once
// Text whose glyphs a layout engine chooses from their neighbours (Arabic
// letters join and take contextual forms, Indic consonants form conjuncts,
// marks stand on their letters and take no room) comes out of a word
// processor at the width its shaped glyphs give, not at the sum of its
// characters' own advances. Such text is shaped with HarfBuzz, which is
// opened on first use (platform/loader), the first time a text needs it: a
// conversion whose text needs no shaping never loads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct FT_FaceRec_;

namespace vq::text {

// True when the text's width depends on shaping: it holds a letter of a
// script that joins or reorders (Hebrew, Arabic, Syriac, Thaana, N'Ko, the
// Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian and their
// kin), or is marks of such a script alone. Text of the Latin, Greek and
// Cyrillic alphabets, and CJK text, needs none (their fonts give combining
// marks no advance of their own); the answer for them costs a scan of the
// bytes.
bool NeedsShaping(std::string_view utf8);

// True when the text holds a letter of a script whose letters join one
// another (Arabic, Syriac, N'Ko, Mongolian and their kin): room added
// between such letters stretches or breaks their joins.
bool HasJoiningLetters(std::string_view utf8);

// A FreeType face seen through HarfBuzz. The face is FreeType's, and neither
// is safe from two threads at once: its owner holds the face's lock around
// every call.
class ShapingFont {
 public:
  // nullptr when the face has no OpenType tables to shape with, or HarfBuzz
  // cannot be loaded on this system.
  static std::unique_ptr<ShapingFont> forFace(FT_FaceRec_* face);
  ~ShapingFont();
  ShapingFont(const ShapingFont&) = delete;
  ShapingFont& operator=(const ShapingFont&) = delete;

  // The advance of a text shaped as it is read (logical order), at size 1.
  // Each stretch of one script is shaped in that script's direction, with
  // the font's default features and, for a language (a BCP 47 tag such as
  // "ko-KR"), the forms the font has for it: a CJK face sets a Korean blank
  // and Korean punctuation wider than its default ones. nullopt when
  // shaping fails.
  std::optional<double> advance(std::u32string_view text, std::string_view language = {});

 private:
  struct Impl;
  explicit ShapingFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq::text

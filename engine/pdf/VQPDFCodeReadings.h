#pragma once
// What each code of a one-byte or two-byte font shows, kept once read: the
// glyphs of a document show a few dozen codes of a font thousands of times,
// and a code reads the same at every showing. Belongs to one thread, with
// its font cache.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vq {

class VQPDFFont;
class Path;

// One character code as a glyph reports it: the bytes it takes, how many
// UTF-16 units it reads as (unusual maps fixed), whether it is the one-byte
// code 32, its advance in text space before the font size, and its text.
struct VQPDFCodeReading {
  size_t used = 1;
  int uLen = 0;
  bool isSpace = false;
  float dx = 0, dy = 0;
  std::string text;
  // The outline of a glyph that is a piece of a picture, not text (owned by
  // the font); null for any other.
  const Path* picture = nullptr;
};

class VQPDFCodeReadings {
 public:
  struct Font {
    // Held weakly, with its address: a font that went is no longer found,
    // and none made where it was is taken for it.
    std::weak_ptr<const VQPDFFont> font;
    const VQPDFFont* address = nullptr;
    std::array<std::optional<VQPDFCodeReading>, 256> codes;
    // A two-byte font's codes, by their two bytes.
    std::unordered_map<uint16_t, VQPDFCodeReading> twoByteCodes;
    // The reading of a two-byte code, kept once `read` made it; null where
    // kMostTwoByteCodes are kept already (the caller reads it anew). A page
    // of Chinese shows some thousands of characters of a font; a page that
    // shows every code of the fonts kept would otherwise keep each.
    static constexpr size_t kMostTwoByteCodes = 8192;
    template <class Read>
    const VQPDFCodeReading* twoByteCode(uint16_t code, Read&& read) {
      if (const auto it = twoByteCodes.find(code); it != twoByteCodes.end()) return &it->second;
      if (twoByteCodes.size() >= kMostTwoByteCodes) return nullptr;
      return &twoByteCodes.emplace(code, read()).first->second;
    }
  };
  // The readings of `font`'s codes, empty at first. Shared, so that a report
  // that shows text of its own (a glyph drawn by a procedure) leaves the
  // readings of the string being shown in place.
  std::shared_ptr<Font> of(const std::shared_ptr<VQPDFFont>& font);

 private:
  // The fonts last shown, the latest first.
  static constexpr size_t kFontsKept = 32;
  std::vector<std::shared_ptr<Font>> fonts_;
};

}  // namespace vq

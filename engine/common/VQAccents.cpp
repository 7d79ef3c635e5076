#include "common/VQAccents.h"

#include <utility>

#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {

namespace {

// The one character of `text`, or 0 when it holds none or more than one.
char32_t onlyCharacter(std::string_view text) {
  char32_t c = 0;
  if (text.empty() || text::decodeUTF8At(text, 0, &c) != text.size()) return 0;
  return c;
}

// An accent sits on a letter when this much of the narrower of the two lies
// over the other along the line: an accent of its own beside a letter (a
// prime, a quote) touches it at most by a kern.
constexpr double kLeastOverlapShare = 0.5;
// And when their boxes share this much of the lower one's height: a raised
// accent is set a few points over its capital, its box still on that line.
constexpr double kLeastLineShare = 0.4;

}  // namespace

char32_t VQCombiningAccent(char32_t c) {
  // Grave, acute, circumflex, tilde, macron, breve, dot above, dieresis,
  // ring, double acute, caron, cedilla, ogonek.
  static constexpr std::pair<char32_t, char32_t> kAccents[] = {
      {0x60, 0x300}, {0xB4, 0x301},  {0x2C6, 0x302}, {0x2DC, 0x303}, {0xAF, 0x304}, {0x2D8, 0x306}, {0x2D9, 0x307},
      {0xA8, 0x308}, {0x2DA, 0x30A}, {0x2DD, 0x30B}, {0x2C7, 0x30C}, {0xB8, 0x327}, {0x2DB, 0x328},
  };
  if (c == kVQLetterStroke) return c;
  for (const auto& [spacing, combining] : kAccents)
    if (spacing == c) return combining;
  return 0;
}

bool VQIsAccentGlyphOfFewBytes(std::string_view text) { return VQCombiningAccent(onlyCharacter(text)) != 0; }

bool VQIsLetterStroke(std::string_view text) { return onlyCharacter(text) == kVQLetterStroke; }

double VQAccentOverlap(const VQGlyphSpan& accent, const VQGlyphSpan& letter) {
  const double along = std::min(accent.right, letter.right) - std::max(accent.left, letter.left);
  const double narrower = std::min(accent.right - accent.left, letter.right - letter.left);
  if (!(narrower > 0) || !(along >= kLeastOverlapShare * narrower)) return 0;
  const double across = std::min(accent.bottom, letter.bottom) - std::max(accent.top, letter.top);
  const double lower = std::min(accent.bottom - accent.top, letter.bottom - letter.top);
  if (!(lower > 0) || !(across >= kLeastLineShare * lower)) return 0;
  return along;
}

std::string VQAccentedLetter(std::string_view letter, std::string_view accent, bool nearer) {
  const char32_t mark = VQCombiningAccent(onlyCharacter(accent));
  if (!mark || letter.empty()) return {};
  const auto& icu = text::icu();
  if (mark == kVQLetterStroke) {
    const char32_t base = onlyCharacter(letter);
    if (base != U'l' && base != U'L') return {};
    std::string out;
    text::appendUTF8(out, base == U'l' ? 0x142 : 0x141);
    return out;
  }
  // The letter apart from the accents it has already, then this one nearest
  // the letter or furthest from it, composed again.
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = icu.unorm2_getNFDInstance(&status);
  const UNormalizer2* nfc = icu.unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return {};
  const std::u16string given = text::utf16FromUTF8(letter);
  UChar parts[32];
  int32_t n = icu.unorm2_normalize(nfd, reinterpret_cast<const UChar*>(given.data()),
                                   static_cast<int32_t>(given.size()), parts, 30, &status);
  // A spacing accent is no letter, though some count as modifier letters.
  if (U_FAILURE(status) || n <= 0 || U16_IS_SURROGATE(parts[0]) || !icu.u_isalpha(parts[0]) ||
      VQCombiningAccent(parts[0]))
    return {};
  for (int32_t k = 1; k < n; ++k)
    if (icu.u_charType(parts[k]) != U_NON_SPACING_MARK) return {};
  // An accent over a dotless i or j stands where the dot was.
  if (parts[0] == 0x131) parts[0] = u'i';
  if (parts[0] == 0x237) parts[0] = u'j';
  const auto m = static_cast<UChar>(mark);
  if (nearer) {
    std::copy_backward(parts + 1, parts + n, parts + n + 1);
    parts[1] = m;
  } else {
    parts[n] = m;
  }
  ++n;
  UChar composed[32];
  const int32_t c = icu.unorm2_normalize(nfc, parts, n, composed, 32, &status);
  if (U_FAILURE(status) || c <= 0) return {};
  return text::utf8FromUTF16(std::u16string_view(reinterpret_cast<const char16_t*>(composed), static_cast<size_t>(c)));
}

}  // namespace vq

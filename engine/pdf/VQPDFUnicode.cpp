#include "pdf/VQPDFUnicode.h"

#include <cstring>

#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {

size_t mapUTF8(uint32_t u, char* buf, size_t bufSize) {
  // Surrogate values are not refused here: they come out in their
  // three-byte form.
  char bytes[4];
  const size_t n = text::encodeUTF8(u, bytes);
  if (n == 0 || n > bufSize) return 0;
  std::memcpy(buf, bytes, n);
  return n;
}

bool IsWhiteSpace(uint16_t u) {
  switch (u) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x180E:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return false;
  }
}

void FixUnusualUnicodeMap(uint32_t* units, int* count) {
  if (*count == 3 && units[0] == 0x002D && units[1] == 0x00AD && units[2] == 0x2010) {
    units[0] = 0x2010;
    *count = 1;
  } else if (*count == 4 && units[0] == 0x0009 && units[1] == 0x000D && units[2] == 0x0020 && units[3] == 0x00A0) {
    units[0] = 0x0020;
    *count = 1;
  }
}

namespace {

bool IsPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }

bool IsRadical(char32_t c) { return c >= 0x2E80 && c <= 0x2FDF; }

// A form a glyph's text may name instead of the letters it shows.
bool IsGlyphForm(char32_t c) { return IsPresentationForm(c) || IsRadical(c); }

// The compatibility decomposition of one presentation form or radical,
// composed again (a lam-alef with madda gives lam and alef with madda); the
// form itself when it has none (most supplementary radicals). A spacing form of a mark (fatha on its own, U+FE76)
// gives the mark alone: the glyph shows it over the letter before it.
void AppendPlainLetters(std::string& out, char32_t c) {
  const auto& icu = text::icu();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = icu.unorm2_getNFKCInstance(&status);
  UChar source[2];
  int32_t length = 0;
  U16_APPEND_UNSAFE(source, length, static_cast<UChar32>(c));
  UChar plain[32];
  const int32_t n = U_SUCCESS(status) ? icu.unorm2_normalize(nfkc, source, length, plain, 32, &status) : 0;
  if (U_FAILURE(status) || n <= 0) {
    text::appendUTF8(out, c);
    return;
  }
  std::u16string_view letters(reinterpret_cast<const char16_t*>(plain), static_cast<size_t>(n));
  if (letters.size() > 1 && letters[0] == u' ' && icu.u_charType(letters[1]) == U_NON_SPACING_MARK)
    letters.remove_prefix(1);
  out += text::utf8FromUTF16(letters);
}

}  // namespace

namespace {

// The blocks of the scripts whose marks and vowel signs are glyphs of their
// own: Hebrew (its points) and Arabic (its vowel marks), the Indic scripts to
// Sinhala, Thai, Lao, Tibetan, Myanmar, Khmer.
bool InClusterScript(char32_t c) {
  return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x0FFF) ||
         (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF);
}

bool IsMark(char32_t c) {
  const int8_t type = text::icu().u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool IsBeforeBase(char32_t c) {
  return text::icu().u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_INDIC_POSITIONAL_CATEGORY) == U_INPC_LEFT;
}

}  // namespace

ClusterPart ClusterPartOf(const std::string& text) {
  // Every character of these scripts takes two bytes led by 0xD6 to 0xDD
  // (Hebrew, Arabic), or three led by 0xE0 or 0xE1.
  if (text.size() < 2) return ClusterPart::Other;
  const auto lead2 = static_cast<unsigned char>(text[text.size() - 2]);
  const auto lead3 = text.size() >= 3 ? static_cast<unsigned char>(text[text.size() - 3]) : 0;
  const size_t width = lead2 >= 0xD6 && lead2 <= 0xDD ? 2 : (lead3 == 0xE0 || lead3 == 0xE1) ? 3 : 0;
  if (width == 0) return ClusterPart::Other;
  char32_t last = 0;
  if (text::decodeUTF8At(text, text.size() - width, &last) != width || !InClusterScript(last))
    return ClusterPart::Other;
  bool allMarks = true, beforeBase = true;
  text::visitUTF8(text, [&](uint32_t c) {
    allMarks = allMarks && IsMark(c);
    beforeBase = beforeBase && IsBeforeBase(c);
    return allMarks;
  });
  if (allMarks) return beforeBase ? ClusterPart::BeforeBase : ClusterPart::Marks;
  // A virama (combining class 9) joins the letter before it to the next.
  if (text::icu().u_getCombiningClass(static_cast<UChar32>(last)) == 9) return ClusterPart::Joining;
  return ClusterPart::Letter;
}

void PlainLettersOfGlyphForms(std::string& text) {
  // Every presentation form is three bytes led by 0xEF, every radical three
  // led by 0xE2.
  if (text.find_first_of("\xEF\xE2") == std::string::npos) return;
  bool any = false;
  text::visitUTF8(text, [&](uint32_t c) { return !(any = IsGlyphForm(c)); });
  if (!any) return;
  std::string out;
  out.reserve(text.size() + 8);
  text::visitUTF8(text, [&](uint32_t c) {
    if (IsGlyphForm(c)) AppendPlainLetters(out, c);
    else text::appendUTF8(out, c);
    return true;
  });
  text = std::move(out);
}

}  // namespace vq

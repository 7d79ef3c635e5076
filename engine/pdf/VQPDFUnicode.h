#pragma once
// Unicode helpers of the text operators.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vq {

// UTF-8 form of a code point into buf; the byte count, 0 above U+10FFFF or
// when the buffer is too small.
size_t mapUTF8(uint32_t codePoint, char* buf, size_t bufSize);
// White space that a single-character code is shown as (and spaced as): the
// ASCII controls 9..13, space, NEL, NBSP and the Unicode space separators
// 0x1680, 0x180E, 0x2000..0x2004, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F,
// 0x205F, 0x3000.
bool IsWhiteSpace(uint16_t unit);
// Two odd ToUnicode mappings seen in real fonts: hyphen-minus + soft hyphen +
// hyphen (a hyphen glyph mapped to every hyphen) becomes U+2010, and tab + CR
// + space + NBSP (a space glyph mapped to every blank) becomes a space.
void FixUnusualUnicodeMap(uint32_t* units, int* count);
// A glyph's text in the letters a reader searches for: Arabic presentation
// forms (U+FB50 to U+FDFF, U+FE70 to U+FEFF), which some producers map the
// shaped glyphs of a word to (an initial beh, a lam-alef ligature), become
// the plain letters they show (their compatibility decomposition, a
// ligature its letters in reading order); a Kangxi radical (U+2F00 to
// U+2FDF) or a supplementary CJK radical (U+2E80 to U+2EFF) that is the same
// glyph as an ideograph becomes the ideograph (CJK fonts map both to one
// glyph, and producers that read a glyph's character back from the font's
// character map may name the radical for the ideograph the text has). Other
// text is left as it is.
void PlainLettersOfGlyphForms(std::string& text);

// How a glyph's text stands in a cluster of a script that sets its vowel
// signs and marks as glyphs of their own (Thai, Lao, the Indic scripts,
// Tibetan, Myanmar, Khmer), which a page may paint at their own places
// rather than in the order they are read.
enum class ClusterPart : uint8_t {
  Other,      // text of no such script, or that takes nothing after it
  Letter,     // ends in a letter of such a script, which marks may follow
  Joining,    // a letter with its virama: the next letter goes on the cluster
  Marks,      // marks alone (above, below, after a letter), read after it
  BeforeBase  // a vowel sign read after its letter but painted before it
};
ClusterPart ClusterPartOf(const std::string& text);

}  // namespace vq

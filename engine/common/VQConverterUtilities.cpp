#include "common/VQConverterUtilities.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/text/FaceAdvances.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/SpellingDictionaries.h"
#include "platform/text/TextShaping.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {

namespace {

// Width of one line at a size: each character in the font when it has the
// glyph, else in an installed face that has it (a text is still laid out
// when its font lacks some characters, in whatever face stands in for them),
// else nothing.
// The advances (in ems) of characters in faces, remembered per thread, with
// -1 for a character the face lacks. Measuring goes through the same few
// faces and characters again and again, and asking a face takes its lock,
// on which page threads would otherwise queue. `generation` is the installed
// fonts' generation: faces of an earlier one may be gone. The cache holds
// the faces it answers for, so a face that goes cannot leave its answers to
// another one loaded at the same address.
double cachedAdvance(const std::shared_ptr<text::FontFace>& font, uint32_t c, unsigned generation) {
  thread_local unsigned cachedGeneration = 0;
  thread_local std::map<std::shared_ptr<text::FontFace>, std::unordered_map<uint32_t, double>> cache;
  if (generation != cachedGeneration) {
    cache.clear();
    cachedGeneration = generation;
  }
  auto& advances = cache[font];
  auto it = advances.find(c);
  if (it == advances.end()) it = advances.emplace(c, font->glyphForChar(c) ? font->advanceOfChar(c) : -1.0).first;
  return it->second;
}

double lineWidth(const std::shared_ptr<text::FontFace>& font, const std::string& line, double size) {
  const unsigned generation = text::InstalledFonts::generation();
  double sum = 0;
  text::visitUTF8(line, [&](uint32_t c) {
    if (const double advance = cachedAdvance(font, c, generation); advance >= 0) {
      sum += advance;
      return true;
    }
    auto standIn = text::InstalledFonts::findCovering(c);
    if (!standIn) return true;
    if (auto loaded = text::InstalledFonts::load(*standIn)) sum += loaded->advanceOfChar(c);
    return true;
  });
  return sum * size;
}

// The widest line of a text as lineWidth measures it, from the kept table of
// advances of the font's face (FaceAdvances.h): opening a Type 1 face costs
// a short conversion more than its measuring. nullopt where the face itself
// must answer (no table, or a character the table cannot tell of).
std::optional<double> widthFromKeptAdvances(const std::string& text, const std::string& fontName, double size) {
  thread_local text::PerThreadFontAnswers<std::shared_ptr<const text::FaceAdvances>> tables;
  const auto& table = tables.get(fontName, [&]() -> std::shared_ptr<const text::FaceAdvances> {
    const auto face = text::InstalledFonts::findExact(fontName);
    return face ? text::InstalledFaceAdvances(*face) : nullptr;
  });
  if (!table) return std::nullopt;
  double widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    double sum = 0;
    const bool held = text::visitUTF8(std::string_view(text).substr(start, end - start), [&](uint32_t c) {
      const std::optional<double> advance = table->advance(c);
      if (!advance) return false;
      if (*advance >= 0) {
        sum += *advance;
        return true;
      }
      // As lineWidth takes a character the font lacks.
      auto standIn = text::InstalledFonts::findCovering(c);
      if (!standIn) return true;
      if (auto loaded = text::InstalledFonts::load(*standIn)) sum += loaded->advanceOfChar(c);
      return true;
    });
    if (!held) return std::nullopt;
    widest = std::max(widest, sum * size);
    start = end + 1;
  }
  return widest;
}

// A mark set on the letter before it, or a joiner between two letters.
bool joinsLetterBefore(char32_t c) {
  const int8_t type = text::icu().u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_FORMAT_CHAR;
}

// Width of one line that needs shaping, at a size. The line is cut where
// the face that draws it changes (the font where it has the character, else
// the face that stands in, as lineWidth takes them; a mark or joiner stays
// with the letter before it), and each stretch is shaped in its face; a
// character no face has takes no room. nullopt when a face cannot shape.
std::optional<double> shapedLineWidth(const std::shared_ptr<text::FontFace>& font, std::u32string_view line,
                                      double size, std::string_view language) {
  const unsigned generation = text::InstalledFonts::generation();
  double sum = 0;
  std::shared_ptr<text::FontFace> face;
  size_t start = 0;
  const auto flush = [&](size_t end) {
    if (!face || end <= start) return true;
    const auto advance = face->shapedAdvance(line.substr(start, end - start), language);
    if (advance) sum += *advance;
    return advance.has_value();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char32_t c = line[i];
    std::shared_ptr<text::FontFace> drawing;
    if (cachedAdvance(font, c, generation) >= 0) {
      drawing = font;
    } else if (face && (cachedAdvance(face, c, generation) >= 0 || joinsLetterBefore(c))) {
      drawing = face;
    } else if (auto standIn = text::InstalledFonts::findCovering(c)) {
      drawing = text::InstalledFonts::load(*standIn);
    }
    if (drawing == face) continue;
    if (!flush(i)) return std::nullopt;
    face = std::move(drawing);
    start = i;
  }
  if (!flush(line.size())) return std::nullopt;
  return sum * size;
}

// The overlap's width and height; either is <= 0 when the rectangles do not overlap.
Size overlap(const Rect& ra, const Rect& rb) {
  Rect a = RectStandardize(ra), b = RectStandardize(rb);
  double w = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width) - std::max(a.origin.x, b.origin.x);
  double h = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height) - std::max(a.origin.y, b.origin.y);
  return SizeMake(w, h);
}

}  // namespace

bool VQConverterUtilities::isBlankString(const std::optional<std::string>& s) {
  if (!s) return true;
  // The layouts ask this of every run; most answers come at its first character.
  return text::visitUTF8(*s, [](uint32_t cp) {
    // ASCII's blanks are its white space and control characters, all at or
    // below the space but DEL: answered without the Unicode library, which a
    // text of ASCII alone then never has to load.
    if (cp < 0x80) return cp <= 0x20 || cp == 0x7F;
    int8_t type = text::icu().u_charType(static_cast<UChar32>(cp));
    // Control characters include the invisible format ones (zero-width space, BOM).
    return text::icu().u_isUWhiteSpace(static_cast<UChar32>(cp)) || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
           type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
  });
}

bool VQConverterUtilities::IsFullWidthCharacter(const std::string& s) {
  if (s.empty()) return false;
  // A lone invalid byte cannot be converted either: both count as full width.
  return static_cast<unsigned char>(s[0]) >= 0x80;
}

bool VQConverterUtilities::BreaksWithoutBlank(char32_t c) {
  if (c < 0x0E00) return false;
  // Ideographic and full-width punctuation, vertical forms, full- and
  // half-width forms (the Latin letters among the last count too: a line of
  // them is set like the text around them).
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  UErrorCode status = U_ZERO_ERROR;
  switch (text::icu().uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_HANGUL:
    case USCRIPT_YI:
    case USCRIPT_THAI:
    case USCRIPT_LAO:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR:
    case USCRIPT_TIBETAN:
      return U_SUCCESS(status);
    default:
      return false;
  }
}

namespace {

bool isBlank(char32_t c) { return text::icu().u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool isLetter(char32_t c) {
  const auto type = text::icu().u_charType(static_cast<UChar32>(c));
  return text::icu().u_isalpha(static_cast<UChar32>(c)) || type == U_NON_SPACING_MARK ||
         type == U_COMBINING_SPACING_MARK;
}
bool isCapital(char32_t c) {
  const auto type = text::icu().u_charType(static_cast<UChar32>(c));
  return type == U_UPPERCASE_LETTER || type == U_TITLECASE_LETTER;
}
bool isDigit(char32_t c) { return text::icu().u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

// At most this many words of each line tell the text's language.
constexpr size_t kLanguageWords = 12;

// The words (runs of two letters or more) of `text`, the last `most` of them
// when `fromEnd`, else the first; the run that `skip` starts is left out.
void addWords(std::u32string_view text, size_t most, bool fromEnd, size_t skip, std::vector<std::u32string>& out) {
  std::vector<std::u32string> words;
  for (size_t i = 0; i < text.size();) {
    if (!isLetter(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && isLetter(text[i])) ++i;
    if (start != skip && i - start >= 2) words.emplace_back(text.substr(start, i - start));
  }
  const size_t n = std::min(most, words.size());
  const auto first = fromEnd ? words.end() - static_cast<std::ptrdiff_t>(n) : words.begin();
  out.insert(out.end(), std::make_move_iterator(first),
             std::make_move_iterator(first + static_cast<std::ptrdiff_t>(n)));
}

// The word in small letters, its hyphens hyphen-minus.
std::u32string smallLetters(std::u32string_view word) {
  std::u32string out(word);
  for (char32_t& c : out)
    c = c == U'\u2010' ? U'-' : static_cast<char32_t>(text::icu().u_tolower(static_cast<UChar32>(c)));
  return out;
}

}  // namespace

void VQTextWords::addLine(std::u32string_view line) {
  for (size_t i = 0; i < line.size();) {
    if (!isLetter(line[i])) {
      ++i;
      continue;
    }
    // Letters, and a hyphen between letters.
    const size_t start = i;
    const auto inner = [&](size_t k) {
      return (line[k] == U'-' || line[k] == U'\u2010') && k + 1 < line.size() && isLetter(line[k + 1]);
    };
    while (i < line.size() && (isLetter(line[i]) || inner(i))) ++i;
    words_.insert(smallLetters(line.substr(start, i - start)));
  }
}

bool VQTextWords::uses(std::u32string_view word) const { return words_.count(smallLetters(word)) > 0; }

VQConverterUtilities::HyphenJoin VQConverterUtilities::LineEndHyphenJoin(std::u32string_view lineEnd,
                                                                         std::u32string_view nextLine, bool inTableCell,
                                                                         const VQTextWords* textWords) {
  return LineEndHyphenJoin(lineEnd, nextLine, inTableCell, textWords, text::SpellingDictionaries::installed());
}

VQConverterUtilities::HyphenJoin VQConverterUtilities::LineEndHyphenJoin(std::u32string_view lineEnd,
                                                                         std::u32string_view nextLine, bool inTableCell,
                                                                         const VQTextWords* textWords,
                                                                         text::SpellingDictionaries& dictionaries) {
  if (lineEnd.size() < 2 || nextLine.empty() || !VQConverterUtilities::IsWordHyphen(lineEnd.back()))
    return HyphenJoin::None;
  const char32_t before = lineEnd[lineEnd.size() - 2];
  const char32_t next = nextLine.front();
  const auto& icu = text::icu();
  if (!icu.u_isalnum(static_cast<UChar32>(before)) || !icu.u_isalnum(static_cast<UChar32>(next)))
    return HyphenJoin::None;
  if (inTableCell) return HyphenJoin::Keep;
  if (!icu.u_isalpha(static_cast<UChar32>(before)) || !icu.u_islower(static_cast<UChar32>(next)))
    return HyphenJoin::Keep;
  if (lineEnd.back() == U'\u00AD') return HyphenJoin::Drop;
  size_t wordStart = lineEnd.size() - 1;
  while (wordStart > 0 && !isBlank(lineEnd[wordStart - 1])) --wordStart;
  size_t nextEnd = 0;
  while (nextEnd < nextLine.size() && !isBlank(nextLine[nextEnd])) ++nextEnd;
  const std::u32string_view firstWord = lineEnd.substr(wordStart, lineEnd.size() - 1 - wordStart);
  const std::u32string_view secondWord = nextLine.substr(0, nextEnd);
  const auto holdsHyphen = [](std::u32string_view word) {
    return std::any_of(word.begin(), word.end(), [](char32_t c) { return c == U'-' || c == U'\u2010'; });
  };
  if (holdsHyphen(firstWord) || holdsHyphen(secondWord)) return HyphenJoin::Keep;

  // The halves are the letters either side of the hyphen; the other words of
  // both lines tell the language.
  size_t firstStart = lineEnd.size() - 1;
  while (firstStart > 0 && isLetter(lineEnd[firstStart - 1])) --firstStart;
  size_t secondEnd = 0;
  while (secondEnd < nextLine.size() && isLetter(nextLine[secondEnd])) ++secondEnd;
  const std::u32string first(lineEnd.substr(firstStart, lineEnd.size() - 1 - firstStart));
  const std::u32string second(nextLine.substr(0, secondEnd));
  const std::u32string hyphenated = first + U'-' + second, joined = first + second;
  // The text's own use tells best: a term no dictionary has ("multicols"),
  // a compound the dictionary would join ("re-enter").
  if (textWords) {
    const bool usesHyphenated = textWords->uses(hyphenated), usesJoined = textWords->uses(joined);
    if (usesHyphenated != usesJoined) return usesHyphenated ? HyphenJoin::Keep : HyphenJoin::Drop;
  }
  std::vector<std::u32string> words;
  addWords(lineEnd.substr(0, lineEnd.size() - 1), kLanguageWords, true, firstStart, words);
  addWords(nextLine, kLanguageWords, false, 0, words);
  // The two questions below are read with the words, in one part.
  const auto* dictionary = dictionaries.dictionaryFor(before, words, {hyphenated, joined});
  if (!dictionary) {
    // Without one, a code or a name ("ab1-" / "cd", "pre-" / "iOS") is
    // still never taken for one word broken.
    const bool code =
        std::any_of(firstWord.begin(), firstWord.end(), isDigit) ||
        std::any_of(secondWord.begin(), secondWord.end(), [](char32_t c) { return isDigit(c) || isCapital(c); });
    return code ? HyphenJoin::Keep : HyphenJoin::Drop;
  }
  if (dictionary->lists(hyphenated)) return HyphenJoin::Keep;
  return dictionary->accepts(joined) ? HyphenJoin::Drop : HyphenJoin::Keep;
}

std::vector<std::string> VQConverterUtilities::ComponentsSeparatedByWords(const std::string& s, size_t most) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  const std::u16string us = text::utf16FromUTF8(s);
  UErrorCode status = U_ZERO_ERROR;
  bool byCharacters = IsFullWidthCharacter(s);
  const auto& icu = text::icu();
  struct BreakCloser {
    void operator()(UBreakIterator* b) const { text::icu().ubrk_close(b); }
  };
  // One iterator of each kind per thread, given each text in turn: opening
  // one reads its rules anew, which cost more than splitting a run of text
  // (the office formats split thousands a document). The root locale's
  // rules, as the locale-free iterators have them.
  thread_local std::unique_ptr<UBreakIterator, BreakCloser> iterators[2];
  auto& it = iterators[byCharacters ? 1 : 0];
  if (!it) it.reset(icu.ubrk_open(byCharacters ? UBRK_CHARACTER : UBRK_WORD, "", nullptr, 0, &status));
  if (U_FAILURE(status) || !it) return {s};
  icu.ubrk_setText(it.get(), reinterpret_cast<const UChar*>(us.data()), static_cast<int32_t>(us.size()), &status);
  if (U_FAILURE(status)) return {s};
  int32_t start = icu.ubrk_first(it.get());
  for (int32_t end = icu.ubrk_next(it.get()); end != UBRK_DONE && out.size() < most;
       start = end, end = icu.ubrk_next(it.get())) {
    // By words, only the words themselves: the spaces and punctuation between them are left out.
    if (!byCharacters && icu.ubrk_getRuleStatus(it.get()) == UBRK_WORD_NONE) continue;
    out.push_back(text::utf8FromUTF16(
        std::u16string_view(us).substr(static_cast<size_t>(start), static_cast<size_t>(end - start))));
  }
  // The iterator still points at this call's text: every call gives it its
  // own before reading it, and closing it reads none.
  return out;
}

double VQConverterUtilities::TextWidth(const std::string& text, const std::string& fontName, double fontSize, double) {
  return MeasureText(text, fontName, fontSize).width;
}

double VQConverterUtilities::SpreadCharacterSpacing(std::string_view text, double extra) {
  const double count = static_cast<double>(text::utf8CharacterCount(text));
  double spacing = extra;
  if (count >= 2) spacing = extra / (extra < 0 ? count - 1 : count);
  if (spacing > 0 && text::HasJoiningLetters(text)) spacing = 0;
  return std::isfinite(spacing) ? spacing : 0;
}

double VQConverterUtilities::CharacterSpacingToWidth(const std::string& text, double pageWidth,
                                                     const std::string& fontName, double fontSize, bool bold,
                                                     bool italic) {
  if (text.empty() || !std::isfinite(pageWidth) || !(pageWidth > 0) || !(fontSize > 0)) return 0;
  const auto shown = text::InstalledFonts::findShownFace(fontName);
  if (!shown || shown->family.empty()) return 0;
  // The member a reader sets bold or slanted text in, where the family has
  // one: the regular face measures bold text narrower than it is drawn.
  std::string face = shown->family;
  const char* style = bold && italic ? " Bold Italic" : bold ? " Bold" : italic ? " Italic" : nullptr;
  if (style && text::InstalledFonts::hasExact(face + style)) face += style;
  // Characters the face lacks are drawn in whichever face a reader falls
  // back on (Hangul in a Latin face): its width says nothing of theirs.
  const auto loaded = text::InstalledFonts::loadExact(face);
  if (!loaded) return 0;
  for (const char32_t c : text::utf8ToCodePoints(text))
    if (c > U' ' && !loaded->glyphForChar(static_cast<uint32_t>(c))) return 0;
  const MeasuredText m = MeasureText(text, face, fontSize);
  if (!m.exact || !(m.width > 0)) return 0;
  return SpreadCharacterSpacing(text, pageWidth - m.width);
}

VQConverterUtilities::MeasuredText VQConverterUtilities::MeasureText(const std::string& text,
                                                                     const std::string& fontName, double fontSize,
                                                                     std::string_view language) {
  MeasuredText measured;
  if (text.empty()) return measured;
  if (language.empty() && !text::NeedsShaping(text)) {
    if (const auto width = widthFromKeptAdvances(text, fontName, fontSize)) {
      measured.width = *width;
      return measured;
    }
  }
  auto loaded = text::InstalledFonts::loadExact(fontName);
  if (!loaded) return measured;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::optional<double> width;
    if (text::NeedsShaping(line)) {
      width = shapedLineWidth(loaded, text::utf8ToCodePoints(line), fontSize, language);
      if (!width) measured.exact = false;
    } else if (!language.empty()) {
      // Text that needs no shaping may still take the language's own forms;
      // without shaping it keeps its characters' advances.
      width = shapedLineWidth(loaded, text::utf8ToCodePoints(line), fontSize, language);
    }
    measured.width = std::max(measured.width, width ? *width : lineWidth(loaded, line, fontSize));
    start = end + 1;
  }
  return measured;
}

float VQConverterUtilities::String(const std::string& s, const std::string& t) {
  const std::u16string a = text::utf16FromUTF8(s), b = text::utf16FromUTF8(t);
  const auto n = static_cast<int32_t>(a.size()), m = static_cast<int32_t>(b.size());
  // An empty s would divide by zero: two empty strings are alike, and
  // nothing is like an empty string.
  if (n == 0) return m == 0 ? 100.0f : 0.0f;
  std::vector<int32_t> prev(m + 1), cur(m + 1);
  for (int32_t j = 0; j <= m; ++j) prev[j] = j;
  for (int32_t i = 1; i <= n; ++i) {
    cur[0] = i;
    for (int32_t j = 1; j <= m; ++j) {
      int32_t cost = a[static_cast<size_t>(i - 1)] == b[static_cast<size_t>(j - 1)] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, cur);
  }
  double d = prev[m];
  return static_cast<float>(100.0 - d * 100.0 / n);
}

double VQConverterUtilities::PecentAreaOfIntersectRect(const Rect& a, const Rect& b) {
  Size o = overlap(a, b);
  if (o.width <= 0 || o.height <= 0) return 0;
  Rect sa = RectStandardize(a);
  double area = sa.size.width * sa.size.height;
  return area > 0 ? o.width * o.height / area : 0;
}

double VQConverterUtilities::WidthOfNoneIntersectRect(const Rect& a, const Rect& b) {
  Size o = overlap(a, b);
  if (o.width <= 0 || o.height <= 0) return 0;
  return RectStandardize(a).size.width - o.width;
}

}  // namespace vq

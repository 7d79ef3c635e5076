#include "common/VQBidi.h"

#include <algorithm>
#include <cmath>

#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq::bidi {
namespace {

// Blocks of the scripts written right to left.
bool isRightToLeftCodePoint(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// What a character does on a line, as the bidirectional algorithm sees it.
enum class Kind : uint8_t {
  Left,          // a letter of a left-to-right script
  Right,         // a letter of a right-to-left script
  Number,        // a European digit
  ArabicNumber,  // an Arabic-Indic digit
  Plus,          // a sign between the digits of one European number ("+", "-")
  Terminator,    // a sign next to a European number ("%", "$", "#")
  Common,        // a sign between the digits of any number (",", ".", "/", ":")
  Neutral,       // blanks, punctuation, symbols
  Segment,       // a tab: the text either side of it is ordered apart
};

// The combining marks and joiners that stay with the character before them.
bool staysWithBase(char32_t c) {
  if (c == 0x200C || c == 0x200D) return true;
  const int8_t type = text::icu().u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

Kind kindOf(char32_t c) {
  switch (text::icu().u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
      return Kind::Left;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return Kind::Right;
    case U_EUROPEAN_NUMBER:
      return Kind::Number;
    case U_ARABIC_NUMBER:
      return Kind::ArabicNumber;
    case U_EUROPEAN_NUMBER_SEPARATOR:
      return Kind::Plus;
    case U_EUROPEAN_NUMBER_TERMINATOR:
      return Kind::Terminator;
    case U_COMMON_NUMBER_SEPARATOR:
      return Kind::Common;
    case U_SEGMENT_SEPARATOR:
    case U_BLOCK_SEPARATOR:
      return Kind::Segment;
    default:
      return Kind::Neutral;
  }
}

// One character of the line with the piece it comes from.
struct Char {
  char32_t c = 0;
  uint32_t piece = 0;
};

// A character with the marks that stay with it: what is never parted.
struct Unit {
  uint32_t first = 0, end = 0;  // its characters
  Kind kind = Kind::Neutral;
  uint8_t level = 0;
};

std::vector<Char> charactersOf(std::span<const std::string_view> pieces) {
  std::vector<Char> chars;
  for (size_t p = 0; p < pieces.size(); ++p)
    text::visitUTF8(pieces[p], [&](uint32_t c) {
      chars.push_back({static_cast<char32_t>(c), static_cast<uint32_t>(p)});
      return true;
    });
  return chars;
}

bool isStrong(Kind k) { return k == Kind::Left || k == Kind::Right; }

std::vector<Unit> unitsOf(const std::vector<Char>& chars) {
  std::vector<Unit> units;
  for (uint32_t i = 0; i < chars.size(); ++i) {
    if (!units.empty() && staysWithBase(chars[i].c)) {
      units.back().end = i + 1;
      continue;
    }
    units.push_back({i, i + 1, kindOf(chars[i].c), 0});
  }
  return units;
}

bool isArabicLetter(char32_t c) {
  return text::icu().u_charDirection(static_cast<UChar32>(c)) == U_RIGHT_TO_LEFT_ARABIC;
}

// The signs that belong to a number, which is then one unit of digits and
// signs; the rest are neutral. A European number takes the sign between its
// digit groups (",", ".", "/", "-", a no-break space), and a "%" or "$"
// beside it. Its digits read as an Arabic number's after an Arabic letter,
// as do Arabic-Indic digits anywhere, and such a number takes a sign only
// between its digit groups, and never "+", "-" or "%": a producer sets a
// phone number "04-5559876" in Arabic text as two numbers, the first
// right of the hyphen, and "12.5%" with its percent sign left of the
// digits, which are thus read apart and in the order they are read in.
//
// The letter that comes before a number in reading order is its nearest on
// the left where that is a left-to-right letter (the number goes on a Latin
// name, "Windows 10%"); else, the number read in a stretch read right to
// left (between Hebrew or Arabic words), its nearest on the right, and its
// nearest on the left where it has none on its right.
void resolveNumbers(std::vector<Unit>& units, const std::vector<Char>& chars) {
  enum class Digits : uint8_t { None, European, Arabic };
  enum class Letter : uint8_t { None, Left, Hebrew, Arabic };
  const auto letterOf = [&](const Unit& u) {
    if (u.kind == Kind::Left) return Letter::Left;
    return isArabicLetter(chars[u.first].c) ? Letter::Arabic : Letter::Hebrew;
  };
  // The nearest letter on either side of each unit, a tab ending the search.
  std::vector<Letter> onLeft(units.size()), onRight(units.size());
  Letter seen = Letter::None;
  for (size_t i = 0; i < units.size(); ++i) {
    onLeft[i] = seen;
    if (units[i].kind == Kind::Segment) seen = Letter::None;
    else if (isStrong(units[i].kind)) seen = letterOf(units[i]);
  }
  seen = Letter::None;
  for (size_t i = units.size(); i-- > 0;) {
    onRight[i] = seen;
    if (units[i].kind == Kind::Segment) seen = Letter::None;
    else if (isStrong(units[i].kind)) seen = letterOf(units[i]);
  }
  std::vector<Digits> digits(units.size(), Digits::None);
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i].kind == Kind::ArabicNumber) digits[i] = Digits::Arabic;
    if (units[i].kind != Kind::Number) continue;
    const Letter before = onLeft[i] == Letter::Left    ? Letter::Left
                          : onRight[i] != Letter::None ? onRight[i]
                                                       : onLeft[i];
    digits[i] = before == Letter::Arabic ? Digits::Arabic : Digits::European;
  }
  const auto at = [&](size_t i) { return i < units.size() ? digits[i] : Digits::None; };
  std::vector<Digits> joined = digits;
  for (size_t i = 0; i < units.size(); ++i) {
    const Kind k = units[i].kind;
    const Digits before = i > 0 ? digits[i - 1] : Digits::None, after = at(i + 1);
    if (k == Kind::Common && before != Digits::None && before == after) joined[i] = before;
    else if (k == Kind::Plus && before == Digits::European && after == Digits::European) joined[i] = before;
  }
  // A run of "%" and "$" signs beside a European number.
  for (size_t i = 0; i < units.size();) {
    if (units[i].kind != Kind::Terminator) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < units.size() && units[end].kind == Kind::Terminator) ++end;
    if ((i > 0 && digits[i - 1] == Digits::European) || at(end) == Digits::European)
      std::fill(joined.begin() + static_cast<std::ptrdiff_t>(i), joined.begin() + static_cast<std::ptrdiff_t>(end),
                Digits::European);
    i = end;
  }
  for (size_t i = 0; i < units.size(); ++i) {
    const Kind k = units[i].kind;
    if (joined[i] != Digits::None) units[i].kind = Kind::Number;
    else if (k != Kind::Left && k != Kind::Right && k != Kind::Segment) units[i].kind = Kind::Neutral;
  }
}

bool isBlank(char32_t c) { return text::icu().u_isUWhiteSpace(static_cast<UChar32>(c)); }

// The levels of the units as painted, which the algorithm would have given
// the text read in order: a line read left to right (level 0) holds
// stretches read right to left (level 1) with numbers in them (level 2); a
// line read right to left (level 1) holds stretches of left-to-right words
// and numbers (level 2). Neutrals between two stretches of one direction go
// with them; at the edge of a stretch they take the line's direction. A
// tab takes the line's direction and ends a stretch: the text after it
// stands where the tab stop puts it, whatever came before.
void setLevels(std::vector<Unit>& units, Direction base) {
  const bool rtl = base == Direction::RightToLeft;
  // The stretches that go against the line's direction: for a line read
  // left to right, those between its left-to-right letters that hold a
  // right-to-left one; for a line read right to left, those between its
  // right-to-left letters. Each runs from its first to its last unit that
  // is not neutral.
  const Kind against = rtl ? Kind::Left : Kind::Right;
  const Kind along = rtl ? Kind::Right : Kind::Left;
  const uint8_t baseLevel = rtl ? 1 : 0;
  for (auto& u : units) u.level = baseLevel;
  size_t i = 0;
  while (i < units.size()) {
    if (units[i].kind == along || units[i].kind == Kind::Segment) {
      ++i;
      continue;
    }
    size_t end = i;
    bool holdsAgainst = false;
    while (end < units.size() && units[end].kind != along && units[end].kind != Kind::Segment)
      holdsAgainst |= units[end].kind == against, ++end;
    // Numbers alone go against a line read right to left too (they are
    // read left to right), each on its own: the blanks and signs between
    // two numbers are read right to left ("2023, 78%"). They never go
    // against a line read left to right.
    size_t first = i, last = end;
    while (first < end && units[first].kind == Kind::Neutral) ++first;
    while (last > first && units[last - 1].kind == Kind::Neutral) --last;
    if (first < last && (holdsAgainst || rtl)) {
      for (size_t k = first; k < last; ++k) {
        Unit& u = units[k];
        u.level = (rtl && holdsAgainst) || u.kind == Kind::Number ? 2 : 1;
      }
    }
    i = end;
  }
}

// Brackets that do not pair up in the text, in reading order.
size_t unpairedBrackets(const std::vector<char32_t>& text) {
  std::vector<char32_t> open;
  size_t unpaired = 0;
  for (char32_t c : text) {
    const int32_t type = text::icu().u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_BIDI_PAIRED_BRACKET_TYPE);
    if (type == U_BPT_OPEN) {
      open.push_back(static_cast<char32_t>(text::icu().u_charMirror(static_cast<UChar32>(c))));
    } else if (type == U_BPT_CLOSE) {
      if (!open.empty() && open.back() == c) open.pop_back();
      else ++unpaired;
    }
  }
  return unpaired + open.size();
}

}  // namespace

bool HasRightToLeftFrom(std::string_view utf8, size_t from) {
  for (size_t i = from; i < utf8.size(); ++i) {
    if (static_cast<unsigned char>(utf8[i]) < 0xD6) continue;
    char32_t c = 0;
    const size_t n = text::decodeUTF8At(utf8, i, &c);
    if (n == 0) continue;
    if (isRightToLeftCodePoint(c)) return true;
    i += n - 1;
  }
  return false;
}

void GlyphTextInPaintOrder(std::string& text) {
  if (text.size() < 3 || !HasRightToLeft(text)) return;
  const std::string_view piece = text;
  const std::vector<Char> chars = charactersOf(std::span(&piece, 1));
  const std::vector<Unit> units = unitsOf(chars);
  if (units.size() < 2) return;
  std::string out;
  out.reserve(text.size());
  for (auto u = units.rbegin(); u != units.rend(); ++u)
    for (uint32_t k = u->first; k < u->end; ++k) text::appendUTF8(out, chars[k].c);
  text = std::move(out);
}

namespace {

// The direction of a line's left-most letter.
Direction leftMostLetterDirection(std::span<const std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    std::optional<Direction> found;
    text::visitUTF8(piece, [&](uint32_t c) {
      // Most letters are Latin: those need no look-up.
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) found = Direction::LeftToRight;
      else if (c >= 0x80) {
        const Kind k = kindOf(c);
        if (isStrong(k)) found = k == Kind::Right ? Direction::RightToLeft : Direction::LeftToRight;
      }
      return !found;
    });
    if (found) return *found;
  }
  return Direction::LeftToRight;
}

// The marks that end a sentence or a clause.
bool endsSentence(char32_t c) {
  switch (c) {
    case '.':
    case ',':
    case ':':
    case ';':
    case '!':
    case '?':
    case 0x060C:  // Arabic comma
    case 0x061B:  // Arabic semicolon
    case 0x061F:  // Arabic question mark
    case 0x06D4:  // Arabic full stop
      return true;
    default:
      return false;
  }
}

// What a line's words and marks tell of its direction.
struct Lean {
  long rightToLeftWords = 0, leftToRightWords = 0;
  long ends = 0;  // towards right to left (above 0) by the marks at its ends
  long net() const { return rightToLeftWords - leftToRightWords + ends; }
  bool mixed() const { return rightToLeftWords > 0 && leftToRightWords > 0; }
};

Lean leanOf(std::span<const std::string_view> pieces) {
  Lean lean;
  // The direction of the word being read, 0 between words.
  int word = 0;
  char32_t first = 0, last = 0;  // the line's first and last characters that are no blank
  char32_t previous = 0;
  // The side of the line's left-most and right-most words, the character
  // after the first and the one before the last.
  int leftWord = 0, rightWord = 0;
  char32_t afterLeftWord = 0, beforeRightWord = 0;
  for (const std::string_view piece : pieces)
    text::visitUTF8(piece, [&](uint32_t code) {
      const char32_t c = static_cast<char32_t>(code);
      int side = 0;
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) side = -1;
      else if (c >= 0x80 && staysWithBase(c)) return true;
      else if (c >= 0x80) {
        const Kind k = kindOf(c);
        // Arabic-Indic digits are written in Arabic text alone.
        side = k == Kind::Left ? -1 : k == Kind::Right || k == Kind::ArabicNumber ? 1 : 0;
      }
      if (side != 0 && side != word) {
        ++(side > 0 ? lean.rightToLeftWords : lean.leftToRightWords);
        if (!leftWord) leftWord = side;
        rightWord = side, beforeRightWord = previous;
      }
      if (side == 0 && word != 0 && !afterLeftWord) afterLeftWord = c;
      word = side;
      previous = c;
      if (c == ' ' || (c >= 0x80 && isBlank(c))) return true;
      if (!first) first = c;
      last = c;
      return true;
    });
  if (lean.rightToLeftWords + lean.leftToRightWords == 0) return lean;
  // A sentence ends on the side a line is read towards: a full stop left of
  // a line's letters ends a sentence read from the right. It tells more
  // than a word: a Latin name may stand in a line of either direction.
  if (endsSentence(first)) lean.ends += 2;
  if (endsSentence(last)) lean.ends -= 2;
  // A label opens a line: a Latin word with a colon after it at the left
  // ("Hebrew: " before a Hebrew title), a Hebrew or Arabic one at the right.
  if (leftWord < 0 && afterLeftWord == ':') lean.ends -= 2;
  if (rightWord > 0 && beforeRightWord == ':') lean.ends += 2;
  return lean;
}

// The direction a line reads in alone. A full stop or comma at one end
// tells it (a sentence ends on the side a line is read towards), as does a
// label's colon; else most of its words do; else its left-most letter does
// (a line read left to right starts with it).
Direction lineDirection(const Lean& lean, std::span<const std::string_view> pieces) {
  const long words = lean.rightToLeftWords - lean.leftToRightWords;
  if (lean.ends != 0) return lean.ends > 0 ? Direction::RightToLeft : Direction::LeftToRight;
  if (words != 0) return words > 0 ? Direction::RightToLeft : Direction::LeftToRight;
  return leftMostLetterDirection(pieces);
}

}  // namespace

long Leaning(std::span<const std::string_view> pieces) { return leanOf(pieces).net(); }

Direction LineDirection(std::span<const std::string_view> pieces) { return lineDirection(leanOf(pieces), pieces); }

std::vector<Direction> BlockDirections(std::span<const std::vector<std::string_view>> lines) {
  std::vector<Lean> leans;
  leans.reserve(lines.size());
  for (const auto& line : lines) leans.push_back(leanOf(line));
  std::vector<Direction> directions;
  directions.reserve(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    // The lines next to it lean with it, as one line more (their mean).
    double next = 0;
    int beside = 0;
    if (k > 0) next += static_cast<double>(leans[k - 1].net()), ++beside;
    if (k + 1 < lines.size()) next += static_cast<double>(leans[k + 1].net()), ++beside;
    const double leaning = static_cast<double>(leans[k].net()) + (beside ? next / beside : 0);
    if (!leans[k].mixed() || !beside || leaning == 0 || leans[k].ends != 0)
      directions.push_back(lineDirection(leans[k], lines[k]));
    else directions.push_back(leaning > 0 ? Direction::RightToLeft : Direction::LeftToRight);
  }
  return directions;
}

bool PartsReadRightToLeft(std::span<const std::string_view> pieces, size_t rightMostFrom) {
  const auto rightMost = pieces.subspan(std::min(rightMostFrom, pieces.size()));
  return std::any_of(rightMost.begin(), rightMost.end(), [](std::string_view p) { return HasRightToLeft(p); }) &&
         LineDirection(pieces) == Direction::RightToLeft;
}

namespace {
std::vector<Segment> orderOf(std::span<const std::string_view> pieces, Direction base);
}  // namespace

std::vector<Segment> ReadingOrder(std::span<const std::string_view> pieces, Direction base) {
  if (std::none_of(pieces.begin(), pieces.end(), [](std::string_view p) { return HasRightToLeft(p); })) {
    // Figures and signs alone read right to left (an amount in a cell of a
    // right-to-left row, a line of a right-to-left paragraph) stand with the
    // minus sign, bracket or currency sign that comes first on the far side
    // of the figure, where the page paints it: they are turned round as
    // such a line is. A letter read left to right sets the line's own
    // direction, and so do figures a blank apart: the blank may part the
    // digit groups of one number ("3 120,80"), which a page sets as written.
    if (base == Direction::LeftToRight) return {};
    bool digitBefore = false, blankAfterDigit = false, own = false;
    for (std::string_view p : pieces) {
      text::visitUTF8(p, [&](uint32_t c) {
        const auto ch = static_cast<char32_t>(c);
        if (isStrong(kindOf(ch))) {
          own = true;
        } else if (text::icu().u_charType(static_cast<UChar32>(ch)) == U_DECIMAL_DIGIT_NUMBER) {
          own = blankAfterDigit;
          digitBefore = true;
          blankAfterDigit = false;
        } else if (isBlank(ch)) {
          blankAfterDigit = blankAfterDigit || digitBefore;
        } else {
          digitBefore = blankAfterDigit = false;
        }
        return !own;
      });
      if (own) return {};
    }
  }
  return orderOf(pieces, base);
}

std::string ReadingOrderInRow(std::string_view text, Direction row) {
  if (HasRightToLeft(text) || row == Direction::LeftToRight) return ReadingOrderText(text);
  const std::span<const std::string_view> pieces(&text, 1);
  // A letter read left to right sets the text's own direction.
  bool letters = false;
  text::visitUTF8(text, [&](uint32_t c) {
    letters = isStrong(kindOf(static_cast<char32_t>(c)));
    return !letters;
  });
  if (letters) return std::string(text);
  std::string out;
  for (const Segment& s : orderOf(pieces, row)) out += s.text;
  return out;
}

namespace {
std::vector<Segment> orderOf(std::span<const std::string_view> pieces, Direction base) {
  const std::vector<Char> chars = charactersOf(pieces);
  std::vector<Unit> units = unitsOf(chars);
  if (units.empty()) return {};
  resolveNumbers(units, chars);
  setLevels(units, base);

  std::vector<UBiDiLevel> levels(units.size());
  for (size_t i = 0; i < units.size(); ++i) levels[i] = units[i].level;
  std::vector<int32_t> order(units.size());
  // The reordering turns the painted line round into the order it is read
  // in, as it turns a line read in order round into the order it is painted:
  // the reordering of a given set of levels is its own inverse.
  text::icu().ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), order.data());
  std::vector<size_t> reading(order.begin(), order.end());

  if (base == Direction::RightToLeft) {
    // Blanks at either end of the painted line end the line read: they part
    // it from the next one.
    const auto blankUnit = [&](size_t u) { return isBlank(chars[units[u].first].c); };
    size_t left = 0, right = units.size();
    while (left < right && blankUnit(left)) ++left;
    while (right > left && blankUnit(right - 1)) --right;
    std::vector<size_t> edges;
    std::erase_if(reading, [&](size_t u) { return (u < left || u >= right) && (edges.push_back(u), true); });
    std::sort(edges.begin(), edges.end());
    reading.insert(reading.end(), edges.begin(), edges.end());
  }

  // Brackets in the stretches read right to left are the characters the
  // text holds, as most producers map a glyph to; a producer that maps the
  // mirrored glyph to its own character leaves them facing the wrong way,
  // which shows as brackets that no longer pair up.
  std::vector<char32_t> readText, mirrored;
  bool anyBracket = false;
  for (size_t u : reading) {
    for (uint32_t k = units[u].first; k < units[u].end; ++k) {
      const char32_t c = chars[k].c;
      readText.push_back(c);
      char32_t m = c;
      if (units[u].level % 2 == 1 && k == units[u].first &&
          text::icu().u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE) {
        m = static_cast<char32_t>(text::icu().u_charMirror(static_cast<UChar32>(c)));
        anyBracket = true;
      }
      mirrored.push_back(m);
    }
  }
  const std::vector<char32_t>& chosen =
      anyBracket && unpairedBrackets(mirrored) < unpairedBrackets(readText) ? mirrored : readText;

  std::vector<Segment> segments;
  size_t at = 0;
  for (size_t u : reading) {
    const bool rtl = units[u].level % 2 == 1;
    for (uint32_t k = units[u].first; k < units[u].end; ++k, ++at) {
      const uint32_t piece = chars[k].piece;
      if (segments.empty() || segments.back().piece != piece || segments.back().rightToLeft != rtl)
        segments.push_back({piece, {}, rtl});
      text::appendUTF8(segments.back().text, chosen[at]);
    }
  }
  return segments;
}
}  // namespace

std::string ReadingOrderText(std::string_view line, std::optional<Direction> base) {
  if (!HasRightToLeft(line)) return std::string(line);
  const std::span<const std::string_view> pieces(&line, 1);
  std::string out;
  for (const Segment& s : ReadingOrder(pieces, base.value_or(LineDirection(pieces)))) out += s.text;
  return out;
}

namespace {
// A row of a page: a base line in whole points.
long long rowOf(double base) { return std::isfinite(base) ? std::llround(std::floor(base)) : 0; }
// Base lines beyond this are on no page.
constexpr double kFarthestBase = 1e12;
}  // namespace

bool RowDirections::note(double base, std::span<const std::string_view> pieces, Direction direction) {
  if (!std::isfinite(base) || std::fabs(base) > kFarthestBase) return false;
  Row& row = rows_[rowOf(base)];
  if (direction == Direction::RightToLeft) {
    ++row.rightToLeft;
    return false;
  }
  // A line that reads the same either way round holds a letter read left to
  // right, or nothing to turn round.
  if (ReadingOrder(pieces, Direction::RightToLeft).empty()) {
    ++row.leftToRight;
    return false;
  }
  return true;
}

bool RowDirections::readsRightToLeft(double base) const {
  if (!std::isfinite(base) || std::fabs(base) > kFarthestBase) return false;
  long lean = 0;
  for (long long r = rowOf(base) - 1; r <= rowOf(base) + 1; ++r)
    if (const auto it = rows_.find(r); it != rows_.end())
      lean += static_cast<long>(it->second.rightToLeft) - static_cast<long>(it->second.leftToRight);
  return lean > 0;
}

}  // namespace vq::bidi

#include "common/VQBidi.h"

#include <algorithm>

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
  Left,        // a letter of a left-to-right script
  Right,       // a letter of a right-to-left script
  Number,      // a digit
  Separator,   // a sign that joins the digits of one number between them (",", ".", "+", "\u2212")
  Terminator,  // a sign that goes with a number beside it ("%", "$", "\u20AA")
  Neutral,     // blanks, punctuation, symbols
  Segment,     // a tab: the text either side of it is ordered apart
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
    case U_ARABIC_NUMBER:
      return Kind::Number;
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_COMMON_NUMBER_SEPARATOR:
      return Kind::Separator;
    case U_EUROPEAN_NUMBER_TERMINATOR:
      return Kind::Terminator;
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

std::vector<Unit> unitsOf(const std::vector<Char>& chars) {
  std::vector<Unit> units;
  for (uint32_t i = 0; i < chars.size(); ++i) {
    if (!units.empty() && staysWithBase(chars[i].c)) {
      units.back().end = i + 1;
      continue;
    }
    units.push_back({i, i + 1, kindOf(chars[i].c), 0});
  }
  // Signs between the digits of one number ("1,250.75"), and signs that
  // end or start one next to it ("50%", "$20"), belong to the number. A
  // minus or plus sign outside a number is as neutral as any punctuation:
  // a line read right to left paints "\u221212" as "12\u2212".
  const auto number = [&](size_t i) { return i < units.size() && units[i].kind == Kind::Number; };
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i].kind == Kind::Separator)
      units[i].kind = i > 0 && number(i - 1) && number(i + 1) ? Kind::Number : Kind::Neutral;
    else if (units[i].kind == Kind::Terminator && i > 0 && number(i - 1)) units[i].kind = Kind::Number;
  }
  for (size_t i = units.size(); i-- > 0;)
    if (units[i].kind == Kind::Terminator) units[i].kind = number(i + 1) ? Kind::Number : Kind::Neutral;
  return units;
}

bool isStrong(Kind k) { return k == Kind::Left || k == Kind::Right; }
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
    // read left to right), never against one read left to right.
    size_t first = i, last = end;
    while (first < end && units[first].kind == Kind::Neutral) ++first;
    while (last > first && units[last - 1].kind == Kind::Neutral) --last;
    if (first < last && (holdsAgainst || rtl)) {
      for (size_t k = first; k < last; ++k) {
        Unit& u = units[k];
        u.level = rtl ? 2 : (u.kind == Kind::Number ? 2 : 1);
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

bool HasRightToLeft(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Every such character takes two bytes or more, its first from 0xD6 up.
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

Direction LineDirection(std::span<const std::string_view> pieces) {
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

bool PartsReadRightToLeft(std::span<const std::string_view> pieces, size_t rightMostFrom) {
  const auto rightMost = pieces.subspan(std::min(rightMostFrom, pieces.size()));
  return std::any_of(rightMost.begin(), rightMost.end(), [](std::string_view p) { return HasRightToLeft(p); }) &&
         LineDirection(pieces) == Direction::RightToLeft;
}

namespace {
std::vector<Segment> orderOf(std::span<const std::string_view> pieces, Direction base);
}  // namespace

std::vector<Segment> ReadingOrder(std::span<const std::string_view> pieces, Direction base) {
  if (std::none_of(pieces.begin(), pieces.end(), [](std::string_view p) { return HasRightToLeft(p); })) return {};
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

}  // namespace vq::bidi

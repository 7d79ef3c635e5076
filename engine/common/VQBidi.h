#pragma once
// Text that a page shows right to left (Hebrew, Arabic) stands there in the
// order it is painted: the letters of each word, and the words of a line,
// from left to right. Readers, searches and word processors want it in the
// order it is read. These helpers put the pieces of one line, given as they
// stand from left to right, into reading order: the stretches of a line that
// read right to left are found on the line as painted (the levels of the
// Unicode bidirectional algorithm, worked out backwards) and turned round by
// the algorithm's reordering, so that numbers and left-to-right words inside
// them keep their own order and the characters of a glyph stay together.
//
// A line that holds no right-to-left letter reads as painted: asking costs a
// scan of its bytes, and no more.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vq::bidi {

enum class Direction : uint8_t { LeftToRight, RightToLeft };

// HasRightToLeft from the first byte that may start such a character.
bool HasRightToLeftFrom(std::string_view utf8, size_t from);

// True when the text holds a character of a script written right to left
// (Hebrew, Arabic, Syriac, Thaana, N'Ko and their kin), read on its UTF-8
// bytes alone. Every such character takes two bytes or more, its first
// from 0xD6 up: text without such a byte, nearly all text, is read here,
// without a call, for every run of a page.
inline bool HasRightToLeft(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i)
    if (static_cast<unsigned char>(utf8[i]) >= 0xD6) return HasRightToLeftFrom(utf8, i);
  return false;
}

// The characters of one glyph as the glyph paints them: a glyph that shows
// several characters of a right-to-left script (a ligature of lam and alef)
// shows them right to left, so its text is turned round, each base character
// keeping its combining marks after it. Any other text is left as it is.
// With every glyph's text so, a line of glyphs is a line of characters in
// paint order, which ReadingOrder turns round as a whole.
void GlyphTextInPaintOrder(std::string& text);

// How strongly a line, given by its pieces as painted, leans to being read
// right to left (above 0) or left to right (below): its words of letters
// read right to left (and its numbers of Arabic-Indic digits) less its
// words of letters read left to right, and two more towards the side that
// a full stop, comma or colon at either end shows a sentence ends on (its
// left for a line read from the right), or that a label's colon shows the
// line starts on. A line's first letter in reading order would tell its
// direction, but which letter that is depends on the direction: a Hebrew
// line whose sentence ends in a Latin word ("PDF") has a Latin word at its
// left as much as an English line that starts there.
long Leaning(std::span<const std::string_view> pieces);

// The direction a line is read in, from its pieces as painted: the side a
// full stop or comma at one end shows its sentence ends on, or a label's
// colon that it starts on ("Hebrew: " left of a Hebrew title); else that
// of most of its words; else that of its left-most letter (a line read
// left to right starts with its left-most letter); left to right for a
// line without letters.
Direction LineDirection(std::span<const std::string_view> pieces);

// The directions of the lines of a block that reads as a whole (the lines
// of a paragraph, of a cell or of a text box), each given by its pieces as
// painted. A line whose words all read one way reads so, as does one whose
// ends or label tell. Another line of words of both directions reads the
// way it leans with the lines next to it leaning with it as one line more
// (their mean): a line of a Hebrew paragraph that holds more Latin words
// than Hebrew ones ("Adobe Acrobat Reader DC") still reads from the right.
std::vector<Direction> BlockDirections(std::span<const std::vector<std::string_view>> lines);

// Whether a line whose parts stand a column apart (the cells of a table's
// row, an item and its amount tabs apart) reads right to left, from its
// pieces as painted, those of its right-most part from `rightMostFrom` on.
// It does only where it reads so and its right-most part holds
// right-to-left text (an item at the right margin, its amount left of it).
// A row whose right-most part holds none (a Hebrew item left of its amount)
// reads from the left, as the other rows of its table do.
bool PartsReadRightToLeft(std::span<const std::string_view> pieces, size_t rightMostFrom);

// A stretch of one piece's text in reading order.
struct Segment {
  size_t piece = 0;          // the piece it comes from
  std::string text;          // its characters in reading order
  bool rightToLeft = false;  // it is read right to left (its characters were turned round)
  friend bool operator==(const Segment&, const Segment&) = default;
};

// The pieces of a line, given left to right as painted, in reading order;
// `base` is the direction of the line (of its paragraph, for a line of a
// longer one). Empty when no piece holds right-to-left text, unless the
// line is of figures and signs alone and `base` right to left (its minus
// sign painted right of its figure): the line reads as painted. Blanks at
// either end of a line read right to left stay at its end, where they part
// it from the next line.
std::vector<Segment> ReadingOrder(std::span<const std::string_view> pieces, Direction base);

// One line of text as painted, in reading order: the text itself when it
// holds no right-to-left text. `base` defaults to the line's own direction.
std::string ReadingOrderText(std::string_view line, std::optional<Direction> base = std::nullopt);

// The text of a cell in a row read in direction `row`, as painted, in
// reading order. A cell with letters reads as ReadingOrderText reads it; one
// of digits and signs alone ("4.5%\u2212", ")630.00(", "16.00 \u20AA")
// takes the row's direction, in which a right-to-left page paints a minus
// sign, a bracket or a currency sign set apart on the other side of the
// figure ("\u22124.5%", "(630.00)", "\u20AA 16.00").
std::string ReadingOrderInRow(std::string_view text, Direction row);

// The rows of a page (by base line) and the way the lines of letters on
// each read. A line of figures and signs alone (an amount in a cell of a
// right-to-left table) holds no letter to tell its direction: it reads as
// the lines of letters on its row do, where more of them read right to left,
// its minus sign, bracket or currency sign first, where the page paints it
// on the far side of the figure.
class RowDirections {
 public:
  // Notes a line standing on base line `base`, by its pieces as painted,
  // that reads in `direction` as a line of its own. Answers whether it is a
  // line of figures and signs alone, whose direction its row tells (read
  // right to left it would be turned round).
  bool note(double base, std::span<const std::string_view> pieces, Direction direction);
  // Whether more of the lines of letters on the row of `base` (a base line
  // in whole points, and those a point either side) read right to left than
  // left to right.
  bool readsRightToLeft(double base) const;
  void clear() { rows_.clear(); }

 private:
  struct Row {
    size_t rightToLeft = 0, leftToRight = 0;
  };
  std::unordered_map<long long, Row> rows_;
};

}  // namespace vq::bidi

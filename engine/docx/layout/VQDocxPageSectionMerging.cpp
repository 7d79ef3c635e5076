// Paragraph merging: consecutive one-line paragraphs that look like the
// lines of one wrapped paragraph become a single paragraph, so that Word can
// re-flow the text. Lists, contents lines with leaders, label lines and lines
// in other fonts, sizes or spacing are left as they are.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/VQBidi.h"
#include "common/VQConverterUtilities.h"
#include "docx/capture/VQDocxMeasures.h"
#include "docx/layout/VQDocxPageSection.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {
namespace {

using docxmeasure::rightOf;

using ParagraphArray = VQDocxPageSection::ParagraphArray;
using LinePtr = std::shared_ptr<VQDocxRunTextLine>;

// A gap between words of more blanks than this sets cells apart: justified
// lines stretch their blanks to twice their width, seldom more.
constexpr double kWideGapBlanks = 4;
// ... and of more than twice the line's height, whatever a face's blank says;
// the line's other gaps are narrower by this factor.
constexpr double kWideGapLines = 2;
constexpr double kUnevenGaps = 2;

// Lines that end within a point of each other, this many or more, make an
// edge of justified text.
constexpr size_t kSharedEdgeLines = 3;
// How many paragraphs either side of a line tell its column's edge.
constexpr size_t kEdgeNeighbours = 60;

// A paragraph's first line is indented by at most this many line heights.
constexpr double kMostFirstLineIndentEms = 4;

// Marks that set a line apart as a list item, wherever they stand in it.
constexpr std::u32string_view kBullets = U"·•●○■▪►▶➢✓★☆♦◆◊◇‣⇒□√◼";

// Two edges, or two centres, are aligned when they are less than a point apart.
bool aligned(double a, double b) { return std::fabs(a - b) < 1; }

double leftOf(const Rect& r) { return r.origin.x; }
double centerOf(const Rect& r) { return r.origin.x + r.size.width / 2; }

// Most characters are ASCII, which is no bullet: they are passed over
// without looking the bullets through.
static_assert(std::ranges::all_of(kBullets, [](char32_t c) { return c >= 0x80; }));
bool containsBullet(const std::u32string& text) {
  for (const char32_t c : text)
    if (c >= 0x80 && kBullets.find(c) != std::u32string_view::npos) return true;
  return false;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool isBlankCharacterAsked(char32_t c) {
  std::string s;
  text::appendUTF8(s, c);
  return !s.empty() && VQConverterUtilities::isBlankString(s);
}

// Asked of every character of the lines: the first 256 answered once.
bool isBlankCharacter(char32_t c) {
  static const std::array<bool, 256> first = [] {
    std::array<bool, 256> answers{};
    for (char32_t k = 0; k < answers.size(); ++k) answers[k] = isBlankCharacterAsked(k);
    return answers;
  }();
  return c < first.size() ? first[c] : isBlankCharacterAsked(c);
}

// A run's text with the blanks at both ends left off, as far as the gaps
// between words ask of it: whether anything is left, whether a blank stands
// within it, and its last character. Read without copying the text out.
struct TrimmedText {
  bool empty = true;
  bool innerBlank = false;
  char32_t last = 0;
};

TrimmedText trimmedTextOf(std::string_view utf8) {
  TrimmedText t;
  bool blankAfterText = false;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const size_t n = text::decodeUTF8At(utf8, i, &c);
    if (n == 0) c = U'\uFFFD';  // as utf8ToCodePoints reads a byte that starts no character
    i += n ? n : 1;
    if (isBlankCharacter(c)) {
      blankAfterText = !t.empty;
      continue;
    }
    if (blankAfterText) t.innerBlank = true;
    blankAfterText = false;
    t.empty = false;
    t.last = c;
  }
  return t;
}

bool endsWithColon(const std::u32string& text) {
  return !text.empty() && (text.back() == U':' || text.back() == U'：');
}

// A line that starts with an "o" bullet: the "o" stands alone, before a blank
// or a tab, or as a run of its own. Words such as "of", "or", "on" or "over"
// are no bullet.
bool startsWithOBullet(const VQDocxRunTextLine& line, const std::u32string& text) {
  if (text.empty() || text.front() != U'o') return false;
  if (text.size() < 2 || isBlankCharacter(text[1])) return true;
  const auto& runs = line.runTextArray();
  if (runs.empty() || !runs.front()) return false;
  std::u32string first = text::utf8ToCodePoints(runs.front()->runText());
  while (!first.empty() && isBlankCharacter(first.back())) first.pop_back();
  return first == U"o" && runs.size() > 1;
}

// A line that starts with a list label: a number of up to three digits, a
// letter or a small roman numeral, closed by "." or ")" (or in brackets), and
// a blank or the end of the line after it. A year ending a sentence ("2019.")
// or an abbreviation ("e.g.") is no label.
bool startsWithListLabel(const std::u32string& text) {
  size_t i = 0;
  const bool bracket = !text.empty() && text.front() == U'(';
  if (bracket) ++i;
  const size_t start = i;
  auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  auto isLetter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
  auto isRoman = [](char32_t c) { return std::u32string_view(U"ivxlIVXL").find(c) != std::u32string_view::npos; };
  if (i < text.size() && isDigit(text[i])) {
    while (i < text.size() && isDigit(text[i]) && i - start < 3) ++i;
  } else if (i < text.size() && isLetter(text[i])) {
    ++i;
    if (isRoman(text[i - 1]))
      while (i < text.size() && isRoman(text[i]) && i - start < 4) ++i;
  }
  if (i == start || i >= text.size()) return false;
  if (!(text[i] == U')' || (!bracket && text[i] == U'.'))) return false;
  ++i;
  return i == text.size() || isBlankCharacter(text[i]);
}

// The blank that stands between two words of the line, as wide as the
// line's own, or a quarter of its type size where it tells none.
double blankWidthOf(const VQDocxRunTextLine& line) {
  const double own = line.behindTextSpaceWidth();
  if (own > 0 && std::isfinite(own)) return own;
  const auto& runs = line.runTextArray();
  if (runs.empty() || !runs.front()) return 0;
  const double size = static_cast<double>(runs.front()->rProperty().sz) / 4;
  return size > 0 && std::isfinite(size) ? size : 0;
}

// A line that starts with a number of up to three digits standing before
// the words after it more than two blanks and half as far again as any of
// its other words stand apart: a list item numbered without a stop ("1",
// "2", ...), the gap after its number the item's indent. A number that
// running text wraps to the head of a line stands a blank from its next
// word, or as far as a justified line stretches all its blanks.
// Answers where the item's words start, or NaN for a line that is no such item.
double textLeftAfterNumberApart(const VQDocxRunTextLine& line) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  constexpr double kIndentOverGaps = 1.5;
  const double blank = blankWidthOf(line);
  if (!(blank > 0)) return kNone;
  const Rect* number = nullptr;
  const Rect* previous = nullptr;
  double itemLeft = kNone, indent = 0, widestGap = 0;
  for (const auto& run : line.runTextArray()) {
    if (!run || run->runText().empty() || VQConverterUtilities::isBlankString(run->runText())) continue;
    const Rect& frame = run->ctmInfo.frame;
    if (!number) {
      std::u32string whole = text::utf8ToCodePoints(run->runText());
      std::erase_if(whole, isBlankCharacter);
      if (whole.empty() || whole.size() > 3 ||
          !std::ranges::all_of(whole, [](char32_t c) { return c >= U'0' && c <= U'9'; }))
        return kNone;
      number = previous = &frame;
      continue;
    }
    const double gap = frame.origin.x - rightOf(*previous);
    if (previous == number) {
      itemLeft = frame.origin.x;
      indent = gap;
    } else {
      widestGap = std::max(widestGap, gap);
    }
    if (trimmedTextOf(run->runText()).innerBlank) widestGap = std::max(widestGap, blank);
    previous = &frame;
  }
  return std::isfinite(itemLeft) && indent > 2 * blank && indent > kIndentOverGaps * widestGap ? itemLeft : kNone;
}

// A line with a gap between two of its words much wider than the others:
// the cells of a table row, a label and its value set apart. Its gaps say it
// is no line of running text, and it merges with no other line. A justified
// line stretches all its gaps alike, however wide; the gap after a list
// item's bullet or number is the item's indent.
bool hasWideGap(const VQDocxRunTextLine& line) {
  const double blank = blankWidthOf(line);
  if (!(blank > 0)) return false;
  const Rect* previous = nullptr;
  bool afterLabel = false, afterSentence = false;
  double widest = 0, narrowest = std::numeric_limits<double>::infinity();
  for (const auto& run : line.runTextArray()) {
    if (!run || run->runText().empty() || VQConverterUtilities::isBlankString(run->runText())) continue;
    const Rect& frame = run->ctmInfo.frame;
    if (!(frame.size.width > 0)) continue;
    const TrimmedText text = trimmedTextOf(run->runText());
    // Words a blank apart inside the run.
    if (text.innerBlank) narrowest = std::min(narrowest, blank);
    if (previous && !afterLabel) {
      const double gap = frame.origin.x - rightOf(*previous);
      if (gap > kWideGapBlanks * blank && gap > kWideGapLines * frame.size.height) {
        // Justified text stretches the blank after a sentence the most.
        if (!afterSentence) widest = std::max(widest, gap);
      } else {
        narrowest = std::min(narrowest, std::max(gap, 0.0));
      }
    }
    afterSentence = !text.empty && std::u32string_view(U".!?:;").find(text.last) != std::u32string_view::npos;
    if (!previous) {
      std::u32string whole = text::utf8ToCodePoints(run->runText());
      while (!whole.empty() && isBlankCharacter(whole.back())) whole.pop_back();
      whole.erase(whole.begin(), std::find_if_not(whole.begin(), whole.end(), isBlankCharacter));
      afterLabel = (whole.size() == 1 && containsBullet(whole)) || startsWithListLabel(whole);
    } else {
      afterLabel = false;
    }
    previous = &frame;
  }
  return widest > 0 && std::isfinite(narrowest) && widest > kUnevenGaps * narrowest;
}

// A horizontal stretch of a line with no text in it.
struct Gap {
  double from = 0, to = 0;
};

// The gaps of a line between its words wider than a word gap: more than
// twice the line's blank and twice the narrowest gap between its other
// words. Runs are taken left to right as the page sets them.
std::vector<Gap> cellGaps(const VQDocxRunTextLine& line) {
  const double blank = blankWidthOf(line);
  if (!(blank > 0)) return {};
  std::vector<Rect> frames;
  double narrowest = std::numeric_limits<double>::infinity();
  for (const auto& run : line.runTextArray()) {
    if (!run || run->runText().empty() || VQConverterUtilities::isBlankString(run->runText())) continue;
    const Rect& frame = run->ctmInfo.frame;
    if (!(frame.size.width > 0) || !std::isfinite(frame.origin.x)) continue;
    if (trimmedTextOf(run->runText()).innerBlank) narrowest = std::min(narrowest, blank);
    frames.push_back(frame);
  }
  std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.origin.x < b.origin.x; });
  std::vector<Gap> gaps;
  double reach = -std::numeric_limits<double>::infinity();
  for (const Rect& frame : frames) {
    if (std::isfinite(reach)) gaps.push_back({reach, frame.origin.x});
    reach = std::max(reach, rightOf(frame));
  }
  // Each gap against the narrowest of the others: a justified line
  // stretches all its gaps alike.
  std::vector<Gap> wide;
  for (size_t i = 0; i < gaps.size(); ++i) {
    double others = narrowest;
    for (size_t j = 0; j < gaps.size(); ++j)
      if (j != i) others = std::min(others, std::max(gaps[j].to - gaps[j].from, 0.0));
    if (!std::isfinite(others)) others = blank;
    const double width = gaps[i].to - gaps[i].from;
    if (width > kUnevenGaps * blank && width > kUnevenGaps * others) wide.push_back(gaps[i]);
  }
  return wide;
}

// The text of `line` from `x` on is an amount: figures, with the signs,
// marks and blanks that set one apart or group its digits.
bool amountAfter(const VQDocxRunTextLine& line, double x) {
  static constexpr std::u32string_view kAmountMarks =
      U".,'\u2019+-\u2212()%\u200E\u200F\u20AC$\u00A3\u00A5\u20BD\u20A9\u20AA";
  bool figure = false;
  for (const auto& run : line.runTextArray()) {
    if (!run || run->ctmInfo.frame.origin.x < x - 1) continue;
    for (const char32_t c : text::utf8ToCodePoints(run->runText())) {
      if (c >= U'0' && c <= U'9') figure = true;
      else if (!isBlankCharacter(c) && kAmountMarks.find(c) == std::u32string_view::npos) return false;
    }
  }
  return figure;
}

}  // namespace

class VQDocxPageSection::LineGaps {
 public:
  // The line's cell gaps (cellGaps).
  const std::vector<Gap>& of(const VQDocxRunTextLine& line) { return kept(line).gaps; }
  // Those of them after which the line holds an amount.
  const std::vector<Gap>& beforeAmounts(const VQDocxRunTextLine& line) {
    Kept& k = kept(line);
    if (!k.beforeAmounts) {
      k.beforeAmounts = k.gaps;
      std::erase_if(*k.beforeAmounts, [&](const Gap& g) { return !amountAfter(line, g.to); });
    }
    return *k.beforeAmounts;
  }

 private:
  struct Kept {
    std::vector<Gap> gaps;
    std::optional<std::vector<Gap>> beforeAmounts;
  };
  Kept& kept(const VQDocxRunTextLine& line) {
    const auto [at, added] = kept_.try_emplace(&line);
    if (added) at->second.gaps = cellGaps(line);
    return at->second;
  }
  std::unordered_map<const VQDocxRunTextLine*, Kept> kept_;
};

namespace {

using LineGaps = VQDocxPageSection::LineGaps;

// A line of Hebrew or Arabic whose parts stand a cell's gap apart (a row of
// a table without rules). In a paragraph of several lines its tab would be
// a blank, across which a word processor orders the parts as one stretch of
// text (an amount beside a Hebrew item set before it); on a line of its own
// it keeps the tab, either side of which is ordered apart.
bool isRightToLeftRow(const VQDocxRunTextLine& line, LineGaps& gaps) {
  return bidi::HasRightToLeft(line.lineText) && !gaps.of(line).empty();
}

// The lines of a paragraph share its direction: a line whose letters are
// all written one way, above a line whose letters are mostly written the
// other way, ends its paragraph (a Korean one above a Hebrew one). A stretch
// written the other way inside a paragraph seldom starts just where a line
// does. Figures, signs and blanks are written neither way.
bool turnsDirection(const VQDocxRunTextLine& line, const VQDocxRunTextLine& next) {
  if (!bidi::HasRightToLeft(line.lineText) && !bidi::HasRightToLeft(next.lineText)) return false;
  struct Letters {
    size_t rightToLeft = 0, leftToRight = 0;
  };
  const auto lettersOf = [](const std::string& text) {
    Letters out;
    for (const char32_t c : text::utf8ToCodePoints(text)) {
      const auto direction = text::icu().u_charDirection(static_cast<UChar32>(c));
      if (direction == U_LEFT_TO_RIGHT) ++out.leftToRight;
      else if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) ++out.rightToLeft;
    }
    return out;
  };
  const Letters a = lettersOf(line.lineText), b = lettersOf(next.lineText);
  if (b.rightToLeft > b.leftToRight) return a.rightToLeft == 0 && a.leftToRight > 0;
  if (b.leftToRight > b.rightToLeft) return a.leftToRight == 0 && a.rightToLeft > 0;
  return false;
}

// Lines read in different directions are different paragraphs: a Hebrew
// sentence under an English one, or a line that a label or a full stop
// shows to read from the left under one read from the right. Each line's
// direction is told as the lines of one block tell theirs, so that a line
// of a Hebrew paragraph holding more Latin words than Hebrew ones still
// reads with the lines beside it.
bool readsTheOtherWay(const VQDocxRunTextLine& line, const VQDocxRunTextLine& next) {
  if (!bidi::HasRightToLeft(line.lineText) && !bidi::HasRightToLeft(next.lineText)) return false;
  const std::vector<std::vector<std::string_view>> lines = {{line.lineText}, {next.lineText}};
  const std::vector<bidi::Direction> directions = bidi::BlockDirections(lines);
  return directions[0] != directions[1];
}

// The most characters, and words, a label that leads a line holds.
constexpr size_t kLongestLabel = 24;
constexpr size_t kMostLabelWords = 3;

// A line, in reading order, led by a label of its own: a word or a few of
// letters closed by a colon, with text after it ("Hebrew: " before a
// Hebrew title, "Total: 12"). Lines each led by their own label are entries read apart
// (a title in each language, the fields of a form), however their lines
// line up: joined, a right-to-left paragraph put each label behind its
// words.
bool ledByLabel(const std::u32string& text) {
  size_t words = 1;
  for (size_t i = 0; i < text.size() && i <= kLongestLabel; ++i) {
    const char32_t c = text[i];
    if (c == U':' || c == U'\uFF1A') {
      if (i == 0 || i + 1 >= text.size() || !isBlankCharacter(text[i + 1])) return false;
      return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1, text.end(),
                         [](char32_t after) { return !isBlankCharacter(after); });
    }
    if (isBlankCharacter(c)) {
      if (i == 0 || isBlankCharacter(text[i - 1]) || ++words > kMostLabelWords) return false;
      continue;
    }
    const auto u = static_cast<UChar32>(c);
    if (!text::icu().u_isalpha(u) && text::icu().u_charType(u) != U_NON_SPACING_MARK) return false;
  }
  return false;
}

// The first line of `paragraphs[at]` starts rows of a table without rules:
// one of its gaps wider than a word gap stands clear, with text on either
// side, in the lines of the paragraphs right below it too, as many as
// kRowsBelow, each a line or two under the one before. A narrow table's
// columns may stand little more than a blank or two apart, less than a cell
// gap of a lone line, and its first row no wider than the paragraph above
// it, so the row would pass for that paragraph's next line.
constexpr size_t kRowsBelow = 2;
constexpr double kRowPitchLines = 2;

bool startsRowsBelow(std::span<const ParagraphArray::value_type> paragraphs, size_t at, LineGaps& lineGaps) {
  if (at + kRowsBelow >= paragraphs.size() || !paragraphs[at]) return false;
  const LinePtr line = paragraphs[at]->firstRunTextLine();
  if (!line) return false;
  // The line above is running text, the paragraph the table follows: a
  // line of cells itself (a listing's numbered line, an index entry, a
  // label in the margin) is a row already or stands apart already. And
  // the rows end well short of it: a row as wide passes for no line of it.
  const LinePtr previous = at > 0 && paragraphs[at - 1] ? paragraphs[at - 1]->firstRunTextLine() : nullptr;
  if (!previous || !lineGaps.of(*previous).empty()) return false;
  const double reach = rightOf(previous->lineFrame) - kUnevenGaps * blankWidthOf(*previous);
  if (!std::isfinite(reach)) return false;
  if (!(rightOf(line->lineFrame) < reach)) return false;
  for (const Gap& gap : lineGaps.of(*line)) {
    const auto holds = [&](const Gap& g) { return g.from <= gap.from + 1 && g.to >= gap.to - 1; };
    LinePtr above = line;
    size_t rows = 0;
    for (size_t k = at + 1; k < paragraphs.size() && rows < kRowsBelow; ++k, ++rows) {
      const LinePtr below = paragraphs[k] ? paragraphs[k]->firstRunTextLine() : nullptr;
      if (!below) break;
      const double pitch = below->yBaseLine - above->yBaseLine;
      if (!(pitch > 0 && pitch <= kRowPitchLines * std::max(above->lineFrame.size.height, 1.0))) break;
      if (!(rightOf(below->lineFrame) < reach)) break;
      const auto& gaps = lineGaps.of(*below);
      if (std::none_of(gaps.begin(), gaps.end(), holds)) break;
      above = below;
    }
    if (rows >= kRowsBelow) return true;
  }
  return false;
}

// A line with this many words or more that reaches the column's edge is
// running text: a listing's lines that end together hold a word or two.
constexpr size_t kJustifiedLineWords = 4;

size_t wordsOf(const VQDocxRunTextLine& line) {
  size_t words = 0;
  bool inWord = false;
  for (const char32_t c : text::utf8ToCodePoints(line.lineText)) {
    const bool blank = isBlankCharacter(c);
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// The first line of `paragraphs[at]` is a row of a table without rules
// beside another: one of its gaps wider than a word gap overlaps by more than
// a blank one such gap of the line right above or below it, a line or two
// away, and the text after the two gaps starts or ends together (a column of
// amounts set flush left or right). A narrow table's amounts may stand less
// than a cell gap of a lone line after the longest item, and an item of
// ideographs has no word gap to be wider than; such a row would pass for a
// line of the paragraph its neighbour rows make. Justified text stretches
// its gaps alike, and where one is wider (after a sentence) words follow it.
bool linesUpWithRowBeside(std::span<const ParagraphArray::value_type> paragraphs, size_t at, LineGaps& lineGaps) {
  if (at >= paragraphs.size() || !paragraphs[at]) return false;
  const LinePtr line = paragraphs[at]->firstRunTextLine();
  if (!line) return false;
  // The cells right of a gap hold amounts: a run of prose whose gap after
  // a sentence or in a loose line happens to fall where the next line's
  // does, or the lines of a paragraph set beside labels in the margin, hold
  // words there.
  const auto& gaps = lineGaps.beforeAmounts(*line);
  if (gaps.empty()) return false;
  const double blank = blankWidthOf(*line);
  const auto besides = [&](size_t k) {
    const LinePtr other = paragraphs[k] ? paragraphs[k]->firstRunTextLine() : nullptr;
    if (!other) return false;
    const LinePtr& upper = k < at ? other : line;
    const LinePtr& lower = k < at ? line : other;
    const double pitch = lower->yBaseLine - upper->yBaseLine;
    if (!(pitch > 0 && pitch <= kRowPitchLines * std::max(upper->lineFrame.size.height, 1.0))) return false;
    const bool endsTogether = aligned(rightOf(line->lineFrame), rightOf(other->lineFrame));
    const auto& otherGaps = lineGaps.beforeAmounts(*other);
    for (const Gap& gap : gaps)
      for (const Gap& g : otherGaps)
        if (std::min(gap.to, g.to) - std::max(gap.from, g.from) > blank && (endsTogether || aligned(gap.to, g.to)))
          return true;
    return false;
  };
  return (at > 0 && besides(at - 1)) || (at + 1 < paragraphs.size() && besides(at + 1));
}

// Lines set in a typewriter face (a program listing, text printed as it was
// typed) break where their author broke them: a line of code that is one
// long word (a command with its arguments) follows a short line because it
// starts a line of its own, not because it did not fit. Running text set in
// such a face wraps words of its own length. The faces are those a reader
// shows the runs in; a line of running text that ends or starts with a
// command named in a sentence is no such line.
bool isTypewriterLine(const VQDocxRunTextLine& line) {
  size_t typed = 0, all = 0;
  // The runs of a line are mostly in one face: its answer is kept.
  std::string face;
  bool monospaced = false, asked = false;
  for (const auto& run : line.runTextArray()) {
    if (!run) continue;
    // Counted as the text is decoded, without a copy of its characters.
    size_t count = 0;
    const std::string_view utf8 = run->runText();
    for (size_t i = 0; i < utf8.size();) {
      char32_t c = 0;
      const size_t n = text::decodeUTF8At(utf8, i, &c);
      if (n == 0) c = U'\uFFFD';  // as utf8ToCodePoints reads a byte that starts no character
      i += n ? n : 1;
      count += isBlankCharacter(c) ? 0 : 1;
    }
    if (count == 0) continue;
    all += count;
    const std::string_view name = VQDocxText(run->rProperty().rFonts.ascii);
    if (!asked || name != face) {
      face.assign(name);
      monospaced = VQDocxIsMonospacedFace(face);
      asked = true;
    }
    if (monospaced) typed += count;
  }
  return all > 0 && 2 * typed > all;
}

// Where the lines of a column end on the right, seen from the lines of
// `paragraphs` near `at` that stand below or above its first line (a column
// beside it ends elsewhere): the edge most of them reach (justified text,
// whose every full line ends there, and where a wider line such as a heading
// says nothing), or else the widest one's (ragged text, whose lines each end
// where the next word would not fit). Lines in a typewriter face that end
// together only hold as many characters (the like lines of a listing): they
// make no edge of justified text. `typewriter` answers for a line, once each.
double textRightEdge(const VQDocxPageSection::ParagraphArray& paragraphs, size_t at,
                     const std::function<bool(const VQDocxRunTextLine&)>& typewriter) {
  const LinePtr own = paragraphs[at]->firstRunTextLine();
  if (!own) return std::numeric_limits<double>::quiet_NaN();
  const Rect& frame = own->lineFrame;
  std::vector<double> rights, sharedRights;
  const size_t from = at > kEdgeNeighbours ? at - kEdgeNeighbours : 0;
  const size_t to = std::min(paragraphs.size(), at + kEdgeNeighbours);
  for (size_t k = from; k < to; ++k)
    for (const auto& line : paragraphs[k]->lineArray) {
      if (!line) continue;
      const Rect& f = line->lineFrame;
      if (std::isfinite(rightOf(f)) && f.origin.x < rightOf(frame) && rightOf(f) > frame.origin.x) {
        rights.push_back(rightOf(f));
        if (!typewriter(*line)) sharedRights.push_back(rightOf(f));
      }
    }
  if (rights.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(sharedRights.begin(), sharedRights.end());
  size_t best = 0;
  double edge = *std::max_element(rights.begin(), rights.end());
  for (size_t i = 0, j = 0; j < sharedRights.size(); ++j) {
    while (sharedRights[j] - sharedRights[i] >= 1) ++i;
    if (j - i + 1 >= kSharedEdgeLines && j - i + 1 > best) best = j - i + 1, edge = sharedRights[j];
  }
  return edge;
}

// Whether the lines of a run of paragraphs but the last end at one edge, as
// justified text does: two of them at least and half of them, within a point
// and a half. The alignment of the first three lines can take two ragged
// lines that end together by chance for justified text.
bool endsTogether(const VQDocxPageSection::ParagraphArray& run) {
  constexpr double kEdgeSlack = 1.5;
  std::vector<double> rights;
  for (size_t k = 0; k + 1 < run.size(); ++k)
    if (const LinePtr line = run[k] ? run[k]->firstRunTextLine() : nullptr) rights.push_back(rightOf(line->lineFrame));
  if (rights.empty()) return false;
  const double edge = *std::max_element(rights.begin(), rights.end());
  const auto atEdge = static_cast<size_t>(
      std::count_if(rights.begin(), rights.end(), [&](double r) { return edge - r <= kEdgeSlack; }));
  return atEdge >= 2 && 2 * atEdge >= rights.size();
}

// The text a line ends its last run with, or its plain text without runs.
std::u32string endTextOf(const VQDocxRunTextLine& line) {
  const auto& runs = line.runTextArray();
  if (!runs.empty() && runs.back() && !runs.back()->runText().empty())
    return text::utf8ToCodePoints(runs.back()->runText());
  return text::utf8ToCodePoints(line.lineText);
}

std::u32string startTextOf(const VQDocxRunTextLine& line) {
  const auto& runs = line.runTextArray();
  if (!runs.empty() && runs.front() && !runs.front()->runText().empty())
    return text::utf8ToCodePoints(runs.front()->runText());
  return text::utf8ToCodePoints(line.lineText);
}

// The horizontal scaling the most characters of the line are set with.
double horizontalScalingOf(const VQDocxRunTextLine& line) {
  double scaling = 1;
  size_t most = 0;
  for (const auto& run : line.runTextArray()) {
    if (!run) continue;
    const size_t count = text::utf8CharacterCount(run->runText());
    if (count > most) most = count, scaling = run->horizontalScaling();
  }
  return scaling;
}

// Lines condensed or widened by different amounts are set apart on purpose
// (a line squeezed to fit a box, a heading): they stay paragraphs of their own.
bool sameHorizontalScaling(const VQDocxRunTextLine& a, const VQDocxRunTextLine& b) {
  return std::fabs(horizontalScalingOf(a) - horizontalScalingOf(b)) < 0.01;
}

double roomOf(const VQDocxParagraph& p) {
  return docxmeasure::finiteOr(p.yBefore()) + docxmeasure::finiteOr(p.yHeight()) + docxmeasure::finiteOr(p.yAfter());
}

// Down to a whole twentieth of a point, in single precision.
double twentiethsDown(double x) { return std::floor(static_cast<float>(x) * 20.0f) / 20.0f; }

// The line with one more blank behind its last run, made on copies: the line
// and its runs are shared with the page and the section's column groups, and
// a line merged twice must not grow two blanks.
LinePtr lineWithBlankBehind(const VQDocxRunTextLine& line) {
  auto copy = std::make_shared<VQDocxRunTextLine>(line);
  VQDocxRunText::Array runs = line.runTextArray();
  runs.back() = runs.back()->clone();
  // The blank is where a line read left to right breaks, and a word
  // processor lets a blank at a line's end stand past the measure: the run
  // keeps the place the page gives it, so that the line (and the
  // paragraph's measure, which the widest line sets) ends where its last
  // glyph does. Lines that break without a blank would otherwise fall short
  // of one that breaks with it by a blank's width, and be condensed to
  // match. A line read right to left ends on its left, and its right-most
  // run takes the blank as before.
  const VQPDF_CTMInfo placed = runs.back()->ctmInfo;
  runs.back()->addBlankSpaceTextBehind();
  if (!bidi::HasRightToLeft(line.lineText)) runs.back()->ctmInfo = placed;
  copy->setRunTextArray(std::move(runs));
  return copy;
}

// The text without its last character (a whole UTF-8 sequence).
std::string withoutLastCharacter(std::string text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
  return text;
}

constexpr std::string_view kZeroWidthBreak = "\u200B";

bool isHangul(char32_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF); }

// About the width of one syllable of the line's first word: its first run's
// width over its characters (0 when unknown).
double firstSyllableWidth(const VQDocxRunTextLine& line) {
  const auto& runs = line.runTextArray();
  if (runs.empty() || !runs.front()) return 0;
  const size_t count = text::utf8CharacterCount(runs.front()->runText());
  const double width = runs.front()->displayRect().size.width;
  return count > 0 && std::isfinite(width) && width > 0 ? width / static_cast<double>(count) : 0;
}

// The line with `text` of no width added behind its last run, on copies as
// lineWithBlankBehind is.
LinePtr lineWithTextBehind(const VQDocxRunTextLine& line, std::string_view text) {
  auto copy = std::make_shared<VQDocxRunTextLine>(line);
  VQDocxRunText::Array runs = line.runTextArray();
  runs.back() = runs.back()->clone();
  runs.back()->setRunText(runs.back()->runText() + std::string(text));
  copy->setRunTextArray(std::move(runs));
  copy->lineText += text;
  return copy;
}

// The line with the hyphen its last run ends with made a soft hyphen, on
// copies as lineWithBlankBehind is. The run keeps its width: a soft hyphen
// at a line end is drawn as the hyphen was.
LinePtr lineWithSoftHyphenBehind(const VQDocxRunTextLine& line) {
  static const std::string kSoftHyphen = "\u00AD";
  auto copy = std::make_shared<VQDocxRunTextLine>(line);
  VQDocxRunText::Array runs = line.runTextArray();
  const std::string& hyphenRun = runs.back()->runText();
  const std::string hyphen = hyphenRun.substr(withoutLastCharacter(hyphenRun).size());
  runs.back() = runs.back()->clone();
  runs.back()->setRunText(withoutLastCharacter(hyphenRun) + kSoftHyphen);
  copy->setRunTextArray(std::move(runs));
  if (copy->lineText.ends_with(hyphen)) copy->lineText = withoutLastCharacter(copy->lineText) + kSoftHyphen;
  return copy;
}

// How much wider than the page's lines the measure is made, so that a line
// a reader sets a little wider (its own rounding, a face measured slightly
// otherwise) still holds its last word. A justified line is stretched to the
// measure, every gap of it: there the room is what the written spacing is
// known to add, and a point over. A typewriter face stands in for a
// narrower one (TeX's, 0.525 em a letter) and is condensed by an eighth of
// every letter: its runs count as the reader that leaves a run's last letter
// uncondensed sets them, a whole letter's condensing wider than the other.
constexpr double kMeasureSlack = 3;
constexpr double kJustifiedMeasureSlack = 1;

double measureSlack(const std::vector<VQDocxParagraph::RunGroup>& lines, int textAlign) {
  if (textAlign != 3 && textAlign != 4) return kMeasureSlack;
  // A justified paragraph's last line keeps its natural width.
  const size_t stretched = textAlign == 3 && !lines.empty() ? lines.size() - 1 : lines.size();
  double over = 0;
  for (size_t i = 0; i < stretched; ++i) {
    double line = 0;
    for (const auto& run : lines[i])
      if (const auto* text = dynamic_cast<const VQDocxRunText*>(run.get()))
        line += text->widthOverPage(VQDocxIsMonospacedFace(std::string(VQDocxText(text->rProperty().rFonts.ascii))));
    over = std::max(over, line);
  }
  return std::min(kMeasureSlack, kJustifiedMeasureSlack + over);
}

// The lines of paragraphs to be merged, every line once and in order (a line
// that two paragraphs share is one line of text), and where they may reach:
// the column's right edge, or the lines' own.
struct RunLines {
  VQDocxRunTextLine::Array lines;
  double textRight = 0;  // where the lines end
  double measureRight = 0;
};
RunLines runLinesOf(const ParagraphArray& run) {
  RunLines out;
  std::unordered_set<const VQDocxRunTextLine*> seen;
  for (const auto& paragraph : run)
    for (const auto& line : paragraph->lineArray)
      if (line && seen.insert(line.get()).second) out.lines.push_back(line);
  double& textRight = out.textRight;
  textRight = -std::numeric_limits<double>::infinity();
  for (const auto& line : out.lines)
    if (std::isfinite(rightOf(line->lineFrame))) textRight = std::max(textRight, rightOf(line->lineFrame));
  const double columnRight = rightOf(run.front()->columnFrame);
  out.measureRight = std::isfinite(columnRight) ? std::max(columnRight, textRight) : textRight;
  return out;
}

// How much wider than blanks the gaps between the line's words are set, all
// together: the room a justified line was stretched by, which its words and
// blanks alone would have left at its end. Blanks drawn inside a run, and
// gaps narrower than a blank, tell none.
double stretchOf(const VQDocxRunTextLine& line) {
  double stretch = 0;
  const VQDocxRunText* previous = nullptr;
  for (const auto& run : line.runTextArray()) {
    if (!run || run->runText().empty() || VQConverterUtilities::isBlankString(run->runText())) continue;
    if (previous) {
      const double gap = leftOf(run->ctmInfo.frame) - rightOf(previous->ctmInfo.frame),
                   blank = previous->spaceWidth_orignal;
      if (blank > 0 && std::isfinite(gap) && gap > blank) stretch += gap - blank;
    }
    previous = run.get();
  }
  return stretch;
}

// Whether `line` stops no farther from the edge than the width of the first
// syllable of `next` (where a page that breaks Korean between any two
// syllables breaks it). A justified line reaches the edge wherever it broke:
// there the room it was stretched by tells where its words and blanks would
// have stopped, and a page that breaks inside words stretches a line by less
// than the syllable it could not fit.
bool stopsWithinSyllable(const VQDocxRunTextLine& line, const VQDocxRunTextLine& next, double measureRight) {
  const double room = std::max(measureRight - rightOf(line.lineFrame), stretchOf(line)),
               syllable = firstSyllableWidth(next);
  return !(syllable > 0 && std::isfinite(room) && room > syllable);
}

// Whether line `i` ends in Korean that the next line goes on with, and
// stops within a syllable of the edge.
std::optional<bool> koreanJoinAt(const VQDocxRunTextLine::Array& lines, double measureRight, size_t i) {
  const VQDocxRunTextLine& line = *lines[i];
  if (line.runTextArray().empty() || !line.runTextArray().back()) return std::nullopt;
  const std::u32string end = endTextOf(line), start = startTextOf(*lines[i + 1]);
  if (end.empty() || start.empty() || !isHangul(end.back()) || !isHangul(start.front())) return std::nullopt;
  return stopsWithinSyllable(line, *lines[i + 1], measureRight);
}

// The Korean line ends of a page's text: those within a syllable of the
// edge and those short of it.
struct KoreanEnds {
  size_t within = 0, shortOfIt = 0;
  void add(const VQDocxRunTextLine::Array& lines, double measureRight) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (const auto at = koreanJoinAt(lines, measureRight, i)) ++(*at ? within : shortOfIt);
  }
  // A page breaks Korean inside words where most of its lines of it, two or
  // more, stop within a syllable of the edge (a few may stop short where a
  // sign may not start a line): a page that breaks at blanks does so now
  // and then, and one line alone tells nothing either way.
  bool breakInsideWords() const { return within >= 2 && within > shortOfIt; }
};

}  // namespace

ParagraphArray VQDocxPageSection::mergeParagraphsIfNeed(const ParagraphArray& paragraphs) {
  ParagraphArray work;
  work.reserve(paragraphs.size());
  for (const auto& paragraph : paragraphs)
    if (paragraph) work.push_back(paragraph);

  // The words the section writes whole, read the first time a line-end
  // hyphen asks.
  std::optional<VQTextWords> words;
  const auto sectionWords = [&]() -> const VQTextWords& {
    if (!words) {
      words.emplace();
      for (const auto& paragraph : work)
        for (const auto& line : paragraph->lineArray)
          if (line) words->addLine(text::utf8ToCodePoints(line->lineText));
    }
    return *words;
  };

  // Whether a line is set in a typewriter face, asked of each line once: the
  // edge of every run start looks at the lines around it.
  std::unordered_map<const VQDocxRunTextLine*, bool> typewriterLines;
  // So are its gaps: each line is asked about by its own row, the row above
  // it and the rows below it. No line changes until the runs are found.
  LineGaps lineGaps;
  const auto typewriter = [&](const VQDocxRunTextLine& line) {
    const auto [at, added] = typewriterLines.try_emplace(&line, false);
    if (added) at->second = isTypewriterLine(line);
    return at->second;
  };

  // The runs of paragraphs to merge, and what their Korean line ends tell
  // of the page's breaking, which every run's joins follow.
  struct Run {
    size_t at = 0, count = 0;
    int textAlign = 0;
  };
  std::vector<Run> runs;
  KoreanEnds korean;
  for (size_t at = 0; at < work.size();) {
    // What is left, seen in place: copying it for every step would cost a
    // page quadratic time in its paragraphs.
    const std::span<const ParagraphArray::value_type> rest(work.begin() + static_cast<std::ptrdiff_t>(at), work.end());
    Run r{at, 0, 0};
    // The last row of a table lines up with the row above it, which the
    // run in view does not hold.
    if (at > 0 && linesUpWithRowBeside(work, at, lineGaps)) {
      runs.push_back({at, 1, 0});
      ++at;
      continue;
    }
    const ParagraphArray run =
        findMergeParagraphsIn(rest, &r.textAlign, textRightEdge(work, at, typewriter), &lineGaps);
    // The run is a leading part of what is left, and never empty.
    r.count = std::clamp<size_t>(run.size(), 1, rest.size());
    if (r.count >= 2) {
      const RunLines lines =
          runLinesOf(ParagraphArray(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(r.count)));
      korean.add(lines.lines, lines.measureRight);
    }
    runs.push_back(r);
    at += r.count;
  }

  ParagraphArray result;
  for (const Run& r : runs) {
    if (r.count < 2) {
      result.push_back(work[r.at]);
    } else {
      const ParagraphArray taken(work.begin() + static_cast<std::ptrdiff_t>(r.at),
                                 work.begin() + static_cast<std::ptrdiff_t>(r.at + r.count));
      auto merged = mergeParagraphs(taken, r.textAlign, sectionWords, korean.breakInsideWords());
      result.push_back(merged ? merged : work[r.at]);
    }
  }
  return result;
}

ParagraphArray VQDocxPageSection::findMergeParagraphsIn(std::span<const ParagraphArray::value_type> paragraphs,
                                                        int* textAlign, double columnRight, LineGaps* gaps) {
  if (paragraphs.size() < 2) return ParagraphArray(paragraphs.begin(), paragraphs.end());
  std::optional<LineGaps> ownGaps;
  LineGaps& lineGaps = gaps ? *gaps : ownGaps.emplace();
  ParagraphArray run{paragraphs.front()};
  const auto& first = paragraphs.front();
  if (!first) return run;
  const LinePtr firstLine = first->firstRunTextLine();
  if (!firstLine) return run;
  // How lines start and end is read in the order they are read: a line of
  // Hebrew or Arabic stands on the page with its end on the left.
  const std::string firstText = bidi::ReadingOrderText(firstLine->lineText);
  const std::u32string firstCharacters = text::utf8ToCodePoints(firstText);
  if (firstCharacters.size() <= 1 || contains(firstText, "....") || contains(firstText, "····") ||
      endsWithColon(firstCharacters) || hasWideGap(*firstLine) || isRightToLeftRow(*firstLine, lineGaps) ||
      linesUpWithRowBeside(paragraphs, 0, lineGaps))
    return run;

  // A list item's lines go on at its label or at the text after it, never
  // left of the label: a line further left is the paragraph after the list.
  // An item whose number stands apart goes on under its words, the number
  // hanging: a line at the number's edge is the paragraph after the list.
  const double itemTextLeft = textLeftAfterNumberApart(*firstLine);
  const bool firstIsListItem =
      startsWithListLabel(firstCharacters) || containsBullet(firstCharacters) || std::isfinite(itemTextLeft);
  int a = first->pProperty.jc;
  double distance = 0;
  for (size_t i = 1; i < paragraphs.size(); ++i) {
    const auto& pi = paragraphs[i];
    const auto& pp = paragraphs[i - 1];
    if (!pi || !pp) break;
    const LinePtr li = pi->firstRunTextLine();
    const LinePtr lp = pp->firstRunTextLine();
    if (!li || !lp) break;
    const std::string raw = bidi::ReadingOrderText(li->lineText);
    const std::u32string t = text::utf8ToCodePoints(raw);
    if (t.size() <= 1) break;
    // List marks and bullets.
    if (containsBullet(t)) break;
    if (t.front() == U'.' || startsWithOBullet(*li, t) || startsWithListLabel(t) ||
        std::isfinite(textLeftAfterNumberApart(*li)))
      break;
    // Leaders of a contents line.
    if (contains(raw, "....") || contains(raw, "····") || contains(raw, "…")) break;
    if (hasWideGap(*li) || isRightToLeftRow(*li, lineGaps) || startsRowsBelow(paragraphs, i, lineGaps) ||
        linesUpWithRowBeside(paragraphs, i, lineGaps) || turnsDirection(*lp, *li) || readsTheOtherWay(*lp, *li))
      break;
    if (ledByLabel(t) && ledByLabel(text::utf8ToCodePoints(bidi::ReadingOrderText(lp->lineText)))) break;
    // A whole line of code after another one is no word a reader wraps.
    // The width is the cheap test: the faces are looked at only for a long word.
    if (pi->firstWordWidth >
            0.5 * ((std::isfinite(columnRight) ? columnRight : rightOf(pi->columnFrame)) - leftOf(li->lineFrame)) &&
        isTypewriterLine(*lp) && isTypewriterLine(*li))
      break;
    // Nor is a line of code whose first word would have fitted on the line
    // above within the column: the edge the lines are measured against may
    // be the listing's own widest line (no running text beside it ends
    // elsewhere), which its other lines reach only by the author's choice,
    // and its lines numbered in a narrow face start with a short word. A line
    // that reaches the edge with words spread over it is running text in
    // whatever face, justified.
    if (rightOf(lp->lineFrame) + blankWidthOf(*lp) + pi->firstWordWidth <= rightOf(pi->columnFrame) &&
        !(aligned(rightOf(lp->lineFrame), columnRight) && wordsOf(*lp) >= kJustifiedLineWords) &&
        isTypewriterLine(*lp) && isTypewriterLine(*li))
      break;
    if (!pp->isHaveSameFontNameParagraph(*pi)) break;
    if (!sameHorizontalScaling(*lp, *li)) break;

    const Rect& fi = li->lineFrame;
    const Rect& fp = lp->lineFrame;
    if (firstIsListItem && leftOf(fi) < leftOf(firstLine->lineFrame) - 1) break;
    if (std::isfinite(itemTextLeft) && leftOf(fi) < itemTextLeft - 1) break;
    // A first line indented by more than a few ems is no first line of the
    // paragraph below it: a heading or a centred title over its text.
    if (i == 1 && leftOf(fp) - leftOf(fi) > kMostFirstLineIndentEms * std::max(fp.size.height, fi.size.height)) break;
    if (!(std::fabs(fi.size.height - fp.size.height) <= static_cast<double>(0.2f) * fp.size.height)) break;

    const double d = std::fabs(li->yBaseLine - lp->yBaseLine);
    if (!std::isfinite(d)) break;
    if (i == 1) distance = d;
    else if (std::fabs(d - distance) > 2) break;

    ParagraphArray candidate = run;
    candidate.push_back(pi);
    if (distance > 0 && !testAllHeightEnough(candidate, distance)) break;

    // The alignment the lines would have with this one; a line that does
    // not join leaves the run the alignment it had.
    int with = a;
    if (i == 1) with = Recognize2LineTextAlignForMerger(candidate);
    else if (i == 2) with = Recognize3LineTextAlignForMerger(candidate);

    if (!canBeExtendWidth(candidate, with, columnRight)) break;

    if (with == 1) {
      // Right aligned: the right edges line up, though the second line may
      // reach further right than the first.
      const bool ok = aligned(rightOf(fi), rightOf(fp)) || (i == 1 && rightOf(fi) > rightOf(fp));
      if (!ok) break;
    } else if (with == 2) {
      if (!aligned(centerOf(fi), centerOf(fp))) break;
    } else if (i >= 2 && !aligned(leftOf(fi), leftOf(fp))) {
      break;
    }

    a = with;
    run = std::move(candidate);
    if (endsWithColon(t)) break;
  }
  if (a == 3 && run.size() >= 3 && !endsTogether(run)) a = 0;
  if (run.size() >= 2 && textAlign) *textAlign = a;
  return run;
}

std::shared_ptr<VQDocxParagraph> VQDocxPageSection::mergeParagraphs(
    const ParagraphArray& run, int textAlign, const std::function<const VQTextWords&()>& sectionWords,
    std::optional<bool> breaksKoreanInsideWords) {
  if (run.empty()) return nullptr;
  if (run.size() < 2) return run.front();
  for (const auto& paragraph : run)
    if (!paragraph) return run.front();
  const auto& first = run.front();
  const auto& last = run.back();

  // Every line once, in order, and where the lines may reach, as the page
  // draws them, before blanks are added behind them for the joins.
  RunLines runLines = runLinesOf(run);
  VQDocxRunTextLine::Array& lines = runLines.lines;
  const double textRight = runLines.textRight, measureRight = runLines.measureRight;
  bool breakColumn = false;
  double total = 0;
  for (const auto& paragraph : run) {
    breakColumn = breakColumn || paragraph->breakColumn;
    total += roomOf(*paragraph);
  }

  // The words the text writes whole, the section's or else the run's.
  std::optional<VQTextWords> runWords;
  const auto wordsOfText = [&]() -> const VQTextWords& {
    if (sectionWords) return sectionWords();
    if (!runWords) {
      runWords.emplace();
      for (const auto& line : lines) runWords->addLine(text::utf8ToCodePoints(line->lineText));
    }
    return *runWords;
  };

  // Whether the page breaks Korean inside words: the section's lines tell,
  // or else the run's own (read only then, and before joins change them).
  const bool breaksKoreanWords = breaksKoreanInsideWords ? *breaksKoreanInsideWords : [&] {
    KoreanEnds own;
    own.add(lines, measureRight);
    return own.breakInsideWords();
  }();

  // Words at the end of one line and the start of the next stay apart, in
  // every alphabet, except between characters of writing that sets no blank
  // between words (Chinese, Japanese), where Word sets none either.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const VQDocxRunTextLine& line = *lines[i];
    if (line.runTextArray().empty() || !line.runTextArray().back()) continue;
    const std::u32string end = endTextOf(line);
    const std::u32string start = startTextOf(*lines[i + 1]);
    if (end.empty() || start.empty()) continue;
    // The whole of both lines where they end and start as their runs do: a
    // hyphen drawn as a run of its own follows the letter of the run before,
    // and the words on either side are whole. Only a line that ends with a
    // hyphen joins by it: the others' texts are not read for it.
    auto hyphen = VQConverterUtilities::HyphenJoin::None;
    if (VQConverterUtilities::IsWordHyphen(end.back())) {
      const std::u32string lineText = text::utf8ToCodePoints(line.lineText);
      const std::u32string nextText = text::utf8ToCodePoints(lines[i + 1]->lineText);
      hyphen = VQConverterUtilities::LineEndHyphenJoin(
          !lineText.empty() && lineText.back() == end.back() ? lineText : end,
          !nextText.empty() && nextText.front() == start.front() ? nextText : start, sectionArea == 1,
          sectionArea != 1 ? &wordsOfText() : nullptr);
    }
    // A hyphen that breaks a word becomes a soft one: the word reads whole
    // where the text flows on, and the line still breaks there with its
    // hyphen shown, as the page has it.
    if (hyphen == VQConverterUtilities::HyphenJoin::Drop) lines[i] = lineWithSoftHyphenBehind(line);
    if (hyphen != VQConverterUtilities::HyphenJoin::None) continue;
    if (isBlankCharacter(end.back()) || isBlankCharacter(start.front())) continue;
    if (VQConverterUtilities::BreaksWithoutBlank(end.back()) &&
        VQConverterUtilities::BreaksWithoutBlank(start.front())) {
      // Word processors break Korean between words only: where the page
      // broke a word, a break of no width lets the line end there again.
      // A line that stops short of its column's right edge by more than
      // the next line's first syllable, or whose word gaps a justified page
      // stretched by more, was not broken inside a word (that syllable
      // would have stood on it): the page broke it at a blank, as it did
      // any other where it shows no breaking inside words.
      if (isHangul(end.back()) && isHangul(start.front()))
        lines[i] = stopsWithinSyllable(line, *lines[i + 1], measureRight) && breaksKoreanWords
                       ? lineWithTextBehind(line, kZeroWidthBreak)
                       : lineWithBlankBehind(line);
      continue;
    }
    lines[i] = lineWithBlankBehind(line);
  }

  const double before = docxmeasure::finiteOr(first->yBefore());
  const double after = docxmeasure::finiteOr(last->yAfter());
  auto merged = std::make_shared<VQDocxParagraph>(std::move(lines), before, total - before - after, after,
                                                  first->columnFrame, textAlign, first->sectProperty);
  merged->breakColumn = breakColumn;
  merged->rProperty = first->rProperty;

  VQDocx_PPr p = merged->pProperty;
  p.jc = textAlign;
  if (textAlign >= 0 && textAlign <= 4) {
    // A column's text may start a little left of where its column starts (a
    // column's width is written in whole points): the paragraph's left
    // indent goes below nought as its lines' do, or the paragraph would
    // start right of them and take a narrower measure than its lines had.
    if (textAlign == 2) {
      const double left = VQDocxPageSection::Ind_MinLeftOfParagraphs(run);
      if (std::isfinite(left)) p.ind.left = static_cast<float>(left);
    } else {
      const double left = twentiethsDown(VQDocxPageSection::Ind_SubMinLeftOfParagraphs(run));
      if (std::isfinite(left)) p.ind.left = static_cast<float>(left);
      const double firstLine = twentiethsDown(first->pProperty.ind.left - p.ind.left);
      if (std::isfinite(firstLine)) p.ind.firstLine = static_cast<float>(firstLine);
    }
    // The measure holds the widest line as a reader sets it.
    double wider = 0;
    for (const auto& group : merged->writeRunGroups())
      wider = std::max(wider, VQDocxParagraph::DroppedCondensingWidth(group));
    const double linesEnd = std::isfinite(textRight) ? textRight : rightOf(merged->contentFrame);
    const double room = rightOf(merged->columnFrame) - linesEnd - wider;
    double slack = measureSlack(merged->writeRunGroups(), textAlign);
    // A ragged paragraph's lines end where the next word would not have
    // fitted: the slack stops short of where the first word of a line
    // would fit after the line above it, or the reader pulls it up (three
    // narrow columns of short lines, a few points narrower than the slack).
    // Where a word would have fitted within the lines' own measure the page
    // broke its lines by choice, and the slack stays.
    if (textAlign == 0) {
      constexpr double kShortOfFit = 0.5;
      double fits = std::numeric_limits<double>::infinity();
      for (size_t j = 0; j + 1 < run.size(); ++j) {
        if (run[j]->lineArray.empty() || !run[j]->lineArray.back() || !(run[j + 1]->firstWordWidth > 0)) continue;
        const VQDocxRunTextLine& line = *run[j]->lineArray.back();
        fits = std::min(fits, rightOf(line.lineFrame) + blankWidthOf(line) + run[j + 1]->firstWordWidth);
      }
      const double short_ = fits - linesEnd - kShortOfFit;
      if (short_ > 0 && short_ < slack) slack = short_;
    }
    if (room > slack && std::isfinite(room))
      p.ind.right = static_cast<float>(std::max(0.0, twentiethsDown(room - slack)));
  }
  merged->pProperty = p;
  merged->sectProperty = first->sectProperty;
  return merged;
}

bool VQDocxPageSection::canBeExtendWidth(const ParagraphArray& run, int textAlign, double columnRight) {
  Rect united = RectNull;
  double ratio = 0;
  for (const auto& paragraph : run) {
    if (!paragraph) return false;
    const Rect& frame = paragraph->contentFrame;
    united = RectUnion(united, frame);
    // A box without height says nothing about how long the line is.
    if (frame.size.height > 0 && std::isfinite(frame.size.width / frame.size.height))
      ratio += frame.size.width / frame.size.height;
  }
  if (RectIsNull(united)) united = RectZero;
  if (!(ratio >= 3) || !(united.size.width >= 15)) return false;
  if (run.size() == 1) return true;
  const double right = std::isfinite(columnRight) ? std::max(rightOf(united), columnRight) : rightOf(united);

  for (size_t j = 1; j < run.size(); ++j) {
    const LinePtr lp = run[j - 1]->firstRunTextLine();
    if (!lp) return false;
    const double w = run[j]->firstWordWidth;
    const Rect& fp = lp->lineFrame;
    switch (textAlign) {
      case 1:
        // The word would have fitted on the left of the line before it.
        if (j >= 2 && fp.origin.x - w > united.origin.x - 0.5) return false;
        break;
      case 2:
        if (fp.size.width + w < united.size.width + 0.5) return false;
        // Centred lines fill the column's width before they wrap: a line
        // that the next word and a blank would not have widened past it
        // ended its paragraph (a title, an author, a date).
        if (fp.size.width + blankWidthOf(*lp) + w <= run[j - 1]->columnFrame.size.width) return false;
        break;
      case 0:
      case 3:
      case 4:
        // The word, and the blank before it, would have fitted at the end of
        // the line before it: that line ended its paragraph.
        if (rightOf(fp) + blankWidthOf(*lp) + w <= right) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool VQDocxPageSection::testAllHeightEnough(const ParagraphArray& run, double lineDistanceY) {
  double total = 0;
  for (const auto& paragraph : run)
    if (paragraph) total += paragraph->yBefore() + paragraph->yHeight() + paragraph->yAfter();
  const double n = static_cast<double>(run.size());
  const double slack = std::min(static_cast<double>(static_cast<float>(-lineDistanceY) / 5.0f), -1.0);
  return total - n * lineDistanceY > slack;
}

int VQDocxPageSection::Recognize2LineTextAlignForMerger(const ParagraphArray& paragraphs) {
  const int fallback = !paragraphs.empty() && paragraphs.front() ? paragraphs.front()->pProperty.jc : 0;
  if (paragraphs.size() != 2 || !paragraphs[1]) return fallback;
  const LinePtr la = paragraphs[0]->firstRunTextLine();
  const LinePtr lb = paragraphs[1]->firstRunTextLine();
  if (!la || !lb) return fallback;
  const Rect& a = la->lineFrame;
  const Rect& b = lb->lineFrame;
  if (aligned(leftOf(a), leftOf(b))) return aligned(rightOf(a), rightOf(b)) ? 3 : 0;
  if (aligned(rightOf(a), rightOf(b))) {
    // Lines that end together and both start left of the column's middle
    // are a paragraph's, with its first line indented or hanging (a label, a
    // note in the margin): the reader fills them from the left. Right-aligned
    // lines start further right.
    const double inner = std::max(leftOf(a), leftOf(b));
    return centerOf(paragraphs[0]->columnFrame) > inner ? 0 : 1;
  }
  return aligned(centerOf(a), centerOf(b)) ? 2 : 0;
}

int VQDocxPageSection::Recognize3LineTextAlignForMerger(const ParagraphArray& paragraphs) {
  if (paragraphs.size() != 3) return 0;
  for (const auto& paragraph : paragraphs)
    if (!paragraph || !paragraph->firstRunTextLine()) return 0;
  const Rect& a = paragraphs[0]->firstRunTextLine()->lineFrame;
  const Rect& b = paragraphs[1]->firstRunTextLine()->lineFrame;
  const Rect& c = paragraphs[2]->firstRunTextLine()->lineFrame;
  const bool leftAB = aligned(leftOf(a), leftOf(b)), leftBC = aligned(leftOf(b), leftOf(c));
  const bool leftAC = aligned(leftOf(a), leftOf(c));
  const bool rightAB = aligned(rightOf(a), rightOf(b)), rightBC = aligned(rightOf(b), rightOf(c));
  const bool rightAC = aligned(rightOf(a), rightOf(c));
  // Centres tell centred lines only where the left edges differ: lines of
  // nearly one length that start alike are a ragged left-aligned paragraph.
  const bool centerAB = aligned(centerOf(a), centerOf(b)) && !leftAB;
  const bool centerBC = aligned(centerOf(b), centerOf(c)) && !leftBC;
  const bool centerAC = aligned(centerOf(a), centerOf(c)) && !leftAC;
  const bool anyRight = rightAB || rightBC || rightAC;

  if (leftAB) {
    if (leftBC && anyRight) return 3;
    if (rightAB && rightBC) return 1;
    return centerAB || centerAC ? 2 : 0;
  }
  if (leftBC) {
    if (anyRight) return 3;
    return centerAB || centerAC ? 2 : 0;
  }
  if (rightAB) {
    if (rightBC) return 1;
    return centerBC || centerAC ? 2 : 0;
  }
  if (centerAB) return centerBC || centerAC ? 2 : 0;
  if (rightBC) return leftAC ? 3 : 1;
  if (centerBC) return 2;
  if (centerAC) return paragraphs[1]->pProperty.jc;
  return 0;
}

}  // namespace vq

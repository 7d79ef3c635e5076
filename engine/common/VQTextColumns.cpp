#include "common/VQTextColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/VQBidi.h"
#include "common/VQPageRules.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {
namespace {

// A column of running text has at least this share of its lines reaching
// across this share of its width.
constexpr double kFilledLines = 0.4, kFilledWidth = 0.6;
// A rule is at most this thick and at least this long, in points.
constexpr double kThickestRule = 4, kShortestRule = 6;
// Balanced columns end within this many line heights of one another (a
// browser's balance may leave the first two lines longer).
constexpr double kBalancedLines = 3.0;
// Balanced columns are this close to one width, as a share of it.
constexpr double kSameColumnWidth = 0.1;
// A table under the first column has this many rows at least.
constexpr size_t kLeastTableRows = 2;
// White wider than this share of the type parts words, where a page draws
// each word apart without a blank between.
constexpr double kWordGapEm = 0.2;

bool narrowerThanRunningText(const TextColumnFill& s) { return s.right - s.left < kLeastColumnWidthEm * s.textSize; }

// Whether most of the column's lines hold a cell's white inside them (words
// counted, none for such a line).
bool holdsCells(const TextColumnFill& s) {
  const auto cells = static_cast<size_t>(
      std::count_if(s.words.begin(), s.words.end(), [](const LineWords& line) { return line.count() == 0; }));
  return 2 * cells > s.words.size();
}

double medianHeight(const std::vector<ColumnBandRow>& rows) {
  std::vector<double> heights;
  heights.reserve(rows.size());
  for (const ColumnBandRow& r : rows) heights.push_back(r.bottom - r.top);
  return MedianOf(std::move(heights));
}

}  // namespace

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void LineWords::add(double left, double right, double size, std::string_view text) {
  const double gap = left - reach_;
  if (std::isfinite(gap) && gap >= kLeastColumnGapEm * size) cells_ = true;
  if (gap > kWordGapEm * size) inWord_ = false;
  const auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  const auto letters = static_cast<size_t>(std::count_if(text.begin(), text.end(), isLead));
  const double each = letters > 0 && right > left ? (right - left) / static_cast<double>(letters) : 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      inWord_ = false;
      continue;
    }
    if (!inWord_) {
      if (++count_ == 1) first_ = text::utf8FirstCodePoint(text.substr(i));
      inWord_ = true;
    }
    if (count_ == 1 && isLead(c)) firstWord_ += each;
  }
  reach_ = std::max(reach_, right);
  size_ = std::max(size_, size);
}

bool LineWords::startsSmall() const { return first_ != 0 && text::icu().u_islower(static_cast<UChar32>(first_)); }

bool HoldsWrappedLinesOfText(const std::vector<LineWords>& lines, double end) {
  // A ragged column may break a line a little before it must (TeX's does):
  // the next word fits only with half an em to spare.
  constexpr double kSlackEms = 0.5;
  if (lines.size() < kLeastColumnBandLines) return false;
  size_t wrapped = 0, goOn = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const LineWords &line = lines[k], &next = lines[k + 1];
    const double size = std::max(line.size(), next.size());
    wrapped += line.right() + kVQTypicalBlankEm * size + next.firstWordWidth() > end - kSlackEms * size;
    goOn += next.startsSmall();
  }
  return 2 * wrapped > lines.size() - 1 && 2 * goOn > lines.size() - 1;
}

namespace {

// Whether a text holds a letter, and whether a decimal digit before its
// first letter, of any script.
struct LettersAndDigits {
  bool letter = false, digit = false;
};
LettersAndDigits lettersAndDigitsOf(std::string_view text) {
  LettersAndDigits held;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      held.letter = held.letter || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
      held.digit = held.digit || (c >= '0' && c <= '9');
      ++i;
    } else {
      char32_t cp = 0;
      i += std::max<size_t>(1, text::decodeUTF8At(text, i, &cp));
      const auto u = static_cast<UChar32>(cp);
      held.letter = held.letter || text::icu().u_isalpha(u);
      held.digit = held.digit || text::icu().u_charType(u) == U_DECIMAL_DIGIT_NUMBER;
    }
    if (held.letter) break;
  }
  return held;
}

}  // namespace

bool MayStartCell(std::string_view text) {
  const size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  char32_t cp = 0;
  if (text::decodeUTF8At(text, at, &cp) == 0) return false;
  switch (text::icu().u_charType(static_cast<UChar32>(cp))) {
    case U_END_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
      return false;
    default:
      return true;
  }
}

bool HoldsLetter(std::string_view text) { return lettersAndDigitsOf(text).letter; }

bool HoldsFiguresAlone(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if ((text[i] == ',' || text[i] == ';') && (i + 1 == text.size() || text[i + 1] == ' ')) return false;
  const LettersAndDigits held = lettersAndDigitsOf(text);
  return held.digit && !held.letter;
}

bool HoldsRunningText(const TextColumnFill& s) {
  const double width = s.right - s.left;
  const auto full = static_cast<size_t>(
      std::count_if(s.widths.begin(), s.widths.end(), [&](double w) { return w >= kFilledWidth * width; }));
  return s.lines >= 2 && (!narrowerThanRunningText(s) || HoldsShortLinesOfText(s.words, s.right)) && full >= 2 &&
         full >= kFilledLines * static_cast<double>(s.lines) && 2 * s.figureLines <= s.lines;
}

bool HoldRunningTextSideBySide(const TextColumnFill& a, const TextColumnFill& b) {
  if (!HoldsRunningText(a) || !HoldsRunningText(b)) return false;
  return !(narrowerThanRunningText(a) && holdsCells(b)) && !(narrowerThanRunningText(b) && holdsCells(a));
}

bool HoldsShortLinesOfText(const std::vector<LineWords>& lines, double end) {
  const auto long_ = static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [](const LineWords& line) { return line.count() >= kShortLineWords; }));
  return lines.size() >= kLeastColumnBandLines && 2 * long_ > lines.size() && HoldsWrappedLinesOfText(lines, end);
}

bool OneRowOfCells(const std::vector<std::vector<LineWords>>& cells, const std::vector<double>& ends,
                   bool everyColumn) {
  // A ragged cell may break a line a little before it must (TeX's does):
  // the next word fits only with half an em to spare.
  constexpr double kCellSlackEms = 0.5;
  bool words = true;
  for (size_t c = 0; c < cells.size() && c < ends.size(); ++c) {
    const std::vector<LineWords>& lines = cells[c];
    bool wrappedWords = lines.size() < 2;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      const LineWords &line = lines[k], &next = lines[k + 1];
      const double size = std::max(line.size(), next.size());
      if (line.right() + kVQTypicalBlankEm * size + next.firstWordWidth() <= ends[c] - kCellSlackEms * size)
        return false;
      wrappedWords = wrappedWords || line.words() >= 2;
    }
    words = words && wrappedWords;
  }
  return words || !everyColumn;
}

bool EndsBalancedColumns(const TextColumnFill& a, const TextColumnFill& b) {
  const double width = a.right - a.left, bWidth = b.right - b.left;
  const bool full = std::any_of(b.widths.begin(), b.widths.end(), [&](double w) { return w >= kFilledWidth * bWidth; });
  return HoldsRunningText(a) && b.lines >= 1 && b.lines < a.lines && full &&
         std::fabs(bWidth - width) <= kSameColumnWidth * width && bWidth >= kLeastColumnWidthEm * b.textSize;
}

bool RuleRunsDownGutter(const std::vector<Rect>& rules, double lo, double hi, double top, double bottom) {
  return std::any_of(rules.begin(), rules.end(), [&](const Rect& v) {
    const double x = v.origin.x + v.size.width / 2;
    return x >= lo - 1 && x <= hi + 1 && v.origin.y <= top + kRuleReach &&
           v.origin.y + v.size.height >= bottom - kRuleReach;
  });
}

bool NarrowGutterParts(bool ruled, size_t lines, const TextColumnFill& a, const TextColumnFill& b) {
  return ruled && lines >= kLeastColumnBandLines && HoldsRunningText(a) && HoldsRunningText(b);
}

bool RunsDownThePage(const Rect& r) {
  const double thin = r.size.width, length = r.size.height;
  return std::isfinite(thin) && std::isfinite(length) && thin >= 0 && thin <= kThickestRule &&
         length >= kShortestRule && length >= 2 * thin;
}

size_t TableUnderBalancedColumns(const std::vector<ColumnBandRow>& rows) {
  const size_t none = rows.size();
  if (rows.size() < kLeastColumnBandLines) return none;
  double othersBottom = std::numeric_limits<double>::lowest();
  for (const ColumnBandRow& r : rows)
    if (r.columns & ~uint64_t{1}) othersBottom = std::max(othersBottom, r.bottom);
  size_t tail = rows.size();
  while (tail > 0 && rows[tail - 1].columns == 1 && rows[tail - 1].top >= othersBottom && rows[tail - 1].pieces >= 2)
    --tail;
  if (tail == 0 || rows.size() - tail < kLeastTableRows) return none;
  // Where the first column ends above the table.
  double firstBottom = std::numeric_limits<double>::lowest();
  for (size_t k = 0; k < tail; ++k)
    if (rows[k].columns & 1) firstBottom = std::max(firstBottom, rows[k].bottom);
  if (std::fabs(firstBottom - othersBottom) > kBalancedLines * medianHeight(rows)) return none;
  return tail;
}

bool ColumnsReadRightToLeft(const std::vector<std::vector<std::string_view>>& lines) {
  size_t rightToLeft = 0;
  for (const auto& pieces : lines)
    if (std::any_of(pieces.begin(), pieces.end(), bidi::HasRightToLeft) &&
        bidi::LineDirection(pieces) == bidi::Direction::RightToLeft)
      ++rightToLeft;
  return 2 * rightToLeft > lines.size();
}

}  // namespace vq

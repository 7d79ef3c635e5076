#pragma once
// Letters drawn as two glyphs: a spacing accent set over (or under) a
// letter, as TeX's \accent does in its OT1 and T1 fonts (the accent first,
// then the letter set back under it; a capital's accent raised on a line of
// its own), and the stroke of TeX's OT1 ł and Ł, a glyph of its own drawn
// over the l after it. Searching and editing want the one letter. Which
// letter an accent belongs to is told by where the two stand, the accent's
// box over the letter's, never by the order in which the page draws them:
// the accent of a letter may come before or after it, and next to another.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq {

// The text the stroke glyph of TeX's ł and Ł is read as until it is joined
// to its l (the combining short solidus overlay, which is what it draws).
inline constexpr char32_t kVQLetterStroke = 0x0337;

// The combining form of a spacing accent (U+00B4 acute gives U+0301), the
// stroke for itself, or 0 for any other character.
char32_t VQCombiningAccent(char32_t c);

// VQIsAccentGlyph of a text of one or two bytes.
bool VQIsAccentGlyphOfFewBytes(std::string_view text);

// True when `text` is one character that VQCombiningAccent takes. Every
// such character is two bytes in UTF-8 but the grave, one: the other glyphs
// of a page, nearly all, are told apart here, without a call.
inline bool VQIsAccentGlyph(std::string_view text) {
  if (text.empty() || text.size() > 2 || (text.size() == 1 && text[0] != '`')) return false;
  return VQIsAccentGlyphOfFewBytes(text);
}

// True when `text` is the stroke's.
bool VQIsLetterStroke(std::string_view text);

// Where a glyph stands on the display page (y grows downwards): its advance
// along an upright line, and its type's height.
struct VQGlyphSpan {
  double left = 0, right = 0, top = 0, bottom = 0;
};

// How far the accent's span lies over the letter's, along the line: 0 when
// it does not sit on it (too little of either over the other, or not on the
// letter's line).
double VQAccentOverlap(const VQGlyphSpan& accent, const VQGlyphSpan& letter);

// The letter `letter` (one letter, with accents of its own or none) with
// the accent glyph `accent` on it, `nearer` the letter than its own accents
// or further: as one character where Unicode has it, else the letter and
// the combining accents; a dotless i or j takes its dot back under the
// accent. Empty when `letter` is no letter, or the stroke is on anything
// but a plain l or L.
std::string VQAccentedLetter(std::string_view letter, std::string_view accent, bool nearer = true);

// The letter `letter` with the accent glyph `accent`, whose span's top is
// `top`, on it too: `lastTop` is the top of the accent glyph it took last,
// not a number when it has taken none. The accent goes nearer the letter
// than the accents the letter has when it is set lower than that one (two
// accents on one letter, Vietnamese ế, drawn the upper first), else further:
// over them, and over a letter's own (an acute set over a glyph of ê).
inline std::string VQAccentedLetterAt(std::string_view letter, std::string_view accent, double top, double lastTop) {
  return VQAccentedLetter(letter, accent, top > lastTop);
}

// The accents among a page's glyphs (in the order drawn) joined to the
// letters they sit on: for each accent glyph, the glyph it joins and the
// letter's text with it, or no letter (an accent over no letter stays
// as it is, a stroke over no l goes).
struct VQAccentJoin {
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t accent = 0, letter = kNone;
  std::string text;
};

// `textOf(i)` and `spanOf(i)` give glyph i's text and span, of `count`
// glyphs. An accent is looked for among the few glyphs drawn just before and
// after it, and joins the one it overlaps most (a letter may take two).
template <class TextOf, class SpanOf>
std::vector<VQAccentJoin> VQFindAccentJoins(size_t count, TextOf textOf, SpanOf spanOf);

// The glyphs drawn this many before or after an accent may be its letter.
inline constexpr size_t kVQAccentReach = 6;

template <class TextOf, class SpanOf>
std::vector<VQAccentJoin> VQFindAccentJoins(size_t count, TextOf textOf, SpanOf spanOf) {
  std::vector<VQAccentJoin> joins;
  // The letters joined so far, each with its join: a second accent on a
  // letter (Vietnamese ế) goes on the letter with its first.
  struct Taken {
    size_t letter, join;
    double accentTop;  // of its last accent
  };
  std::vector<Taken> taken;
  const auto takenOf = [&](size_t k) {
    return std::find_if(taken.begin(), taken.end(), [&](const Taken& t) { return t.letter == k; });
  };
  for (size_t i = 0; i < count; ++i) {
    const std::string_view accent = textOf(i);
    if (!VQIsAccentGlyph(accent)) continue;
    const VQGlyphSpan span = spanOf(i);
    VQAccentJoin join;
    join.accent = i;
    double best = 0;
    const size_t from = i > kVQAccentReach ? i - kVQAccentReach : 0, to = std::min(count, i + kVQAccentReach + 1);
    for (size_t k = from; k < to; ++k) {
      if (k == i || VQIsAccentGlyph(textOf(k))) continue;
      const double overlap = VQAccentOverlap(span, spanOf(k));
      if (!(overlap > best)) continue;
      const auto earlier = takenOf(k);
      std::string text = earlier == taken.end()
                             ? VQAccentedLetterAt(textOf(k), accent, span.top, std::numeric_limits<double>::quiet_NaN())
                             : VQAccentedLetterAt(joins[earlier->join].text, accent, span.top, earlier->accentTop);
      if (text.empty()) continue;
      best = overlap;
      join.letter = k;
      join.text = std::move(text);
    }
    if (join.letter == VQAccentJoin::kNone && !VQIsLetterStroke(accent)) continue;
    if (join.letter != VQAccentJoin::kNone) {
      // The letter's earlier join, if any, gives way to this one.
      if (const auto earlier = takenOf(join.letter); earlier != taken.end()) {
        joins[earlier->join].letter = VQAccentJoin::kNone;
        taken.erase(earlier);
      }
      taken.push_back({join.letter, joins.size(), span.top});
    }
    joins.push_back(std::move(join));
  }
  return joins;
}

// Joins the accents among `runs` (a glyph each, in the order drawn) to
// their letters in place: `join(letter, accent, text)` gives the letter its
// accented text (and what else of the accent it keeps), and the joined
// accents and strokes over no l leave `runs`. `textOf` and `spanOf` read a
// run.
template <class Run, class TextOf, class SpanOf, class Join>
void VQJoinAccentRuns(std::vector<Run>& runs, TextOf textOf, SpanOf spanOf, Join join) {
  auto joins = VQFindAccentJoins(
      runs.size(), [&](size_t i) -> std::string_view { return textOf(runs[i]); },
      [&](size_t i) { return spanOf(runs[i]); });
  if (joins.empty()) return;
  std::vector<bool> gone(runs.size(), false);
  for (VQAccentJoin& j : joins) {
    gone[j.accent] = true;
    if (j.letter != VQAccentJoin::kNone) join(runs[j.letter], runs[j.accent], std::move(j.text));
  }
  size_t kept = 0;
  for (size_t i = 0; i < runs.size(); ++i)
    if (!gone[i]) {
      if (kept != i) runs[kept] = std::move(runs[i]);
      ++kept;
    }
  runs.resize(kept);
}

}  // namespace vq

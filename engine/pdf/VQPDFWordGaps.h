#pragma once
// Whether a horizontal gap between two glyphs or runs of one line separates
// words. Every converter that rebuilds text from positioned glyphs asks the
// same question, so they share one answer.
//
// The font's blank is the best measure when it can be believed; otherwise
// the text itself tells the scale: the average advance of its characters, or
// at least its size.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace vq {

// What the text beside a gap shows of its type, in display points along the
// line. When the two sides differ, pass the smaller side's values.
struct VQPDFWordGapFont {
  double fontSize = 0;           // one em
  double blankEm = 0;            // the font's blank, in ems; 0 when the font has none
  double averageGlyphWidth = 0;  // advance per character of the text beside the gap; 0 when unknown
};

// The characters of a run's text as it grows at its end, for the average
// advance beside a gap: each byte is counted once, so a line of 100,000
// glyphs joined one by one costs as many steps, not their square. The tally
// keeps the first and the last bytes it counted, and a text that is shorter
// than what was counted or differs from it there (its end rewritten, or
// another text given) is counted afresh, so whoever changes a run's text
// need not tell the tally. Only a change well inside the text, leaving its
// length and both ends as they were, would go unseen: runs are rewritten at
// their end or given anew.
class VQPDFTextTally {
 public:
  // UTF-8 characters of `text`, and of them the blanks (U+0020).
  size_t characters(std::string_view text) { return update(text), characters_; }
  size_t blanks(std::string_view text) { return update(text), blanks_; }

 private:
  static constexpr size_t kKept = 16;  // bytes kept of each end

  bool stillCounted(std::string_view text) const {
    const size_t kept = std::min(counted_, kKept);
    return text.size() >= counted_ && text.substr(0, kept) == std::string_view(head_, kept) &&
           text.substr(counted_ - kept, kept) == std::string_view(tail_, kept);
  }
  void update(std::string_view text) {
    if (!stillCounted(text)) counted_ = characters_ = blanks_ = 0;
    if (counted_ == text.size()) return;
    for (; counted_ < text.size(); ++counted_) {
      const auto c = static_cast<unsigned char>(text[counted_]);
      if ((c & 0xC0) != 0x80) ++characters_;
      if (c == ' ') ++blanks_;
    }
    const size_t kept = std::min(counted_, kKept);
    text.copy(head_, kept, 0);
    text.copy(tail_, kept, counted_ - kept);
  }
  size_t counted_ = 0, characters_ = 0, blanks_ = 0;
  char head_[kKept] = {}, tail_[kKept] = {};
};

// The measures the rule works with. The questions asked of every glyph and
// every pair of runs are answered inline below: a converter asks them
// hundreds of thousands of times for a long document.
namespace wordgap {
inline double known(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
// Kerning and tracking move glyphs by a few hundredths of an em; the blank
// of the narrowest text faces is about a fifth of one.
inline constexpr double kLeastWordGapEm = 0.1;
inline constexpr double kMostLetterGapEm = 0.25;
// A tenth and a half of an em, the middle of the gaps that tracking leaves
// and those that justified lines shrink blanks to: the least word gap
// without the font's blank, and the most that any blank asks.
inline constexpr double kWordGapEm = 0.15;
// A blank is about half an average character.
inline constexpr double kWordGapOfGlyph = 0.25;
// Type sizes measured along the line differ by rounding (faces set at one
// size through different matrices): this close, they are one size.
inline constexpr double kSameSizeShare = 0.01;
// Without any size, a point: the tolerance the converters used alone before.
inline constexpr double kUnsizedWordGap = 1.0;
}  // namespace wordgap

// The measure of a gap between text of `a` and text of `b`: the smaller type
// of the two sides (a side of unknown size gives way to the other); of two
// faces of one size, the narrower blank of the two.
inline VQPDFWordGapFont VQPDFWordGapFontBetween(const VQPDFWordGapFont& a, const VQPDFWordGapFont& b) {
  const double sa = wordgap::known(a.fontSize), sb = wordgap::known(b.fontSize);
  if (sa == 0) return b;
  if (sb == 0) return a;
  if (std::fabs(sa - sb) > wordgap::kSameSizeShare * std::max(sa, sb)) return sa < sb ? a : b;
  // Between two faces of one size the narrower blank counts: a word of a
  // typewriter face in running text is set apart by the text's blank.
  VQPDFWordGapFont f = b;
  if (wordgap::known(a.blankEm) > 0 && (wordgap::known(f.blankEm) == 0 || a.blankEm < f.blankEm)) f.blankEm = a.blankEm;
  return f;
}

// A blank wider than a typewriter's is some other glyph at the blank's code
// (symbol fonts have them); one narrower than a hair space is no word gap.
inline constexpr double kVQPDFMostCredibleBlank = 0.6;
inline constexpr double kVQPDFLeastCredibleBlank = 0.1;

enum class VQPDFGapKind {
  Glued,  // the glyphs belong to one word (kerning, tracking, overlap)
  Word,   // a word gap of running text
  Wide,   // wider than words of one phrase are set apart: a tab or a column gap
};

// The blank in display points when it can be believed, else 0.
inline double VQPDFCredibleBlankWidth(const VQPDFWordGapFont& font) {
  const double em = wordgap::known(font.fontSize);
  const double blank = wordgap::known(font.blankEm);
  if (em == 0 || blank < kVQPDFLeastCredibleBlank || blank > kVQPDFMostCredibleBlank) return 0;
  return blank * em;
}
// The narrowest gap that separates words.
inline double VQPDFWordGapLeast(const VQPDFWordGapFont& font) {
  const double em = wordgap::known(font.fontSize);
  // Half the font's blank, but never more than the gap that parts words of
  // an ordinary face: a typewriter's blank, or a face that gives its blank's
  // code the width of a visible blank (half an em), would otherwise glue the
  // word gaps that tight justified lines shrink to a fifth of an em.
  if (const double blank = VQPDFCredibleBlankWidth(font); blank > 0)
    return std::clamp(blank / 2, wordgap::kLeastWordGapEm * em, wordgap::kWordGapEm * em);
  if (const double glyph = wordgap::known(font.averageGlyphWidth); glyph > 0) {
    const double gap = glyph * wordgap::kWordGapOfGlyph;
    return em > 0 ? std::clamp(gap, wordgap::kLeastWordGapEm * em, wordgap::kMostLetterGapEm * em) : gap;
  }
  return em > 0 ? wordgap::kWordGapEm * em : wordgap::kUnsizedWordGap;
}
// The widest gap that still separates words of one phrase (never below the
// narrowest word gap).
double VQPDFWordGapMost(const VQPDFWordGapFont& font);
VQPDFGapKind VQPDFClassifyGap(double gap, const VQPDFWordGapFont& font);
// The same with the type's bounds worked out beforehand, for the many gaps
// of one type.
struct VQPDFGapBounds {
  double least = 0, most = 0;  // VQPDFWordGapLeast and VQPDFWordGapMost
};
inline VQPDFGapBounds VQPDFGapBoundsOf(const VQPDFWordGapFont& font) {
  return {VQPDFWordGapLeast(font), VQPDFWordGapMost(font)};
}
inline VQPDFGapKind VQPDFClassifyGap(double gap, const VQPDFGapBounds& bounds) {
  if (!(gap >= bounds.least)) return VQPDFGapKind::Glued;
  return gap <= bounds.most ? VQPDFGapKind::Word : VQPDFGapKind::Wide;
}
// True when the gap separates words: a word gap or a wider one.
inline bool VQPDFIsWordGap(double gap, const VQPDFWordGapFont& font) { return gap >= VQPDFWordGapLeast(font); }

}  // namespace vq

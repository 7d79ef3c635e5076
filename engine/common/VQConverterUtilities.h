#pragma once
// Small operations the converters share: blank and full-width tests, word
// splitting, text measuring, string similarity and rectangle overlap.
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/graphics/VQGeometry.h"

namespace vq {

namespace text {
class SpellingDictionaries;
}

// The words a text writes whole, in any case: runs of letters, and runs
// joined by hyphens within a line ("two-column"). What a line-end hyphen
// parts is two pieces here, not a word.
class VQTextWords {
 public:
  void addLine(std::u32string_view line);
  bool uses(std::u32string_view word) const;

 private:
  std::unordered_set<std::u32string> words_;
};

class VQConverterUtilities {
 public:
  VQConverterUtilities() = delete;

  // True for nullopt or a string of only white space, line breaks and control characters.
  static bool isBlankString(const std::optional<std::string>& s);
  // Words (and the pieces between them) of a string, or its characters when
  // the string starts with a full-width character; the first `most` of them.
  static std::vector<std::string> ComponentsSeparatedByWords(const std::string& s,
                                                             size_t most = std::numeric_limits<size_t>::max());
  // True when the first character is outside ASCII.
  static bool IsFullWidthCharacter(const std::string& s);
  // True for a character of writing where a line may break between any two
  // characters, with no blank: Chinese and Japanese characters, Korean
  // syllables (set to break inside words as often as between them),
  // syllables written without word blanks (Thai, Lao, Khmer, Myanmar) and
  // full-width punctuation. Letters of alphabets (Latin, Greek, Cyrillic,
  // Arabic, Hebrew) break lines at blanks only.
  static bool BreaksWithoutBlank(char32_t c);
  // A hyphen of a word: hyphen-minus, U+2010 or a soft hyphen.
  static bool IsWordHyphen(char32_t c) { return c == U'-' || c == U'\u2010' || c == U'\u00AD'; }
  // How a line that ends with a hyphen joins the next, as one paragraph.
  enum class HyphenJoin {
    None,  // no hyphen on a word: the lines join as words do
    Drop,  // the hyphen breaks a word that the next line goes on with ("docu-" / "ment")
    Keep,  // the text's own hyphen: it stays, and the words either side of it join
  };
  // A hyphen after a letter, the next line going on in lower case, breaks a
  // word only where the word without it is a word of the text's language
  // (told by the spelling dictionary of the letters' script that knows most
  // of the two lines' words) and the dictionary does not list the hyphenated
  // form as a word of its own. Where the text itself (`textWords`) writes
  // one form whole and not the other, that form is the word. The hyphen stays between two words
  // ("medium-" / "textured"), on a word the dictionary does not know, on a
  // compound ("right-" / "to-left"), before a capital or a digit, after a
  // digit, and always inside a table cell, whose text holds compounds and
  // codes more than broken words. Without a dictionary for the text's
  // language, any other hyphen breaks a word unless a half holds a digit or
  // the second a capital ("pre-" / "iOS"). A soft hyphen only ever marks a
  // break. One standing alone is no hyphen of a word. The dictionaries are
  // read the first time a hyphen needs them.
  static HyphenJoin LineEndHyphenJoin(std::u32string_view lineEnd, std::u32string_view nextLine,
                                      bool inTableCell = false, const VQTextWords* textWords = nullptr);
  // The same, told by `dictionaries` rather than the system's.
  static HyphenJoin LineEndHyphenJoin(std::u32string_view lineEnd, std::u32string_view nextLine, bool inTableCell,
                                      const VQTextWords* textWords, text::SpellingDictionaries& dictionaries);
  // Width of a text set in an installed font at a size: its widest line, with
  // the characters the font lacks measured in an installed face that has
  // them (nothing for a character no face has). 0 for an empty text or an
  // unknown font; maxHeight is accepted for the callers' sake.
  static double TextWidth(const std::string& text, const std::string& fontName, double fontSize, double maxHeight);
  // A text's width as TextWidth gives it, and whether an office suite sets
  // the text at that width.
  struct MeasuredText {
    double width = 0;
    // False when the text needs shaping (Arabic, Indic, marks: see
    // TextShaping.h) that a face it is set in cannot give: its width is then
    // its characters' own advances, which shaping would change.
    bool exact = true;
  };
  // TextWidth of a text in reading order, told whether it is exact. A text
  // that needs shaping is shaped, each stretch in the face that draws it;
  // a text written in a `language` (a BCP 47 tag, empty for none) is shaped
  // in it too, as an office suite sets it: CJK faces give a Korean or
  // Chinese text their own blanks and punctuation, of other widths.
  static MeasuredText MeasureText(const std::string& text, const std::string& fontName, double fontSize,
                                  std::string_view language = {});
  // The spacing each character of a text takes (points, negative to
  // condense) so that the text comes out `extra` points wider than its face
  // sets it. Condensed text is shared out over all but the last character:
  // one reader leaves the last character of a run uncondensed, and a run
  // that comes out a little narrower in another never pushes a full line
  // over. Letters that join (Arabic) are never spaced out: readers draw the
  // room as stretched joins. A figure that is no number gives 0.
  static double SpreadCharacterSpacing(std::string_view text, double extra);
  // The spacing (as SpreadCharacterSpacing) that sets a text at the width
  // the page gives it, in the face a reader shows `fontName` in (its bold or
  // italic member where it has one); 0 where no such face is installed or
  // the face cannot measure the text exactly (it needs shaping the face
  // lacks, or characters it has no glyph for).
  static double CharacterSpacingToWidth(const std::string& text, double pageWidth, const std::string& fontName,
                                        double fontSize, bool bold, bool italic);
  // Similarity of t to s in percent: 100 - distance * 100 / length of s. Two
  // empty strings are alike (100); an empty s against a non-empty t gives 0.
  static float String(const std::string& s, const std::string& t);
  static double PecentAreaOfIntersectRect(const Rect& a, const Rect& b);
  static double WidthOfNoneIntersectRect(const Rect& a, const Rect& b);
};

}  // namespace vq

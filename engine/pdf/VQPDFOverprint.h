#pragma once
// Text drawn again over itself: type made bold by printing it twice a
// little apart, a line drawn once stroked and once filled, a sequence
// repeated for a shadow. Every converter that rebuilds text keeps such text
// once, and asks the same question of each string as it comes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vq {

// How far a second drawing of a glyph may stand from the first and still be
// the same text drawn again. Along its base line it stands a fraction of its
// advance off (the next letter of a word, a whole advance on, never does);
// a drawing that stands off the first's base line too (a caption drawn
// twice a point to the right and a point up, in one face or two) cannot be
// the next letter of the line, and reaches a fifth of an em along it,
// whatever its letters' advances, so that narrow letters and the drift of
// a drawing a little larger than the first stay within reach.
struct VQPDFOverprintReach {
  double along = 0;         // along the line, on the first drawing's base line
  double across = 0;        // across the line
  double offLine = 0;       // how far across a drawing stands off the base line
  double alongOffLine = 0;  // along the line, for a drawing off the base line
  bool reaches(double dx, double dy) const {
    dx = std::fabs(dx), dy = std::fabs(dy);
    return dy < across && (dx < along || (dy >= offLine && dx < alongOffLine));
  }
  double farthestAlong() const { return std::max(along, alongOffLine); }
};

class VQPDFOverprintFilter {
 public:
  // True when the same text was drawn before within `reachX` of x and
  // `reachY` of y; otherwise remembers this drawing and answers false.
  // Drawings of different reaches (type of two sizes) find each other.
  bool repeats(std::string_view text, double x, double y, double reachX, double reachY);
  bool repeats(std::string_view text, double x, double y, double reach) { return repeats(text, x, y, reach, reach); }
  // The same with a glyph's reach (ReachOfGlyph): x along the line, y
  // across it.
  bool repeats(std::string_view text, double x, double y, const VQPDFOverprintReach& reach);
  // The reach for type of `size` points: a tenth of an em (of at least a
  // point), the distance fake bold sets its second printing apart.
  static double ReachForType(double size) { return 0.1 * std::max(size, 1.0); }
  // The reach along its line for a glyph of `size` points whose advance is
  // `advance`: text drawn again a fraction of a glyph off itself (a caption
  // drawn twice in two faces a point apart) is one text, however narrow a
  // letter, while the next letter of a word, a whole advance on, never is.
  // Across the line the type's reach holds: glyphs stacked a little apart
  // are not one.
  static double ReachForGlyph(double size, double advance) {
    const double a = std::isfinite(advance) ? std::fabs(advance) : 0;
    return std::max(ReachForType(size), 0.5 * a);
  }
  // The reach of an upright glyph of `size` points whose advance is
  // `advance`: ReachForGlyph along its base line; across it, less than a
  // sixth of an em (glyphs stacked further apart are not one); and off its
  // base line by a twentieth of an em or more, a fifth of an em along it.
  // Neither reaches past four points, as far as a second printing stands
  // off.
  static VQPDFOverprintReach ReachOfGlyph(double size, double advance) {
    const double em = std::isfinite(size) ? std::max(std::fabs(size), 1.0) : 1.0;
    const double along = ReachForGlyph(em, advance);
    const double across = std::max(std::min(0.15 * em, 4.0), ReachForType(em));
    return {along, across, 0.05 * em, std::max(std::min(0.2 * em, 4.0), along)};
  }
  // Forgets every drawing (at a new page).
  void clear();

 private:
  struct Slot {
    uint64_t key = 0;   // the text and its cell
    uint32_t home = 0;  // where its cell's search starts, before the table's mask
    uint32_t page = 0;  // the page it was filed on: a slot of any other is empty
    double x = 0, y = 0;
  };
  // Where the search for a cell's strings starts, before the table's mask:
  // where the cell's row puts it, offset by its column. The strings of a
  // line are filed side by side, so each one's search finds the memory the
  // last one touched (a well-spread start took longer, in cache misses).
  // Once a page's strings are filed by their keys (byKey_), where the key
  // puts it.
  uint32_t homeOf(int64_t cellX, int64_t cellY, uint64_t key) const;
  bool isFree(const Slot& s) const { return s.page != page_; }
  // Files every string again in a table of `size` slots.
  void rebuild(size_t size);
  // Files the page's strings by their keys from now on.
  void fileByKey();
  // Files `slot` where its search finds it, in a table with room.
  void place(const Slot& slot);

  // Filed by the text and a cell of a grid of fixed cells, so that
  // drawings of any reach meet: a repeat within reach lies in one of the
  // cells the reach covers (four for the reach of ordinary type); an
  // open-addressed table, since every string of a page is filed. A new page
  // is a new stamp, not a cleared table: clearing wrote the whole table
  // again at every page.
  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint32_t page_ = 1;
  // Where the last string was drawn, and whether it repeated one. A string
  // drawn on along its line, past the last one, repeats nothing unless the
  // last one did (a repeated sequence goes on): only the others are looked
  // up, which spares nearly every string of running text the search.
  double lastX_ = 0, lastY_ = 0;
  bool any_ = false, lastRepeated_ = false;
  // Strings packed too close for their cells' places, filed by key.
  bool byKey_ = false;
};

}  // namespace vq

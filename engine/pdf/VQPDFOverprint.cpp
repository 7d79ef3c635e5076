#include "pdf/VQPDFOverprint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <utility>

namespace vq {
namespace {

// A bijection of 64-bit values that spreads every input bit over the output.
uint64_t spread(uint64_t k) {
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDull;
  k ^= k >> 33;
  k *= 0xC4CEB9FE1A85EC53ull;
  k ^= k >> 33;
  return k;
}

// A cell as one number: cells fewer than 2^30 apart on both axes (any page)
// are numbered apart.
uint64_t cellNumber(int64_t cellX, int64_t cellY) {
  return static_cast<uint64_t>(cellX) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(cellY);
}

// A string's text as one number. A text of up to seven bytes is packed
// whole, its length in the top byte (no two such texts alike), then
// spread, so that its bits mix with the cell's as a hash's do; longer ones
// are hashed. Nearly every string a page files is one glyph's text.
uint64_t textKeyOf(std::string_view text) {
  if (text.size() > 7) return std::hash<std::string_view>{}(text);
  uint64_t packed = static_cast<uint64_t>(text.size()) << 56;
  for (size_t i = 0; i < text.size(); ++i) packed |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return spread(packed);
}

// A string's text and cell as one key. For one cell it is a bijection of
// the text's hash, so two texts of a cell never share a key; strings of
// different cells share one by chance alone.
uint64_t keyOf(uint64_t text, uint64_t cell) { return spread(text ^ cell); }

// Cells beyond this are no place on any page; such text is not filed.
constexpr double kMostCell = 1e15;
constexpr size_t kFirstSlots = 256;
// The grid's cells, in points: wider than the reach of ordinary type, so
// that a repeat lies in one of four cells, and narrow enough that a cell
// holds a few glyphs of a line.
constexpr double kCellSize = 8;
// A reach is searched over at most this many cells across (a glyph a few
// hundred points wide reaches no further).
constexpr double kMostReach = 4 * kCellSize;
// The slots between the starts of two cells side by side: room for the few
// glyphs a cell holds. With one, a line's glyphs past the first of each cell
// took the next cells' starts, and every glyph filed searched past all the
// line's glyphs before it.
constexpr uint64_t kSlotsPerCell = 4;
// The longest search a table of strings filed by their cells' places may
// take. Glyphs packed closer than the slots their cells leave them (a line
// squeezed to a few tenths of a point a glyph) fill a run of slots as long
// as the line, which every later search of the line walks: past this, the
// page's strings are filed by their keys alone for the rest of the page.
constexpr size_t kMostSearch = 64;

}  // namespace

uint32_t VQPDFOverprintFilter::homeOf(int64_t cellX, int64_t cellY, uint64_t key) const {
  if (byKey_) return static_cast<uint32_t>(key >> 32);
  // Rows are spread over the table by a multiplicative hash.
  const uint64_t row = static_cast<uint64_t>(cellY) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>((row >> 32) + kSlotsPerCell * static_cast<uint64_t>(cellX));
}

void VQPDFOverprintFilter::clear() {
  // The table keeps about the size the last page needed, as the next page
  // files about as many strings: one dense page must not make every later
  // page search a table far larger than it fills. Where a string is filed
  // changes no answer, only how long the search for it runs.
  const size_t fit = std::max(kFirstSlots, std::bit_ceil(4 * used_));
  if (slots_.size() > fit) slots_.assign(fit, Slot{});
  if (++page_ == 0) {
    // The stamps have come round: every slot is emptied once.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    page_ = 1;
  }
  used_ = 0;
  any_ = lastRepeated_ = byKey_ = false;
}

void VQPDFOverprintFilter::rebuild(size_t size) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{});
  used_ = 0;
  for (Slot s : old) {
    if (isFree(s)) continue;
    if (byKey_) s.home = static_cast<uint32_t>(s.key >> 32);
    place(s);
  }
}

void VQPDFOverprintFilter::fileByKey() {
  byKey_ = true;
  rebuild(slots_.size());
}

void VQPDFOverprintFilter::place(const Slot& slot) {
  const size_t mask = slots_.size() - 1;
  size_t i = slot.home & mask;
  for (size_t searched = 0; !isFree(slots_[i]); i = (i + 1) & mask) {
    if (++searched > kMostSearch && !byKey_) {
      fileByKey();
      Slot moved = slot;
      moved.home = static_cast<uint32_t>(slot.key >> 32);
      return place(moved);
    }
  }
  slots_[i] = slot;
  ++used_;
}

bool VQPDFOverprintFilter::repeats(std::string_view text, double x, double y, double reachX, double reachY) {
  return repeats(text, x, y, VQPDFOverprintReach{reachX, reachY, 0, 0});
}

bool VQPDFOverprintFilter::repeats(std::string_view text, double x, double y, const VQPDFOverprintReach& glyphReach) {
  VQPDFOverprintReach reach = glyphReach;
  double reachX = reach.farthestAlong(), reachY = reach.across;
  if (!(reachX > 0) || !std::isfinite(reachX) || !(reachY > 0) || !std::isfinite(reachY)) return false;
  reachX = std::min(reachX, kMostReach);
  reachY = std::min(reachY, kMostReach);
  const double fx = x / kCellSize, fy = y / kCellSize;
  if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > kMostCell || std::fabs(fy) > kMostCell) return false;
  const auto cx = static_cast<int64_t>(std::floor(fx)), cy = static_cast<int64_t>(std::floor(fy));
  const uint64_t textKey = textKeyOf(text);
  const bool drawnOn = any_ && !lastRepeated_ && x >= lastX_ + reachX && std::fabs(y - lastY_) < reachY;
  any_ = true;
  lastX_ = x;
  lastY_ = y;
  lastRepeated_ = false;
search:
  if (!drawnOn && !slots_.empty()) {
    // The cells the reach covers on either side of the point.
    const auto x0 = static_cast<int64_t>(std::floor((x - reachX) / kCellSize));
    const auto x1 = static_cast<int64_t>(std::floor((x + reachX) / kCellSize));
    const auto y0 = static_cast<int64_t>(std::floor((y - reachY) / kCellSize));
    const auto y1 = static_cast<int64_t>(std::floor((y + reachY) / kCellSize));
    const size_t mask = slots_.size() - 1;
    for (int64_t cellY = y0; cellY <= y1; ++cellY) {
      for (int64_t cellX = x0; cellX <= x1; ++cellX) {
        const uint64_t key = keyOf(textKey, cellNumber(cellX, cellY));
        size_t searched = 0;
        for (size_t i = homeOf(cellX, cellY, key) & mask; !isFree(slots_[i]); i = (i + 1) & mask) {
          if (++searched > kMostSearch && !byKey_) {
            fileByKey();
            goto search;
          }
          const Slot& s = slots_[i];
          if (s.key == key && std::fabs(s.x - x) < reachX && reach.reaches(s.x - x, s.y - y))
            return lastRepeated_ = true;
        }
      }
    }
  }
  // Kept at most half full; grown by rebuilding.
  if (2 * (used_ + 1) > slots_.size()) rebuild(slots_.empty() ? kFirstSlots : 2 * slots_.size());
  const uint64_t key = keyOf(textKey, cellNumber(cx, cy));
  place(Slot{key, homeOf(cx, cy, key), page_, x, y});
  return false;
}

}  // namespace vq

#include "platform/text/GlyphSubstitutions.h"

#include <algorithm>
#include <optional>

namespace vq::text {

namespace {

// The sources kept for one formed glyph: a form reached from several glyphs
// (a final alef after a lam from the final alef, and from its own variant)
// needs one that reads; more only repeat it.
constexpr size_t kSourcesPerGlyph = 4;
// The substitution types that form glyphs, and the extension that wraps them.
constexpr uint16_t kSingle = 1, kMultiple = 2, kAlternate = 3, kLigature = 4, kExtension = 7, kReverseChaining = 8;

class Reader {
 public:
  Reader(std::string_view table, uint32_t glyphCount)
      : table_(table),
        glyphCount_(glyphCount),
        // Entries read, at most a few per byte of the table: a coverage
        // range of six bytes may name sixty thousand glyphs, and a lookup
        // list may name one large lookup many times over.
        budget_(table.size() * 4 + 65536) {}

  GlyphSources read() {
    const auto lookupList = u16(8);
    if (!lookupList || u16(0).value_or(0) != 1) return std::move(sources_);
    const size_t list = *lookupList;
    const uint16_t count = u16(list).value_or(0);
    for (uint16_t i = 0; i < count && spend(); ++i) {
      const auto offset = u16(list + 2 + 2 * size_t{i});
      if (!offset) break;
      lookup(list + *offset);
    }
    return std::move(sources_);
  }

 private:
  std::optional<uint16_t> u16(size_t at) const {
    if (at + 2 > table_.size() || at + 2 < at) return std::nullopt;
    return static_cast<uint16_t>((static_cast<uint8_t>(table_[at]) << 8) | static_cast<uint8_t>(table_[at + 1]));
  }
  std::optional<uint32_t> u32(size_t at) const {
    const auto high = u16(at), low = u16(at + 2);
    if (!high || !low) return std::nullopt;
    return (uint32_t{*high} << 16) | *low;
  }
  bool spend() {
    if (budget_ == 0) return false;
    --budget_;
    return true;
  }

  void lookup(size_t at) {
    const auto type = u16(at), subtables = u16(at + 4);
    if (!type || !subtables) return;
    for (uint16_t i = 0; i < *subtables && spend(); ++i) {
      const auto offset = u16(at + 6 + 2 * size_t{i});
      if (!offset) return;
      subtable(*type, at + *offset);
    }
  }

  void subtable(uint16_t type, size_t at) {
    if (type == kExtension) {
      const auto inner = u16(at + 2);
      const auto offset = u32(at + 4);
      if (inner && offset && *inner != kExtension) subtable(*inner, at + *offset);
      return;
    }
    const auto format = u16(at), coverage = u16(at + 2);
    if (!format || !coverage) return;
    const size_t cover = at + *coverage;
    switch (type) {
      case kSingle:
        if (*format == 1) {
          const auto delta = u16(at + 4);
          if (delta) eachCovered(cover, [&](uint16_t, uint32_t glyph) { add((glyph + *delta) & 0xFFFF, {glyph}); });
        } else if (*format == 2) {
          parallel(at + 4, cover);
        }
        break;
      case kReverseChaining: {
        if (*format != 1) break;
        // Backtrack and lookahead coverages before the substitutes.
        size_t next = at + 4;
        for (int side = 0; side < 2; ++side) {
          const auto n = u16(next);
          if (!n) return;
          next += 2 + 2 * size_t{*n};
        }
        parallel(next, cover);
        break;
      }
      case kMultiple:
      case kAlternate:
        if (*format != 1) break;
        eachCovered(cover, [&](uint16_t index, uint32_t glyph) {
          const auto start = setOf(at, index);
          if (!start) return;
          const uint16_t n = u16(*start).value_or(0);
          // A glyph split into several (a letter and its mark drawn apart)
          // gives its text to none of them alone.
          if (type == kMultiple && n != 1) return;
          for (uint16_t k = 0; k < n && spend(); ++k)
            if (const auto formed = u16(*start + 2 + 2 * size_t{k})) add(*formed, {glyph});
        });
        break;
      case kLigature:
        if (*format != 1) break;
        eachCovered(cover, [&](uint16_t index, uint32_t first) {
          const auto found = setOf(at, index);
          if (!found) return;
          const size_t set = *found;
          const uint16_t ligatures = u16(set).value_or(0);
          for (uint16_t k = 0; k < ligatures && spend(); ++k) {
            const auto offset = u16(set + 2 + 2 * size_t{k});
            if (!offset) return;
            const size_t ligature = set + *offset;
            const auto formed = u16(ligature), components = u16(ligature + 2);
            if (!formed || !components || *components == 0) continue;
            std::vector<uint32_t> parts{first};
            for (uint16_t c = 1; c < *components && spend(); ++c) {
              const auto part = u16(ligature + 2 + 2 * size_t{c});
              if (!part) break;
              parts.push_back(*part);
            }
            if (parts.size() == *components) add(*formed, std::move(parts));
          }
        });
        break;
      default:
        break;
    }
  }

  // Where the set of the covered glyph of this index starts, in a subtable
  // that lists its sets' offsets after its coverage's.
  std::optional<size_t> setOf(size_t at, uint16_t index) const {
    const auto count = u16(at + 4);
    if (!count || index >= *count) return std::nullopt;
    const auto offset = u16(at + 6 + 2 * size_t{index});
    if (!offset) return std::nullopt;
    return at + *offset;
  }

  // A count at `at`, then as many substitutes, one for each covered glyph
  // in coverage order.
  void parallel(size_t at, size_t cover) {
    const auto count = u16(at);
    if (!count) return;
    eachCovered(cover, [&](uint16_t index, uint32_t glyph) {
      if (index >= *count) return;
      if (const auto formed = u16(at + 2 + 2 * size_t{index})) add(*formed, {glyph});
    });
  }

  // Calls f(coverage index, glyph) for each glyph of a coverage table.
  template <class F>
  void eachCovered(size_t at, F&& f) {
    const auto format = u16(at), count = u16(at + 2);
    if (!format || !count) return;
    if (*format == 1) {
      for (uint16_t i = 0; i < *count && spend(); ++i)
        if (const auto glyph = u16(at + 4 + 2 * size_t{i})) f(i, *glyph);
    } else if (*format == 2) {
      for (uint16_t r = 0; r < *count && spend(); ++r) {
        const size_t record = at + 4 + 6 * size_t{r};
        const auto first = u16(record), last = u16(record + 2), index = u16(record + 4);
        if (!first || !last || !index) return;
        for (uint32_t g = *first; g <= *last && spend(); ++g) {
          const uint32_t i = *index + (g - *first);
          if (i > 0xFFFF) break;
          f(static_cast<uint16_t>(i), g);
        }
      }
    }
  }

  void add(uint32_t formed, std::vector<uint32_t> parts) {
    if (formed >= glyphCount_ || std::any_of(parts.begin(), parts.end(), [&](uint32_t g) { return g >= glyphCount_; }))
      return;
    // A glyph formed from itself tells nothing.
    if (parts.size() == 1 && parts[0] == formed) return;
    auto& known = sources_[formed];
    if (known.size() < kSourcesPerGlyph && std::find(known.begin(), known.end(), parts) == known.end())
      known.push_back(std::move(parts));
  }

  std::string_view table_;
  uint32_t glyphCount_;
  size_t budget_;
  GlyphSources sources_;
};

}  // namespace

GlyphSources ReadGlyphSources(std::string_view gsub, uint32_t glyphCount) { return Reader(gsub, glyphCount).read(); }

}  // namespace vq::text

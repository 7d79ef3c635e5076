#pragma once
// A font's glyph substitutions (its OpenType GSUB table) read backwards: the
// glyphs each formed glyph is made from. A layout engine draws Arabic lam
// and alef as one ligature, a contextual form of a letter, the word Allah as
// one glyph; none of these has a character in the font's Unicode map, and a
// PDF that gives no text for them keeps only the glyph. Read back through
// the substitutions that formed it, such a glyph names the glyphs (and so
// the characters) it stands for.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vq::text {

// Formed glyph -> the glyphs it may be formed from, each a sequence in
// reading order (one glyph for a contextual form or an alternate, the
// components for a ligature), a few of them in the order the table gives.
using GlyphSources = std::unordered_map<uint32_t, std::vector<std::vector<uint32_t>>>;

// The sources of the glyphs formed by the single, alternate, one-to-one
// multiple, ligature and reverse chaining substitutions of a GSUB table
// (through extension subtables too); contextual lookups only call those.
// Glyphs at or past `glyphCount` are left out. A table that is cut short or
// whose offsets point outside it gives what its sound parts give. Reading
// costs time and memory in proportion to the table's size at most.
GlyphSources ReadGlyphSources(std::string_view gsub, uint32_t glyphCount);

}  // namespace vq::text

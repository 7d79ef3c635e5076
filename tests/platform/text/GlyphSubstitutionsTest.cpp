// A font's substitutions read backwards, to the glyphs (and characters) a
// formed glyph stands for: tables built here, sound, cut short, pointing
// outside themselves, or naming one large lookup over and over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/FontFace.h"
#include "platform/text/GlyphSubstitutions.h"
#include "support/TestSupport.h"

namespace {

using vq::text::GlyphSources;
using vq::text::ReadGlyphSources;

std::string U16(uint32_t v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string U16s(const std::vector<uint32_t>& values) {
  std::string out;
  for (uint32_t v : values) out += U16(v);
  return out;
}

// A lookup of one subtable, which follows its header.
std::string Lookup(uint16_t type, const std::string& subtable) { return U16s({type, 0, 1, 8}) + subtable; }

// A GSUB table of these lookups; no scripts or features (the reader needs
// none), the lookup list right after the header.
std::string Gsub(const std::vector<std::string>& lookups) {
  std::string offsets, bodies;
  const size_t start = 2 + 2 * lookups.size();
  for (const auto& l : lookups) {
    offsets += U16(static_cast<uint32_t>(start + bodies.size()));
    bodies += l;
  }
  return U16s({1, 0, 0, 0, 10}) + U16(static_cast<uint32_t>(lookups.size())) + offsets + bodies;
}

std::string CoverageList(const std::vector<uint32_t>& glyphs) {
  return U16s({1, static_cast<uint32_t>(glyphs.size())}) + U16s(glyphs);
}

// Single substitution by a delta over listed glyphs.
std::string SingleDelta(const std::vector<uint32_t>& glyphs, uint16_t delta) {
  return U16s({1, 6, delta}) + CoverageList(glyphs);
}

// Single substitution of a range of glyphs by a list of substitutes.
std::string SingleList(uint32_t first, uint32_t last, const std::vector<uint32_t>& substitutes) {
  return U16s({2, static_cast<uint32_t>(6 + 2 * substitutes.size()), static_cast<uint32_t>(substitutes.size())}) +
         U16s(substitutes) + U16s({2, 1, first, last, 0});
}

// One ligature of `first` and `rest`.
std::string Ligature(uint32_t first, const std::vector<uint32_t>& rest, uint32_t formed) {
  const auto coverage = static_cast<uint32_t>(8 + 4 + 4 + 2 * rest.size());
  return U16s({1, coverage, 1, 8}) + U16s({1, 4}) + U16s({formed, static_cast<uint32_t>(rest.size() + 1)}) +
         U16s(rest) + CoverageList({first});
}

std::string Extension(uint16_t type, const std::string& subtable) { return U16s({1, type, 0, 8}) + subtable; }

TEST(GlyphSubstitutions, FormedGlyphsReadBackToTheirSources) {
  const struct {
    const char* name;
    std::string lookup;
    uint32_t formed;
    std::vector<std::vector<uint32_t>> sources;
  } cases[] = {
      {"a contextual form, by a delta", Lookup(1, SingleDelta({5}, 2)), 7, {{5}}},
      {"forms listed for a range", Lookup(1, SingleList(10, 12, {20, 21, 22})), 21, {{11}}},
      {"a ligature, its parts in reading order", Lookup(4, Ligature(3, {4, 6}, 30)), 30, {{3, 4, 6}}},
      {"inside an extension", Lookup(7, Extension(1, SingleDelta({8}, 1))), 9, {{8}}},
      {"a form past the font's glyphs", Lookup(1, SingleDelta({5}, 200)), 205, {}},
      {"a glyph formed from itself", Lookup(1, SingleDelta({5}, 0)), 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GlyphSources sources = ReadGlyphSources(Gsub({c.lookup}), 100);
    const auto found = sources.find(c.formed);
    EXPECT_EQ(found == sources.end() ? std::vector<std::vector<uint32_t>>{} : found->second, c.sources);
  }
}

TEST(GlyphSubstitutions, BrokenTablesGiveWhatTheirSoundPartsGive) {
  const std::string whole = Gsub({Lookup(1, SingleDelta({5}, 2)), Lookup(4, Ligature(3, {4, 6}, 30)),
                                  Lookup(7, Extension(1, SingleList(10, 12, {20, 21, 22})))});
  const GlyphSources all = ReadGlyphSources(whole, 100);
  ASSERT_EQ(all.size(), 5u);
  // Every table cut short: no read past its end, and nothing the whole
  // table does not give.
  for (size_t n = 0; n < whole.size(); ++n) {
    const GlyphSources part = ReadGlyphSources(whole.substr(0, n), 100);
    for (const auto& [formed, sources] : part) {
      ASSERT_TRUE(all.count(formed)) << n;
      EXPECT_EQ(sources, all.at(formed)) << n;
    }
  }
  // Offsets and counts that point past the table.
  std::string wild = whole;
  for (size_t at = 10; at + 1 < wild.size(); at += 2) {
    std::string bent = wild;
    bent[at] = '\xFF';
    ReadGlyphSources(bent, 100);
  }
  EXPECT_TRUE(ReadGlyphSources("", 100).empty());
  EXPECT_TRUE(ReadGlyphSources(U16s({2, 0, 0, 0, 10, 1, 4}) + Lookup(1, SingleDelta({5}, 2)), 100).empty());
}

// A lookup list that names one lookup thirty thousand times, whose coverage
// range spans every glyph: reading it costs no more than the table's size
// allows, where each naming read the whole range again (two billion
// entries).
TEST(GlyphSubstitutions, ALookupNamedOverAndOverIsReadWithinTheTablesSize) {
  const uint32_t times = 32000;
  const auto start = static_cast<uint32_t>(2 + 2 * times);  // the lookup, past the list
  std::string offsets;
  for (uint32_t i = 0; i < times; ++i) offsets += U16(start);
  const std::string table =
      U16s({1, 0, 0, 0, 10}) + U16(times) + offsets + Lookup(1, U16s({1, 6, 1}) + U16s({2, 1, 0, 0xFFFE, 0}));
  const GlyphSources sources = ReadGlyphSources(table, 0x10000);
  EXPECT_GT(sources.size(), 0u);
  EXPECT_LE(sources.size(), 0x10000u);
}

// Through a font: the glyph of a lam before alef reads as lam, the lam-alef
// ligature made of such forms as lam then alef, and forms that are only
// made from each other (a table running in a circle) as nothing. The forms
// are reached by private-use characters alone, which are no text.
TEST(GlyphSubstitutions, AFormedGlyphReadsAsTheLettersItIsMadeOf) {
  // Glyphs (a character map lists its characters in rising order): 1 alef,
  // 2 lam, 3 alef form, 4 lam form, 5 their ligature, 6 and 7 formed from
  // each other.
  const std::string gsub =
      Gsub({Lookup(1, SingleDelta({1, 2}, 2)), Lookup(4, Ligature(4, {3}, 5)), Lookup(1, SingleList(6, 7, {7, 6}))});
  const std::string program = vqtest::BuildTrueTypeFont(
      "Formed",
      {{0x0627, 300}, {0x0644, 500}, {0xE000, 300}, {0xE001, 500}, {0xE002, 600}, {0xE003, 500}, {0xE004, 500}},
      {{"GSUB", gsub}});
  const auto face = vq::text::FontFace::fromData(program);
  ASSERT_TRUE(face);
  const struct {
    uint32_t glyph;
    std::u32string text;
  } cases[] = {{2, U"\u0644"}, {3, U"\u0627"}, {4, U"\u0644"}, {5, U"\u0644\u0627"}, {6, U""}, {7, U""}};
  for (const auto& c : cases) EXPECT_EQ(face->textOfFormedGlyph(c.glyph), c.text) << c.glyph;
}

}  // namespace

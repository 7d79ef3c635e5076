// The stacked-fraction finder on pages built to be hard for it: a ruled
// table of thousands of cells, each cell ruled under on its own (every rule
// a candidate bar with many glyphs near it), the same with a drop cap that
// makes every rule look across the whole page, and a page of thousands of
// fractions. Prints, for each, the glyphs and rules, the fractions found and
// the best of `rounds` runs (first argument, default 5) in milliseconds.
// Count instructions with callgrind for figures that load does not change.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/VQFractions.h"

namespace {

struct Glyph {
  double left, right, base, size;
};

struct Page {
  const char* name;
  std::vector<Glyph> glyphs;
  std::vector<vq::VQFractionBar> bars;
};

// `rows` x `columns` cells of six 7-point glyphs, each cell ruled under.
Page RuledTable(const char* name, int rows, int columns, double dropCap) {
  Page page{name, {}, {}};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double x = c * 40.0, y = r * 10.0;
      for (int k = 0; k < 6; ++k) page.glyphs.push_back({x + 2 + k * 4, x + 6 + k * 4, y + 8, 7});
      page.bars.push_back({x, x + 40, y + 10});
    }
  if (dropCap > 0) page.glyphs.push_back({0, dropCap * 0.7, -10, dropCap});
  return page;
}

// `rows` x `columns` fractions "a = b/c", each with its bar.
Page Fractions(int rows, int columns) {
  Page page{"fractions", {}, {}};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double x = c * 40.0, y = r * 40.0 + 20;
      page.glyphs.push_back({x, x + 8, y + 2.5, 10});
      page.glyphs.push_back({x + 12, x + 18, y - 4, 10});
      page.glyphs.push_back({x + 12, x + 18, y + 9, 10});
      page.bars.push_back({x + 11.5, x + 18.5, y});
    }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<Page> pages = {RuledTable("ruled table", 100, 60, 0),
                                   RuledTable("ruled table, drop cap", 100, 60, 60),
                                   RuledTable("ruled table, 1000-point glyph", 100, 60, 1000), Fractions(100, 100)};
  const std::string text = "x";
  for (const Page& page : pages) {
    double best = 1e300;
    size_t found = 0;
    for (int round = 0; round < rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      const auto fractions = vq::VQFindStackedFractions(
          page.glyphs.size(), [&](size_t) -> std::string_view { return text; },
          [&](size_t i) {
            const Glyph& g = page.glyphs[i];
            return vq::VQFractionSpan{g.left, g.right, g.base - 0.78 * g.size, g.base + 0.22 * g.size, g.base};
          },
          page.bars);
      best =
          std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      found = fractions.size();
    }
    std::printf("%-32s %7zu glyphs %6zu rules %6zu fractions %9.2f ms\n", page.name, page.glyphs.size(),
                page.bars.size(), found, best);
  }
  return 0;
}

#pragma once
// A Type 1 font program written at test time: a font of named glyphs, each
// a closed polygon of as many sides as asked, as a PFA file (its private
// part encrypted as every Type 1 program's is).
#include <string>
#include <utility>
#include <vector>

namespace vqtest {

// `glyphs`: each glyph's name and its number of sides (3 at least). The
// program's own encoding puts them at codes 0, 1, 2 ...
std::string Type1Program(const std::string& fontName, const std::vector<std::pair<std::string, int>>& glyphs);

}  // namespace vqtest

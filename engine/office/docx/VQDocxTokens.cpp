/*
 * Maps the int enumerations of the property records to their WordprocessingML or VML tokens
 * through fixed tables. A value outside a table gives that function's fallback token, or nullptr
 * for text alignment and line dash. LineDashTypeForDashPattern sorts a PDF dash pattern's elements
 * into dots and three lengths of dash relative to the line width. The result picks an index of
 * kLineDash, which the string version then looks up.
 */
#include "office/docx/VQDocxTokens.h"

#include <algorithm>
#include <array>

namespace vq {

namespace {

// Any negative or too-large value gives `outside`. For example, TableBorderTypeString(27) is
// "none" and TableWidthTypeString(-1) is "auto".
template <size_t N>
const char* pick(const std::array<const char*, N>& table, int value, const char* outside) {
  if (value < 0 || static_cast<size_t>(value) >= N) return outside;
  return table[static_cast<size_t>(value)];
}

constexpr std::array<const char*, 5> kTextAlign = {"left", "right", "center", "both", "distribute"};
constexpr std::array<const char*, 4> kWidthType = {"nil", "auto", "dxa", "pct"};
constexpr std::array<const char*, 4> kMergeType = {"nil", "continue", "restart", "end"};
constexpr std::array<const char*, 3> kHeightType = {"auto", "atLeast", "exact"};
constexpr std::array<const char*, 3> kVerticalAlignment = {"top", "center", "bottom"};
constexpr std::array<const char*, 3> kTextAlignment = {"left", "right", "center"};
constexpr std::array<const char*, 11> kShading = {"nil",        "clear",         "pct10",      "pct12",
                                                  "pct15",      "diagCross",     "diagStripe", "horzCross",
                                                  "horzStripe", "thinDiagCross", "solid"};
constexpr std::array<const char*, 2> kLayout = {"fixed", "autofit"};
constexpr std::array<const char*, 4> kAnchor = {"none", "margin", "page", "text"};
// The order is relied on by DisplayBoarderSize, whose line counts are ranges of these indices, so
// entries must not be reordered.
constexpr std::array<const char*, 27> kBorder = {"none",
                                                 "nil",
                                                 "single",
                                                 "dashDotStroked",
                                                 "dashed",
                                                 "dashSmallGap",
                                                 "dotDash",
                                                 "dotDotDash",
                                                 "dotted",
                                                 "inset",
                                                 "outset",
                                                 "thick",
                                                 "threeDEmboss",
                                                 "threeDEngrave",
                                                 "wave",
                                                 "double",
                                                 "doubleWave",
                                                 "thickThinLargeGap",
                                                 "thickThinMediumGap",
                                                 "thickThinSmallGap",
                                                 "thinThickLargeGap",
                                                 "thinThickMediumGap",
                                                 "thinThickSmallGap",
                                                 "triple",
                                                 "thinThickThinLargeGap",
                                                 "thinThickThinMediumGap",
                                                 "thinThickThinSmallGap"};
// LineDashTypeForDashPattern only returns indices 1–10. "solid" (0) and "custom" (11) are reached
// only through LineDashTypeString directly.
constexpr std::array<const char*, 12> kLineDash = {"solid",           "shortDash",   "shortDot",       "shortDashDot",
                                                   "shortDashDotDot", "dot",         "dash",           "longDash",
                                                   "dashDot",         "longDashDot", "longDashDotDot", "custom"};

}  // namespace

// Returns nullptr outside the five values, so callers must handle a missing token.
const char* TextAlignString(int value) { return pick(kTextAlign, value, nullptr); }
const char* BOOLValueTypeString(int value) { return value ? "true" : "false"; }
const char* TableWidthTypeString(int value) { return pick(kWidthType, value, "auto"); }
const char* TableMergeTypeString(int value) { return pick(kMergeType, value, "continue"); }
const char* TableHeightTypeString(int value) { return pick(kHeightType, value, "auto"); }
const char* TableVerticalAlignmentTypeString(int value) { return pick(kVerticalAlignment, value, "top"); }
const char* TableTextAlignmentTypeString(int value) { return pick(kTextAlignment, value, "left"); }
// A pattern outside the list is written as no shading rather than an invalid token.
const char* TableShadingTypeString(int value) { return pick(kShading, value, "nil"); }
const char* TableLayoutTypeString(int value) { return pick(kLayout, value, "fixed"); }
const char* TableAnchorTypeString(int value) { return pick(kAnchor, value, "none"); }
const char* TableBorderTypeString(int value) { return pick(kBorder, value, "none"); }
const char* LineDashTypeString(int value) { return pick(kLineDash, value, nullptr); }

// Each element shorter than two line widths counts as a dot. Longer ones are rated 1 (under 3
// widths), 2 (under 6) or 3. The longest rating and the dot count (capped at 2) choose the style.
// Example: {3, 1.5} at width 1: 3 rates 2, 1.5 is one dot, giving index 8, "dashDot". A zero width
// makes no element a dot and rates all of them 3.
int LineDashTypeForDashPattern(std::span<const double> pattern, double lineWidth) {
  if (pattern.empty()) return -1;
  const double w = lineWidth;
  int shortCount = 0;
  bool dotted = false;
  int longestClass = 0;  // 0: no long element
  for (double e : pattern) {
    if (e < 2 * w) {
      // Elements shorter than two line widths read as dots; from one width up
      // they are round dots, below it fine ones.
      ++shortCount;
      if (e >= w) dotted = true;
    } else {
      const int cls = e < 3 * w ? 1 : (e < 6 * w ? 2 : 3);
      longestClass = std::max(longestClass, cls);
    }
  }
  // Three or more dots choose the same style as two.
  const int n = std::min(shortCount, 2);
  switch (longestClass) {
    case 0:
      // Only dots: "dot" when any reaches one line width, otherwise "shortDot".
      return dotted ? 5 : 2;
    case 1:
      // Short dashes: plain, with one dot, or with two dots.
      return std::array{1, 3, 4}[static_cast<size_t>(n)];
    case 2:
      // Medium dashes: "dash", "dashDot", and "longDashDotDot" for two dots, the same as the
      // long-dash case.
      return std::array{6, 8, 10}[static_cast<size_t>(n)];
    default:
      // Long dashes: "longDash", "longDashDot", "longDashDotDot".
      return std::array{7, 9, 10}[static_cast<size_t>(n)];
  }
}

// nullptr only for an empty pattern, since the classifier never returns an index outside the
// table.
const char* LineDashTypeStringForDashPattern(std::span<const double> pattern, double lineWidth) {
  const int type = LineDashTypeForDashPattern(pattern, lineWidth);
  return type < 0 ? nullptr : LineDashTypeString(type);
}

}  // namespace vq

// Underlines, strike-through lines and text shading that PDF producers draw
// as loose paths become character properties of the text they mark, and the
// paths go: the document then carries real underlined or shaded text that
// follows the text when it is edited.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "docx/capture/VQDocxRunPath.h"
#include "docx/layout/VQDocxPage.h"

namespace vq {
namespace {

bool IsSameColorExactly(const VQDocx_Color& a, const VQDocx_Color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The horizontal reach of a set of text runs on the page and its tallest run.
struct TextReach {
  bool any = false;
  double left = 999999, right = 0, height = 0;

  void add(const VQDocxRunText& run) {
    any = true;
    left = std::min(left, run.ctmInfo.xLeft);
    right = std::max(right, run.ctmInfo.xRight);
    height = std::max(height, run.displayRect().size.height);
  }
  double span() const { return right - left; }
  // A line that runs along the whole reach: ends within the tallest run's
  // height of the text's ends.
  bool isSpannedBy(double lineWidth) const { return span() > 1 && height > std::fabs(lineWidth - span()); }
};

// An upright rule of the page, as a thin box: the box's x range and its
// top and bottom.
struct UprightRule {
  double left, right, top, bottom;
};

// Upright rules are at most this wide and at least this long; a level line
// meets one that comes this close to it.
constexpr double kThinRule = 3;
constexpr double kShortestUpright = 5;
constexpr double kRuleMeet = 1.5;

std::vector<UprightRule> UprightRules(const VQDocxRunPath::Array& paths) {
  std::vector<UprightRule> rules;
  for (const auto& path : paths) {
    if (path->isHaveCurve()) continue;
    const Rect r = path->displayRect();
    if (r.size.width <= kThinRule && r.size.height >= kShortestUpright)
      rules.push_back({RectGetMinX(r), RectGetMaxX(r), RectGetMinY(r), RectGetMaxY(r)});
  }
  return rules;
}

// A level line that an upright rule crosses or ends on is a rule of a
// drawing, a table's edge most often, however close it runs under the line
// of text above it: a line under text meets no upright rule.
bool MeetsUprightRule(const Rect& line, const std::vector<UprightRule>& rules) {
  return std::any_of(rules.begin(), rules.end(), [&](const UprightRule& rule) {
    return rule.right >= RectGetMinX(line) - kRuleMeet && rule.left <= RectGetMaxX(line) + kRuleMeet &&
           rule.bottom >= RectGetMinY(line) - kRuleMeet && rule.top <= RectGetMaxY(line) + kRuleMeet;
  });
}

}  // namespace

void VQDocxPage::convertPathsForUnderLineIfNeed() {
  std::unordered_set<const VQDocxRunPath*> consumed;
  const std::vector<UprightRule> uprights = UprightRules(allRunPathArray);
  for (const auto& path : allRunPathArray) {
    const auto& info = path->pictInfo();
    if (!info || path->runLineType() != VQDocxRunLineTypeHorizontal || info->displayHeight > 10) continue;
    if (MeetsUprightRule(path->displayRect(), uprights)) continue;
    // A line drawn under text usually touches the descent; moved up a point
    // it meets the text's box.
    Rect line = path->displayRect();
    line.origin.y -= 1;

    std::vector<VQDocxRunText*> underlined, struck;
    TextReach under, strike;
    double textWidthSum = 0;
    for (const auto& run : allRunTextArray) {
      if (!IsSameColorExactly(run->rProperty().color, info->strokeColorVQ())) continue;
      const Rect runRect = run->displayRect();
      const Rect common = RectIntersection(line, runRect);
      if (RectIsNull(common) || common.size.width <= 0 || common.size.height <= 0) continue;
      if (common.size.width <= run->textWidth / 2) continue;
      if (run->ctmInfo.yBase > info->displayY) {
        // The line stands above the base line: it crosses the glyphs.
        struck.push_back(run.get());
        strike.add(*run);
      } else if (info->displayY < run->ctmInfo.yBottom + 1) {
        underlined.push_back(run.get());
        under.add(*run);
      } else {
        continue;
      }
      textWidthSum += runRect.size.width;
    }

    // An underline runs along the text it marks and is not much longer than
    // the text itself: a rule under a few spaced words is a rule.
    if (under.any && under.isSpannedBy(info->displayWidth) && 0.2 * under.span() > info->displayWidth - textWidthSum) {
      for (VQDocxRunText* run : underlined) run->changeRProperty([](VQDocx_RPr& r) { r.u = 1; });
      consumed.insert(path.get());
    }
    if (strike.any && strike.isSpannedBy(info->displayWidth)) {
      for (VQDocxRunText* run : struck) run->changeRProperty([](VQDocx_RPr& r) { r.strikethrough = 1; });
      consumed.insert(path.get());
    }
  }
  std::erase_if(allRunPathArray, [&](const auto& path) { return consumed.count(path.get()) != 0; });
}

void VQDocxPage::convertPathsForHighLightIfNeed() {
  std::unordered_set<const VQDocxRunPath*> consumed;
  // Each run's glyph box, standardised once for all the boxes that may
  // shade it (a page has a few such boxes and hundreds of runs), tested as
  // RectContainsRect tests it.
  struct Glyphs {
    Rect box;
    bool null;
  };
  std::vector<Glyphs> glyphBoxes;
  for (const auto& path : allRunPathArray) {
    const auto& info = path->pictInfo();
    if (!info || path->runLineType() != VQDocxRunLineTypeRect || !info->filled || info->stroked ||
        info->displayHeight > 100)
      continue;
    const Rect box =
        RectInset(RectMake(info->displayX, info->displayY, info->displayWidth, info->displayHeight), -2, -2);

    if (RectIsNull(box)) continue;
    if (glyphBoxes.empty()) {
      glyphBoxes.reserve(allRunTextArray.size());
      for (const auto& run : allRunTextArray) {
        const VQPDF_CTMInfo& m = run->ctmInfo;
        const Rect glyphs = RectMake(m.xLeft, m.yTop, m.xRight - m.xLeft, m.yBottom - m.yTop);
        glyphBoxes.push_back({RectStandardize(glyphs), RectIsNull(glyphs)});
      }
    }
    const bool holdsAll = RectIsInfinite(box);
    const Rect shade = RectStandardize(box);
    std::vector<VQDocxRunText*> inside;
    double left = 999999, top = 999999, right = 0, bottom = 0;
    for (size_t k = 0; k < allRunTextArray.size(); ++k) {
      const Glyphs& g = glyphBoxes[k];
      if (!holdsAll && !g.null &&
          !(g.box.origin.x >= shade.origin.x && g.box.origin.y >= shade.origin.y &&
            g.box.origin.x + g.box.size.width <= shade.origin.x + shade.size.width &&
            g.box.origin.y + g.box.size.height <= shade.origin.y + shade.size.height))
        continue;
      const auto& run = allRunTextArray[k];
      const VQPDF_CTMInfo& m = run->ctmInfo;
      inside.push_back(run.get());
      left = std::min(left, m.xLeft);
      top = std::min(top, m.yTop);
      right = std::max(right, m.xRight);
      bottom = std::max(bottom, m.yBottom);
    }
    if (inside.empty()) continue;
    // A shading box hugs its text: as wide as the text, and not far taller.
    const double width = right - left;
    const double height = bottom - top;
    if (width <= 0 || std::fabs(info->displayWidth - width) >= 3 || height <= 0 ||
        std::fabs(info->displayHeight - height) >= 2 * height)
      continue;
    for (VQDocxRunText* run : inside) {
      run->changeRProperty([&](VQDocx_RPr& r) {
        r.background = 1;
        r.backgroundcolor = info->fillColorVQ();
      });
    }
    consumed.insert(path.get());
  }
  std::erase_if(allRunPathArray, [&](const auto& path) { return consumed.count(path.get()) != 0; });
}

}  // namespace vq

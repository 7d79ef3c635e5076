#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "flowtext/VQFlowTextTypes.h"

namespace vq::flowtext {

const std::string* VQFlowTextFontName::kept(std::string_view name) {
  // Looked up by the text itself, without making a string of it first.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // The set's strings never move or go: the names refer to them. Pages name
  // few fonts, and a name is looked up when a font is first met, not for
  // every glyph.
  static std::mutex lock;
  static std::unordered_set<std::string, Hash, std::equal_to<>> names;
  const std::lock_guard<std::mutex> guard(lock);
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return &*it;
}

Rect VQFlowTextRunText::displayRect() const {
  return RectMake(ctmInfo.topLeft.x, ctmInfo.topLeft.y, textWidth, std::fabs(ctmInfo.bottomLeft.y - ctmInfo.topLeft.y));
}

VQFlowTextParagraph::VQFlowTextParagraph(std::vector<VQFlowTextRunText*> runs) : runArray(std::move(runs)) {
  resolvePProperty();
}

double VQFlowTextParagraph::resolvePProperty() {
  double line = 0;
  for (const VQFlowTextRunText* r : runArray) line = std::max(line, r->rProperty.sz);
  pProperty.line = line;
  if (!runArray.empty()) {
    pProperty.indLeft = openingLeft();
    rProperty = runArray.back()->rProperty;
  }
  return 0;
}

bool VQFlowTextParagraph::resolveXColumnProperty() {
  if (runArray.empty()) return false;
  pProperty.indLeft = openingLeft() - xColumnPosition;
  return true;
}

double VQFlowTextParagraph::openingLeft() const { return lineLeft.value_or(runArray.front()->left()); }

const VQFlowTextRunText* VQFlowTextParagraph::firstRunText() const {
  return runArray.empty() ? nullptr : runArray.front();
}
const VQFlowTextRunText* VQFlowTextParagraph::lastRunText() const {
  return runArray.empty() ? nullptr : runArray.back();
}
bool VQFlowTextParagraph::sharesLineEndingAt(double bottom) const {
  return continuesLine || std::fabs(bottom - lastRunText()->bottom()) <= sameLineReach;
}

VQFlowTextRunText* VQFlowTextParagraph::lastRunText() { return runArray.empty() ? nullptr : runArray.back(); }

bool VQFlowTextParagraph::haveText() const {
  return std::any_of(runArray.begin(), runArray.end(), [](const VQFlowTextRunText* r) { return !r->runText.empty(); });
}

double VQFlowTextParagraph::textWidth() const {
  double w = 0;
  for (const VQFlowTextRunText* r : runArray) w += r->textWidth;
  return w;
}

std::vector<VQFlowTextParagraph> VQFlowTextParagraph::BlankParagraph(double height, double spaceLine, double indLeft,
                                                                     const VQFlowTextRPr& rProperty) {
  std::vector<VQFlowTextParagraph> out;
  if (!std::isfinite(height) || height <= 0) return out;
  double unit = std::max(rProperty.sz, spaceLine);
  if (!std::isfinite(unit) || unit < 1) unit = 1;
  // Writers keep at most one empty paragraph in a row after text, so a
  // thousand lines is more than any page can show.
  const float n = std::clamp(std::floor(static_cast<float>(height) / static_cast<float>(unit)), 1.0f, 1000.0f);
  const int count = static_cast<int>(n);
  for (int k = 0; k < count; ++k) {
    VQFlowTextParagraph p;
    p.pProperty.line = static_cast<float>(height) / n;
    p.pProperty.indLeft = indLeft;
    p.rProperty = rProperty;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace vq::flowtext

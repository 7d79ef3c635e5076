/*
 * Copies and describes drawing placement records and turns their paint into attribute strings.
 * copy returns a record of the caller's own kind. The base version catches text boxes and text
 * paths, which do not override it. The colour and dash helpers turn optional values into VML
 * strings. A path record keeps each colour together with a 0-255 record whose alpha follows the
 * matching opacity, so every setter updates both. BorderStyleForPathInfo maps a path to a table
 * border code.
 */
#include "docx/capture/VQDocxRunPictInfo.h"

#include <fmt/format.h>

#include <cmath>

#include "office/docx/VQDocxEquality.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {

// Copies only the placement fields: transform, box and wrap type.
void VQDocxRunPictInfo::copyBaseInto(VQDocxRunPictInfo& to) const {
  to.pdfTransform = pdfTransform;
  to.displayX = displayX;
  to.displayY = displayY;
  to.displayWidth = displayWidth;
  to.displayHeight = displayHeight;
  to.wrapType = wrapType;
}

// VQDocxTextBoxInfo and VQDocxTextPathInfo do not override copy, so they are checked here first
// and copied whole. Any other kind reaching this version gets a base record with only its
// placement.
std::unique_ptr<VQDocxRunPictInfo> VQDocxRunPictInfo::copy() const {
  // Every kind of record is copied whole: a copy keeps its paint (flags,
  // colours, opacities, dashes) and its turn as well as its place and size.
  if (const auto* box = dynamic_cast<const VQDocxTextBoxInfo*>(this)) return std::make_unique<VQDocxTextBoxInfo>(*box);
  if (const auto* path = dynamic_cast<const VQDocxTextPathInfo*>(this))
    return std::make_unique<VQDocxTextPathInfo>(*path);
  auto c = std::make_unique<VQDocxRunPictInfo>();
  copyBaseInto(*c);
  return c;
}

std::string VQDocxRunPictInfo::description() const {
  return fmt::format("\ndisplayX: {:f}\r\ndisplayY: {:f}\r\ndisplayWidth: {:f}\r\ndisplayHeight: {:f}", displayX,
                     displayY, displayWidth, displayHeight);
}

namespace {
// For example, 0.5 gives 127.5, which rounds to 128 (hex 80).
long component255(double v) { return std::lround(v * 255); }  // halves away from zero
}  // namespace

std::optional<std::string> VQDocxRunPictInfo::colorString(const std::optional<Color>& color) {
  if (!color) return std::nullopt;
  const auto& c = color->components;
  // An RGB colour needs three components; with fewer it falls through to black. For example, {1,
  // 0.5, 0} gives 255, 128, 0, which is "#FF8000".
  if (color->model == ColorModel::RGB && c.size() >= 3)
    return fmt::format("#{:02X}{:02X}{:02X}", component255(c[0]), component255(c[1]), component255(c[2]));
  // A grey colour repeats its one value: 0.2 gives 51, which is "#333333".
  if (color->model == ColorModel::Gray && !c.empty()) {
    const long g = component255(c[0]);
    return fmt::format("#{:02X}{:02X}{:02X}", g, g, g);
  }
  return std::string("#000000");
}

std::optional<std::string> VQDocxRunPictInfo::dashPatternString(const std::optional<std::vector<double>>& pattern) {
  // No pattern gives no string; an empty pattern gives an empty string.
  if (!pattern) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < pattern->size(); ++i) {
    const double v = (*pattern)[i];
    // Each length is cut toward zero: {3.7, 1.2} gives "3 1". A length that is not a number is
    // written as 0.
    const long n = std::isfinite(v) ? static_cast<long>(std::trunc(v)) : 0;
    if (i > 0) out += ' ';
    out += fmt::format("{}", n);
  }
  return out;
}

VQDocx_Color VQDocxRunPictInfo::DocxColorFromColor(const std::optional<Color>& color) {
  // Passes the colour's address, or null when there is no colour.
  return VQDocxUtilities::VQDocxColorFromCGColor(color ? &*color : nullptr);
}

// ---- Paths

void VQDocxPathInfo::setFillcolor(std::optional<Color> color) {
  fillcolor_ = std::move(color);
  fillColorVQ_ = DocxColorFromColor(fillcolor_);
  // The colour record's alpha is set again from the kept opacity, so it matches the opacity
  // whichever setter ran last. For example, 0.5 gives 127, truncated.
  fillColorVQ_.alpha = static_cast<int>(fillAlpha_ * 255);
}

void VQDocxPathInfo::setStrokecolor(std::optional<Color> color) {
  strokecolor_ = std::move(color);
  strokeColorVQ_ = DocxColorFromColor(strokecolor_);
  strokeColorVQ_.alpha = static_cast<int>(strokeAlpha_ * 255);
}

void VQDocxPathInfo::setFillAlpha(float alpha) {
  // Only the record's alpha changes; the colour stays as it was.
  fillAlpha_ = alpha;
  fillColorVQ_.alpha = static_cast<int>(alpha * 255);
}

void VQDocxPathInfo::setStrokeAlpha(float alpha) {
  strokeAlpha_ = alpha;
  strokeColorVQ_.alpha = static_cast<int>(alpha * 255);
}

// The phase is an integer, so it is written without a fraction.
std::string VQDocxPathInfo::strokeDashPhaseString() const { return fmt::format("{}", strokeDashPhase); }
std::string VQDocxTextBoxInfo::strokeDashPhaseString() const { return fmt::format("{}", strokeDashPhase); }
std::string VQDocxTextPathInfo::strokeDashPhaseString() const { return fmt::format("{}", strokeDashPhase); }

int32_t VQDocxPathInfo::BorderStyleForPathInfo(const VQDocxPathInfo& info, VQDocx_Color background) {
  // The stroke decides first. A pattern of 2 entries gives 4, 3 gives 8, 4 gives 6, and 5 or more
  // give 7. No pattern, or a single entry, draws solid: 2, or 1 when the stroke colour equals the
  // background.
  if (info.stroked) {
    const size_t dashes = info.strokeDashPattern ? info.strokeDashPattern->size() : 0;
    if (dashes > 1) {
      if (dashes == 2) return 4;
      if (dashes == 3) return 8;
      if (dashes == 4) return 6;
      return 7;
    }
    return IsEqualColor(info.strokeColorVQ_, background) ? 1 : 2;
  }
  if (info.filled) {
    // A bar thinner than 4 points in one direction only draws a rule.
    const bool thinW = info.displayWidth < 4, thinH = info.displayHeight < 4;
    // Only a bar thin in exactly one direction counts. A 100×2 box is a rule and is compared by
    // its fill colour. A 2×2 or 100×50 box gives 1.
    if (thinW == thinH) return 1;
    return IsEqualColor(info.fillColorVQ_, background) ? 1 : 2;
  }
  return 1;
}

// The copy constructor carries every field, the private colour records included.
std::unique_ptr<VQDocxRunPictInfo> VQDocxPathInfo::copy() const {
  // The whole record: fill and stroke flags, colours (held by value) with
  // their 0-255 records, opacities, weight and dashes.
  return std::make_unique<VQDocxPathInfo>(*this);
}

// ---- Pictures

std::unique_ptr<VQDocxRunPictInfo> VQDocxImageInfo::copy() const {
  // Starts from the placement and then copies each picture field by name.
  auto c = std::make_unique<VQDocxImageInfo>();
  copyBaseInto(*c);
  c->imageID = imageID;
  c->imageTitle = imageTitle;
  c->pixelWidth = pixelWidth;
  c->pixelHeight = pixelHeight;
  c->horizontalResolution = horizontalResolution;
  c->verticalResolution = verticalResolution;
  c->rotation = rotation;
  c->center = center;
  c->flipX = flipX;
  c->flipY = flipY;
  c->opacity = opacity;
  c->vertices = vertices;
  return c;
}

// ---- Text paths

VQDocxTextPathInfo::VQDocxTextPathInfo() : rProperty(VQDocxUtilities::defaultRProperty()) {}

}  // namespace vq

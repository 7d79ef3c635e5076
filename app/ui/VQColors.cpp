/*
 * Derives the window's colours from a palette. A test of base against text lightness picks the
 * light or dark variant of each colour, and VQBlend mixes the base and text colours so separators,
 * secondary text and the empty-list message follow whatever style is active.
 */
#include "ui/VQColors.h"

namespace vq::app {

bool VQIsLightPalette(const QPalette& palette) {
  // Equal lightness counts as light.
  return palette.color(QPalette::Base).lightness() >= palette.color(QPalette::Text).lightness();
}

QColor VQBlend(const QColor& from, const QColor& to, qreal amount) {
  const QColor a = from.toRgb(), b = to.toRgb();
  // Each channel is mixed linearly in float: going from white to black at 0.2, each channel
  // becomes 1 + (0 − 1) × 0.2 = 0.8.
  auto mix = [amount](float x, float y) { return x + (y - x) * static_cast<float>(amount); };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                          mix(a.alphaF(), b.alphaF()));
}

VQRowColors VQRowColorsOf(const QPalette& palette) {
  const bool light = VQIsLightPalette(palette);
  const QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
  VQRowColors colors;
  colors.background = base;
  // A light blue wash in a light palette; a faint white one in a dark palette.
  colors.selection = light ? QColor::fromRgbF(0.42f, 0.68f, 0.88f, 0.6f) : QColor::fromRgbF(1, 1, 1, 0.16f);
  colors.hover = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.12f);
  colors.separator = VQBlend(base, text, 0.2);
  colors.title = text;
  // Info text sits 40 percent of the way from the text colour to the base, so it reads dimmer than
  // the title.
  colors.info = VQBlend(text, base, 0.4);
  colors.failure = light ? QColor(170, 40, 30) : QColor(255, 128, 112);
  return colors;
}

VQEmptyMessageColors VQEmptyMessageColorsOf(const QPalette& palette) {
  const bool light = VQIsLightPalette(palette);
  const QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
  return {VQBlend(base, QColor(245, 197, 24), light ? 0.16 : 0.12),
          VQBlend(text, QColor(150, 120, 30), light ? 0.6 : 0.35)};
}

}  // namespace vq::app

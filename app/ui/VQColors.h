#pragma once
// The window's own colours, made from the palette, so that rows, their texts
// and the empty list read under light and dark styles alike.
#include <QColor>
#include <QPalette>

namespace vq::app {

// Whether the palette draws dark text on a light base.
bool VQIsLightPalette(const QPalette& palette);
// `from` moved `amount` (0..1) of the way to `to`.
QColor VQBlend(const QColor& from, const QColor& to, qreal amount);

struct VQRowColors {
  QColor background, selection, hover, separator;
  QColor title, info, failure;
};
VQRowColors VQRowColorsOf(const QPalette& palette);

// The message shown over an empty list: a warm tint of the base.
struct VQEmptyMessageColors {
  QColor background, text;
};
VQEmptyMessageColors VQEmptyMessageColorsOf(const QPalette& palette);

}  // namespace vq::app

#pragma once
// The application's small images, drawn once by name: document icons for
// the source and each output format, and the row's status marks.
#include <QPixmap>
#include <QString>

namespace vq::app {

// The image of `name`, `size` points square, drawn with `devicePixelRatio`
// pixels to the point so that it is sharp on a dense screen; a plain
// document for an unknown name.
QPixmap VQImageNamed(const QString& name, int size = 40, qreal devicePixelRatio = 1);

}  // namespace vq::app

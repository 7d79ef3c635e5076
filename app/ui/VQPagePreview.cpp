#include "ui/VQPagePreview.h"

#include <QCache>
#include <QFile>
#include <QImage>
#include <cmath>

#include "ui/VQIcons.h"
#include "vqpapyrant/VQDocuments.h"

namespace vq::app {

QPixmap VQSourceFilePreview(const VQSourceFileItemRef& item, int size, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
  // Enough pixels for a thumbnail of any usual page size without drawing
  // more, as many again for each further pixel to the point.
  const double dpi = 24 * dpr;
  const int pixels = static_cast<int>(std::lround(size * dpr));
  static QCache<QString, QPixmap> cache(32);
  const QString key =
      item->sourcePath() + '\n' + item->sourcePassword() + '\n' + QString::number(size) + "x" + QString::number(dpr);
  if (QPixmap* found = cache.object(key)) return *found;
  // The path as the file system spells it, whatever bytes its name holds.
  const std::optional<VQPageImage> page = VQRenderPDFPageImage(QFile::encodeName(item->sourcePath()).toStdString(),
                                                               item->sourcePassword().toStdString(), 1, dpi);
  if (!page) return VQImageNamed(item->sourceFileIcon(), size, dpr);
  const QImage image(page->rgb.data(), page->width, page->height, static_cast<qsizetype>(page->stride),
                     QImage::Format_RGB888);
  // The copy owns its pixels; the bitmap goes when this returns.
  QPixmap preview =
      QPixmap::fromImage(image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation).copy());
  preview.setDevicePixelRatio(dpr);
  cache.insert(key, new QPixmap(preview));
  return preview;
}

}  // namespace vq::app

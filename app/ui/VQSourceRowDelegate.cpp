/*
 * Paints each row from the model's item and progress: the source icon, name, info and status line
 * or progress bar, the output icon, and the remove mark while the pointer hovers. It also turns
 * left clicks on the remove mark or the enabled output icon into signals. removeRect and
 * outputIconRect give both the painting and the hit tests the same geometry, so a click lands
 * where the mark is drawn.
 */
#include "ui/VQSourceRowDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "ui/VQColors.h"
#include "ui/VQIcons.h"
#include "ui/VQSourceListModel.h"

namespace vq::app {

VQSourceRowDelegate::VQSourceRowDelegate(VQSourceListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QSize VQSourceRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // No width of its own: the list makes each row as wide as its viewport,
  // so rows follow the window as it narrows. (A row's width taken from the
  // list's contents would keep the widest the list had ever been.)
  return QSize(1, kRowHeight);
}

QRect VQSourceRowDelegate::removeRect(const QRect& row) {
  // The mark is 16 px square and centred vertically. With row.right() at 399 it covers x 377 to
  // 392.
  return QRect(row.right() - 22, row.top() + (row.height() - 16) / 2, 16, 16);
}

QRect VQSourceRowDelegate::outputIconRect(const QRect& row) {
  // The icon is 36 px square and centred vertically. With row.right() at 399 it covers x 335 to
  // 370, which leaves room for the remove mark.
  return QRect(row.right() - 64, row.top() + (row.height() - 36) / 2, 36, 36);
}

void VQSourceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const VQSourceFileItemRef item = model_->itemAt(index.row());
  if (!item) return;
  const QRect row = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  const bool hovered = option.state & QStyle::State_MouseOver;
  const VQRowColors colors = VQRowColorsOf(option.palette);
  // Images as sharp as the screen under the painter can show them.
  const qreal dpr = painter->device()->devicePixelRatioF();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(row, colors.background);
  if (selected) {
    painter->fillRect(row.adjusted(0, 0, 0, -1), colors.selection);
  } else if (hovered) {
    painter->fillRect(row, colors.hover);
  }
  painter->setPen(colors.separator);
  painter->drawLine(row.bottomLeft(), row.bottomRight());

  painter->drawPixmap(row.left() + 8, row.top() + 6, VQImageNamed(item->sourceFileIcon(), 40, dpr));
  const int textLeft = row.left() + 56;
  // The text stops 8 px before the output icon and keeps at least 40 px. Example: with the row
  // from 0 to 399, 335 − 8 − 56 = 271.
  const int textWidth = std::max(40, outputIconRect(row).left() - 8 - textLeft);
  QFont title = option.font;
  title.setBold(true);
  painter->setFont(title);
  painter->setPen(colors.title);
  const QFontMetrics titleMetrics(title);
  painter->drawText(QRect(textLeft, row.top() + 3, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(item->displayName(), Qt::ElideMiddle, textWidth));
  QFont small = option.font;
  // The small font is 1.5 pt below the row font, but never under 6 pt.
  small.setPointSizeF(std::max(6.0, option.font.pointSizeF() - 1.5));
  painter->setFont(small);
  const QFontMetrics smallMetrics(small);
  painter->setPen(colors.info);
  painter->drawText(QRect(textLeft, row.top() + 19, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(item->sourceInfo(), Qt::ElideRight, textWidth));

  const QRect statusLine(textLeft, row.top() + 34, textWidth, 14);
  const double progress = model_->progress(item);
  if (progress >= 0) {
    // The numbers beside the bar: "page 2 of 5".
    const QString text = model_->progressText(item);
    // This width shadows the row's text width; the bar shrinks by it, and an empty text gives the
    // bar the whole line.
    const int textWidth = text.isEmpty() ? 0 : smallMetrics.horizontalAdvance(text) + 8;
    painter->drawText(QRect(statusLine.right() - textWidth + 1, statusLine.top(), textWidth, statusLine.height()),
                      Qt::AlignRight | Qt::AlignVCenter, text);
    QStyleOptionProgressBar bar;
    bar.rect = statusLine.adjusted(0, 3, -textWidth, -3);
    bar.minimum = 0;
    bar.maximum = 1000;
    // The bar counts in tenths of a percent: 42.5 becomes 425 of 1000, and values outside 0 to 100
    // are clamped.
    bar.progress = static_cast<int>(std::clamp(progress, 0.0, 100.0) * 10);
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
  } else {
    QString mark = "POI_History";
    // With no result yet, the history mark is shown. A result with an empty failure reason counts
    // as success, and any other result counts as failure.
    if (item->currentResult()) mark = item->failureReason().isEmpty() ? "status_success" : "status_failure";
    painter->drawPixmap(statusLine.left(), statusLine.top() + 1, VQImageNamed(mark, 12, dpr));
    if (mark == "status_failure") painter->setPen(colors.failure);
    const QRect text = statusLine.adjusted(16, 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(item->conversionOptions(), Qt::ElideRight, text.width()));
  }

  QPixmap output = VQImageNamed(item->outputFileIcon(), 36, dpr);
  // A disabled output icon is drawn faded, and its clicks are ignored in editorEvent.
  painter->setOpacity(item->outputFileIconEnable() ? 1.0 : 0.45);
  painter->drawPixmap(outputIconRect(row), output);
  painter->setOpacity(1.0);
  if (hovered) {
    const QRect remove = removeRect(row);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(150, 150, 150));
    painter->drawEllipse(remove);
    painter->setPen(QPen(Qt::white, 1.6));
    painter->drawLine(remove.center() + QPoint(-3, -3), remove.center() + QPoint(3, 3));
    painter->drawLine(remove.center() + QPoint(3, -3), remove.center() + QPoint(-3, 3));
  }
  painter->restore();
}

// Only left-button releases are handled. Returning true makes the view treat the click as handled,
// while all other events go on to the view.
bool VQSourceRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const VQSourceFileItemRef item = model_->itemAt(index.row());
  if (!item) return false;
  if (removeRect(option.rect).contains(mouse->position().toPoint())) {
    emit removeRequested(item);
    return true;
  }
  if (outputIconRect(option.rect).contains(mouse->position().toPoint()) && item->outputFileIconEnable()) {
    emit openOutputRequested(item);
    return true;
  }
  return false;
}

}  // namespace vq::app

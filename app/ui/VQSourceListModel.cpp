/*
 * A list model of source items kept in display order, plus a per-item progress map that the row
 * delegate reads through two custom roles. Items are inserted at a row, removed one row at a time,
 * or reordered as a whole through a model reset. A drag carries both the dragged row numbers and
 * the files as URLs. A drop that holds rows is reordered here, while a drop of URLs alone is
 * passed on through filesDropped for the controller to check.
 */
#include "ui/VQSourceListModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "core/VQRowMoves.h"

namespace vq::app {

// Out-of-range rows, including -1 from an invalid index, give null; callers test for it.
VQSourceFileItemRef VQSourceListModel::itemAt(int row) const {
  return row >= 0 && row < static_cast<int>(items_.size()) ? items_[row] : nullptr;
}

// A linear search; if an item appears twice, the first row is returned.
int VQSourceListModel::rowOf(const VQSourceFileItemRef& item) const {
  auto found = std::find(items_.begin(), items_.end(), item);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void VQSourceListModel::insertItemsAtRow(const std::vector<VQSourceFileItemRef>& items, int row) {
  if (items.empty()) return;
  // Example: with 3 items, row 7 inserts at 3 and row -2 inserts at 0.
  row = std::clamp(row, 0, static_cast<int>(items_.size()));
  beginInsertRows(QModelIndex(), row, row + static_cast<int>(items.size()) - 1);
  items_.insert(items_.begin() + row, items.begin(), items.end());
  endInsertRows();
}

void VQSourceListModel::removeItems(const std::vector<VQSourceFileItemRef>& given) {
  // A copy: `given` may be the list itself, which shrinks as rows go.
  const std::vector<VQSourceFileItemRef> items = given;
  // Each row is looked up again for every item, since earlier removals shift the later rows. Items
  // not in the list are skipped, and each removed row takes its progress entry with it.
  for (const auto& item : items) {
    const int row = rowOf(item);
    if (row < 0) continue;
    beginRemoveRows(QModelIndex(), row, row);
    progress_.erase(item);
    items_.erase(items_.begin() + row);
    endRemoveRows();
  }
}

void VQSourceListModel::removeAll() {
  beginResetModel();
  items_.clear();
  progress_.clear();
  endResetModel();
}

void VQSourceListModel::moveRowsToDropRow(const std::set<int>& rows, int dropRow) {
  // A reset rather than row moves: the view rebuilds all its rows.
  beginResetModel();
  MoveRows(items_, rows, dropRow);
  endResetModel();
}

void VQSourceListModel::refresh(const VQSourceFileItemRef& item) {
  const int row = rowOf(item);
  if (row >= 0) emit dataChanged(index(row), index(row));
}

void VQSourceListModel::refreshAll() {
  if (!items_.empty()) emit dataChanged(index(0), index(static_cast<int>(items_.size()) - 1));
}

// A negative progress removes the bar. An item not in the list gets no entry, but is still
// refreshed, which is harmless because refresh finds no row.
void VQSourceListModel::setProgress(const VQSourceFileItemRef& item, double progress, const QString& text) {
  if (!item) return;
  if (progress < 0) progress_.erase(item);
  else if (rowOf(item) >= 0) progress_[item] = Progress{progress, text};
  refresh(item);
}

double VQSourceListModel::progress(const VQSourceFileItemRef& item) const {
  const auto it = progress_.find(item);
  // -1 means no bar, and the delegate then draws the status line.
  return it == progress_.end() ? -1 : it->second.value;
}

QString VQSourceListModel::progressText(const VQSourceFileItemRef& item) const {
  const auto it = progress_.find(item);
  return it == progress_.end() ? QString() : it->second.text;
}

void VQSourceListModel::clearProgress() {
  progress_.clear();
  refreshAll();
}

int VQSourceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant VQSourceListModel::data(const QModelIndex& index, int role) const {
  const VQSourceFileItemRef item = itemAt(index.row());
  if (!item) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return item->displayName();
    case Qt::ToolTipRole:
      return item->toolTip();
    case ProgressRole:
      return progress(item);
    case ProgressTextRole:
      return progressText(item);
    default:
      return QVariant();
  }
}

Qt::ItemFlags VQSourceListModel::flags(const QModelIndex& index) const {
  // Drops go between rows only: the list itself takes them, rows do not.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList VQSourceListModel::mimeTypes() const { return {kMovedRowsMimeType, "text/uri-list"}; }

// Rows are written in the order of `indexes`, and an index without an item is skipped in both the
// row list and the URL list.
QMimeData* VQSourceListModel::mimeData(const QModelIndexList& indexes) const {
  auto* data = new QMimeData;
  QByteArray rows;
  QDataStream stream(&rows, QIODevice::WriteOnly);
  QList<QUrl> urls;
  for (const QModelIndex& index : indexes) {
    if (!itemAt(index.row())) continue;
    stream << qint32(index.row());
    urls << QUrl::fromLocalFile(itemAt(index.row())->sourcePath());
  }
  data->setData(kMovedRowsMimeType, rows);
  // Dragged out of the window, the rows are their source files.
  data->setUrls(urls);
  return data;
}

bool VQSourceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                        const QModelIndex& parent) const {
  if (parent.isValid() || !data) return false;
  return data->hasFormat(kMovedRowsMimeType) || data->hasUrls();
}

bool VQSourceListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  // Row -1 means a drop below the last row or on an empty list, so the files go at the end.
  if (row < 0) row = rowCount();
  if (data->hasFormat(kMovedRowsMimeType)) {
    std::set<int> rows;
    QByteArray bytes = data->data(kMovedRowsMimeType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
      qint32 r = -1;
      stream >> r;
      if (stream.status() != QDataStream::Ok) break;
      // Row numbers that no longer fit the list are ignored, and a truncated stream stops the
      // read.
      if (r >= 0 && r < rowCount()) rows.insert(r);
    }
    if (rows.empty()) return false;
    moveRowsToDropRow(rows, row);
    emit rowsMovedByDrop();
    // Not reported as accepted: the view would otherwise remove the dragged rows itself.
    return false;
  }
  QStringList paths;
  // URLs that are not local files are left out, and a drop with none left is refused.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return false;
  emit filesDropped(paths, row);
  return true;
}

}  // namespace vq::app

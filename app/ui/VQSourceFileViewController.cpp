/*
 * Keeps the list of source files and admits new files through a queue of batches. Each addition
 * (paths from the system, a drop, or the open panel) becomes a Batch, and continueCheckPDFPassword
 * walks its waiting items in order: files that are not valid PDFs join the unsupported list, files
 * locked for printing stop the walk and open the password sheet, and the rest move to checked.
 * When the sheet closes, sheetFinished takes its file out of the batch and schedules the walk to
 * resume after checkDelay_. A finished batch inserts all its checked items at its row at once and
 * reports what was left out through filesNotAdded. Selection, removal, progress and the empty
 * message are kept in step with the model through its signals.
 */
#include "ui/VQSourceFileViewController.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/VQCPDFUtilities.h"
#include "core/VQUserDefaults.h"
#include "core/VQWorkspace.h"
#include "ui/VQColors.h"
#include "ui/VQIcons.h"
#include "ui/VQSourceListModel.h"
#include "ui/VQSourceRowDelegate.h"

namespace vq::app {

// The grid puts the icon across two rows in column 0, with the title and size beside it in column
// 1. The message, the password field, the notice and the buttons each span both columns in rows 2
// to 5.
VQFileSheet::VQFileSheet(QWidget* parent) : QDialog(parent) {
  setWindowModality(Qt::WindowModal);
  auto* layout = new QGridLayout(this);
  // The sheet takes the size its contents ask for, so it grows with the
  // notice's lines when one shows, and shrinks back when it goes.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  icon_ = new QLabel(this);
  title_ = new QLabel(this);
  info_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  layout->addWidget(icon_, 0, 0, 2, 1);
  layout->addWidget(title_, 0, 1);
  layout->addWidget(info_, 1, 1);
  auto* buttons = new QDialogButtonBox(this);
  setWindowTitle(vqLocalized("Password"));
  auto* message = new QLabel(vqLocalized("This PDF is protected. Enter its password to convert it:"), this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  notice_ = new QLabel(this);
  notice_->setWordWrap(true);
  notice_->setStyleSheet("color: #c0392b");
  layout->addWidget(message, 2, 0, 1, 2);
  layout->addWidget(password_, 3, 0, 1, 2);
  layout->addWidget(notice_, 4, 0, 1, 2);
  // Typing again hides the refusal notice, so an old reason never stands beside a new attempt.
  connect(password_, &QLineEdit::textEdited, notice_, &QLabel::hide);
  buttons->addButton(vqLocalized("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(vqLocalized("Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons, 5, 0, 1, 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &VQFileSheet::confirm);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The field and the notice are reset for each file, so neither a previous file's password nor its
// refusal shows. open() shows the sheet window-modal without blocking, and the answer arrives
// later through finished.
void VQFileSheet::showItem(const VQSourceFileItemRef& item) {
  item_ = item;
  icon_->setPixmap(VQImageNamed(item->sourceFileIcon(), 48, devicePixelRatioF()));
  title_->setText(item->displayName());
  info_->setText(item->fileSizeString());
  password_->clear();
  notice_->hide();
  password_->setFocus();
  open();
}

// Does nothing when no file was shown. Only Accepted stores the password on the item and closes
// the sheet. The other two answers set the notice text and keep the sheet open for another try.
void VQFileSheet::confirm() {
  if (!item_) return;
  const QString typed = password_->text();
  switch (VQCPDFUtilities::checkPasswordAtPath(item_->sourcePath(), typed)) {
    case VQCPDFUtilities::PasswordCheck::Accepted:
      item_->setSourcePassword(typed);
      accept();
      return;
    case VQCPDFUtilities::PasswordCheck::PrintingForbidden:
      notice_->setText(
          vqLocalized("This PDF forbids printing with this password. Its owner password would allow it: enter "
                      "the owner password to convert it."));
      break;
    case VQCPDFUtilities::PasswordCheck::Wrong:
      notice_->setText(vqLocalized("The password is wrong."));
      break;
  }
  notice_->show();
}

VQSourceFileViewController::VQSourceFileViewController(QWidget* parent)
    : QWidget(parent), model_(new VQSourceListModel(this)) {
  view_ = new QListView(this);
  view_->setModel(model_);
  auto* rows = new VQSourceRowDelegate(model_, this);
  view_->setItemDelegate(rows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Drag and drop with MoveAction and overwrite off lets rows be dropped between other rows. The
  // model's dropMimeData reorders the rows itself.
  view_->setDragDropMode(QAbstractItemView::DragDrop);
  view_->setDefaultDropAction(Qt::MoveAction);
  view_->setDragDropOverwriteMode(false);
  view_->setDropIndicatorShown(true);
  view_->setMouseTracking(true);
  // Rows show their remove mark while the pointer is over them.
  view_->viewport()->setAttribute(Qt::WA_Hover);
  view_->setUniformItemSizes(true);
  // Rows are as wide as the list; it never scrolls sideways.
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  emptyMsg_ = new QLabel(vqLocalized("Drop PDF files here, or click Convert to choose them."), this);
  emptyMsg_->setAlignment(Qt::AlignCenter);
  emptyMsg_->setWordWrap(true);
  emptyMsg_->setAcceptDrops(false);
  emptyMsg_->setObjectName("emptyMessage");
  colorEmptyMessage();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* host = new QWidget(this);
  stack_ = new QStackedLayout(host);
  // StackAll shows both widgets at once, so the message covers the list rather than replacing it.
  // showEmptyMessageIfNeeded then only toggles the message.
  stack_->setStackingMode(QStackedLayout::StackAll);
  stack_->addWidget(emptyMsg_);
  stack_->addWidget(view_);
  layout->addWidget(host);
  // The empty message lies over the list but lets drops through to it.
  emptyMsg_->setAttribute(Qt::WA_TransparentForMouseEvents);
  stack_->setCurrentWidget(emptyMsg_);
  passwordSheet_ = new VQFileSheet(this);
  // Every close of the sheet, whether OK, Cancel or Escape, ends in sheetFinished. The result is
  // Accepted only when confirm accepted the password.
  connect(passwordSheet_, &QDialog::finished, this,
          [this](int result) { sheetFinished(passwordSheet_, result == QDialog::Accepted); });

  connect(model_, &VQSourceListModel::filesDropped, this, &VQSourceFileViewController::addDroppedFiles);
  connect(model_, &VQSourceListModel::rowsMovedByDrop, this, [this] { emit itemsChanged(); });
  // Selection changes made during removeItemsFromTable are held back; that method emits
  // didUpdateSelection once when it is done.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!removingRows_) emit didUpdateSelection();
  });
  // A reset (removeAll, or a move of rows by drop) also announces the selection as updated.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { emit didUpdateSelection(); });
  connect(rows, &VQSourceRowDelegate::removeRequested, this,
          [this](const VQSourceFileItemRef& item) { removeItemsFromTable({item}); });
  connect(rows, &VQSourceRowDelegate::openOutputRequested, this, [](const VQSourceFileItemRef& item) {
    // The output opens only when there is a workspace and the item's output icon is enabled;
    // otherwise the click does nothing.
    if (VQWorkspace::shared() && item->outputFileIconEnable()) VQWorkspace::shared()->openFile(item->outputPath());
  });
  connect(view_, &QWidget::customContextMenuRequested, this, &VQSourceFileViewController::showContextMenu);
  showEmptyMessageIfNeeded();
}

const std::vector<VQSourceFileItemRef>& VQSourceFileViewController::ma_sourceItems() const { return model_->items(); }

// A path that yields no items (a missing path, or a folder with no files) is recorded as not
// found. The items of the other paths are queued in path order. row stays -1, so the batch goes at
// the end.
VQSourceFileViewController::Batch VQSourceFileViewController::batchOfPaths(const QStringList& paths) {
  Batch batch;
  for (const QString& path : paths) {
    auto items = VQSourceFileItem::CreateSourceItemsOfFileOrDirectoryAtPath(path);
    if (items.empty()) batch.notFound << path;
    for (auto& item : items) batch.waiting.push_back(item);
  }
  return batch;
}

void VQSourceFileViewController::addFilesToCheckQueue(const QStringList& paths) { enqueue(batchOfPaths(paths)); }

void VQSourceFileViewController::addDroppedFiles(const QStringList& paths, int row) {
  // A dropped folder adds what it adds from the command line.
  Batch batch = batchOfPaths(paths);
  batch.row = row;
  enqueue(std::move(batch));
  // The window is activated after the drop has been queued.
  if (window()) window()->activateWindow();
}

// The panel deletes itself when it closes. Each chosen file becomes an item through initWithPath,
// with no folder expansion, and files it refuses are recorded as not found.
void VQSourceFileViewController::sourceFileBrowse() {
  auto* panel = new QFileDialog(window(), vqLocalized("Select PDF files for conversion:"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(Qt::WindowModal);
  panel->setFileMode(QFileDialog::ExistingFiles);
  panel->setNameFilters({vqLocalized("PDF documents (*.pdf *.PDF)"), vqLocalized("All files (*)")});
  panel->setLabelText(QFileDialog::Accept, vqLocalized("Select"));
  connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
    Batch batch;
    for (const QString& file : files) {
      if (auto item = VQSourceFileItem::initWithPath(file)) batch.waiting.push_back(item);
      else batch.notFound << file;
    }
    enqueue(std::move(batch));
  });
  panel->open();
}

// A batch with nothing to check is reported at once and never queued, so its report does not wait
// behind an open sheet.
void VQSourceFileViewController::enqueue(Batch batch) {
  if (batch.waiting.empty()) {
    reportFilesNotAdded(batch);
    return;
  }
  batches_.push_back(std::move(batch));
  // While a sheet is open the new files wait their turn; the sheet's end
  // carries on with them.
  if (!openSheet() && !checkScheduled_) continueCheckPDFPassword();
}

VQFileSheet* VQSourceFileViewController::openSheet() const {
  return passwordSheet_->isVisible() ? passwordSheet_ : nullptr;
}

// Emits nothing when every file of the batch was added.
void VQSourceFileViewController::reportFilesNotAdded(const Batch& batch) {
  if (!batch.notFound.isEmpty() || !batch.unsupported.isEmpty()) emit filesNotAdded(batch.notFound, batch.unsupported);
}

// Walks the batches from the front and each batch's waiting items in order. It returns when a file
// needs its password, leaving that file at the front of waiting. A batch is inserted and reported
// only when it is emptied, before the next batch starts, so batches land in the order they were
// enqueued.
void VQSourceFileViewController::continueCheckPDFPassword() {
  // Cleared first, so that a later enqueue, or the walk's own return while a sheet is open, is not
  // blocked by an old schedule.
  checkScheduled_ = false;
  while (!batches_.empty()) {
    Batch& batch = batches_.front();
    while (!batch.waiting.empty()) {
      VQSourceFileItemRef item = batch.waiting.front();
      if (!VQCPDFUtilities::isPDFDocumentValidAtPath(item->sourcePath())) {
        // Named with the others in one notice when the batch is done, not
        // a dialog each: a folder may hold many such files.
        batch.unsupported << item->sourcePath();
        batch.waiting.pop_front();
        continue;
      }
      if (VQCPDFUtilities::isPDFDocumentLockPritingAtPath(item->sourcePath())) {
        passwordSheet_->showItem(item);
        return;
      }
      batch.waiting.pop_front();
      batch.checked.push_back(item);
    }
    // The batch is moved out before pop_front, because the reference `batch` dies with the deque
    // entry.
    Batch done = std::move(batch);
    batches_.pop_front();
    // With row -1 and 4 items already in the list, the batch is inserted at 4, the end. A drop row
    // past the end is clamped in addSourceItemsToTable.
    const int row = done.row < 0 ? static_cast<int>(model_->items().size()) : done.row;
    if (!done.checked.empty()) addSourceItemsToTable(done.checked, row);
    reportFilesNotAdded(done);
  }
}

// A refused or cancelled file is simply dropped from waiting: it goes to neither the not-found nor
// the unsupported list, so no report names it.
void VQSourceFileViewController::sheetFinished(VQFileSheet* sheet, bool accepted) {
  // The answer is for the file the sheet showed, wherever it waits now.
  const VQSourceFileItemRef item = sheet->item();
  for (Batch& batch : batches_) {
    auto found = std::find(batch.waiting.begin(), batch.waiting.end(), item);
    if (found == batch.waiting.end()) continue;
    batch.waiting.erase(found);
    if (accepted) batch.checked.push_back(item);
    break;
  }
  // The flag stops enqueue from starting a second walk during the pause. When it fires, the timer
  // skips the walk if a sheet is open by then.
  checkScheduled_ = true;
  QTimer::singleShot(checkDelay_, this, [this] {
    if (!openSheet()) continueCheckPDFPassword();
  });
}

// The selection is kept on the same item, even though the insert shifts its row. A row beyond the
// list's size clamps to the end.
void VQSourceFileViewController::addSourceItemsToTable(const std::vector<VQSourceFileItemRef>& items, int row) {
  const VQSourceFileItemRef selected = selectedItem();
  model_->insertItemsAtRow(items, std::min(row, static_cast<int>(model_->items().size())));
  if (selected) selectTableRowWithItem(selected);
  showEmptyMessageIfNeeded();
  emit itemsChanged();
}

// The selected row number is remembered, not the item, so the selection falls on whatever row now
// stands there. Example: row 5 of 6 is selected and rows 4 and 5 are removed; the count becomes 4
// and row 3 is selected. Nothing is selected once the list is empty.
void VQSourceFileViewController::removeItemsFromTable(const std::vector<VQSourceFileItemRef>& items) {
  int selectedRow = selectedItem() ? model_->rowOf(selectedItem()) : -1;
  // The selection is empty for a moment while the rows go: told, the pane
  // would disable its controls and push the keyboard focus out of them.
  removingRows_ = true;
  model_->removeItems(items);
  const int count = static_cast<int>(model_->items().size());
  if (selectedRow >= 0 && count > 0) {
    selectedRow = std::min(selectedRow, count - 1);
    view_->selectionModel()->setCurrentIndex(model_->index(selectedRow), QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(model_->index(selectedRow));
  }
  removingRows_ = false;
  showEmptyMessageIfNeeded();
  emit itemsChanged();
  emit didUpdateSelection();
}

// Emits no selection update here; the model's reset reaches the modelReset connection, which emits
// it.
void VQSourceFileViewController::sourceFileRemoveAllFromQueue() {
  if (model_->items().empty()) return;
  model_->removeAll();
  showEmptyMessageIfNeeded();
  emit itemsChanged();
}

// Sorted by row, so the items follow the list's order, not the order in which they were selected.
std::vector<VQSourceFileItemRef> VQSourceFileViewController::selectedItems() const {
  std::vector<VQSourceFileItemRef> items;
  QModelIndexList rows = view_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : rows)
    if (auto item = model_->itemAt(index.row())) items.push_back(item);
  return items;
}

void VQSourceFileViewController::selectAll() { view_->selectAll(); }

// The bottom-most selected row, or null when nothing is selected.
VQSourceFileItemRef VQSourceFileViewController::selectedItem() const {
  auto items = selectedItems();
  return items.empty() ? nullptr : items.back();
}

// An item not in the list leaves the selection as it is.
void VQSourceFileViewController::selectTableRowWithItem(const VQSourceFileItemRef& item) {
  const int row = model_->rowOf(item);
  if (row < 0) return;
  view_->selectionModel()->select(model_->index(row), QItemSelectionModel::ClearAndSelect);
  view_->scrollTo(model_->index(row));
}

// Only the items' settings change here; no row is refreshed.
void VQSourceFileViewController::applyFormatToAllData(const QString& format, const QString& imageType) {
  for (const auto& item : model_->items()) {
    item->setSettings_outputFormat(format);
    item->setSettings_outputFormat_imageType(imageType);
  }
}

void VQSourceFileViewController::reloadTableView() {
  model_->refreshAll();
  if (auto item = selectedItem()) view_->scrollTo(model_->index(model_->rowOf(item)));
}

void VQSourceFileViewController::resetBeforeConversion() {
  for (const auto& item : model_->items()) item->resetConversion();
  model_->refreshAll();
}

// All bars are cleared first, so at most one row shows progress. When converting is false, or the
// item is no longer in the list, every row just shows its status line.
void VQSourceFileViewController::updateConversion(const VQSourceFileItemRef& item, double progress, bool converting,
                                                  const QString& text) {
  model_->clearProgress();
  if (item && converting && model_->rowOf(item) >= 0) model_->setProgress(item, progress, text);
}

// HexArgb keeps the colours' alpha in the style sheet.
void VQSourceFileViewController::colorEmptyMessage() {
  const VQEmptyMessageColors colors = VQEmptyMessageColorsOf(palette());
  emptyMsg_->setStyleSheet(QString("QLabel { background: %1; color: %2; font-size: 14px; }")
                               .arg(colors.background.name(QColor::HexArgb), colors.text.name(QColor::HexArgb)));
}

void VQSourceFileViewController::changeEvent(QEvent* event) {
  // A new palette (a dark style chosen, say) recolours the message.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) colorEmptyMessage();
  QWidget::changeEvent(event);
}

// raise() keeps the message above the list, since both stay visible in the StackAll stack.
void VQSourceFileViewController::showEmptyMessageIfNeeded() {
  const bool empty = model_->items().empty();
  emptyMsg_->setVisible(empty);
  if (empty) emptyMsg_->raise();
}

// clicked is null when the click falls below the last row: indexAt gives row -1, and itemAt
// returns null for it. The actions capture clicked and workspace by value and stay disabled when
// these are missing, so their lambdas never see a null. The menu deletes itself when it closes.
void VQSourceFileViewController::showContextMenu(const QPoint& at) {
  const VQSourceFileItemRef clicked = model_->itemAt(view_->indexAt(at).row());
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  VQWorkspace* workspace = VQWorkspace::shared();
  QAction* showSource = menu->addAction(vqLocalized("Show Source File in File Manager"));
  showSource->setEnabled(clicked && workspace);
  connect(showSource, &QAction::triggered, this,
          [clicked, workspace] { workspace->revealFile(clicked->sourcePath()); });
  QAction* showOutput = menu->addAction(vqLocalized("Show Output File in File Manager"));
  // Only a finished output that exists is shown.
  showOutput->setEnabled(clicked && workspace && clicked->outputFileIconEnable());
  connect(showOutput, &QAction::triggered, this,
          [clicked, workspace] { workspace->revealFile(clicked->outputPath()); });
  menu->addSeparator();
  QAction* remove = menu->addAction(vqLocalized("Remove"));
  remove->setEnabled(bool(clicked));
  // Removes only the clicked row, not the whole selection.
  connect(remove, &QAction::triggered, this, [this, clicked] { removeItemsFromTable({clicked}); });
  QAction* removeAll = menu->addAction(vqLocalized("Remove All"));
  removeAll->setEnabled(!model_->items().empty());
  connect(removeAll, &QAction::triggered, this, &VQSourceFileViewController::sourceFileRemoveAllFromQueue);
  menu->popup(view_->viewport()->mapToGlobal(at));
}

}  // namespace vq::app

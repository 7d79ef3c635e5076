/*
 * Builds the main window of a PDF conversion program: a list of source files with Add Files,
 * Settings and Convert buttons, a fixed-width settings pane, menus and a status line. It drives a
 * VQPapyrantManager batch and, as that manager's delegate, turns its reports into progress shown
 * in the list. The list's items are pushed into the manager whenever the list changes and again
 * just before a batch starts. Each report from the manager ends in showProgress or
 * updateConversion on the list, and setConvertButtonState keeps the button, the menu actions and
 * the status line in step with the manager's state. quitAfterStop_ and closeQuestion_ are shared
 * by closeEvent and didEndConversion so that quitting during a batch waits for the engine's end
 * report.
 */
#include "ui/VQAppDelegate.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "core/VQSandBoxUtilities.h"
#include "core/VQUserDefaults.h"
#include "core/VQWorkspace.h"
#include "helpers/VQDesktopHandlers.h"
#include "ui/VQPreferencesWindowController.h"
#include "ui/VQSettingsViewController.h"
#include "ui/VQSourceFileViewController.h"
#include "ui/VQSourceListModel.h"
#include "vqpapyrant/VQResources.h"
#include "vqpapyrant/VQVersion.h"

namespace vq::app {

namespace {
// The user's full name from the account's comment field, else the login name.
QString VQUserFullName() {
  // getpwuid may return null when the user has no passwd entry, which skips straight to the USER
  // variable.
  if (const passwd* account = ::getpwuid(::getuid())) {
    // The GECOS field is comma-separated, so "Full Name,Room,Phone" yields "Full Name"; a null
    // field is read as empty.
    const QString gecos = QString::fromLocal8Bit(account->pw_gecos ? account->pw_gecos : "").section(',', 0, 0);
    if (!gecos.isEmpty()) return gecos;
    if (account->pw_name) return QString::fromLocal8Bit(account->pw_name);
  }
  // Reached without a passwd entry, or with an empty GECOS name and a null login name; the result
  // is empty if USER is unset too.
  return qEnvironmentVariable("USER");
}

// The machine's model as its firmware names it.
QString VQDeviceModel() {
  // Firmware (DMI) data read from sysfs; on machines without it the open fails and the fallback
  // text is used.
  QFile file("/sys/devices/virtual/dmi/id/product_name");
  // trimmed drops the trailing newline that sysfs files end with.
  const QString model = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
  return model.isEmpty() ? QString("Unknown device") : model;
}
}  // namespace

// A null manager is replaced by a default one, so manager_ is never null afterwards. The delegate
// link set here is what routes every conversion report to this window.
VQAppDelegate::VQAppDelegate(std::unique_ptr<VQPapyrantManager> manager)
    : manager_(manager ? std::move(manager) : std::make_unique<VQPapyrantManager>()) {
  manager_->setDelegate(this);
  setWindowTitle("Vellumate");
  setAcceptDrops(false);
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  auto* left = new QWidget(central);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 8);
  // The list gets stretch factor 1, so it takes all spare height above the button row.
  list_ = new VQSourceFileViewController(left);
  leftLayout->addWidget(list_, 1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 0, 8, 0);
  auto* add = new QPushButton(vqLocalized("Add Files…"), left);
  auto* toggle = new QPushButton(vqLocalized("Settings"), left);
  convert_ = new QPushButton(vqLocalized("Convert"), left);
  convert_->setMinimumWidth(140);
  convert_->setDefault(true);
  convert_->setStyleSheet(
      "QPushButton { background: #d99a0a; color: white; font-weight: bold; padding: 6px 18px; border-radius: 4px; }"
      "QPushButton:disabled { background: #c8b98f; }");
  bar->addWidget(add);
  bar->addWidget(toggle);
  bar->addStretch(1);
  bar->addWidget(convert_);
  leftLayout->addLayout(bar);
  rightView_ = new QWidget(central);
  auto* rightLayout = new QVBoxLayout(rightView_);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  settings_ = new VQSettingsViewController(rightView_);
  // The fixed width is what hidenSettingView adds to or takes from the window width.
  rightView_->setFixedWidth(320);
  rightLayout->addWidget(settings_);
  columns->addWidget(left, 1);
  columns->addWidget(rightView_);
  setCentralWidget(central);
  // Sized from the screen's free area and the layout's minimum, so the layout must be complete
  // first.
  resize(FirstWindowSize(screen()->availableGeometry().size(), minimumSizeHint()));
  // In the status bar's permanent part: a menu's status tips, shown in its
  // temporary part, would otherwise wipe it out.
  status_ = new QLabel(this);
  // Stretch 1 lets the label take the whole bar width.
  statusBar()->addPermanentWidget(status_, 1);

  // Needs list_ to exist. It must run before setConvertButtonState below, which uses
  // convertAction_ and cancelAction_.
  buildMenus();

  connect(add, &QPushButton::clicked, list_, &VQSourceFileViewController::sourceFileBrowse);
  connect(toggle, &QPushButton::clicked, this, &VQAppDelegate::showOrHidenSettingView);
  connect(convert_, &QPushButton::clicked, this, &VQAppDelegate::startOrStopConversion);
  // The settings pane always edits the item currently selected in the list.
  connect(list_, &VQSourceFileViewController::didUpdateSelection, this,
          [this] { settings_->setSourceFileItem(list_->selectedItem()); });
  connect(list_, &VQSourceFileViewController::itemsChanged, this, [this] {
    // The batch follows the list: removed rows leave it, added ones join it.
    manager_->setMa_sourceItems(list_->ma_sourceItems());
    updateStatusBar();
  });
  // With apply-to-all on, the edited item's output format and image type are copied to every item;
  // the table is redrawn in either case.
  connect(settings_, &VQSettingsViewController::didUpdateSettings, this, [this] {
    if (settings_->applyToAll() && settings_->sourceFileItem())
      list_->applyFormatToAllData(settings_->sourceFileItem()->settings_outputFormat(),
                                  settings_->sourceFileItem()->settings_outputFormat_imageType());
    list_->reloadTableView();
  });
  connect(list_, &VQSourceFileViewController::filesNotAdded, this, &VQAppDelegate::showFilesNotAdded);
  // Checked again: a folder chosen there may not take files either, and then says so.
  connect(settings_, &VQSettingsViewController::didCreationFirstOutputDirectory, this,
          &VQAppDelegate::startOrStopConversion);
  // Restores the saved hidden state. The window is not visible yet, so no resize happens here.
  if (VQCUtilities::boolValueForKey(kIsHiddenSettings, false)) hidenSettingView(true);
  // Read once at launch so that the settings file shows every preference
  // with its value from the first run on.
  VQPreferences::openFileAfterConversion();
  // Results are discarded; only the reads themselves matter.
  VQPreferences::parserPDFAnnots();
  VQPreferences::imageDPI();
  // Runs last because it touches convert_, both menu actions and status_.
  setConvertButtonState();
}

// The manager is a member and is destroyed after this body, so it is first unhooked from this
// window.
VQAppDelegate::~VQAppDelegate() { manager_->setDelegate(nullptr); }

void VQAppDelegate::buildMenus() {
  QMenu* file = menuBar()->addMenu(vqLocalized("&File"));
  file->addAction(vqLocalized("Add Files…"), QKeySequence::Open, list_, &VQSourceFileViewController::sourceFileBrowse);
  convertAction_ = file->addAction(vqLocalized("Convert"), QKeySequence(Qt::CTRL | Qt::Key_Return), this,
                                   &VQAppDelegate::startOrStopConversion);
  // Escape acts only during a conversion; setConvertButtonState also disables this action at other
  // times.
  cancelAction_ = file->addAction(vqLocalized("Cancel Conversion"), QKeySequence(Qt::Key_Escape), this, [this] {
    if (manager_->isConverting()) startOrStopConversionGo();
  });
  file->addSeparator();
  file->addAction(vqLocalized("Quit"), QKeySequence::Quit, this, &QWidget::close);
  QMenu* edit = menuBar()->addMenu(vqLocalized("&Edit"));
  // Removes every selected row at once.
  QAction* remove = edit->addAction(vqLocalized("Remove"), this, [this] {
    list_->removeItemsFromTable(list_->selectedItems());
    // The keys act on the list, so the focus is there for the next press.
    list_->tableView()->setFocus();
  });
  // Text fields keep these keys for themselves while they have the focus.
  remove->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
  edit->addAction(vqLocalized("Remove All"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), list_,
                  &VQSourceFileViewController::sourceFileRemoveAllFromQueue);
  edit->addAction(vqLocalized("Select All"), QKeySequence::SelectAll, list_, &VQSourceFileViewController::selectAll);
  edit->addSeparator();
  // The preferences window is created on first use.
  edit->addAction(vqLocalized("Preferences…"), QKeySequence::Preferences, this,
                  [this] { preferences()->showWindow(); });
  QMenu* view = menuBar()->addMenu(vqLocalized("&View"));
  view->addAction(vqLocalized("Show or Hide Settings"), this, &VQAppDelegate::showOrHidenSettingView);
  QMenu* help = menuBar()->addMenu(vqLocalized("&Help"));
  help->addAction(vqLocalized("Add the Getting Started Sample"), this, &VQAppDelegate::support_copySampleFiles);
  help->addSeparator();
  help->addAction(vqLocalized("Technical Support…"), this, &VQAppDelegate::support_TechnicalSupport);
  help->addAction(vqLocalized("Tell a Friend…"), this, &VQAppDelegate::support_tellAFriend);
  help->addSeparator();
  help->addAction(vqLocalized("About Vellumate"), this, &VQAppDelegate::showAboutBox);
}

QString VQAppDelegate::versionString() { return QStringLiteral(VQ_VERSION); }

void VQAppDelegate::support_copySampleFiles() {
  // A missing resource is reported through the same dialog as a file that was not found.
  const auto sample = VQResourcePath("VQVellumate", "Getting Started.pdf");
  if (!sample) {
    showFilesNotAdded({vqLocalized("Getting Started.pdf")}, {});
    return;
  }
  // decodeName turns the path's local 8-bit bytes into a QString.
  list_->addFilesToCheckQueue({QFile::decodeName(QByteArray::fromStdString(*sample))});
}

QUrl VQAppDelegate::SupportMailURL() {
  // No support address exists yet: the writer fills in the addressee.
  const QString subject = QString("Vellumate - %1: %2").arg(versionString(), vqLocalized("Technical Support"));
  QString body;
  // Five blank lines leave room at the top for the user's own text, above the device details.
  for (int i = 0; i < 5; ++i) body += " \n";
  body += "My Device Short Info:\n";
  const QLocale locale;
  // Two-letter codes, for example "US" for the territory and "en" for the language.
  const QString country = QLocale::territoryToCode(locale.territory());
  const QString language = QLocale::languageToCode(locale.language());
  const std::pair<const char*, QString> lines[] = {
      {"User Name", VQUserFullName()},
      {"Device Model", VQDeviceModel()},
      {"System Version",
       QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() + ")"},
      {"Country", country},
      {"Language", language}};
  // Each entry becomes "Label:value" followed by a newline and a space, for example "Country:US\n
  // ".
  for (const auto& [label, value] : lines) body += QString("%1:%2\n ").arg(label, value);
  // The addressee is left empty.
  return ATMailHelper::mailtoURL(QString(), subject, body);
}

QUrl VQAppDelegate::TellAFriendMailURL() {
  QString body;
  // The body stays empty when the resource is missing or cannot be opened; the mail is still
  // offered.
  if (const auto text = VQResourcePath("VQVellumate", "tellfriend-short.txt")) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(*text)));
    if (file.open(QIODevice::ReadOnly)) body = QString::fromUtf8(file.readAll());
  }
  return ATMailHelper::mailtoURL(QString(), vqLocalized("Try out \"Vellumate\" on Linux"), body);
}

void VQAppDelegate::support_TechnicalSupport() { composeMail(SupportMailURL()); }

void VQAppDelegate::support_tellAFriend() { composeMail(TellAFriendMailURL()); }

void VQAppDelegate::composeMail(const QUrl& url) {
  // A true result means a mail program was started and nothing more is needed.
  if (ATMailHelper::composeMail(url)) return;
  auto* message =
      new QMessageBox(QMessageBox::Warning, vqLocalized("No Mail Program"),
                      vqLocalized("No mail program could be started to write the message."), QMessageBox::Ok, this);
  // open() does not block, and the box deletes itself once closed.
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->setWindowModality(Qt::WindowModal);
  message->open();
}

void VQAppDelegate::showAboutBox() {
  // The engine is a library of its own, which may be newer than the application.
  auto* about = new QMessageBox(
      QMessageBox::NoIcon, vqLocalized("About Vellumate"),
      vqLocalized("<b>Vellumate</b> %1<br>VQPapyrant engine %2").arg(versionString(), vq::VQPapyrantVersion()),
      QMessageBox::Ok, this);
  about->setObjectName("aboutBox");
  about->setInformativeText(
      vqLocalized("Converts PDF documents to Word, Excel, PowerPoint, text, RTF, HTML and images."));
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->setWindowModality(Qt::WindowModal);
  about->open();
}

void VQAppDelegate::updateStatusBar() {
  // A positive first value is taken to mean a batch is running; the two values fill "file %1 of
  // %2".
  const VQPapyrantManager::BatchPosition at = manager_->batchPosition();
  if (at.k > 0) {
    status_->setText(manager_->isStopping() ? vqLocalized("Stopping…")
                                            : vqLocalized("Converting file %1 of %2").arg(at.k).arg(at.m));
    return;
  }
  const size_t count = list_->ma_sourceItems().size();
  // 0 items give an empty line, 1 gives "1 file", and 3 give "3 files".
  status_->setText(count == 1 ? vqLocalized("1 file") : count ? vqLocalized("%1 files").arg(count) : QString());
}

void VQAppDelegate::closeEvent(QCloseEvent* event) {
  // A second close while stopping only records the wish to quit; didEndConversion closes the
  // window later.
  if (manager_->isStopping()) {
    // Cancel was pressed already: quit once the engine has stopped.
    quitAfterStop_ = true;
    event->ignore();
    return;
  }
  // With no batch running, the window closes normally.
  if (!manager_->isConverting()) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  // A question already on screen is not asked twice.
  if (closeQuestion_ && closeQuestion_->isVisible()) return;
  closeQuestion_ = new QMessageBox(QMessageBox::Question, vqLocalized("Quit Vellumate?"),
                                   vqLocalized("A conversion is running."), QMessageBox::NoButton, this);
  closeQuestion_->setInformativeText(
      vqLocalized("Stop it and quit, or keep converting? A stopped file leaves no output."));
  QPushButton* stop = closeQuestion_->addButton(vqLocalized("Stop and Quit"), QMessageBox::DestructiveRole);
  QPushButton* keep = closeQuestion_->addButton(vqLocalized("Keep Converting"), QMessageBox::RejectRole);
  // Keep Converting is the default, so pressing Return does not end the batch.
  closeQuestion_->setDefaultButton(keep);
  closeQuestion_->setAttribute(Qt::WA_DeleteOnClose);
  closeQuestion_->setWindowModality(Qt::WindowModal);
  // Any button other than Stop and Quit only dismisses the box.
  connect(closeQuestion_, &QMessageBox::buttonClicked, this, [this, stop](QAbstractButton* button) {
    if (button != stop) return;
    quitAfterStop_ = true;
    // Stopping ends the batch from the engine's end report, which closes the window.
    if (manager_->isConverting()) startOrStopConversionGo();
    else if (!manager_->isStopping()) close();
  });
  closeQuestion_->open();
}

void VQAppDelegate::showFilesNotAdded(const QStringList& notFound, const QStringList& unsupported) {
  // One line per path, not-found paths first, then unsupported ones.
  QStringList lines;
  for (const QString& path : notFound)
    lines << vqLocalized("%1: nothing to convert was found there").arg(VQSourceFileItem::DisplayText(path));
  for (const QString& path : unsupported)
    lines << vqLocalized("%1: not a PDF document, or it cannot be read").arg(VQSourceFileItem::DisplayText(path));
  auto* message =
      new QMessageBox(QMessageBox::Warning, vqLocalized("Files Not Added"),
                      lines.size() == 1 ? vqLocalized("This file could not be added:")
                                        : vqLocalized("These %1 files could not be added:").arg(lines.size()),
                      QMessageBox::Ok, this);
  message->setInformativeText(lines.join('\n'));
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->setWindowModality(Qt::WindowModal);
  message->open();
}

VQPreferencesWindowController* VQAppDelegate::preferences() {
  // Parented to this window, so it is deleted with it.
  if (!preferences_) preferences_ = new VQPreferencesWindowController(this);
  return preferences_;
}

// The window is brought forward so the added files can be seen.
void VQAppDelegate::openFiles(const QStringList& paths) {
  list_->addFilesToCheckQueue(paths);
  raise();
  activateWindow();
}

// Checks run in order: ignore while stopping, cancel while converting, browse when the list is
// empty, ask for an output folder when the chosen one cannot be read and written, and otherwise
// start.
void VQAppDelegate::startOrStopConversion() {
  if (manager_->isStopping()) return;
  if (manager_->isConverting()) {
    startOrStopConversionGo();
    return;
  }
  if (list_->ma_sourceItems().empty()) {
    list_->sourceFileBrowse();
    return;
  }
  if (!VQSandBoxUtilities::isReadAndWritableUserSelectedOutputURLBookmark()) {
    // Choosing a folder there emits didCreationFirstOutputDirectory, which calls this method again
    // and repeats every check.
    settings_->browseOutputDirectryBeforeConversion(VQSandBoxUtilities::outputFolderProblem());
    return;
  }
  startOrStopConversionGo();
}

void VQAppDelegate::startOrStopConversionGo() {
  // A batch starts only from the Idle state with a non-empty list; every other case asks the
  // manager to stop.
  if (!list_->ma_sourceItems().empty() && manager_->state() == VQPapyrantManager::State::Idle) {
    doStartConversion();
    return;
  }
  manager_->stopConversion();
  // If stopping has begun, the current item's row shows "stopping" at once, without waiting for
  // the engine's next report.
  if (manager_->isStopping()) showProgress(manager_->currentConvertItem(), 0);
  setConvertButtonState();
}

void VQAppDelegate::doStartConversion() {
  // The list is pushed again so the batch uses its current contents.
  manager_->setMa_sourceItems(list_->ma_sourceItems());
  manager_->startConversion();
  setConvertButtonState();
}

void VQAppDelegate::setConvertButtonState() {
  // While a stopped batch waits for the engine, Convert cannot start another.
  convert_->setEnabled(!manager_->isStopping());
  convert_->setText(manager_->isConverting() ? vqLocalized("Cancel") : vqLocalized("Convert"));
  // Convert in the menu needs Idle, Cancel Conversion needs a running batch, so at most one of
  // them is enabled.
  convertAction_->setEnabled(manager_->state() == VQPapyrantManager::State::Idle);
  cancelAction_->setEnabled(manager_->isConverting());
  updateStatusBar();
}

bool VQAppDelegate::isSettingsHidden() const { return rightView_->isHidden(); }

void VQAppDelegate::hidenSettingView(bool hidden) {
  const int paneWidth = rightView_->width();
  rightView_->setHidden(hidden);
  // The window width changes by the pane's width: a 900-pixel window with the 320-pixel pane
  // becomes 580 when it is hidden. Before the window is shown, only the pane is hidden.
  if (isVisible()) resize(width() + (hidden ? -paneWidth : paneWidth), height());
}

void VQAppDelegate::showOrHidenSettingView() {
  const bool hide = !isSettingsHidden();
  hidenSettingView(hide);
  VQUserDefaults::set(kIsHiddenSettings, hide);
}

QSize VQAppDelegate::FirstWindowSize(const QSize& available, const QSize& minimum) {
  // A tenth of the room is left for the window's frame and the desktop's own
  // margins, which are not known before the window shows.
  const QSize room(available.width() * 9 / 10, available.height() * 9 / 10);
  return QSize(900, 560).boundedTo(room).expandedTo(minimum);
}

double VQAppDelegate::PageProgress(uint64_t done, uint64_t total) {
  // With no page count known, the bar shows a sliver instead of nothing.
  if (total == 0) return 0.1f;
  const float percent = static_cast<float>(done) * 100.0f / static_cast<float>(total);
  // Pages fill only 85 percent of the bar, leaving room for the 90 shown while saving and the 100
  // at the end. For example, 10 of 40 pages gives 25 percent, shown as 21.25; 0 pages gives 0.1.
  return std::max(static_cast<double>(0.1f), static_cast<double>(percent) * 0.85);
}

void VQAppDelegate::showProgress(const VQSourceFileItemRef& item, double progress, const QString& text) {
  if (manager_->isStopping()) {
    // The engine may still report pages in flight, or the save it has begun:
    // the bar stays where it was and says the file is being stopped.
    list_->updateConversion(item, std::max(0.0, list_->model()->progress(item)), true, vqLocalized("stopping"));
    return;
  }
  list_->updateConversion(item, progress, manager_->isConverting(), text);
}

// Clears the rows' results from any earlier batch before the first report arrives.
void VQAppDelegate::willStartConversion(VQPapyrantManager*) { list_->resetBeforeConversion(); }

void VQAppDelegate::didStartConversionWithError(VQPapyrantManager*, const VQSourceFileItemRef& item,
                                                const std::optional<VQError>&) {
  // Selects the row being converted, so the settings pane shows that item.
  list_->selectTableRowWithItem(item);
  showProgress(item, 1.0);
  updateStatusBar();
}

void VQAppDelegate::didConversionToPageIndexToTotalPages(VQPapyrantManager*, const VQSourceFileItemRef& item,
                                                         uint64_t done, uint64_t total) {
  showProgress(item, PageProgress(done, total), vqLocalized("page %1 of %2").arg(done).arg(total));
}

void VQAppDelegate::didConversionWillSaveDoc(VQPapyrantManager*, const VQSourceFileItemRef& item, const QString&) {
  // Saving is drawn at 90, above anything PageProgress returns.
  showProgress(item, 90.0, vqLocalized("saving"));
}

void VQAppDelegate::didEndConversionWithError(VQPapyrantManager*, const VQSourceFileItemRef& item,
                                              const std::optional<VQError>& error) {
  // The row is filled to 100 whether or not the item failed.
  list_->updateConversion(item, 100.0, manager_->isConverting());
  list_->reloadTableView();
  // Only a finished output is opened: a failed or cancelled item has none,
  // or only the remains of an earlier file.
  VQWorkspace* workspace = VQWorkspace::shared();
  // Nothing is opened after an error, when the item's output icon is off, without a workspace, or
  // when the preference is off.
  if (error || !item->outputFileIconEnable() || !workspace || !VQPreferences::openFileAfterConversion()) return;
  // If the output cannot be opened, it is shown in its folder instead.
  if (!workspace->openFile(item->outputPath())) workspace->revealFile(item->outputPath());
}

void VQAppDelegate::didEndConversion(VQPapyrantManager*) {
  // No item and not converting: no row is marked as being converted any more.
  list_->updateConversion(nullptr, 0, false);
  list_->reloadTableView();
  setConvertButtonState();
  if (quitAfterStop_) {
    // After the report has been handled: closing starts no new report.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  // The batch ended on its own while the quit question was open: it asks
  // about a conversion that no longer runs, and its Stop and Quit would
  // stop nothing, leaving finished files behind a promise of none. It goes,
  // and the window stays with the results; closing it now asks nothing.
  if (closeQuestion_) closeQuestion_->done(QMessageBox::Cancel);
  // The window comes forward to show the finished batch.
  raise();
}

}  // namespace vq::app

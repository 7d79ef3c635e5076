/*
 * Builds the settings pane and keeps it in step with the selected source item: the preview, output
 * format, page range and output folder. setSourceFileItem fills the widgets from the item while
 * showing_ is raised, so the change signals that filling fires write nothing back. User edits flow
 * through settingsButtonPressed, which copies the format, range type and range text into the item
 * and emits didUpdateSettings. The three option sheets write their own values to the item before
 * taking the same path. The folder buttons go through the sandbox helpers and report a missing or
 * unusable folder in window-modal messages.
 */
#include "ui/VQSettingsViewController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/VQConversionFormats.h"
#include "core/VQPapyrantManager.h"
#include "core/VQSandBoxUtilities.h"
#include "core/VQUserDefaults.h"
#include "core/VQWorkspace.h"
#include "ui/VQIcons.h"
#include "ui/VQPDFConversionSettings.h"
#include "ui/VQPagePreview.h"

namespace vq::app {

VQSettingsViewController::VQSettingsViewController(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* previewTitleLabel = new QLabel(vqLocalized("Preview"), this);
  QFont bold = previewTitleLabel->font();
  bold.setBold(true);
  previewTitleLabel->setFont(bold);
  layout->addWidget(previewTitleLabel);
  auto* preview = new QGridLayout;
  previewIcon_ = new QLabel(this);
  previewIcon_->setFixedSize(100, 100);
  previewIcon_->setAlignment(Qt::AlignCenter);
  previewTitle_ = new QLabel(this);
  previewTitle_->setFont(bold);
  previewInfo_ = new QLabel(this);
  preview->addWidget(previewIcon_, 0, 0, 2, 1);
  preview->addWidget(previewTitle_, 0, 1);
  preview->addWidget(previewInfo_, 1, 1);
  preview->setColumnStretch(1, 1);
  layout->addLayout(preview);

  auto* optionsTitle = new QLabel(vqLocalized("Options"), this);
  optionsTitle->setFont(bold);
  layout->addWidget(optionsTitle);
  format_ = new QComboBox(this);
  format_->addItems(VQConversionFormats::mainFormatNames());
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(format_, 1);
  options_ = new QPushButton(vqLocalized("Options"), this);
  formatRow->addWidget(options_);
  layout->addLayout(formatRow);
  applyToAll_ = new QCheckBox(vqLocalized("Apply to All"), this);
  layout->addWidget(applyToAll_);

  auto* rangeTitle = new QLabel(vqLocalized("Page Range:"), this);
  rangeTitle->setFont(bold);
  layout->addWidget(rangeTitle);
  range_ = new QButtonGroup(this);
  auto* all = new QRadioButton(vqLocalized("All Pages"), this);
  auto* custom = new QRadioButton(vqLocalized("Custom"), this);
  range_->addButton(all, 0);
  range_->addButton(custom, 1);
  all->setChecked(true);
  // Starts disabled; updateUI enables it only while Custom is checked.
  rangeText_ = new QLineEdit(vqLocalized("All Pages"), this);
  rangeText_->setPlaceholderText(vqLocalized("E.g. 1,5,3-12"));
  rangeText_->setEnabled(false);
  auto* rangeRow = new QHBoxLayout;
  rangeRow->addWidget(all);
  rangeRow->addWidget(custom);
  rangeRow->addWidget(rangeText_, 1);
  layout->addLayout(rangeRow);
  auto* exampleLabel = new QLabel(vqLocalized("E.g. 1,5,3-12"), this);
  exampleLabel->setStyleSheet("color: gray");
  layout->addWidget(exampleLabel);
  // Hidden until updateRangeNotice finds a problem with the item's range.
  rangeNotice_ = new QLabel(vqLocalized(kNoPagesInRange), this);
  rangeNotice_->setStyleSheet("color: #c0392b");
  rangeNotice_->setWordWrap(true);
  rangeNotice_->hide();
  layout->addWidget(rangeNotice_);

  auto* folderTitle = new QLabel(vqLocalized("Output Directory:"), this);
  folderTitle->setFont(bold);
  layout->addWidget(folderTitle);
  outputPath_ = new QLineEdit(this);
  // Read-only, so the folder changes only through the chooser.
  outputPath_->setReadOnly(true);
  layout->addWidget(outputPath_);
  auto* folderRow = new QHBoxLayout;
  auto* browse = new QPushButton(vqLocalized("Browse"), this);
  auto* reveal = new QPushButton(vqLocalized("Reveal"), this);
  folderRow->addStretch(1);
  folderRow->addWidget(browse);
  folderRow->addWidget(reveal);
  layout->addLayout(folderRow);
  layout->addStretch(1);

  word_ = new VQWordSettings(this);
  excel_ = new VQExcelSettings(this);
  image_ = new VQImageSettings(this);
  // Each sheet writes its values into the current item, then the pane's own widgets are written as
  // well, so a single update signal carries both.
  for (VQPDFConversionSettings* sheet : std::initializer_list<VQPDFConversionSettings*>{word_, excel_, image_})
    connect(sheet, &VQPDFConversionSettings::valueUpdated, this, [this, sheet] {
      if (!item_) return;
      sheet->applyToItem(item_);
      settingsButtonPressed();
    });

  connect(format_, &QComboBox::currentIndexChanged, this, [this] {
    // Ignored while the widgets are being filled from an item. Otherwise the new item would get
    // the previous item's range, because the format is set before the range widgets.
    if (!showing_) settingsButtonPressed();
  });
  connect(range_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on && !showing_) settingsButtonPressed();
  });
  // textEdited fires only for typing, not for setText, so filling from an item never reaches here.
  // The range text is stored without going through settingsButtonPressed.
  connect(rangeText_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (item_) item_->settings_customPageRange = text;
    updateRangeNotice();
    emit didUpdateSettings();
  });
  connect(options_, &QPushButton::clicked, this, [this] { moreSettingsButtonAction(); });
  connect(browse, &QPushButton::clicked, this, &VQSettingsViewController::browseOutputDirectry);
  connect(reveal, &QPushButton::clicked, this, &VQSettingsViewController::revealOutputDirectry);

  showOutputFolder();
  const QString stored = VQCUtilities::stringValueForKey(kOutputFormat, kDefaultOutputFormat);
  // A stored format missing from the list is replaced by the default, so the empty pane's combo
  // can find it.
  if (format_->findText(stored) < 0) VQUserDefaults::set(kOutputFormat, kDefaultOutputFormat);
  // Shows the empty state and disables the controls until an item is selected.
  setSourceFileItem(nullptr);
}

void VQSettingsViewController::showOutputFolder() {
  outputFolder_ = VQSandBoxUtilities::shownOutputFolder();
  outputPath_->setText(VQSourceFileItem::DisplayText(outputFolder_));
}

void VQSettingsViewController::setSourceFileItem(const VQSourceFileItemRef& item) {
  item_ = item;
  showing_ = true;
  const bool has = bool(item);
  options_->setEnabled(has);
  applyToAll_->setEnabled(has);
  format_->setEnabled(has);
  for (QAbstractButton* b : range_->buttons()) b->setEnabled(has);
  if (has) {
    // The preview is drawn at the label's pixel ratio, 96 points inside the 100-point label.
    previewIcon_->setPixmap(VQSourceFilePreview(item, 96, previewIcon_->devicePixelRatioF()));
    previewTitle_->setText(item->displayName());
    previewTitle_->setToolTip(item->displayName());
    previewInfo_->setText(item->sourceInfo());
    // A format not in the list falls back to the first entry.
    format_->setCurrentIndex(std::max(0, format_->findText(item->settings_outputFormat())));
    // Any range type other than 1 shows as All Pages.
    range_->button(item->settings_pageRangeType == 1 ? 1 : 0)->setChecked(true);
    rangeText_->setText(item->settings_customPageRange);
  } else {
    previewIcon_->setPixmap(VQImageNamed("default-eye", 96, previewIcon_->devicePixelRatioF()));
    previewTitle_->setText(vqLocalized("No File Selected"));
    previewTitle_->setToolTip(previewTitle_->text());
    previewInfo_->clear();
    rangeText_->setEnabled(false);
  }
  showing_ = false;
  updateUI();
}

void VQSettingsViewController::updateUI() {
  updateRangeNotice();
  // With no item, the combo shows the stored default under the showing_ guard. The Options button
  // stays disabled as setSourceFileItem left it.
  if (!item_) {
    const int at = format_->findText(VQCUtilities::stringValueForKey(kOutputFormat, kDefaultOutputFormat));
    showing_ = true;
    format_->setCurrentIndex(std::max(0, at));
    showing_ = false;
    return;
  }
  rangeText_->setEnabled(range_->checkedId() == 1);
  static const QStringList withOptions = {"Microsoft Word(.docx)", "Microsoft Excel(.xlsx)",
                                          "Comma-Separated Values(.csv)", kImageFilesFormat};
  // Only Word, Excel, CSV and image outputs have an options sheet.
  options_->setEnabled(withOptions.contains(format_->currentText()));
}

void VQSettingsViewController::settingsButtonPressed() {
  if (!item_) return;
  item_->setSettings_outputFormat(format_->currentText());
  item_->settings_pageRangeType = range_->checkedId() == 1 ? 1 : 0;
  item_->settings_customPageRange = rangeText_->text();
  // The item keeps its own image type: only its image sheet changes it.
  updateUI();
  emit didUpdateSettings();
}

void VQSettingsViewController::updateRangeNotice() {
  // A null problem means the range is fine or there is no item, and the notice stays hidden.
  const char* problem = item_ ? item_->pageRangeProblem() : nullptr;
  if (problem) rangeNotice_->setText(vqLocalized(problem));
  rangeNotice_->setVisible(problem != nullptr);
}

VQPDFConversionSettings* VQSettingsViewController::moreSettingsButtonAction() {
  if (!item_) return nullptr;
  const QString format = item_->settings_outputFormat();
  VQPDFConversionSettings* sheet = nullptr;
  // Excel and CSV share one sheet.
  if (format == "Microsoft Excel(.xlsx)" || format == "Comma-Separated Values(.csv)") sheet = excel_;
  else if (format == "Microsoft Word(.docx)") sheet = word_;
  else if (format == kImageFilesFormat) sheet = image_;
  if (!sheet) return nullptr;
  // The sheet is filled from the item before it opens, so it shows the item's current values. Null
  // is returned when there is no item or the format has no sheet.
  sheet->fillWithValues(item_);
  sheet->open();
  return sheet;
}

void VQSettingsViewController::chooseFolder(const QString& start, bool beforeConversion) {
  auto* panel = new QFileDialog(window(), vqLocalized("Choose a output directory to save documents:"), start);
  // The dialog is window-modal, opens asynchronously and deletes itself when closed.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(Qt::WindowModal);
  panel->setFileMode(QFileDialog::Directory);
  panel->setOption(QFileDialog::ShowDirsOnly);
  panel->setLabelText(QFileDialog::Accept, vqLocalized("Choose"));
  connect(panel, &QFileDialog::fileSelected, this, [this, beforeConversion](const QString& folder) {
    outputDirectoryChosen(folder);
    // Emitted only after the folder is saved, and only for a chooser opened before a conversion.
    // Cancelling emits nothing.
    if (beforeConversion) emit didCreationFirstOutputDirectory();
  });
  panel->open();
}

void VQSettingsViewController::browseOutputDirectry() {
  const QString chosen = VQUserDefaults::store().value(kDefaulExportDirectory).toString();
  // Starts at the stored export folder, or at Documents when none is stored, either way passed
  // through existingFolderNear.
  chooseFolder(VQSandBoxUtilities::existingFolderNear(chosen.isEmpty() ? QDir::home().filePath("Documents") : chosen),
               false);
}

void VQSettingsViewController::browseOutputDirectryBeforeConversion(const QString& problem) {
  // Always starts near Documents, whatever folder was stored.
  const QString start = VQSandBoxUtilities::existingFolderNear(QDir::home().filePath("Documents"));
  // With no problem to report, the chooser opens at once.
  if (problem.isEmpty()) {
    chooseFolder(start, true);
    return;
  }
  // Said first: otherwise Convert would open a chooser for no reason the user can see.
  auto* message = new QMessageBox(QMessageBox::Warning, vqLocalized("Choose Another Output Folder"), problem,
                                  QMessageBox::Cancel, window());
  message->setObjectName("outputFolderProblem");
  message->setInformativeText(vqLocalized("Choose a folder where the converted files can be saved."));
  QPushButton* choose = message->addButton(vqLocalized("Choose Folder…"), QMessageBox::AcceptRole);
  message->setDefaultButton(choose);
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->setWindowModality(Qt::WindowModal);
  connect(message, &QMessageBox::buttonClicked, this, [this, choose, start](QAbstractButton* button) {
    // Cancel just closes the message.
    if (button == choose) chooseFolder(start, true);
  });
  message->open();
}

void VQSettingsViewController::outputDirectoryChosen(const QString& folder) {
  // An empty path is ignored and nothing is stored.
  if (folder.isEmpty()) return;
  VQSandBoxUtilities::SaveUserSelectedOutputURLBookmark(folder);
  // The folder is re-read through the sandbox helper, so the field shows the folder as it was
  // saved.
  showOutputFolder();
}

void VQSettingsViewController::revealOutputDirectry() {
  if (QFileInfo(outputFolder_).isDir()) {
    // Nothing happens when there is no shared workspace.
    if (VQWorkspace::shared()) VQWorkspace::shared()->openFile(outputFolder_);
    return;
  }
  // Said, rather than nothing happening: no folder has been chosen yet (the
  // field names where outputs would go), or the chosen one was removed.
  const bool chosen = !VQUserDefaults::store().value(kDefaulExportDirectory).toString().isEmpty();
  const QString shown = VQSourceFileItem::DisplayText(outputFolder_);
  auto* message = new QMessageBox(QMessageBox::Information, vqLocalized("Reveal"),
                                  chosen ? vqLocalized("The output folder “%1” no longer exists.").arg(shown)
                                         : vqLocalized("The output folder “%1” does not exist yet.").arg(shown),
                                  QMessageBox::Ok, window());
  message->setObjectName("outputFolderMissing");
  message->setInformativeText(vqLocalized("Choose one with Browse, or press Convert, which asks for it first."));
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->setWindowModality(Qt::WindowModal);
  message->open();
}

bool VQSettingsViewController::applyToAll() const { return applyToAll_->isChecked(); }

}  // namespace vq::app

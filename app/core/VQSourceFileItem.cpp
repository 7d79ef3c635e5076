/*
 * Builds list items from one file or from the files of a folder in natural name order, fills each
 * item's settings from the stored defaults, and answers what the list row, its tool tip and the
 * conversion manager need. The manager reports a conversion through conversionDidStart,
 * conversionDidFailPage, conversionDidCatchException and conversionDidEnd, which fill result_; the
 * row texts read that record only through currentResult, so a record made with other settings than
 * the item's current ones is ignored. Output paths are picked so that none replaces an existing
 * entry, and discardOutput removes only what appeared at a path that was free at the start.
 */
#include "core/VQSourceFileItem.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "core/VQCPDFUtilities.h"
#include "core/VQConversionFormats.h"
#include "core/VQSandBoxUtilities.h"
#include "core/VQUserDefaults.h"
#include "vqpapyrant/VQAppMainCLIBase.h"

namespace vq::app {

namespace {
// Something exists at the path, a dangling link included: an output must not
// replace it.
bool occupied(const QString& path) {
  // symlink_status does not follow the link, so a link whose target is gone still counts; with the
  // error_code overload a path that cannot be examined gives an unknown status, which exists()
  // reads as false, instead of throwing.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error));
}

// Whether no page of the conversion was converted: every entry of its page
// list was reported as failed.
bool everyPageFailed(const VQConversionResult& result) {
  // A zero-length page list never counts as all failed; ">=" still holds when more failures are
  // reported than pages were requested.
  return result.pagesRequested > 0 && result.failedPages.size() >= result.pagesRequested;
}

// Only ASCII digits, so each digit run below is a plain decimal number compared by length and then
// by character.
bool isASCIIDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether the file name `a` comes before `b` in the order a file manager
// lists them: runs of digits by their value ("page 2" before "page 10"), the
// rest by the collator (which ignores case), and names that tie there by
// their characters. (The collator's own numeric mode does nothing in the C
// locale.)
bool nameOrderLess(const QString& a, const QString& b, const QCollator& collator) {
  // Each pass takes the longest run of digits, or of non-digits, starting at `i` in `a` and at `j`
  // in `b`, compares the two runs, and moves both indices past them.
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitsA = isASCIIDigit(a[i]), digitsB = isASCIIDigit(b[j]);
    qsizetype endA = i, endB = j;
    while (endA < a.size() && isASCIIDigit(a[endA]) == digitsA) ++endA;
    while (endB < b.size() && isASCIIDigit(b[endB]) == digitsB) ++endB;
    QStringView runA = QStringView(a).sliced(i, endA - i), runB = QStringView(b).sliced(j, endB - j);
    int order = 0;
    if (digitsA && digitsB) {
      // Without leading zeros, the longer number is the larger.
      while (runA.size() > 1 && runA.front() == u'0') runA = runA.sliced(1);
      while (runB.size() > 1 && runB.front() == u'0') runB = runB.sliced(1);
      // Example: "page 2" against "page 10": the runs "page " tie in the collator, then "2" is
      // shorter than "10", so order is -1 and "page 2" comes first. Equal lengths compare
      // character by character, which for ASCII digits is numeric order.
      order = runA.size() != runB.size() ? (runA.size() < runB.size() ? -1 : 1) : runA.compare(runB);
    } else {
      // A digit run against a non-digit run also goes to the collator.
      order = collator.compare(runA, runB);
    }
    if (order != 0) return order < 0;
    i = endA;
    j = endB;
  }
  // When one name runs out while the other still has characters, the one that ran out is a prefix
  // and comes first.
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Names that tie in every run ("File" and "file", or "01" and "1") fall back to code-unit order,
  // so the sort always gets a strict, consistent order: "01" before "1", "File" before "file".
  return a < b;
}
}  // namespace

VQSourceFileItem::VQSourceFileItem(const QString& path) : sourcePath_(path) {}

std::vector<VQSourceFileItemRef> VQSourceFileItem::CreateSourceItemsOfFileOrDirectoryAtPath(const QString& path) {
  std::vector<VQSourceFileItemRef> items;
  const QFileInfo info(path);
  if (!info.exists()) return items;
  if (!info.isDir()) {
    if (auto item = initWithPath(path)) items.push_back(item);
    return items;
  }
  const QDir folder(path);
  // Files only, hidden and system ones included; sub-folders are left out. The QDir::Name order is
  // replaced by the sort below.
  QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(),
            [&](const QString& a, const QString& b) { return nameOrderLess(a, b, collator); });
  for (const QString& name : names)
    if (auto item = initWithPath(folder.filePath(name))) items.push_back(item);
  return items;
}

VQSourceFileItemRef VQSourceFileItem::initWithPath(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return nullptr;
  VQSourceFileItemRef item(new VQSourceFileItem(path));
  item->initDefaults();
  return item;
}

void VQSourceFileItem::initDefaults() {
  // The last chosen format and image type, since the setters below store each choice as the new
  // default.
  outputFormat_ = VQCUtilities::stringValueForKey(kOutputFormat, kDefaultOutputFormat);
  imageType_ = VQCUtilities::stringValueForKey(kOutputFormatImageType, kDefaultImageType);
  settings_pageRangeType = 0;
  // The range text starts as the localized "All Pages", which PageIndexs reads as every page even
  // when the range type is switched to custom.
  settings_customPageRange = vqLocalized("All Pages");
  VQWordOptions& word = convertOpts.wordOptions;
  word.isMergeParagraphs = VQCUtilities::boolValueForKey(kWordIsMergeParagraphs, true);
  word.isTrimmingBlankSpaceCharacters = VQCUtilities::boolValueForKey(kWordIsTrimmingBlankSpaceCharacters, true);
  word.enableShapToImage = VQCUtilities::boolValueForKey(kWordEnableShapToImage, false);
  word.enableMergeIntersectImages = VQCUtilities::boolValueForKey(kWordEnableMergeIntersectImages, true);
  VQExcelOptions& excel = convertOpts.excelOptions;
  excel.excelFormatOption = VQCUtilities::intValueForKey(kExcelFormatStyle, 0);
  excel.thousandSepartor = VQCUtilities::intValueForKey(kExcelThousandSepartor, 0);
  excel.overlapText = VQCUtilities::intValueForKey(kExcelOverlapText, 0);
  excel.allInOneSheet = VQCUtilities::boolValueForKey(kExcelIsEachPageSheet, false);
  excel.aiosAddToRow = VQCUtilities::boolValueForKey(kExcelIsAiosAddToRow, true);
  convertOpts.imageOptions.setDpi(VQCUtilities::integerValueForKey(kImageImageDPI, 144));
  convertOpts.imageOptions.setQuality(VQCUtilities::floatValueForKey(kImageImageQuality, 0.92f));
}

QString VQSourceFileItem::fileName() const { return QFileInfo(sourcePath_).fileName(); }

QString VQSourceFileItem::displayName() const { return DisplayText(fileName()); }

QString VQSourceFileItem::DisplayText(const QString& text) {
  QString shown = text;
  // Characters are replaced in place, so the text keeps its length.
  for (QChar& c : shown) {
    if (c == u'\n' || c == u'\r' || c == QChar(0x85) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QChar(0x21B5);
    else if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
  }
  return shown;
}

void VQSourceFileItem::setSourcePassword(const QString& password) {
  sourcePassword_ = password;
  // The cached page count is cleared so the next sourcePages call opens the document with the new
  // password.
  sourcePages_ = 0;
}

void VQSourceFileItem::setSettings_outputFormat(const QString& format) {
  outputFormat_ = format;
  VQUserDefaults::set(kOutputFormat, format);
}

void VQSourceFileItem::setSettings_outputFormat_imageType(const QString& imageType) {
  imageType_ = imageType;
  VQUserDefaults::set(kOutputFormatImageType, imageType);
}

uint64_t VQSourceFileItem::fileSize() const {
  const QFileInfo info(sourcePath_);
  // A folder or a missing path gives 0.
  return info.isFile() ? static_cast<uint64_t>(info.size()) : 0;
}

QString VQSourceFileItem::FileSizeString(uint64_t bytes) {
  // The size is cut to whole KiB before dividing: 1,572,864 bytes gives 1536, shown as "1.5 MB";
  // 1023 bytes gives 0, shown as "0.0 KB".
  const double k = static_cast<double>(bytes >> 10);
  if (bytes < (1ull << 20)) return QString::asprintf("%0.1f %cB", k, 'K');
  if (bytes < (1ull << 30)) return QString::asprintf("%0.1f %cB", k / 1024, 'M');
  return QString::asprintf("%0.1f %cB", k / 1048576, 'G');
}

QString VQSourceFileItem::fileSizeString() const { return FileSizeString(fileSize()); }

QString VQSourceFileItem::FileSizeAtPath(const QString& path) {
  const QFileInfo info(path);
  // Nothing at the path gives an empty string; a folder gives "0.0 KB".
  return info.exists() ? FileSizeString(info.isFile() ? static_cast<uint64_t>(info.size()) : 0) : QString("");
}

int64_t VQSourceFileItem::sourcePages() {
  // Only a positive count is kept, so a document that did not open is asked again on the next
  // call.
  if (sourcePages_ > 0) return sourcePages_;
  sourcePages_ = VQCPDFUtilities::pageCountAtPath(sourcePath_, sourcePassword_);
  return sourcePages_;
}

bool VQSourceFileItem::isLocked() const {
  // Asked once and kept whether true or false; setSourcePassword does not clear it.
  if (!locked_) locked_ = VQCPDFUtilities::isPDFDocumentLockedAtPath(sourcePath_);
  return *locked_;
}

QString VQSourceFileItem::sourceFileIcon() const { return isLocked() ? "icon_pdf_pw" : "icon_pdf"; }

QString VQSourceFileItem::sourceInfo() {
  const int64_t pages = sourcePages();
  return pages == 1 ? vqLocalized("1 Page, %1").arg(fileSizeString())
                    : vqLocalized("%1 Pages, %2").arg(pages).arg(fileSizeString());
}

VQConversionSettings VQSourceFileItem::conversionSettings() const {
  return VQConversionSettings{outputFormat_,           imageType_,
                              settings_pageRangeType,  settings_customPageRange,
                              convertOpts.wordOptions, convertOpts.excelOptions,
                              convertOpts.imageOptions};
}

QString VQSourceFileItem::pagesText() const {
  if (settings_pageRangeType != 1) return vqLocalized("All Pages");
  return settings_customPageRange.trimmed().isEmpty() ? vqLocalized("No Pages") : settings_customPageRange;
}

const char* VQSourceFileItem::pageRangeProblem() {
  // Only a custom range can give this problem; a document that does not open is left to the
  // engine's own error, and a non-empty page list means there is nothing to report.
  if (settings_pageRangeType != 1 || sourcePages() <= 0 || !outputPDFPageIndexs().empty()) return nullptr;
  return settings_customPageRange.trimmed().isEmpty() ? kEmptyPageRange : kNoPagesInRange;
}

void VQSourceFileItem::conversionDidStart(size_t pagesRequested) {
  // emplace replaces any earlier record, so failed pages and an exception from a previous run do
  // not carry over.
  result_.emplace();
  result_->settings = conversionSettings();
  result_->formatToken = outputFileFormat();
  result_->pagesText = pagesText();
  result_->pagesRequested = pagesRequested;
  result_->outputPath = outputPath_;
  // Taken before the engine writes anything, so discardOutput can later tell this conversion's
  // output from something already there; an empty path never counts as free.
  result_->outputPathWasFree = !outputPath_.isEmpty() && !occupied(outputPath_);
  conversionError.reset();
}

void VQSourceFileItem::conversionDidFailPage(uint64_t pdfPageIndex) {
  // Reports that come with no record started are dropped.
  if (result_) result_->failedPages.push_back(pdfPageIndex);
}

void VQSourceFileItem::conversionDidCatchException(const QString& reason) {
  if (result_) result_->exceptionReason = reason;
}

void VQSourceFileItem::conversionDidEnd(const std::optional<VQError>& error) {
  // The item's error is kept even without a record; only the record is marked ended.
  conversionError = error;
  if (!result_) return;
  result_->ended = true;
  result_->error = error;
}

void VQSourceFileItem::discardOutput() {
  if (!result_ || !result_->outputPathWasFree) return;
  // A folder of page images or tables goes whole; a link goes, not what it names.
  std::error_code error;
  // The error_code overload reports a failure instead of throwing, and the failure is not acted on
  // here.
  std::filesystem::remove_all(QFile::encodeName(result_->outputPath).toStdString(), error);
}

void VQSourceFileItem::resetConversion() {
  outputPath_.clear();
  conversionError.reset();
  result_.reset();
}

const VQConversionResult* VQSourceFileItem::currentResult() const {
  // The settings are compared through the defaulted operator==, across the Word, Excel and image
  // options as well: changing any one hides the result, and changing it back shows it again since
  // result_ is kept.
  if (!result_ || !result_->ended || result_->settings != conversionSettings()) return nullptr;
  return &*result_;
}

QString VQSourceFileItem::failureReason() const {
  const VQConversionResult* result = currentResult();
  if (!result) return QString();
  if (!result->error) {
    // Every page failed: whatever the output holds, none of them is in it.
    if (everyPageFailed(*result)) return vqLocalized("no page could be converted");
    // With no error and not every page failed, success is judged by something now existing at the
    // output path.
    return occupied(result->outputPath) ? QString() : vqLocalized("the output file is missing");
  }
  const VQError& error = *result->error;
  // Checked before the switch: this error carries the generic unknown code, so the code alone does
  // not single it out.
  if (error.reason == kOutputNotWritable) return vqLocalized("the output folder is not writable");
  switch (error.code) {
    case VQPapyrantErrorSourceMissing:
      return vqLocalized("the source file is missing");
    case VQPapyrantErrorLoad:
      return vqLocalized("the PDF document cannot be loaded");
    case VQPapyrantErrorCanceled:
      return vqLocalized("cancelled");
    case VQPapyrantErrorPage:
      if (error.reason == kNoPagesInRange) return vqLocalized("no page of the document is in the range");
      if (error.reason == kEmptyPageRange) return vqLocalized("the page range is empty");
      // A page error with any other reason falls through to the engine's detail or reason below.
      break;
    default:
      break;
  }
  // The engine's own sentence on why this conversion failed, when it has one.
  // (On one line: it may name a file whose name holds a line break.)
  if (!error.detail.empty()) return DisplayText(QString::fromStdString(error.detail));
  // Else its words for the code, with the exception behind it when one was caught.
  QString reason = QString::fromStdString(error.reason);
  if (!result->exceptionReason.isEmpty()) reason += " " + result->exceptionReason;
  return DisplayText(reason);
}

QString VQSourceFileItem::conversionOptions() const {
  const VQConversionResult* result = currentResult();
  // With no current result the row shows the current choices, such as "All Pages, DOCX, Ready!".
  if (!result) return QString("%1, %2, %3!").arg(pagesText(), outputFileFormat().toUpper(), vqLocalized("Ready"));
  const QString head = QString("%1, %2, ").arg(result->pagesText, result->formatToken.toUpper());
  const QString reason = failureReason();
  // Checked before the failure reason, so a stopped file reads "Cancelled" rather than "Failed:
  // cancelled".
  if (result->error && result->error->code == VQPapyrantErrorCanceled) return head + vqLocalized("Cancelled");
  if (!reason.isEmpty()) return head + vqLocalized("Failed: %1").arg(reason);
  if (result->failedPages.size() == 1) return head + vqLocalized("Success, 1 page failed");
  if (result->failedPages.size() > 1)
    return head + vqLocalized("Success, %1 pages failed").arg(result->failedPages.size());
  return head + vqLocalized("Success") + "!";
}

QString VQSourceFileItem::toolTip() const {
  QString tip = DisplayText(sourcePath_);
  // outputFileIconEnable is true only with a current result, so `result` below is not null.
  if (outputFileIconEnable()) {
    const VQConversionResult* result = currentResult();
    tip += "\n" + vqLocalized("Output: %1").arg(DisplayText(result->outputPath));
    if (!result->failedPages.empty())
      tip += "\n" + vqLocalized("Pages not converted: %1")
                        .arg(QString::fromStdString(VQAppMainCLIBase::StringForPageIndexs(result->failedPages)));
  } else if (const QString reason = failureReason(); !reason.isEmpty()) {
    tip += "\n" + vqLocalized("Failed: %1").arg(reason);
  }
  return tip;
}

QString VQSourceFileItem::outputFileIcon() const {
  QString icon = VQConversionFormats::formatIcon(outputFormat_);
  // For the image format the icon of the chosen image type is shown instead.
  if (icon == "icon_image") icon = VQConversionFormats::formatIcon(imageType_);
  return icon;
}

// A conversion that failed may leave something at its destination (or find
// something there from before): that is not its output. Nor is an output
// made with other settings than the row now shows.
bool VQSourceFileItem::outputFileIconEnable() const {
  const VQConversionResult* result = currentResult();
  return result && !result->error && !everyPageFailed(*result) && !result->outputPath.isEmpty() &&
         occupied(result->outputPath);
}

QString VQSourceFileItem::outputFileFormat() const {
  // The image format takes its token from the image type; a format with no token falls back to
  // "docx".
  QString token = VQConversionFormats::formatToken(outputFormat_);
  if (token == "image") token = VQConversionFormats::formatToken(imageType_);
  return token.isEmpty() ? QString("docx") : token;
}

QString VQSourceFileItem::getNewPathby(const QString& path) {
  if (!occupied(path)) return path;
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  // For "/out/a.b.pdf" the stem is "/out/a.b"; for "/out/report" with no suffix it is the whole
  // path.
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  QString candidate;
  // Example: with "/out/a.docx" and "/out/a 2.docx" both taken, the loop stops at "/out/a 3.docx".
  for (int n = 2; n <= 99999999; ++n) {
    candidate = suffix.isEmpty() ? QString("%1 %2").arg(stem).arg(n) : QString("%1 %2.%3").arg(stem).arg(n).arg(suffix);
    if (!occupied(candidate)) break;
  }
  return candidate;
}

QString VQSourceFileItem::newOutputPath() {
  // completeBaseName drops only the last suffix, so "a.b.pdf" becomes "a.b.docx".
  const QString name = QFileInfo(sourcePath_).completeBaseName() + "." + outputFileFormat();
  // outputFolder may create Downloads, and the chosen path is stored as the item's output path.
  outputPath_ = getNewPathby(QDir(VQSandBoxUtilities::outputFolder()).filePath(name));
  return outputPath_;
}

std::vector<uint64_t> VQSourceFileItem::outputPDFPageIndexs() {
  return PageIndexs(settings_pageRangeType, settings_customPageRange, sourcePages());
}

std::vector<uint64_t> VQSourceFileItem::PageIndexs(int64_t rangeType, const QString& rangeText, int64_t pageCount) {
  std::vector<uint64_t> pages;
  // Type 0, or type 1 whose text is exactly the localized "All Pages", gives 1 to pageCount; a
  // page count of 0 or less gives an empty list.
  if (rangeType == 0 || (rangeType == 1 && rangeText == vqLocalized("All Pages"))) {
    for (int64_t p = 1; p <= pageCount; ++p) pages.push_back(static_cast<uint64_t>(p));
    return pages;
  }
  // A blank range names no page (rather than the first, or every one): the
  // item is refused, as the command line refuses it.
  if (rangeType != 1 || rangeText.trimmed().isEmpty()) return pages;
  // Read as the command line reads it, so that "3-" means from page 3 on in
  // both.
  return VQAppMainCLIBase::PageIndexsForString(rangeText.toStdString(), pageCount);
}

}  // namespace vq::app

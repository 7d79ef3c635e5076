/*
 * Keeps the user's chosen output folder as an absolute path in the user defaults under
 * kDefaulExportDirectory, and derives from it where outputs go, the folder the window names, a
 * chooser's start folder and a worded problem. Each function reads the store anew, so a save or
 * remove counts from the next call with no state held here. Writability is tested by making a file
 * in the folder.
 */
#include "core/VQSandBoxUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "core/VQSourceFileItem.h"
#include "core/VQUserDefaults.h"

namespace vq::app {

// A stored path that is no longer a directory (deleted, or a file now stands there) counts as no
// choice, so outputFolder falls back to Downloads.
QString VQSandBoxUtilities::UserSelectedOutputURLBookmark() {
  const QString path = VQUserDefaults::store().value(kDefaulExportDirectory).toString();
  if (path.isEmpty() || !QFileInfo(path).isDir()) return QString();
  return path;
}

bool VQSandBoxUtilities::isReadAndWritableUserSelectedOutputURLBookmark() {
  return isReadAndWritableUserSelectedOutputURL(UserSelectedOutputURLBookmark());
}

// QTemporaryFile fills the X's with a unique suffix and removes the probe when `probe` goes out of
// scope, so the test leaves nothing in the folder.
bool VQSandBoxUtilities::isReadAndWritableUserSelectedOutputURL(const QString& folder) {
  if (folder.isEmpty()) return false;
  // Found out by making a file there: permission bits do not tell for every
  // user (root) or file system.
  QTemporaryFile probe(QDir(folder).filePath(".vellumate-XXXXXX"));
  return probe.open();
}

// Existence is checked before writability, so a deleted folder is reported as missing rather than
// as unwritable; the path goes through DisplayText so a line break in its name cannot split the
// message.
QString VQSandBoxUtilities::outputFolderProblem() {
  const QString stored = VQUserDefaults::store().value(kDefaulExportDirectory).toString();
  if (stored.isEmpty()) return QString();
  const QString shown = VQSourceFileItem::DisplayText(stored);
  if (!QFileInfo(stored).isDir()) return vqLocalized("The output folder “%1” no longer exists.").arg(shown);
  if (!isReadAndWritableUserSelectedOutputURL(stored))
    return vqLocalized("The output folder “%1” cannot be written.").arg(shown);
  return QString();
}

bool VQSandBoxUtilities::SaveUserSelectedOutputURLBookmark(const QString& folder) {
  if (folder.isEmpty()) return false;
  return VQUserDefaults::set(kDefaulExportDirectory, QDir(folder).absolutePath());
}

bool VQSandBoxUtilities::RemoveUserSelectedOutputURLBookmark() {
  return VQUserDefaults::remove(kDefaulExportDirectory);
}

QString VQSandBoxUtilities::shownOutputFolder() {
  const QString stored = VQUserDefaults::store().value(kDefaulExportDirectory).toString();
  return stored.isEmpty() ? QDir::home().filePath("Downloads") : stored;
}

// Walks up one level at a time: for "/home/u/a/b" where only "/home/u" exists, "b" then "a" are
// dropped. At the root QFileInfo::path() returns the path unchanged, which ends the walk with an
// empty path and so the home folder.
QString VQSandBoxUtilities::existingFolderNear(const QString& folder) {
  // A chooser told to open a folder that is not there shows an error, or
  // fills the folder's name in as a name to choose.
  QString at = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
  while (!at.isEmpty() && !QFileInfo(at).isDir()) {
    const QString above = QFileInfo(at).path();
    at = above == at ? QString() : above;
  }
  return at.isEmpty() ? QDir::homePath() : at;
}

QString VQSandBoxUtilities::outputFolder() {
  const QString chosen = UserSelectedOutputURLBookmark();
  if (!chosen.isEmpty()) return chosen;
  const QString downloads = QDir::home().filePath("Downloads");
  // Made here because outputs are written into it; shownOutputFolder only names it and makes
  // nothing.
  QDir().mkpath(downloads);
  return downloads;
}

}  // namespace vq::app

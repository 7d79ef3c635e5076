#pragma once
// The output folder the user picked. Linux has no sandbox, so the folder is
// stored as a plain absolute path under the bookmark key; it "resolves" when
// a folder still exists there, and access means that files can be made in it.
#include <QString>

namespace vq::app {

class VQSandBoxUtilities {
 public:
  // The stored folder when it still exists, else a null string.
  static QString UserSelectedOutputURLBookmark();
  static bool isReadAndWritableUserSelectedOutputURLBookmark();
  // Stores `folder` (made absolute); false for an empty path or a store that
  // cannot be written, in which case the stored folder stays as it was.
  static bool SaveUserSelectedOutputURLBookmark(const QString& folder);
  static bool RemoveUserSelectedOutputURLBookmark();
  // Whether files can be made in `folder`.
  static bool isReadAndWritableUserSelectedOutputURL(const QString& folder);
  // Why the chosen folder cannot take the outputs, in words; empty when it
  // can, or when none has been chosen yet.
  static QString outputFolderProblem();
  // Where new outputs go: the chosen folder, else "Downloads" in the home
  // folder (made when missing).
  static QString outputFolder();
  // The folder the window names as the output folder: the one chosen, even
  // when it no longer exists, else "Downloads" in the home folder.
  static QString shownOutputFolder();
  // Where a folder chooser aimed at `folder` opens: `folder` when it exists,
  // else the nearest folder above it that does, else the home folder.
  static QString existingFolderNear(const QString& folder);
};

}  // namespace vq::app

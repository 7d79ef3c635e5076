#pragma once
// Writes every converted page as one image file in the folder destDocPath.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exporter/VQPDFExporter.h"
#include "platform/files/VQPendingPath.h"
#include "platform/files/VQTemporarySibling.h"

namespace vq {

class VQImagePDFExporter : public VQPDFExporter {
 public:
  // "jpg", "jpeg", "png", "bmp", "gif", "tiff", "tga" or "jp2", in any case.
  static bool IsImageTypeSupport(const std::string& type);
  // The file name of the page at 0-based output place `pageIndex`:
  // "<imageName>_<pageIndex + 1, at least 5 digits>.<lower-case type>", with the
  // characters / \ ? % * | " < > removed.
  static std::string ImageFileName(const std::string& imageName, uint64_t pageIndex, const std::string& type);

  void convertPDFBegin(const std::string& destPath, const std::shared_ptr<const pdf::Document>& document) override;
  // Renders the page and writes its file under a name no existing file has
  // (a second conversion into the folder adds "-2", "-3" and so on to its
  // names, which then cannot read as another page's); false when the page
  // is absent or the image could not be rendered or written. A page whose file would leave its file system less than
  // the margin free is not written: the conversion stops there, the pages written stay, and exhaustedReason names them
  // (isOutputExhausted).
  bool convertPDFPage(const std::optional<pdf::Page>& page, int64_t toPageIndex, int64_t toTotalPages) override;
  // The free room a file system keeps after each page image: 1 GiB, or on
  // a file system smaller than 20 GiB, a twentieth of it (a small disk or a
  // memory file system would otherwise refuse every page).
  static uint64_t FreeSpaceMargin(uint64_t fileSystemSize);
  // A size in the unit that shows it: bytes below a KiB, then KiB, MiB or
  // GiB, with one decimal below ten ("12.8 KiB", "252 KiB", "1.0 GiB").
  static std::string SizeText(uint64_t bytes);
  // A regular file at destDocPath is replaced by the folder of images only
  // here, once the pages are written (not when the conversion was stopped
  // before: the file then stays).
  void convertPDFEnd(const std::shared_ptr<const pdf::Document>& document) override;
  // Removes the images this conversion wrote (and the folder it made).
  void convertPDFClean() override;
  // True when at least one page image was written.
  bool isOutputWritten(const std::string& destPath) const override;
  std::string exhaustedReason() const override { return exhaustedReason_; }

 private:
  // Where the images go: destDocPath, or a folder beside it while a file
  // there waits to be replaced (`replacement_`).
  std::string imageFolder_;
  std::optional<VQTemporarySibling> replacement_;
  bool folderMade_ = false;
  // The folder this conversion made, for a process that has to end at once.
  VQPendingPath pendingFolder_;
  std::vector<std::string> written_;
  // The PDF page numbers of written_, in the same order.
  std::vector<uint64_t> writtenPages_;
  // The largest file written so far: what the next page is expected to take.
  uint64_t largestFile_ = 0;
  std::string exhaustedReason_;
  bool saved_ = false;
  // Whether this conversion has said that a page's text could not be drawn.
  bool textLossSaid_ = false;
  // The last page's bitmap, whose room the next page is drawn in.
  Bitmap pageBitmap_;
  // The drawing key of the page last drawn (written_.back()); empty when
  // that page had none.
  std::string lastDrawingKey_;

  // The 0-based place in the selection of the page being converted.
  uint64_t place_ = 0;

  // The file name of the page at place_, its folder made.
  std::string nextPagePath();
  // Writes the last page's file again for a page of the same drawing key;
  // false when the page is to be drawn (or could not be written).
  bool repeatLastPage(const std::string& drawingKey, int pageNumber);
  // Whether a file of about `bytes` still leaves the margin free where the
  // images go; when not, says so and marks the output exhausted.
  bool roomFor(uint64_t bytes, int pageNumber);
  void noteWritten(const std::string& path, int pageNumber, uint64_t bytes);
};

// The exporter for an image key (any case); nullptr for any other key.
std::shared_ptr<VQPDFExporter> VQImageNewExporter(const std::string& destDocType, const std::string& destDocPath,
                                                  const VQPDFOptions& moreOptions);

}  // namespace vq

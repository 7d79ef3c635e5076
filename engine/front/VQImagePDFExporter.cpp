#include "front/VQImagePDFExporter.h"

#include <fmt/format.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/VQPDFPathUtilities.h"
#include "front/VQAppMainCLIBase.h"
#include "pdf/images/VQPDFImageFile.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/files/VQSaveStop.h"

namespace vq {

namespace {

std::string lowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::shared_ptr<VQPDFExporter> VQImageNewExporter(const std::string& destDocType, const std::string& destDocPath,
                                                  const VQPDFOptions& moreOptions) {
  if (!VQImagePDFExporter::IsImageTypeSupport(destDocType)) return nullptr;
  return VQSetUpExporter(std::make_shared<VQImagePDFExporter>(), destDocType, destDocPath, moreOptions);
}

bool VQImagePDFExporter::IsImageTypeSupport(const std::string& type) {
  static const char* const kTypes[] = {"jpg", "jpeg", "png", "bmp", "gif", "tiff", "tga", "jp2"};
  std::string key = lowerASCII(type);
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return key == t; });
}

std::string VQImagePDFExporter::ImageFileName(const std::string& imageName, uint64_t pageIndex,
                                              const std::string& type) {
  std::string name = fmt::format("{}_{:05}.{}", imageName, pageIndex + 1, lowerASCII(type));
  // Characters that are path separators or wildcards on one system or another.
  std::erase_if(name, [](char c) { return std::string_view("/\\?%*|\"<>").find(c) != std::string_view::npos; });
  return name;
}

uint64_t VQImagePDFExporter::FreeSpaceMargin(uint64_t fileSystemSize) {
  constexpr uint64_t kMargin = uint64_t{1} << 30;
  return std::min(kMargin, fileSystemSize / 20);
}

std::string VQImagePDFExporter::SizeText(uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // (Rounded as printed: 1023.6 KiB is 1.0 MiB, not 1024 KiB.)
  while (value >= 1023.5 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  return value < 9.95 ? fmt::format("{:.1f} {}", value, kUnits[unit]) : fmt::format("{:.0f} {}", value, kUnits[unit]);
}

void VQImagePDFExporter::convertPDFBegin(const std::string&, const std::shared_ptr<const pdf::Document>&) {
  isShouldCancel = false;
  isOutputExhausted = false;
  exhaustedReason_.clear();
  written_.clear();
  writtenPages_.clear();
  largestFile_ = 0;
  lastDrawingKey_.clear();
  saved_ = false;
  textLossSaid_ = false;
  folderMade_ = false;
  pendingFolder_.release();
  replacement_.reset();
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(destDocPath, ec);
  // A file at the destination stays until the images that replace it exist;
  // so does a link to a file, or to nothing, which is replaced as a document
  // replaces it (the file it names is left alone). A link to a folder takes
  // the images.
  const bool replaced =
      std::filesystem::is_regular_file(status) ||
      (std::filesystem::is_symlink(status) && !std::filesystem::is_directory(std::filesystem::status(destDocPath, ec)));
  if (replaced) replacement_ = VQTemporarySibling::folder(destDocPath);
  // (Without a folder beside the file, the pages fail to be written there.)
  imageFolder_ = !replaced
                     ? destDocPath
                     : (replacement_ ? replacement_->path() : VQPDFPathUtilities::temporarySiblingName(destDocPath));
}

void VQImagePDFExporter::convertPDFEnd(const std::shared_ptr<const pdf::Document>&) {
  // Stopped before the images replace the file there (or short of room to
  // write them all): the file stays.
  if (written_.empty() || (replacement_ && (isOutputExhausted || VQSaveStop::requested()))) {
    convertPDFClean();
    return;
  }
  if (replacement_) {
    if (!replacement_->beginCommit() || !VQPDFPathUtilities::replaceWith(imageFolder_, destDocPath)) {
      VQDiagnose(VQDiagnosticCategory::Output, "Can't put the page images at " + destDocPath);
      convertPDFClean();
      return;
    }
    replacement_->committed();
  }
  pendingFolder_.release();
  saved_ = true;
}

void VQImagePDFExporter::convertPDFClean() {
  std::error_code ec;
  if (replacement_) replacement_.reset();  // with the images in it
  else if (folderMade_) std::filesystem::remove_all(imageFolder_, ec);
  else
    for (const auto& path : written_) std::filesystem::remove(path, ec);
  pendingFolder_.release();
  written_.clear();
  writtenPages_.clear();
}

bool VQImagePDFExporter::isOutputWritten(const std::string&) const { return saved_ && !written_.empty(); }

std::string VQImagePDFExporter::nextPagePath() {
  std::string type = lowerASCII(destDocType);
  std::filesystem::path folder(imageFolder_);
  // The number that makes a name free follows a dash: IMG_00001-2.png, not
  // IMG_000012.png, which reads as page 12.
  std::string path = VQPDFPathUtilities::getNewPathby(
      (folder / ImageFileName(moreOptions.imageOptions.imageName, place_, type)).string(), "-");
  if (written_.empty() && !folderMade_ && !replacement_) {
    std::error_code ec;
    folderMade_ = !std::filesystem::exists(std::filesystem::symlink_status(folder, ec));
    if (folderMade_) pendingFolder_ = VQPendingPath(folder.string(), VQPendingPath::Kind::Work);
  }
  VQPDFPathUtilities::createFolderIfNeed(folder.string());
  return path;
}

bool VQImagePDFExporter::roomFor(uint64_t bytes, int pageNumber) {
  // The folder the images go to, or the nearest one above it that exists.
  std::filesystem::path folder(imageFolder_);
  struct statvfs fileSystem {};
  while (::statvfs(folder.c_str(), &fileSystem) != 0) {
    if (errno != ENOENT || !folder.has_parent_path() || folder.parent_path() == folder) return true;
    folder = folder.parent_path();
  }
  const uint64_t size = static_cast<uint64_t>(fileSystem.f_blocks) * fileSystem.f_frsize;
  const uint64_t free = static_cast<uint64_t>(fileSystem.f_bavail) * fileSystem.f_frsize;
  const uint64_t margin = FreeSpaceMargin(size);
  if (free >= margin && free - margin >= bytes) return true;
  isOutputExhausted = true;
  std::string done = "no page image is written";
  if (replacement_) {
    done = "the file at \"" + destDocPath + "\" stays as it was";
  } else if (!written_.empty()) {
    done = fmt::format("the images of page{} {} are written ({} to {})", writtenPages_.size() > 1 ? "s" : "",
                       VQAppMainCLIBase::StringForPageIndexs(writtenPages_),
                       std::filesystem::path(written_.front()).filename().string(),
                       std::filesystem::path(written_.back()).filename().string());
  }
  exhaustedReason_ = fmt::format(
      "Stopped before the image of page {}: the file system of \"{}\" has {} free, and an image of "
      "about {} would leave less than the {} kept free; {}",
      pageNumber, folder.string(), SizeText(free), SizeText(bytes), SizeText(margin), done);
  return false;
}

void VQImagePDFExporter::noteWritten(const std::string& path, int pageNumber, uint64_t bytes) {
  written_.push_back(path);
  writtenPages_.push_back(static_cast<uint64_t>(pageNumber));
  largestFile_ = std::max(largestFile_, bytes);
}

bool VQImagePDFExporter::repeatLastPage(const std::string& drawingKey, int pageNumber) {
  if (written_.empty() || drawingKey != lastDrawingKey_) return false;
  // Read whole, in one call: an uncompressed page is megabytes.
  std::string bytes;
  {
    std::ifstream in(written_.back(), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return false;
  }
  if (!roomFor(bytes.size(), pageNumber)) return false;
  const std::string path = nextPagePath();
  if (!VQPDFPathUtilities::writeFileAtomically(path, bytes)) return false;
  noteWritten(path, pageNumber, bytes.size());
  return true;
}

bool VQImagePDFExporter::convertPDFPage(const std::optional<pdf::Page>& page, int64_t toPageIndex, int64_t) {
  // A stopped conversion writes no more pages, drawn or repeated.
  if (!page || isShouldCancel || isOutputExhausted) return false;
  // A file's number is its page's place in the selection, under either
  // front: a page before it that failed to draw leaves its number unused
  // rather than handing it to the next page.
  place_ = toPageIndex > 0 ? static_cast<uint64_t>(toPageIndex - 1) : pageIndex;
  // A page drawn like the one before it (a document repeating one page
  // object, or pages sharing their contents and resources) is that page's
  // file again, not drawn and encoded once more.
  const std::optional<std::string> drawingKey = page->drawingKey();
  if (drawingKey && repeatLastPage(*drawingKey, page->number())) return true;
  // A page is not drawn when even a file like the largest so far would
  // leave too little room.
  if (isOutputExhausted || !roomFor(largestFile_, page->number())) return false;
  lastDrawingKey_.clear();
  const auto& options = moreOptions.imageOptions;
  const double dpi = static_cast<double>(options.dpi());
  std::string error;
  bool textLost = false;
  std::optional<Bitmap> image =
      CapturePDFPage(*page, dpi, dpi, &error, &isShouldCancel, std::move(pageBitmap_), &textLost);
  if (!image || image->empty()) {
    VQDiagnose(VQDiagnosticCategory::Render, fmt::format("Can't render page {}: {}", page->number(), error));
    return false;
  }
  // Said once a conversion: the renderer tries each font once, and a
  // document of damaged fonts would say it once a font.
  if (textLost && !textLossSaid_) {
    textLossSaid_ = true;
    const std::string source = page->document() ? page->document()->path() : std::string();
    VQDiagnose(VQDiagnosticCategory::Render,
               fmt::format("The page images of \"{}\" lack the text set in a font that the page renderer could not "
                           "load (damaged, or of a kind it cannot draw), first on page {}",
                           source, page->number()));
  }
  std::string type = lowerASCII(destDocType);
  // Keys this exporter does not know are written as JPEG.
  std::string format = IsImageTypeSupport(type) ? type : "jpg";
  // Until a page is written, its pixels bound what it takes (formats that
  // do not compress write about that much).
  if (largestFile_ == 0 && !roomFor(image->pixels.size(), page->number())) return false;
  const std::string path = nextPagePath();
  if (!VQPDFExportCGImageToFileWithDestination_VQLib(*image, path, format, dpi, dpi,
                                                     static_cast<float>(options.quality()))) {
    VQDiagnose(VQDiagnosticCategory::Output, "Can't write the page image: " + path);
    return false;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  noteWritten(path, page->number(), ec ? 0 : static_cast<uint64_t>(size));
  pageBitmap_ = std::move(*image);
  if (drawingKey) lastDrawingKey_ = *drawingKey;
  return true;
}

}  // namespace vq

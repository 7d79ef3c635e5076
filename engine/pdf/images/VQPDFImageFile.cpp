/*
 * Writes bitmaps to image files through the image I/O library and reads them back as pixels. Each
 * thread has one slot that keeps the last PNG it wrote. The first read of that path on the same
 * thread takes the kept pixels instead of decoding the file. KeepWrittenPNGImage fills the slot
 * after a write, a matching read empties it, and ForgetWrittenPNGImage clears it.
 */
#include "pdf/images/VQPDFImageFile.h"

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/imageio/VQImageIO.h"

namespace vq {

bool VQPDFExportCGImageToFileWithDestination_VQLib(const Bitmap& image, const std::string& path,
                                                   const std::string& imageType, double dpiX, double dpiY,
                                                   float quality) {
  const auto type = vq::imageio::imageFileTypeForKey(imageType);
  // An unknown type key gives no file type; it fails here like an empty image or path, before
  // anything is written.
  if (image.empty() || path.empty() || !type) {
    vq::VQDiagnose(vq::VQDiagnosticCategory::Image, "Couldn't create image destination!");
    return false;
  }
  vq::imageio::WriteOptions options;
  options.dpiX = dpiX;
  options.dpiY = dpiY;
  options.quality = quality;
  if (!vq::imageio::writeImageFile(image, path, *type, options)) {
    vq::VQDiagnose(vq::VQDiagnosticCategory::Image, "Couldn't write image to file!");
    return false;
  }
  return true;
}

namespace {

struct WrittenImage {
  std::string path;
  std::optional<Bitmap> image;
};

WrittenImage& writtenImage() {
  // One slot per thread, so pages on separate threads never take each other's kept image.
  thread_local WrittenImage kept;
  return kept;
}

// True when the file reads back in the same format: Gray8 and RGB8 always, RGBA8 only if some
// pixel's alpha is below 255, since a fully opaque one reads back as RGB.
bool ReadsBackExactly(const Bitmap& image) {
  if (image.format == PixelFormat::Gray8 || image.format == PixelFormat::RGB8) return true;
  if (image.format != PixelFormat::RGBA8) return false;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* p = image.row(y);
    for (int x = 0; x < image.width; ++x)
      if (p[4 * x + 3] != 255) return true;
  }
  return false;
}

}  // namespace

void KeepWrittenPNGImage(const std::string& path, Bitmap&& image) {
  WrittenImage& kept = writtenImage();
  // The slot is emptied first, so a refused image still drops the one kept before.
  kept.path.clear();
  kept.image.reset();
  if (path.empty() || image.empty() || !ReadsBackExactly(image)) return;
  // Matches the 72 dpi the PNG is written with, so the kept bitmap equals what reading the file
  // gives.
  image.dpiX = image.dpiY = 72;
  kept.path = path;
  kept.image = std::move(image);
}

void ForgetWrittenPNGImage() {
  WrittenImage& kept = writtenImage();
  kept.path.clear();
  kept.image.reset();
}

std::optional<Bitmap> CGImageWithContentsOfFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (WrittenImage& kept = writtenImage(); kept.image && kept.path == path) {
    // Moved out and the slot cleared: the kept image is handed out once, and a second read of the
    // path decodes the file.
    std::optional<Bitmap> image = std::move(kept.image);
    ForgetWrittenPNGImage();
    return image;
  }
  return vq::imageio::readImageFile(path);
}

std::optional<Bitmap> CGImageWithContentsOfFile_DeviceGray(const std::string& path) {
  auto image = CGImageWithContentsOfFile(path);
  if (!image || image->format == vq::PixelFormat::Gray8) return image;
  // Drawn into a fresh grey bitmap, which starts black: transparency ends up black.
  return vq::imageio::convertBitmap(*image, vq::PixelFormat::Gray8, 0);
}

}  // namespace vq

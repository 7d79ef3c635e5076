/*
 * Reads and writes image files by choosing a per-format reader from the data's leading bytes, or a
 * per-format writer from the requested type, and converts bitmaps between pixel formats one row at
 * a time. writeImageFile passes an AtomicFile to the chosen writer. Its constructor makes a
 * temporary file beside the destination, and the writer takes either the file's stdio stream or
 * its raw descriptor. commit then closes the file and renames it onto the destination, but only
 * after the writer reports success. Each bitmap's size and buffer length are checked before any
 * row is read. A thread-local counter lets live PictureRunsScope objects mark their thread.
 */
#include "platform/imageio/VQImageIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/files/VQTemporarySibling.h"
#include "platform/imageio/VQImageIOInternal.h"

namespace vq::imageio {

namespace {

// Only the bytes A to Z are lowered, so type keys and file-name extensions match regardless of
// case, while other bytes, including UTF-8, pass through unchanged.
std::string lowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Refuses a bitmap whose pixel buffer cannot hold every row it claims.
bool bitmapIsConsistent(const Bitmap& b) {
  if (b.width <= 0 || b.height <= 0) return false;
  if (!detail::acceptableSize(static_cast<uint64_t>(b.width), static_cast<uint64_t>(b.height), "bitmap")) return false;
  size_t row = Bitmap::rowBytes(b.width, b.format);
  if (b.stride < row) return false;
  // The last row needs only its own bytes, not a whole stride: three rows of 30 bytes at stride 32
  // need 32 * 2 + 30 = 94 bytes. height - 1 cannot go negative because height was checked above.
  return b.pixels.size() >= b.stride * static_cast<size_t>(b.height - 1) + row;
}

// Composites channel value c at alpha a over the grey level bg, rounding to nearest: c 200, a 128,
// bg 255 gives (25600 + 32385 + 127) / 255 = 227.
inline uint8_t over(uint8_t c, uint8_t a, uint8_t bg) {
  return static_cast<uint8_t>((c * a + bg * (255 - a) + 127) / 255);
}
// Fixed-point luminance whose weights 77, 150 and 29 sum to 256, with 128 added for rounding, so
// white stays exactly 255: (255 * 256 + 128) >> 8 = 255.
inline uint8_t luma(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

}  // namespace

namespace detail {

bool acceptableSize(uint64_t width, uint64_t height, const char* format) {
  // Each side is at most 2^20, so width * height is at most 2^40 and cannot overflow 64 bits
  // before it is compared with kMaxPixels.
  if (width == 0 || height == 0 || width > uint64_t(kMaxDimension) || height > uint64_t(kMaxDimension) ||
      width * height > kMaxPixels) {
    VQDiagnose(VQDiagnosticCategory::Image, std::string(format) + ": unsupported image size " + std::to_string(width) +
                                                " x " + std::to_string(height));
    return false;
  }
  return true;
}

AtomicFile::AtomicFile(const std::string& destination) : destination_(destination) {
  // A path ending in a slash names a folder. On this or any later failure fd_ stays -1, so
  // isOpen() is false and writeImageFile gives up before calling a writer.
  if (destination.empty() || destination.back() == '/') {
    VQDiagnose(VQDiagnosticCategory::Image, "Image file path has no file name: " + destination);
    return;
  }
  // Beside the destination, since the file is renamed there.
  auto sibling = VQTemporarySibling::file(destination, &fd_);
  if (!sibling) {
    VQDiagnose(VQDiagnosticCategory::Image, "Cannot create a file beside " + destination + ": " + std::strerror(errno));
    return;
  }
  sibling_ = std::move(*sibling);
}

AtomicFile::~AtomicFile() { close(); }

// The stream is made on first use and then reused. Once fdopen succeeds, fd_ is cleared so the
// descriptor is closed only through fclose and never twice. If fdopen fails, fd_ is kept so that
// close() still releases it.
FILE* AtomicFile::stream() {
  if (!stream_ && fd_ >= 0) {
    stream_ = ::fdopen(fd_, "wb");
    if (stream_) fd_ = -1;
  }
  return stream_;
}

// After this, close() no longer touches the descriptor; closing it is the receiver's job.
int AtomicFile::releaseFd() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

// Can be called repeatedly, and a second call returns true. fclose is where buffered stdio data is
// flushed, so its failure must count as a write failure. A failure from either close makes the
// result false.
bool AtomicFile::close() {
  bool ok = true;
  if (stream_) {
    ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
  }
  return ok;
}

// Closing comes before renaming, so the destination only ever receives a fully flushed file. An
// empty tempPath means the constructor failed, and nothing is renamed.
bool AtomicFile::commit() {
  if (tempPath().empty()) return false;
  if (!close()) {
    VQDiagnose(VQDiagnosticCategory::Image, "Cannot finish writing " + destination_);
    return false;
  }
  if (!sibling_.renameTo(destination_)) {
    VQDiagnose(VQDiagnosticCategory::Image,
               "Cannot rename " + tempPath() + " to " + destination_ + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Same-format rows are copied as they are. A Mono1 target is produced from a Gray8 row. Every
// other target expands each source pixel to r, g, b and a, then writes them in the target layout.
void convertRow(const Bitmap& src, int y, PixelFormat to, uint8_t bg, uint8_t* out) {
  const uint8_t* in = src.row(y);
  const int w = src.width;
  if (src.format == to) {
    std::memcpy(out, in, Bitmap::rowBytes(w, to));
    return;
  }
  // Mono1 output: pack from grey.
  if (to == PixelFormat::Mono1) {
    std::vector<uint8_t> grey(static_cast<size_t>(w));
    // The recursive call targets Gray8, so it never comes back to this branch and recurses only
    // one level deep.
    convertRow(src, y, PixelFormat::Gray8, bg, grey.data());
    // The row must be cleared first, because the loop below only sets bits and never clears them.
    std::memset(out, 0, Bitmap::rowBytes(w, to));
    for (int x = 0; x < w; ++x) {
      // Bits are packed most significant first: x = 10 sets mask 0x20 in byte 1.
      if (grey[x] >= 128) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return;
  }
  for (int x = 0; x < w; ++x) {
    uint8_t r, g, b, a = 255;
    switch (src.format) {
      case PixelFormat::Gray8:
        r = g = b = in[x];
        break;
      case PixelFormat::Mono1:
        // A set bit reads as white (255) and a clear bit as black.
        r = g = b = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        break;
      case PixelFormat::RGB8:
        r = in[3 * x];
        g = in[3 * x + 1];
        b = in[3 * x + 2];
        break;
      case PixelFormat::RGBA8:
      // Any format not named above is read as four bytes per pixel, like RGBA8.
      default:
        r = in[4 * x];
        g = in[4 * x + 1];
        b = in[4 * x + 2];
        a = in[4 * x + 3];
        break;
    }
    switch (to) {
      case PixelFormat::Gray8: {
        // For grey and mono sources r, g and b are already equal, so luma is skipped.
        uint8_t l = src.format == PixelFormat::Gray8 || src.format == PixelFormat::Mono1 ? r : luma(r, g, b);
        // Opaque pixels skip the blend, so their values are copied exactly.
        out[x] = a == 255 ? l : over(l, a, bg);
        break;
      }
      case PixelFormat::RGB8:
        if (a != 255) {
          r = over(r, a, bg);
          g = over(g, a, bg);
          b = over(b, a, bg);
        }
        out[3 * x] = r;
        out[3 * x + 1] = g;
        out[3 * x + 2] = b;
        break;
      case PixelFormat::RGBA8:
      // RGBA8 output keeps straight alpha and does no compositing.
      default:
        out[4 * x] = r;
        out[4 * x + 1] = g;
        out[4 * x + 2] = b;
        out[4 * x + 3] = a;
        break;
    }
  }
}

}  // namespace detail

// Looks the key up linearly after lowering it: "JPEG" becomes "jpeg" and maps to JPEG. A key not
// in the table gives nullopt.
std::optional<ImageFileType> imageFileTypeForKey(const std::string& key) {
  static const std::pair<const char*, ImageFileType> kKeys[] = {
      {"jpg", ImageFileType::JPEG},
      {"jpeg", ImageFileType::JPEG},
      {"public.jpeg", ImageFileType::JPEG},
      {"png", ImageFileType::PNG},
      {"public.png", ImageFileType::PNG},
      {"bmp", ImageFileType::BMP},
      {"com.microsoft.bmp", ImageFileType::BMP},
      {"gif", ImageFileType::GIF},
      {"com.compuserve.gif", ImageFileType::GIF},
      {"tiff", ImageFileType::TIFF},
      {"tif", ImageFileType::TIFF},
      {"public.tiff", ImageFileType::TIFF},
      {"tga", ImageFileType::TGA},
      {"com.truevision.tga-image", ImageFileType::TGA},
      {"jp2", ImageFileType::JPEG2000},
      {"public.jpeg-2000", ImageFileType::JPEG2000},
  };
  std::string k = lowerAscii(key);
  for (const auto& [name, type] : kKeys) {
    if (k == name) return type;
  }
  return std::nullopt;
}

Bitmap convertBitmap(const Bitmap& source, PixelFormat to, uint8_t background) {
  Bitmap out = Bitmap::make(source.width, source.height, to);
  out.dpiX = source.dpiX;
  out.dpiY = source.dpiY;
  // The output has the source's size and resolution, but its rows are filled only when the source
  // passes the consistency check.
  if (!bitmapIsConsistent(source)) return out;
  for (int y = 0; y < source.height; ++y) detail::convertRow(source, y, to, background, out.row(y));
  return out;
}

bool isOpaque(const Bitmap& image) {
  // Every format other than RGBA8 carries no alpha and so counts as opaque. The scan below stops
  // at the first alpha below 255.
  if (image.format != PixelFormat::RGBA8) return true;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* p = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      if (p[4 * x + 3] != 255) return false;
    }
  }
  return true;
}

namespace {
// Each PictureRunsScope constructor adds one and each destructor takes one away, so nested scopes
// keep the count positive until the outermost one ends.
thread_local int tPictureRunsScopes = 0;
}  // namespace

PictureRunsScope::PictureRunsScope() { ++tPictureRunsScopes; }
PictureRunsScope::~PictureRunsScope() { --tPictureRunsScopes; }
bool PictureRunsScope::open() { return tPictureRunsScopes > 0; }

bool writeImageFile(const Bitmap& image, const std::string& path, ImageFileType type, const WriteOptions& options) {
  if (!bitmapIsConsistent(image)) {
    VQDiagnose(VQDiagnosticCategory::Image, "Cannot write an empty or malformed bitmap to " + path);
    return false;
  }
  detail::AtomicFile file(path);
  if (!file.isOpen()) return false;
  bool ok = false;
  switch (type) {
    case ImageFileType::JPEG:
      ok = detail::writeJpeg(image, file, options);
      break;
    case ImageFileType::PNG:
      ok = detail::writePng(image, file, options);
      break;
    case ImageFileType::BMP:
      ok = detail::writeBmp(image, file, options);
      break;
    case ImageFileType::TIFF:
      ok = detail::writeTiff(image, file, options);
      break;
    case ImageFileType::GIF:
      ok = detail::writeGif(image, file, options);
      break;
    case ImageFileType::TGA:
      ok = detail::writeTga(image, file, options);
      break;
    case ImageFileType::JPEG2000:
      ok = detail::writeJp2(image, file, options);
      break;
  }
  // When the writer fails, commit is never called; the AtomicFile destructor closes the temporary
  // file instead.
  return ok && file.commit();
}

// Signatures are tested in a fixed order, and TGA is tested last because it has no leading
// signature.
std::optional<Bitmap> readImageData(const uint8_t* data, size_t size, const std::string& nameHint) {
  if (!data || size < 4) {
    VQDiagnose(VQDiagnosticCategory::Image, "Image data too short to decode");
    return std::nullopt;
  }
  // The length is checked before memcmp, so no comparison reads past `size` bytes.
  auto starts = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return detail::readPng(data, size);
  if (starts("\xff\xd8\xff", 3)) return detail::readJpeg(data, size);
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return detail::readTiff(data, size);
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return detail::readGif(data, size);
  if (starts("BM", 2)) return detail::readBmp(data, size);
  if (starts("\0\0\0\x0cjP  \r\n\x87\n", 12) || starts("\xff\x4f\xff\x51", 4)) return detail::readJp2(data, size);
  static const char kTgaFooter[] = "TRUEVISION-XFILE.";
  // Compares 17 bytes starting 18 bytes before the end, and only for data of at least 44 bytes.
  bool tgaFooter = size >= 18 + 26 && std::memcmp(data + size - 18, kTgaFooter, 17) == 0;
  std::string hint = lowerAscii(nameHint);
  // The hint is lowered first, so "SCAN.TGA" also matches.
  bool tgaName = hint.size() >= 4 && (hint.compare(hint.size() - 4, 4, ".tga") == 0);
  if (tgaFooter || tgaName) return detail::readTga(data, size);
  VQDiagnose(VQDiagnosticCategory::Image,
             std::string("Unknown image file format") + (nameHint.empty() ? "" : ": ") + nameHint);
  return std::nullopt;
}

std::optional<Bitmap> readImageFile(const std::string& path) {
  struct stat st {};
  // Directories and other non-regular files are refused before anything is opened.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    VQDiagnose(VQDiagnosticCategory::Image, "No image file at " + path);
    return std::nullopt;
  }
  // Image files past 1 GiB are not page images or pictures from a PDF.
  if (st.st_size > (off_t(1) << 30)) {
    VQDiagnose(VQDiagnosticCategory::Image, "Image file too large: " + path);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // The buffer is sized from the stat result, so a file that shrinks before it is read makes the
  // read fail.
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    VQDiagnose(VQDiagnosticCategory::Image, "Cannot read image file " + path);
    return std::nullopt;
  }
  // The path becomes the name hint, so a TGA file with no footer is still recognised by its
  // extension.
  return readImageData(bytes.data(), bytes.size(), path);
}

}  // namespace vq::imageio

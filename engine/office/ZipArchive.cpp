#include "office/ZipArchive.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "office/VQCrc32.h"
#include "platform/files/VQSaveStop.h"

namespace vq {

namespace {

// 1980-01-01 00:00:00, the first date an MS-DOS timestamp can hold.
constexpr uLong kFixedDosDate = ((0u << 9 | 1u << 5 | 1u) << 16) | 0u;
// Host system 3 (Unix) in the high byte; zip format version 2.0 (APPNOTE).
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;
// General-purpose bit 11: entry names are UTF-8.
constexpr uLong kFlagUTF8Names = 0x0800;
constexpr uLong kMaxClassicSize = 0xFFFFFFFFul;
constexpr size_t kBufferSize = 16384;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Opens a regular file for reading whole: a FIFO or device among the items
// must fail the entry, not hang the conversion waiting for a writer, and
// without zip64 an entry cannot describe 4 GiB or more.
std::unique_ptr<std::FILE, FileCloser> openRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) >= kMaxClassicSize) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
  if (!file) ::close(fd);
  return file;
}

// The package's own deflate settings, those of Z_DEFAULT_COMPRESSION: zlib's
// fast matching (level 3), which takes the match it finds at a byte without
// trying the next byte's, with the smaller tables of memory level 5, and
// with every match of up to 96 bytes entered in the tables (level 3 enters
// those up to 6 bytes long) and at most 64 earlier places tried for a match.
// A package's parts are markup that repeats itself (a page's runs, each with
// its properties), which deflates to a thirtieth of its size: zlib's default
// level spent a fifth of a text document's conversion there. Over the XML
// parts of the corpus's DOCX packages (23 MB) these settings take 40 % of the
// default level's instructions (about half its time) for 12 % more bytes
// (817 KB instead of 731 KB); level 3 alone takes 44 % for 30 % more.
constexpr int kPartLevel = 3;
constexpr int kPartMemLevel = 5;
constexpr int kPartGoodLength = 4;  // not used by the fast matching
constexpr int kPartInsertLength = 96;
constexpr int kPartNiceLength = 258;
constexpr int kPartChainLength = 64;

// Starts a raw deflate stream of the level (the package's own settings for
// Z_DEFAULT_COMPRESSION, else the level with zlib's default memory level
// and strategy).
bool startDeflate(z_stream& stream, int level) {
  if (level != Z_DEFAULT_COMPRESSION)
    return deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
  if (deflateInit2(&stream, kPartLevel, Z_DEFLATED, -MAX_WBITS, kPartMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  if (deflateTune(&stream, kPartGoodLength, kPartInsertLength, kPartNiceLength, kPartChainLength) == Z_OK) return true;
  deflateEnd(&stream);
  return false;
}

// Reads the file to its end and deflates it at the level, handing each piece
// of the stream to `put(data, size, text)` as it comes, with whether deflate
// takes the data for text (which its first piece settles). Adds the bytes
// read to `size` and their CRC to `crc`. False when the file cannot be read
// whole or is too large for an archive without zip64, when `put` fails, or
// when the save was stopped (a large part is not read to its end then).
template <class Put>
bool deflateData(std::FILE* file, int level, uint64_t& size, unsigned long& crc, Put&& put) {
  z_stream stream{};
  if (!startDeflate(stream, level)) return false;
  struct End {
    z_stream& s;
    ~End() { deflateEnd(&s); }
  } end{stream};
  std::vector<unsigned char> input(kBufferSize);
  std::vector<unsigned char> output(4 * kBufferSize);
  for (;;) {
    if (VQSaveStop::requested()) return false;
    const size_t n = std::fread(input.data(), 1, input.size(), file);
    if (n < input.size() && std::ferror(file)) return false;
    const bool last = n < input.size();
    size += n;
    if (size >= kMaxClassicSize) return false;
    crc = Crc32(static_cast<uint32_t>(crc), input.data(), n);
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(n);
    int rc = Z_OK;
    do {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      rc = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) return false;
      const size_t produced = output.size() - stream.avail_out;
      if (produced > 0 && !put(output.data(), produced, stream.data_type == Z_TEXT)) return false;
    } while (stream.avail_out == 0 || (last && rc != Z_STREAM_END));
    if (last) return true;
  }
}

}  // namespace

struct ZipArchive::Handle {
  zipFile zip = nullptr;
};

ZipArchive::ZipArchive(std::string path) : path_(std::move(path)) {}

ZipArchive::~ZipArchive() {
  if (zip_ && zip_->zip) zipClose(zip_->zip, nullptr);
}

bool ZipArchive::open() {
  if (zip_) return false;
  zipFile zip = zipOpen64(path_.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  zip_ = std::make_unique<Handle>();
  zip_->zip = zip;
  return true;
}

std::optional<ZipArchive::Deflated> ZipArchive::deflateFile(const std::string& filePath, int compressionLevel) {
  auto file = openRegularFile(filePath);
  if (!file) return std::nullopt;
  Deflated out;
  bool text = false;
  const bool ok = deflateData(file.get(), compressionLevel, out.size, out.crc,
                              [&out, &text](const unsigned char* data, size_t n, bool isText) {
                                if (out.data.empty()) text = isText;
                                out.data.append(reinterpret_cast<const char*>(data), n);
                                return out.data.size() < kMaxClassicSize;
                              });
  if (!ok) return std::nullopt;
  out.text = text;
  // The string grew by doubling, and the data waits ahead of the writer for
  // its turn: several lanes' worth of small parts held so kept megabytes of
  // room that the pages had not used.
  out.data.shrink_to_fit();
  return out;
}

bool ZipArchive::IsStoredAsItIs(const std::string& entryName) {
  const size_t dot = entryName.rfind('.');
  if (dot == std::string::npos || entryName.find('/', dot) != std::string::npos) return false;
  std::string extension = entryName.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "png" || extension == "jpeg" || extension == "jpg";
}

bool ZipArchive::writeDeflated(const std::string& entryName, const Deflated& deflated, int compressionLevel) {
  if (!openEntry(entryName, false, compressionLevel, true, deflated.text)) return false;
  // Below 4 GiB, which deflateFile made sure of.
  bool ok = zipWriteInFileInZip(zip_->zip, deflated.data.data(), static_cast<unsigned>(deflated.data.size())) == ZIP_OK;
  if (zipCloseFileInZipRaw64(zip_->zip, deflated.size, deflated.crc) != ZIP_OK) ok = false;
  return ok;
}

bool ZipArchive::openEntry(const std::string& name, bool folder, int compressionLevel, bool raw, bool text) {
  if (!zip_ || name.empty()) return false;
  zip_fileinfo info{};
  info.dosDate = kFixedDosDate;
  // The text bit: whether deflate took the entry's data for text.
  info.internal_fa = text ? 1 : 0;
  // Unix mode in the high half; a folder also sets the MS-DOS directory bit.
  info.external_fa =
      folder ? ((static_cast<uLong>(S_IFDIR | 0755) << 16) | 0x10) : (static_cast<uLong>(S_IFREG | 0644) << 16);

  // A deflated entry's data is deflated by this archive's own stream (raw
  // to the zip library); folders and pictures are stored.
  return zipOpenNewFileInZip4_64(zip_->zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, raw ? Z_DEFLATED : 0,
                                 raw ? compressionLevel : 0, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 nullptr, 0, kVersionMadeBy, kFlagUTF8Names, 0) == ZIP_OK;
}

bool ZipArchive::addEntry(const std::string& name, bool folder, int compressionLevel, const std::string& dataPath) {
  if (!zip_ || name.empty()) return false;
  if (folder) return openEntry(name, true, compressionLevel, false) && zipCloseFileInZip(zip_->zip) == ZIP_OK;
  std::unique_ptr<std::FILE, FileCloser> file = openRegularFile(dataPath);
  if (!file) return false;
  if (!IsStoredAsItIs(name)) {
    // Deflated here with the archive's own stream, as deflateFile does, and
    // written as it comes. The entry is opened once the stream's first piece
    // has told whether deflate took the data for text.
    bool opened = false;
    uint64_t size = 0;
    unsigned long crc = 0;
    uint64_t written = 0;
    bool ok = deflateData(file.get(), compressionLevel, size, crc, [&](const unsigned char* data, size_t n, bool text) {
      if (!opened && !(opened = openEntry(name, false, compressionLevel, true, text))) return false;
      written += n;
      return written < kMaxClassicSize && zipWriteInFileInZip(zip_->zip, data, static_cast<unsigned>(n)) == ZIP_OK;
    });
    if (!opened) return false;
    if (zipCloseFileInZipRaw64(zip_->zip, size, crc) != ZIP_OK) ok = false;
    return ok;
  }
  if (!openEntry(name, false, compressionLevel, false)) return false;
  bool ok = true;
  std::vector<char> buffer(kBufferSize);
  for (;;) {
    // A large part is not written to its end once the save was stopped.
    if (VQSaveStop::requested()) {
      ok = false;
      break;
    }
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (n > 0 && zipWriteInFileInZip(zip_->zip, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
      ok = false;
      break;
    }
    if (n < buffer.size()) {
      if (std::ferror(file.get())) ok = false;
      break;
    }
  }
  if (zipCloseFileInZip(zip_->zip) != ZIP_OK) ok = false;
  return ok;
}

bool ZipArchive::writeFileAtPath(const std::string& filePath, const std::optional<std::string>& entryName,
                                 int compressionLevel, const std::optional<std::string>& password, bool aes,
                                 bool zip64) {
  if ((password && !password->empty()) || aes || zip64) return false;
  const std::string name = entryName ? *entryName : std::filesystem::path(filePath).filename().string();
  return addEntry(name, false, compressionLevel, filePath);
}

bool ZipArchive::writeFolderAtPath(const std::string& folderPath, const std::string& folderName,
                                   const std::optional<std::string>& password) {
  if (password && !password->empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folderPath, ec)) return false;
  return writeFolderEntry(folderName);
}

bool ZipArchive::writeFolderEntry(const std::string& folderName, const std::optional<std::string>& password) {
  if (password && !password->empty()) return false;
  return addEntry(folderName + "/", true, 0, {});
}

bool ZipArchive::close() {
  if (!zip_) return false;
  const int rc = zipClose(zip_->zip, nullptr);
  zip_.reset();
  return rc == ZIP_OK;
}

}  // namespace vq

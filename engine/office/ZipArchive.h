#pragma once
// Writes one zip archive: file entries (deflated, or stored as they are when
// their data is compressed already) and empty-folder entries.
// Entries carry UTF-8 names (general-purpose flag 0x0800), are made by a
// Unix host, never use zip64 and have a fixed date, so that the same input
// always gives the same archive. The level Z_DEFAULT_COMPRESSION deflates
// with the archive's own settings, chosen for a package's repetitive markup
// (fast matching that still finds long repeats, see ZipArchive.cpp); any
// other level is zlib's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vq {

class ZipArchive {
 public:
  explicit ZipArchive(std::string path);  // nothing is opened yet
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  static std::unique_ptr<ZipArchive> initWithPath(std::string path) {
    return std::make_unique<ZipArchive>(std::move(path));
  }

  const std::string& path() const { return path_; }

  // Creates the archive (replacing a file at the path).
  bool open();
  // Adds the file under `entryName` (its last path component when absent).
  // False when the file cannot be read whole, is too large for an archive
  // without zip64, or the archive refuses the entry or its data. Encryption
  // is not supported: a password or AES makes the entry fail.
  bool writeFileAtPath(const std::string& filePath, const std::optional<std::string>& entryName, int compressionLevel,
                       const std::optional<std::string>& password = std::nullopt, bool aes = false, bool zip64 = false);
  // A file's data deflated ahead of its entry, on any thread, to the bytes
  // writeFileAtPath deflates it to while adding it.
  struct Deflated {
    std::string data;   // raw deflate stream
    uint64_t size = 0;  // bytes before deflating
    unsigned long crc = 0;
    bool text = false;  // deflate took the data for text, which the entry records
  };
  // Reads and deflates the file; nullopt when it cannot be read whole (not
  // a regular file included) or is too large for an archive without zip64.
  static std::optional<Deflated> deflateFile(const std::string& filePath, int compressionLevel);
  // Adds data deflated by deflateFile, with the same level, under `entryName`.
  bool writeDeflated(const std::string& entryName, const Deflated& deflated, int compressionLevel);
  // Whether an entry of this name is stored as it is rather than deflated:
  // a PNG or JPEG picture is compressed already, and deflating it again
  // gains a percent or so for most of a package's writing time.
  static bool IsStoredAsItIs(const std::string& entryName);
  // Adds "folderName/" with no data.
  bool writeFolderAtPath(const std::string& folderPath, const std::string& folderName,
                         const std::optional<std::string>& password = std::nullopt);
  // Adds "folderName/" with no data, for a folder that is not on the disk.
  bool writeFolderEntry(const std::string& folderName, const std::optional<std::string>& password = std::nullopt);
  // Writes the central directory and closes; false when that fails or the
  // archive was not open.
  bool close();

 private:
  struct Handle;
  bool addEntry(const std::string& name, bool folder, int compressionLevel, const std::string& dataPath);
  bool openEntry(const std::string& name, bool folder, int compressionLevel, bool raw, bool text = false);

  std::string path_;
  std::unique_ptr<Handle> zip_;
};

}  // namespace vq

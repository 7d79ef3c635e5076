#pragma once
// Base of the package documents (DOCX, XLSX, PPTX), which build their parts
// as a folder tree and zip it into the destination file.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vq {

class VQOutputWriter {
 public:
  VQOutputWriter() = default;
  virtual ~VQOutputWriter() = default;

  // Zips the listed files and folders. A folder's items enter under the
  // folder's name joined with their relative path, in sorted order; an empty
  // folder becomes a folder entry. The archive is written under a temporary
  // name beside the destination and renamed only when every entry and the
  // close succeeded: on failure nothing is left at (or replaced at) the path.
  static bool CreateZipFileAtPath(const std::string& path, const std::vector<std::string>& paths);

  // A part of a package: its name in the archive and the file that holds
  // its bytes; a folder entry (named without its closing "/") has no file.
  struct PackagePart {
    std::string name;
    std::string path;
    bool folder = false;
  };
  // Zips the parts in the order given, deflated as CreateZipFileAtPath
  // deflates a folder tree's files. The files may lie anywhere, under any
  // names: a package's small parts need no tree of folders made for them
  // and taken down again, which costs the file system more than the parts.
  static bool CreateZipFileFromParts(const std::string& path, const std::vector<PackagePart>& parts);

  // Why the calling thread's last CreateZipFileAtPath or CreateZipFileFromParts failed (the system's
  // reason where a system call failed); empty after a success.
  static const std::string& LastFailure() { return LastFailureSlot(); }

  // `progressHandler` gets (entries written, entries in all).
  static bool CreateZipFileAtPath(const std::string& path, const std::vector<std::string>& paths,
                                  bool keepParentDirectory, int compressionLevel,
                                  const std::optional<std::string>& password, bool AES,
                                  const std::function<void(size_t, size_t)>& progressHandler);

  // While one lives, packages zipped on its thread deflate their parts on
  // up to `lanes` threads of the worker pool, ahead of the thread that
  // writes them in order: a conversion that ran its pages on several threads
  // zips on as many. The archive's bytes are those of a zip on one thread.
  class PackageLanes {
   public:
    explicit PackageLanes(size_t lanes);
    ~PackageLanes();
    PackageLanes(const PackageLanes&) = delete;
    PackageLanes& operator=(const PackageLanes&) = delete;

   private:
    size_t previous_;
  };

 private:
  static std::string& LastFailureSlot();
};

}  // namespace vq

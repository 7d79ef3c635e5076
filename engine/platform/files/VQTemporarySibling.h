#pragma once
// An output written beside its destination and then put in its place in one
// step, so that the destination holds either what it held or the whole new
// output. It is named ".vqpapyrant-<id>.tmp": hidden, and short whatever the
// destination's name. While its owner has it, it is locked (the system lets
// the lock go with the process, however that ends) and held as a pending
// path: a process that is abandoned removes it, and a later run that finds
// one nobody locks knows that its run is gone and removes it (reclaim).
#include <optional>
#include <string>

#include "platform/files/VQPendingPath.h"

namespace vq {

class VQTemporarySibling {
 public:
  VQTemporarySibling() = default;
  // Removes what it names unless it was put in place.
  ~VQTemporarySibling();
  VQTemporarySibling(VQTemporarySibling&& other) noexcept;
  VQTemporarySibling& operator=(VQTemporarySibling&& other) noexcept;
  VQTemporarySibling(const VQTemporarySibling&) = delete;
  VQTemporarySibling& operator=(const VQTemporarySibling&) = delete;

  // A new empty file beside `destination` with the usual permissions of the
  // process. With `writer`, it is also opened for writing there (the
  // descriptor is the caller's to close). Nothing, with errno set, when the
  // folder refuses.
  static std::optional<VQTemporarySibling> file(const std::string& destination, int* writer = nullptr);
  // A new empty folder beside `destination`.
  static std::optional<VQTemporarySibling> folder(const std::string& destination);
  // Names only, for what another step creates: the name a sibling of
  // `destination` would have.
  static std::string nameBeside(const std::string& destination);

  const std::string& path() const { return path_; }

  // Renames it over `destination`; false, with errno set, when that fails
  // or the process is being abandoned. A file replaced there passes on its
  // permission bits, and its owner and group where this process may.
  bool renameTo(const std::string& destination);
  // For a caller that puts it in place another way: the step must come
  // only after this said true (false: the process is being abandoned), and
  // be reported with committed() when it worked.
  bool beginCommit() { return pending_.beginCommit(); }
  void committed();

  // Removes, from `folder`, the siblings that no live run holds (and that
  // belong to this user): what runs that were killed left there.
  static void reclaim(const std::string& folder);

 private:
  std::string path_;
  int lock_ = -1;
  VQPendingPath pending_;
  bool committed_ = false;

  void close();
  // Gives this file the mode (and, where allowed, owner) of the regular
  // file at `destination`, when there is one.
  void keepModeOf(const std::string& destination);
};

}  // namespace vq

#include "platform/loader/VQEngineFile.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

namespace vq {

std::string VQEngineFile() {
  namespace fs = std::filesystem;
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(&VQEngineFile), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return {};
  // The program itself has no name in its link map (and dladdr's name for
  // it is the argv[0] it was started with, which may be relative or found
  // on the PATH): the system names its file.
  const bool inProgram = map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0';
  std::error_code ec;
  const fs::path file = inProgram ? fs::read_symlink("/proc/self/exe", ec) : fs::path(map->l_name);
  if (ec || file.empty()) return {};
  const fs::path resolved = fs::canonical(file, ec);
  return ec ? std::string() : resolved.string();
}

}  // namespace vq

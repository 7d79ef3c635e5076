#include "platform/loader/VQSystemLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace vq {

namespace {

// The libraries the program carries. Filled before main, by the static
// initialisers of the program's own files, and only read afterwards; being
// constant-initialised, it is there before any initialiser runs.
struct LinkedLibrary {
  const char* soname = nullptr;
  LinkedLibraryFunction function = nullptr;
};
constinit LinkedLibrary linkedLibraries[4];

LinkedLibrary* linkedLibrary(const char* soname) {
  for (LinkedLibrary& l : linkedLibraries)
    if (l.soname && std::strcmp(l.soname, soname) == 0) return &l;
  return nullptr;
}

}  // namespace

void LinkSystemLibrary(const char* soname, LinkedLibraryFunction function) {
  LinkedLibrary* slot = linkedLibrary(soname);
  for (LinkedLibrary& l : linkedLibraries)
    if (!slot && !l.soname) slot = &l;
  if (!slot) throw std::logic_error(std::string("No room to link the system library ") + soname);
  *slot = {soname, function};
}

void* OpenSystemLibrary(const char* soname) {
  if (LinkedLibrary* linked = linkedLibrary(soname)) return linked;
  // Opened once per table and never closed: the functions stay valid for as
  // long as the process runs. A library already loaded (a host linked to it)
  // is the one found. Its own calls to the libraries it needs are bound when
  // first made: bound all as it opened, the calls of cairo and of the X11
  // libraries it brings, most never made, cost a million and a half
  // instructions.
  void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    throw std::runtime_error(std::string("The system library ") + soname + " cannot be loaded" +
                             (why ? std::string(": ") + why : std::string()));
  }
  return library;
}

void* SystemLibraryFunction(void* library, const char* soname, const char* name) {
  const LinkedLibrary* carried = nullptr;
  for (const LinkedLibrary& l : linkedLibraries)
    if (library == &l) carried = &l;
  void* function = carried ? carried->function(name) : ::dlsym(library, name);
  if (!function) throw std::runtime_error(std::string("The system library ") + soname + " has no function " + name);
  return function;
}

}  // namespace vq

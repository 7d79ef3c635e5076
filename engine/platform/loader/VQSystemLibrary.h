#pragma once
// System libraries that only some conversions need (cairo for drawing, the
// codecs of some image formats) are opened when first used, not when the
// engine is loaded: loading them with everything they bring (cairo alone
// brings X11) cost a text conversion more than its own work. A module lists
// the functions it calls and reaches them through one table:
//
//   #define VQ_CAIRO_FUNCTIONS(F) F(cairo_create) F(cairo_destroy)
//   VQ_SYSTEM_LIBRARY(CairoLibrary, cairoLibrary, VQ_CAIRO_SONAME, VQ_CAIRO_FUNCTIONS)
//   ... cairoLibrary().cairo_create(surface) ...
//
// The table is filled once, on first use, from any thread. A library or
// function that cannot be found throws std::runtime_error naming it, which
// fails the page or file that needed it and nothing else.

namespace vq {

// The library's handle, opened once for the life of the process.
void* OpenSystemLibrary(const char* soname);
// One of its functions.
void* SystemLibraryFunction(void* library, const char* soname, const char* name);

// A program that carries a library itself (linked from its static archive)
// says so before main with the function that finds that library's functions
// by name; its tables are then filled from the program instead of from a
// library opened. At most a few libraries; a later call for the same soname
// replaces the earlier.
using LinkedLibraryFunction = void* (*)(const char* name);
void LinkSystemLibrary(const char* soname, LinkedLibraryFunction function);

}  // namespace vq

#define VQ_SYSTEM_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
// The name as the library exports it: a header that renames its functions
// with a macro (ICU's version suffix) renames the looked-up name too.
#define VQ_SYSTEM_LIBRARY_NAME(name) #name
#define VQ_SYSTEM_LIBRARY_RESOLVE(name) \
  table.name =                          \
      reinterpret_cast<decltype(&::name)>(::vq::SystemLibraryFunction(library, soname, VQ_SYSTEM_LIBRARY_NAME(name)));
#define VQ_SYSTEM_LIBRARY(Table, accessor, sonameText, FUNCTIONS) \
  struct Table {                                                  \
    FUNCTIONS(VQ_SYSTEM_LIBRARY_MEMBER)                           \
  };                                                              \
  const Table& accessor() {                                       \
    static const Table filled = [] {                              \
      const char* soname = sonameText;                            \
      void* library = ::vq::OpenSystemLibrary(soname);            \
      Table table;                                                \
      FUNCTIONS(VQ_SYSTEM_LIBRARY_RESOLVE)                        \
      return table;                                               \
    }();                                                          \
    return filled;                                                \
  }

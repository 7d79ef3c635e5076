// A program that links the engine whole takes cairo and its pixel library
// from their static archives (cmake/VQModule.cmake, vq_link_engine), only
// the parts the drawing context calls and no X11 surface among them: opening
// the shared cairo loaded a dozen libraries more (X11's) at the first
// drawing of every conversion that draws. The drawing context's table of
// cairo functions is then filled from the program itself.

#include <cairo.h>

#include <cstring>

#include "platform/graphics/VQCairoFunctions.h"
#include "platform/loader/VQSystemLibrary.h"

namespace {

void* linkedCairoFunction(const char* name) {
#define VQ_LINKED_CAIRO_FUNCTION(function) \
  if (std::strcmp(name, #function) == 0) return reinterpret_cast<void*>(&::function);
  VQ_CAIRO_FUNCTIONS(VQ_LINKED_CAIRO_FUNCTION)
#undef VQ_LINKED_CAIRO_FUNCTION
  return nullptr;
}

const bool linked = (vq::LinkSystemLibrary(VQ_CAIRO_SONAME, linkedCairoFunction), true);

}  // namespace

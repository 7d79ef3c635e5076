#pragma once
// The library's version. The macros give the version of the headers a host
// was built with; VQPapyrantVersion() that of the library it runs with. The
// build takes its own version from this file.
#include "vqpapyrant/VQExport.h"

#define VQPAPYRANT_VERSION_MAJOR 0
#define VQPAPYRANT_VERSION_MINOR 1
#define VQPAPYRANT_VERSION "0.1"

namespace vq {

// The version of the loaded library, as VQPAPYRANT_VERSION writes it ("0.1").
VQ_EXPORT const char* VQPapyrantVersion();

}  // namespace vq

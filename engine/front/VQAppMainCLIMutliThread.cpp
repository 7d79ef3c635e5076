#include "front/VQAppMainCLIMutliThread.h"

#include "vqpapyrant/VQVersion.h"

namespace vq {

// Out of line, so that the front's vtable is the library's own. The version
// is the library's, as the desktop application's About box shows it.
const char* VQAppMainCLIMutliThread::title() const { return "VQPapyrantMutliThread v" VQPAPYRANT_VERSION; }

}  // namespace vq

/*
 * Returns the version text that the VQPAPYRANT_VERSION macro defines at build time.
 */
#include "vqpapyrant/VQVersion.h"

namespace vq {

const char* VQPapyrantVersion() { return VQPAPYRANT_VERSION; }

}  // namespace vq

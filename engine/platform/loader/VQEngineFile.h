#pragma once
// Where the engine's own code was loaded from, so that it can find the files
// installed with it (its resources, its page renderer) under whatever prefix
// the tree was installed or moved to.
#include <string>

namespace vq {

// The absolute path, symbolic links resolved, of the file that holds the
// engine: the shared library, or the program that carries the engine's
// modules itself (the command line, a test). Empty when the system cannot
// say.
std::string VQEngineFile();

}  // namespace vq

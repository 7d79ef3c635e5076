#pragma once
// The Adler-32 check a zlib stream ends with, as zlib's adler32 gives it.
#include <cstddef>
#include <cstdint>

namespace vq::imageio {

// `adler` taken on over `size` bytes (start from 1, the check of nothing).
// Sixteen bytes at a time: a picture's rows are some megabytes, and zlib's
// own check took a byte more than a third of the time deflating them did.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace vq::imageio

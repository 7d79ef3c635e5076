#pragma once
// The CRC-32 of zip entries, as zlib's crc32 gives it.
#include <cstddef>
#include <cstdint>

namespace vq {

// `crc` taken on over `size` bytes (start from 0, the check of nothing).
// Where the processor multiplies without carries (PCLMULQDQ), 64 bytes are
// folded at a time: zlib's byte tables took some four instructions a byte,
// a fiftieth of a text document's conversion for its package's XML.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace vq

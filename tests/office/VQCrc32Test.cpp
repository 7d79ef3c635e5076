#include "office/VQCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// zlib's answer, taken a byte at a time where its own tables might share a
// fault with the folding.
uint32_t Reference(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint32_t>(crc32(crc, data + i, 1));
  return crc;
}

// Every length around the 16- and 64-byte steps of the folding, at every
// alignment, from a start of nothing and from one taken on, and a long run
// handed over whole and in uneven pieces.
TEST(VQCrc32, AgreesWithZlibAtEveryLengthAndAlignment) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(1 << 18);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  for (size_t size = 0; size <= 300; ++size)
    for (size_t offset = 0; offset < 16; offset += 5)
      for (const uint32_t start : {0u, 0xFFFFFFFFu, 0x1234ABCDu}) {
        SCOPED_TRACE(testing::Message() << size << " bytes at " << offset << " from " << start);
        EXPECT_EQ(vq::Crc32(start, bytes.data() + offset, size), Reference(start, bytes.data() + offset, size));
      }
  const uint32_t whole = vq::Crc32(0, bytes.data(), bytes.size());
  EXPECT_EQ(whole, static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  uint32_t pieces = 0;
  for (size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 1031 + 1)
    pieces = vq::Crc32(pieces, bytes.data() + at, std::min(step, bytes.size() - at));
  EXPECT_EQ(pieces, whole);
  // The check value of the standard: "123456789".
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(vq::Crc32(0, digits, sizeof digits), 0xCBF43926u);
}

}  // namespace

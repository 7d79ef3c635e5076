// The Adler-32 check of a picture's rows: zlib's, for every length, start
// and kind of bytes, and in pieces as in one.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/imageio/VQAdler32.h"

namespace {

using vq::imageio::Adler32;

TEST(Adler32, AgreesWithZlib) {
  std::mt19937 random(7);
  std::vector<uint8_t> noise(200000), full(200000, 0xFF), runs(200000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  for (size_t i = 0; i < runs.size(); ++i) runs[i] = (i / 1000) % 2 ? 0xFF : 0;
  // Lengths around the 16-byte blocks and the stretch the sums take before
  // they are reduced (5552 bytes), and long ones of all-0xFF bytes, whose
  // sums grow fastest.
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 33, 5551, 5552, 5553, 5568, 11104, 65536, 200000};
  for (const auto* bytes : {&noise, &full, &runs}) {
    for (const size_t n : lengths) {
      for (const uint32_t start : {1u, 0xFFF0FFF0u, 0x0001FFF0u}) {
        const uint32_t expected = static_cast<uint32_t>(adler32(start, bytes->data(), static_cast<uInt>(n)));
        EXPECT_EQ(Adler32(start, bytes->data(), n), expected) << n << " bytes from " << start;
      }
    }
  }
  // Taken on in pieces of odd sizes, as rows are.
  uint32_t check = 1;
  for (size_t at = 0, piece = 1; at < noise.size(); at += piece, piece = piece * 7 % 3001 + 1)
    check = Adler32(check, noise.data() + at, std::min(piece, noise.size() - at));
  EXPECT_EQ(check, static_cast<uint32_t>(adler32(1, noise.data(), static_cast<uInt>(noise.size()))));
}

}  // namespace

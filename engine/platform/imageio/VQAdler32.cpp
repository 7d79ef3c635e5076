#include "platform/imageio/VQAdler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vq::imageio {

namespace {

constexpr uint32_t kBase = 65521;  // the largest prime below 65536
// The most bytes the sums take before they are reduced, so that the second
// never passes 32 bits (zlib's NMAX); a whole number of 16-byte blocks.
constexpr size_t kMostBeforeReducing = 5552;

}  // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
#if defined(__SSE2__)
  // Over n bytes x[k] from (a, b): a + sum x[k], b + n a + sum (n - k) x[k].
  // Per 16-byte block: the bytes' sum, their sum weighted 16 down to 1, and
  // the sum of the blocks before it, each taken in lanes and added up once
  // per stretch.
  const __m128i zero = _mm_setzero_si128();
  const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  const auto laneSum = [](__m128i v) {
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  };
  while (size >= 16) {
    size_t blocks = std::min(size, kMostBeforeReducing) / 16;
    const uint64_t stretch = blocks * 16;
    size -= stretch;
    __m128i sums = zero, earlier = zero, weighted = zero;
    do {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      earlier = _mm_add_epi32(earlier, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), firstWeights));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), lastWeights));
      data += 16;
    } while (--blocks);
    const uint64_t newB = b + stretch * a + 16 * laneSum(earlier) + laneSum(weighted);
    a = static_cast<uint32_t>((a + laneSum(sums)) % kBase);
    b = static_cast<uint32_t>(newB % kBase);
  }
#endif
  while (size > 0) {
    size_t n = std::min(size, kMostBeforeReducing);
    size -= n;
    while (n--) {
      a += *data++;
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

}  // namespace vq::imageio

#include "office/VQCrc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define VQ_CRC32_FOLDS 1
#endif

namespace vq {

namespace {

#if defined(VQ_CRC32_FOLDS)

// The folding of Intel's "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ Instruction" for the reflected polynomial 0xEDB88320: each
// 128-bit remainder is multiplied forward by x^n mod P (n the distance it
// moves, less 32 and bit-reflected, in the constants) and added to the data
// there; the last 128 bits are reduced to 32 by two folds and Barrett's
// reduction. The CRC here is kept without zlib's inversions.
constexpr long long kFold512Low = 0x154442bd4, kFold512High = 0x1c6e41596;
constexpr long long kFold128Low = 0x1751997d0, kFold128High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641, kBarrettMu = 0x1f7011641;

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The CRC (uninverted) of `size` bytes, at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t folded(uint32_t crc, const uint8_t* data, size_t size) {
  const __m128i by512 = _mm_set_epi64x(kFold512High, kFold512Low);
  const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
  const __m128i by64 = _mm_set_epi64x(0, kFold64);
  const __m128i barrett = _mm_set_epi64x(kBarrettMu, kPolynomial);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(data + 16), x3 = load(data + 32), x4 = load(data + 48);
  data += 64;
  size -= 64;
  for (; size >= 64; data += 64, size -= 64) {
    x1 = fold(x1, by512, load(data));
    x2 = fold(x2, by512, load(data + 16));
    x3 = fold(x3, by512, load(data + 32));
    x4 = fold(x4, by512, load(data + 48));
  }
  x1 = fold(x1, by128, x2);
  x1 = fold(x1, by128, x3);
  x1 = fold(x1, by128, x4);
  for (; size >= 16; data += 16, size -= 16) x1 = fold(x1, by128, load(data));
  // 128 bits to 64, then to 32 (which appends the 32 zero bits of the
  // remainder), then Barrett's reduction modulo the polynomial.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(by128, x1, 0x01));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), by64, 0x00), x2);
  x2 = x1;
  x1 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, barrett, 0x00), x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool canFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
#if defined(VQ_CRC32_FOLDS)
  if (size >= 64 && canFold()) {
    const size_t whole = size & ~size_t{15};
    crc = ~folded(~crc, data, whole);
    data += whole;
    size -= whole;
  }
#endif
  // zlib takes at most 4 GiB a call.
  while (size > 0) {
    const size_t n = size < (size_t{1} << 30) ? size : (size_t{1} << 30);
    crc = static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(n)));
    data += n;
    size -= n;
  }
  return crc;
}

}  // namespace vq

#pragma once
// The answer to the last question asked, kept for the next one: the glyphs
// of a line ask the same questions of the same numbers (a transform's linear
// part, the type's measures). The numbers are matched bit for bit, so that a
// signed zero or a NaN is never taken for another value.
#include <array>
#include <cstddef>
#include <cstring>

namespace vq {

template <size_t N, class Answer>
class VQPDFLastAnswer {
 public:
  // The answer for `key`: the kept one when `key` is the last key asked
  // about, else `compute()`'s, kept in its place.
  template <class Compute>
  const Answer& get(const std::array<double, N>& key, Compute&& compute) {
    if (!filled_ || std::memcmp(key.data(), key_.data(), sizeof(double) * N) != 0) {
      key_ = key;
      answer_ = compute();
      filled_ = true;
    }
    return answer_;
  }

 private:
  bool filled_ = false;
  std::array<double, N> key_{};
  Answer answer_{};
};

}  // namespace vq

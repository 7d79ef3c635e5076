// The deflate stream written for runs: zlib inflates it to the same bytes,
// whatever their runs (none, shorter than a match, longer than the longest
// match, across the pieces they come in, over many blocks), and the bytes
// come out the same in pieces as in one.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/imageio/VQRunDeflate.h"

namespace {

using vq::imageio::RunDeflater;

std::vector<uint8_t> deflateInPieces(const std::vector<uint8_t>& bytes, size_t piece) {
  std::vector<uint8_t> out;
  RunDeflater deflater(out);
  for (size_t at = 0; at < bytes.size(); at += piece)
    deflater.add(bytes.data() + at, std::min(piece, bytes.size() - at));
  deflater.finish();
  return out;
}

// The raw stream inflated, or nothing when zlib finds it broken or not
// ending where its bytes do.
std::optional<std::vector<uint8_t>> inflateRaw(const std::vector<uint8_t>& stream, size_t expectedSize) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out(expectedSize + 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

TEST(RunDeflate, InflatesToTheSameBytes) {
  std::mt19937 random(11);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing", {}});
  cases.push_back({"one byte", {7}});
  cases.push_back({"two equal bytes", {7, 7}});
  cases.push_back({"a run of three", {1, 5, 5, 5, 5, 2}});
  // Runs of one value around the longest match (258) and its multiples.
  for (const size_t n : {257, 258, 259, 260, 261, 516, 517, 518, 519, 100000})
    cases.push_back({"a run of " + std::to_string(n), std::vector<uint8_t>(n, 0)});
  // Noise: all literals, over several blocks of symbols.
  std::vector<uint8_t> noise(300000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  cases.push_back({"noise", noise});
  // A drawing's indices: stretches of every length from 1 to 600 of a few
  // values, many of them repeating the value before.
  std::vector<uint8_t> drawing;
  while (drawing.size() < 400000)
    drawing.insert(drawing.end(), random() % 600 + 1, static_cast<uint8_t>(random() % 3 == 0 ? 0 : random() % 256));
  cases.push_back({"a drawing", drawing});
  // Values as often as the Fibonacci numbers, shuffled: a Huffman code for
  // them runs deeper than deflate's 15 bits and has to be held to them.
  std::vector<uint8_t> fibonacci;
  for (size_t value = 0, a = 1, b = 1; value < 26; ++value, b = a + b, a = b - a)
    fibonacci.insert(fibonacci.end(), a, static_cast<uint8_t>(value * 7));
  std::shuffle(fibonacci.begin(), fibonacci.end(), random);
  cases.push_back({"Fibonacci", fibonacci});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> whole = deflateInPieces(c.bytes, std::max<size_t>(c.bytes.size(), 1));
    const auto back = inflateRaw(whole, c.bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.bytes);
    // Runs crossing the pieces make the same stream.
    for (const size_t piece : {1, 3, 257, 1513})
      EXPECT_EQ(deflateInPieces(c.bytes, piece), whole) << "in pieces of " << piece;
  }
  // Runs compress: a long run takes a few bits per 258 bytes.
  EXPECT_LT(deflateInPieces(std::vector<uint8_t>(100000, 9), 100000).size(), 200u);
}

}  // namespace

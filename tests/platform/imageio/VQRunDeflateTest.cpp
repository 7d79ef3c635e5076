// The deflate stream written for runs: zlib inflates it to the same bytes,
// whatever their runs (none, shorter than a match, longer than the longest
// match, across the chunks they come in, over many blocks), and the bytes
// come out the same in chunks as in one.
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

std::vector<uint8_t> deflateInChunks(const std::vector<uint8_t>& bytes, size_t chunk) {
  std::vector<uint8_t> out;
  RunDeflater deflater(out);
  for (size_t at = 0; at < bytes.size(); at += chunk)
    deflater.add(bytes.data() + at, std::min(chunk, bytes.size() - at));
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

// Rows given to a deflater one after another, each with the row before it
// as the one above where it is as long, and the bytes they make.
struct RowStream {
  std::vector<uint8_t> out, stream, above;
  RunDeflater deflater{out};

  void add(const std::vector<uint8_t>& row, size_t pixelBytes) {
    deflater.addRow(row.data(), above.size() == row.size() ? above.data() : nullptr, row.size(), pixelBytes);
    stream.insert(stream.end(), row.begin(), row.end());
    above = row;
  }
  void expectInflatesToItsRows() {
    deflater.finish();
    const auto back = inflateRaw(out, stream.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, stream);
  }
};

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
    const std::vector<uint8_t> whole = deflateInChunks(c.bytes, std::max<size_t>(c.bytes.size(), 1));
    const auto back = inflateRaw(whole, c.bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.bytes);
    // Runs crossing the chunks make the same stream.
    for (const size_t chunk : {1, 3, 257, 1513})
      EXPECT_EQ(deflateInChunks(c.bytes, chunk), whole) << "in chunks of " << chunk;
  }
  // Runs compress: a long run takes a few bits per 258 bytes.
  EXPECT_LT(deflateInChunks(std::vector<uint8_t>(100000, 9), 100000).size(), 200u);
}

// Rows of pictures deflated with repeats a pixel and a row back: flat
// areas, gradients along and across the rows, rows like the one above and
// noise, of one to four bytes a pixel, rows too long to reach the one above,
// in several blocks.
TEST(RunDeflate, RowsInflateToTheSameBytes) {
  std::mt19937 random(5);
  struct Case {
    size_t width, height, pixelBytes;
  };
  const Case cases[] = {{1, 1, 1},     {1, 40, 4},   {300, 200, 4}, {701, 150, 3},
                        {999, 120, 1}, {8192, 6, 4}, {40, 3000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.pixelBytes));
    const size_t size = 1 + c.width * c.pixelBytes;
    RowStream rows;
    const std::vector<uint8_t>& above = rows.above;
    for (size_t y = 0; y < c.height; ++y) {
      std::vector<uint8_t> row(size);
      row[0] = static_cast<uint8_t>(y % 5);
      const int kind = static_cast<int>(y / 7 % 4);
      for (size_t i = 1; i < size; ++i) {
        const size_t x = (i - 1) / c.pixelBytes, channel = (i - 1) % c.pixelBytes;
        row[i] = kind == 0   ? static_cast<uint8_t>(x < c.width / 2 ? 0 : 200 + channel)  // flat
                 : kind == 1 ? static_cast<uint8_t>(x * 3 + channel)                      // along the row
                 : kind == 2 ? static_cast<uint8_t>(random() % 4 ? x / 9 + y : random())  // mostly steps
                             : static_cast<uint8_t>(random());                            // noise
      }
      // Every third row repeats the one above.
      if (y % 3 == 2 && !above.empty()) row = above;
      rows.add(row, c.pixelBytes);
    }
    rows.expectInflatesToItsRows();
  }
  // A colour repeated along rows like the one above takes under a hundredth
  // of its bytes.
  std::vector<uint8_t> out;
  RunDeflater deflater(out);
  std::vector<uint8_t> row(1 + 4 * 500);
  for (size_t i = 1; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 4 * 60);
  for (int y = 0; y < 500; ++y) deflater.addRow(row.data(), y ? row.data() : nullptr, row.size(), 4);
  deflater.finish();
  EXPECT_LT(out.size(), 500 * row.size() / 100);
}

// Rows of one picture after those of another (another width, another
// number of bytes a pixel, rows wider than deflate's window) in one stream:
// each stretch's matches a pixel and a row back reach as far as its own.
TEST(RunDeflate, RowsOfChangingShapesInflateToTheSameBytes) {
  std::mt19937 random(3);
  struct Shape {
    size_t width, pixelBytes, rows;
  };
  const Shape shapes[] = {{50, 4, 6}, {70, 3, 5}, {9000, 4, 3}, {50, 4, 4}, {1, 1, 3}, {80, 2, 6}, {70, 3, 4}};
  RowStream rows;
  for (const Shape& shape : shapes) {
    const size_t size = 1 + shape.width * shape.pixelBytes;
    for (size_t y = 0; y < shape.rows; ++y) {
      std::vector<uint8_t> row(size);
      row[0] = 1;
      // A few colours in stretches: repeats a pixel back; every other row
      // as the one above.
      for (size_t i = 1; i < size; ++i)
        row[i] = (i - 1) % shape.pixelBytes == 0 && random() % 5 == 0
                     ? static_cast<uint8_t>(random())
                     : row[i > shape.pixelBytes ? i - shape.pixelBytes : i - 1];
      if (y % 2 == 1) row = rows.above;
      rows.add(row, shape.pixelBytes);
    }
  }
  rows.expectInflatesToItsRows();
}

}  // namespace

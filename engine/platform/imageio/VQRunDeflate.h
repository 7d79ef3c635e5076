#pragma once
// A deflate writer for bytes that are mostly runs of one value, such as the
// palette indices of drawn pictures: each byte that repeats the one before
// it becomes part of a match one byte back, every other byte a literal, and
// each block gets Huffman codes made for its own symbols. That is the stream
// zlib's run strategy makes, found without zlib's window, hash tables and
// per-byte bookkeeping, which took most of the time a picture's writing did.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vq::imageio {

class RunDeflater {
 public:
  // Compressed bytes are appended to `out` as blocks end; the caller may
  // take them away between calls.
  explicit RunDeflater(std::vector<uint8_t>& out);

  // Takes `size` more bytes of the stream.
  void add(const uint8_t* data, size_t size);
  // Takes a filtered row of a picture, its filter byte first, `size` bytes;
  // `above` is the row taken before it, of as many bytes, or null for the
  // first. Besides runs, its bytes may repeat those one pixel of
  // `pixelBytes` back or those of the row above: a flat area filtered by
  // differences is a run, a colour repeating itself in a row a match one
  // pixel back, and a drawing's rows mostly the row above.
  void addRow(const uint8_t* row, const uint8_t* above, size_t size, size_t pixelBytes);
  // Ends the stream with its final block, on a byte boundary.
  void finish();

 private:
  void literal(uint8_t byte);
  void match(size_t length, int kind);
  void endRun();
  void writeBlock(bool last);

  std::vector<uint8_t>& out_;
  // A block's symbols: a literal as its byte, a match as 256 + 259 times
  // the kind of its distance (see distances_) + its length.
  std::unique_ptr<uint16_t[]> symbols_;
  size_t symbolCount_ = 0;
  // The distances matches go back: one byte, one pixel, one row.
  size_t distances_[3] = {1, 1, 1};
  int previous_ = -1;  // the byte before the next one, -1 before the first
  size_t run_ = 0;     // bytes equal to previous_ not yet written
  uint64_t bits_ = 0;
  int bitCount_ = 0;
};

}  // namespace vq::imageio

#include "platform/imageio/VQRunDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vq::imageio {

namespace {

constexpr size_t kBlockSymbols = size_t{1} << 16;
constexpr size_t kLongestMatch = 258;
constexpr size_t kWindow = 32768;  // the farthest a match may reach back
constexpr int kEndOfBlock = 256;
constexpr int kLengthSymbols = 286;  // literals, the end of a block, lengths
constexpr int kCodeLengthSymbols = 19;
constexpr int kDistanceSymbols = 30;
constexpr int kDistanceKinds = 3;
constexpr size_t kMatchSymbols = kLongestMatch + 1;  // per kind of distance, lengths 0 to 258
constexpr size_t kSymbolCount = 256 + kDistanceKinds * kMatchSymbols;

// The deflate length symbol of each match length, with its extra bits.
struct LengthCode {
  uint16_t symbol = 0;
  uint8_t extraBits = 0;
  uint16_t base = 0;
};
struct LengthTable {
  std::array<LengthCode, kLongestMatch + 1> byLength{};
  constexpr LengthTable() {
    // Symbols 257 to 284 cover lengths 3 to 257 in groups of four whose
    // extra bits grow by one each group after the first two; 285 is 258.
    int length = 3;
    for (int symbol = 257; symbol < 285; ++symbol) {
      const int group = (symbol - 257) / 4;
      const int extra = group < 2 ? 0 : group - 1;
      const int base = length;
      for (int k = 0; k < (1 << extra); ++k, ++length)
        byLength[static_cast<size_t>(length)] = {static_cast<uint16_t>(symbol), static_cast<uint8_t>(extra),
                                                 static_cast<uint16_t>(base)};
    }
    byLength[kLongestMatch] = {285, 0, static_cast<uint16_t>(kLongestMatch)};
  }
};
constexpr LengthTable kLengths;

// The deflate distance symbol of a distance of 1 to 32768, its extra bits
// and their value.
struct DistanceCode {
  int symbol = 0, extraBits = 0;
  uint32_t extra = 0;
};
DistanceCode distanceCode(size_t distance) {
  const auto x = static_cast<uint32_t>(distance - 1);
  if (x < 4) return {static_cast<int>(x), 0, 0};
  int top = 31 - __builtin_clz(x);  // x's highest bit, 2 or more
  const uint32_t half = (x >> (top - 1)) & 1;
  const uint32_t base = (2 + half) << (top - 1);
  return {2 * top + static_cast<int>(half), top - 1, x - base};
}

// How many bytes from `at` (below `end`) repeat those `back` bytes before.
size_t repeatLength(const uint8_t* at, const uint8_t* end, size_t back) {
  const uint8_t* p = at;
  for (uint64_t a, b; p + 8 <= end; p += 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p - back, 8);
    if (a != b) return static_cast<size_t>(p - at) + static_cast<size_t>(__builtin_ctzll(a ^ b) / 8);
  }
  while (p < end && *p == *(p - back)) ++p;
  return static_cast<size_t>(p - at);
}

// Code lengths of at most `limit` bits for symbols of frequencies `freq`
// (zero for symbols that do not occur, which get no code). A code that would
// run longer is made again from halved frequencies: blocks whose rarest
// symbols are that rare compress no worse for it to speak of.
void buildLengths(const uint32_t* freq, int count, int limit, uint8_t* lengths) {
  std::fill(lengths, lengths + count, uint8_t{0});
  std::vector<uint32_t> weight(freq, freq + count);
  std::vector<int> leaves;
  for (int s = 0; s < count; ++s)
    if (weight[static_cast<size_t>(s)] > 0) leaves.push_back(s);
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    lengths[leaves[0]] = 1;
    return;
  }
  for (;;) {
    std::stable_sort(leaves.begin(), leaves.end(),
                     [&](int a, int b) { return weight[static_cast<size_t>(a)] < weight[static_cast<size_t>(b)]; });
    // Two queues: the leaves by weight and the joined nodes, which come out
    // in order of weight too. Nodes 0..n-1 are the leaves, in sorted order.
    const size_t n = leaves.size();
    std::vector<uint64_t> nodeWeight(2 * n - 1);
    std::vector<size_t> parent(2 * n - 1, 0);
    for (size_t i = 0; i < n; ++i) nodeWeight[i] = weight[static_cast<size_t>(leaves[i])];
    size_t nextLeaf = 0, nextJoined = n, made = n;
    const auto takeLightest = [&] {
      if (nextLeaf < n && (nextJoined == made || nodeWeight[nextLeaf] <= nodeWeight[nextJoined])) return nextLeaf++;
      return nextJoined++;
    };
    while (made < 2 * n - 1) {
      const size_t a = takeLightest(), b = takeLightest();
      nodeWeight[made] = nodeWeight[a] + nodeWeight[b];
      parent[a] = parent[b] = made;
      ++made;
    }
    // Depths from the root (the last node made) down.
    std::vector<int> depth(2 * n - 1, 0);
    int deepest = 0;
    for (size_t i = 2 * n - 1; i-- > 0;) {
      if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;
      if (i < n) deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= limit) {
      for (size_t i = 0; i < n; ++i) lengths[leaves[i]] = static_cast<uint8_t>(depth[i]);
      return;
    }
    for (int s : leaves) weight[static_cast<size_t>(s)] = (weight[static_cast<size_t>(s)] >> 1) | 1;
  }
}

// The canonical codes of `lengths`, bit-reversed: deflate sends a code's
// first bit first, into the low end of each byte.
void buildCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int perLength[16] = {};
  for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  int next[16] = {};
  int code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < count; ++s) {
    const int length = lengths[s];
    codes[s] = 0;
    if (length == 0) continue;
    int value = next[length]++, reversed = 0;
    for (int b = 0; b < length; ++b, value >>= 1) reversed = (reversed << 1) | (value & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

// A code of at most 15 bits for `freq`, as lengths and codes; the count of
// lengths the block names: up to the last used one, and at least `fewest`.
int buildCode(const uint32_t* freq, int count, int fewest, uint8_t* lengths, uint16_t* codes) {
  buildLengths(freq, count, 15, lengths);
  buildCodes(lengths, count, codes);
  while (count > fewest && lengths[count - 1] == 0) --count;
  return count;
}

}  // namespace

RunDeflater::RunDeflater(std::vector<uint8_t>& out) : out_(out), symbols_(new uint16_t[kBlockSymbols]) {}

void RunDeflater::addRow(const uint8_t* row, const uint8_t* above, size_t size, size_t pixelBytes) {
  endRun();
  if (size == 0) return;
  const bool pixelBack = pixelBytes > 1 && pixelBytes < size && pixelBytes <= kWindow;
  const bool rowBack = above && size <= kWindow;
  // A block names one distance for each kind of match, and deflate none
  // beyond its window: a distance no match can take is held at one byte,
  // and rows of another shape than those before them start a block of
  // their own.
  const size_t pixel = pixelBack ? pixelBytes : 1, back = size <= kWindow ? size : 1;
  if ((pixel != distances_[1] || back != distances_[2]) && symbolCount_ > 0) writeBlock(false);
  distances_[1] = pixel;
  distances_[2] = back;
  for (size_t i = 0; i < size;) {
    // The longest repeat of the three, runs first among equals.
    const uint8_t* at = row + i;
    const size_t most = std::min(kLongestMatch, size - i);
    size_t best = 0;
    int kind = 0;
    if (i > 0) {
      best = repeatLength(at, at + most, 1);
    } else if (previous_ >= 0) {
      while (best < most && at[best] == previous_) ++best;
    }
    if (pixelBack && i >= pixelBytes && best < most) {
      const size_t n = repeatLength(at, at + most, pixelBytes);
      if (n > best) best = n, kind = 1;
    }
    if (rowBack && best < most) {
      // The row above lies `size` bytes back in the stream.
      const uint8_t* p = at;
      const uint8_t* q = above + i;
      const uint8_t* stop = at + most;
      for (uint64_t a, b; p + 8 <= stop; p += 8, q += 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, q, 8);
        if (a != b) break;
      }
      while (p < stop && *p == *q) ++p, ++q;
      const auto n = static_cast<size_t>(p - at);
      if (n > best) best = n, kind = 2;
    }
    if (best >= 3) {
      match(best, kind);
      i += best;
    } else {
      literal(*at);
      ++i;
    }
  }
  previous_ = row[size - 1];
}

void RunDeflater::add(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size;) {
    const uint8_t byte = data[i];
    if (byte != previous_) {
      endRun();
      literal(byte);
      previous_ = byte;
      ++i;
      continue;
    }
    // The run goes on: it is measured eight bytes at a time.
    size_t end = i + 1;
    const uint64_t eight = byte * uint64_t{0x0101010101010101};
    for (uint64_t next; end + 8 <= size; end += 8) {
      std::memcpy(&next, data + end, 8);
      if (next != eight) break;
    }
    while (end < size && data[end] == byte) ++end;
    run_ += end - i;
    i = end;
    for (; run_ >= kLongestMatch; run_ -= kLongestMatch) match(kLongestMatch, 0);
  }
}

void RunDeflater::finish() {
  endRun();
  writeBlock(true);
  while (bitCount_ > 0) {
    out_.push_back(static_cast<uint8_t>(bits_));
    bits_ >>= 8;
    bitCount_ -= 8;
  }
  bits_ = 0;
  bitCount_ = 0;
}

void RunDeflater::literal(uint8_t byte) {
  symbols_[symbolCount_++] = byte;
  if (symbolCount_ == kBlockSymbols) writeBlock(false);
}

void RunDeflater::match(size_t length, int kind) {
  symbols_[symbolCount_++] = static_cast<uint16_t>(256 + static_cast<size_t>(kind) * kMatchSymbols + length);
  if (symbolCount_ == kBlockSymbols) writeBlock(false);
}

void RunDeflater::endRun() {
  // Fewer than three repeats make no match: they go as literals.
  if (run_ >= 3) match(run_, 0);
  else
    for (size_t k = 0; k < run_; ++k) literal(static_cast<uint8_t>(previous_));
  run_ = 0;
}

void RunDeflater::writeBlock(bool last) {
  // The length and distance symbols of each kind of match.
  DistanceCode distance[kDistanceKinds];
  for (int k = 0; k < kDistanceKinds; ++k) distance[k] = distanceCode(distances_[k]);
  uint32_t freq[kLengthSymbols] = {};
  uint32_t distanceFreq[kDistanceSymbols] = {};
  uint32_t matchesOfKind[kDistanceKinds] = {};
  const uint16_t* symbols = symbols_.get();
  const uint16_t* symbolsEnd = symbols + symbolCount_;
  for (const uint16_t* s = symbols; s < symbolsEnd; ++s) {
    if (*s < 256) {
      ++freq[*s];
      continue;
    }
    const size_t kind = (*s - 256u) / kMatchSymbols;
    ++freq[kLengths.byLength[*s - 256u - kind * kMatchSymbols].symbol];
    ++matchesOfKind[kind];
  }
  for (int k = 0; k < kDistanceKinds; ++k) distanceFreq[distance[k].symbol] += matchesOfKind[k];
  freq[kEndOfBlock] = 1;
  // A code of one symbol would be incomplete: a literal that never comes
  // gets a code beside the end of the block.
  if (std::count_if(freq, freq + kLengthSymbols, [](uint32_t f) { return f > 0; }) < 2) freq[0] = 1;
  uint8_t lengths[kLengthSymbols];
  uint16_t codes[kLengthSymbols];
  const int lengthCount = buildCode(freq, kLengthSymbols, 257, lengths, codes);
  // A block without matches still names one distance code, of one bit.
  if (std::none_of(distanceFreq, distanceFreq + kDistanceSymbols, [](uint32_t f) { return f > 0; }))
    distanceFreq[0] = 1;
  uint8_t distanceLengths[kDistanceSymbols];
  uint16_t distanceCodes[kDistanceSymbols];
  const int distanceCount = buildCode(distanceFreq, kDistanceSymbols, 1, distanceLengths, distanceCodes);

  // The code lengths of both codes in one sequence, runs of them shortened
  // by the repeat symbols 16 (the last length 3-6 times), 17 (3-10 zeros)
  // and 18 (11-138 zeros).
  uint8_t sequence[kLengthSymbols + kDistanceSymbols];
  std::copy(lengths, lengths + lengthCount, sequence);
  std::copy(distanceLengths, distanceLengths + distanceCount, sequence + lengthCount);
  const int sequenceCount = lengthCount + distanceCount;
  struct Op {
    uint8_t symbol, extra;
  };
  std::vector<Op> ops;
  for (int i = 0; i < sequenceCount;) {
    const uint8_t value = sequence[i];
    int same = 1;
    while (i + same < sequenceCount && sequence[i + same] == value) ++same;
    i += same;
    if (value == 0) {
      for (; same >= 11; same -= std::min(same, 138))
        ops.push_back({18, static_cast<uint8_t>(std::min(same, 138) - 11)});
      if (same >= 3) {
        ops.push_back({17, static_cast<uint8_t>(same - 3)});
        same = 0;
      }
    } else {
      ops.push_back({value, 0});
      --same;
      for (; same >= 3; same -= std::min(same, 6)) ops.push_back({16, static_cast<uint8_t>(std::min(same, 6) - 3)});
    }
    for (; same > 0; --same) ops.push_back({value, 0});
  }
  uint32_t codeLengthFreq[kCodeLengthSymbols] = {};
  for (const Op& op : ops) ++codeLengthFreq[op.symbol];
  uint8_t codeLengthLengths[kCodeLengthSymbols];
  uint16_t codeLengthCodes[kCodeLengthSymbols];
  buildLengths(codeLengthFreq, kCodeLengthSymbols, 7, codeLengthLengths);
  buildCodes(codeLengthLengths, kCodeLengthSymbols, codeLengthCodes);
  static constexpr uint8_t kOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  int orderCount = kCodeLengthSymbols;
  while (orderCount > 4 && codeLengthLengths[kOrder[orderCount - 1]] == 0) --orderCount;

  // Written through a pointer into room for the longest the block can take:
  // a match of at most 15 + 5 bits of length and 15 + 13 of distance.
  const size_t at = out_.size();
  out_.resize(at + 8 + ops.size() * 2 + symbolCount_ * 6 + 64);
  uint8_t* put = out_.data() + at;
  uint64_t bits = bits_;
  int bitCount = bitCount_;
  // Fewer than 8 bits wait between calls. All eight bytes of the word go
  // out every time and the pointer moves past the whole ones: symbols of
  // every length follow one another in no order a branch could guess.
  const auto putBits = [&](uint32_t value, int count) {
    bits |= uint64_t{value} << bitCount;
    bitCount += count;
    if constexpr (std::endian::native == std::endian::little) std::memcpy(put, &bits, 8);
    else
      for (int b = 0; b < 8; ++b) put[b] = static_cast<uint8_t>(bits >> (8 * b));
    const int whole = bitCount >> 3;
    put += whole;
    bits >>= 8 * whole;
    bitCount &= 7;
  };
  putBits(last ? 1 : 0, 1);
  putBits(2, 2);  // Huffman codes of the block's own
  putBits(static_cast<uint32_t>(lengthCount - 257), 5);
  putBits(static_cast<uint32_t>(distanceCount - 1), 5);
  putBits(static_cast<uint32_t>(orderCount - 4), 4);
  for (int i = 0; i < orderCount; ++i) putBits(codeLengthLengths[kOrder[i]], 3);
  for (const Op& op : ops) {
    putBits(codeLengthCodes[op.symbol], codeLengthLengths[op.symbol]);
    if (op.symbol == 16) putBits(op.extra, 2);
    else if (op.symbol == 17) putBits(op.extra, 3);
    else if (op.symbol == 18) putBits(op.extra, 7);
  }
  // Each symbol as one code: a literal's, or a length's with its extra bits;
  // a match's distance follows as a second.
  uint32_t symbolBits[kSymbolCount];
  uint8_t symbolBitCount[kSymbolCount];
  for (int b = 0; b < 256; ++b) {
    symbolBits[b] = codes[b];
    symbolBitCount[b] = lengths[b];
  }
  uint32_t distanceBits[kDistanceKinds];
  int distanceBitCount[kDistanceKinds];
  for (int k = 0; k < kDistanceKinds; ++k) {
    const DistanceCode& d = distance[k];
    distanceBits[k] = distanceCodes[d.symbol] | d.extra << distanceLengths[d.symbol];
    distanceBitCount[k] = distanceLengths[d.symbol] + d.extraBits;
    for (size_t m = 3; m <= kLongestMatch; ++m) {
      const LengthCode& length = kLengths.byLength[m];
      const size_t s = 256 + static_cast<size_t>(k) * kMatchSymbols + m;
      symbolBits[s] = codes[length.symbol] | static_cast<uint32_t>(m - length.base) << lengths[length.symbol];
      symbolBitCount[s] = static_cast<uint8_t>(lengths[length.symbol] + length.extraBits);
    }
  }
  for (const uint16_t* s = symbols; s < symbolsEnd; ++s) {
    putBits(symbolBits[*s], symbolBitCount[*s]);
    if (*s >= 256) {
      const size_t kind = (*s - 256u) / kMatchSymbols;
      putBits(distanceBits[kind], distanceBitCount[kind]);
    }
  }
  putBits(codes[kEndOfBlock], lengths[kEndOfBlock]);
  out_.resize(static_cast<size_t>(put - out_.data()));
  bits_ = bits;
  bitCount_ = bitCount;
  symbolCount_ = 0;
}

}  // namespace vq::imageio

#pragma once
// Splits CMap text (ToUnicode streams, CMap files) into PostScript tokens.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

class VQPDFCMapTokenizer {
 public:
  static constexpr size_t kMaxTokenLength = 255;  // longer tokens are cut
  // How many of the last tokens stay valid while later ones are read.
  static constexpr size_t kKeptTokens = 4;

  explicit VQPDFCMapTokenizer(std::string_view text) : text_(text) {}
  // The next token; false at the end of the text. A token points into the
  // text, unless the text had to be changed to make it (a hex string with
  // white space in it); then it points into the tokenizer. Either way it
  // stays valid until kKeptTokens more tokens have been read.
  bool getToken(std::string_view& token);

  // The value of a hex digit; -1 for any other character.
  static int hexValue(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

 private:
  // Looked up once per digit: a collection's CMap file holds tens of
  // thousands of codes.
  static constexpr std::array<int8_t, 256> kHexValue = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c) t['A' + c] = t['a' + c] = static_cast<int8_t>(10 + c);
    return t;
  }();

  std::string_view text_;
  size_t pos_ = 0;
  std::string made_[kKeptTokens];  // the tokens that are not a stretch of the text
  size_t nextMade_ = 0;
};

}  // namespace vq

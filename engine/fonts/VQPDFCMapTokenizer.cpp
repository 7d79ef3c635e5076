#include "fonts/VQPDFCMapTokenizer.h"

#include <algorithm>

namespace vq {

namespace {
// Character classes, looked up once per character: a CMap file is mostly
// short tokens between white space.
constexpr uint8_t kSpace = 1, kDelimiter = 2;
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) t[c] = kSpace;
  for (unsigned char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) t[c] = kDelimiter;
  return t;
}();
bool isSpace(unsigned char c) { return kClass[c] & kSpace; }
}  // namespace

bool VQPDFCMapTokenizer::getToken(std::string_view& token) {
  // Most tokens are a stretch of the text as it stands, and are not copied.
  auto take = [&](size_t from, size_t to) {
    token = text_.substr(from, std::min(to - from, kMaxTokenLength));
    pos_ = to;
  };
  const size_t n = text_.size();
  // Skip white space and comments.
  while (pos_ < n) {
    unsigned char c = text_[pos_];
    if (isSpace(c)) {
      ++pos_;
    } else if (c == '%') {
      while (pos_ < n && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    } else {
      break;
    }
  }
  if (pos_ >= n) return false;
  const size_t start = pos_;
  const char c = text_[pos_];
  if (c == '(') {
    // Kept as written, escapes and all, through the closing parenthesis.
    size_t end = start + 1;
    while (end < n) {
      const char d = text_[end++];
      if (d == '\\' && end < n) {
        ++end;
      } else if (d == ')') {
        break;
      }
    }
    take(start, end);
  } else if (c == '<') {
    size_t end = start + 1;
    while (end < n && text_[end] != '>' && !isSpace(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == n || text_[end] == '>') {
      take(start, end == n ? n : end + 1);
      return true;
    }
    // White space inside a hex string is dropped; most have none.
    std::string& made = made_[nextMade_];
    nextMade_ = (nextMade_ + 1) % kKeptTokens;
    made.assign(1, c);
    for (pos_ = start + 1; pos_ < n;) {
      const char d = text_[pos_++];
      if (isSpace(static_cast<unsigned char>(d))) continue;
      if (made.size() < kMaxTokenLength) made += d;
      if (d == '>') break;
    }
    token = made;
  } else if (c == '[' || c == ']') {
    take(start, start + 1);  // a token by itself
  } else {
    size_t end = start + 1;
    while (end < n && kClass[static_cast<unsigned char>(text_[end])] == 0) ++end;
    take(start, end);
  }
  return true;
}

}  // namespace vq

#include "fonts/VQPDFCMapTokenizer.h"

#include <algorithm>

namespace vq {

namespace {
bool isSpace(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isDelimiter(unsigned char c) {
  return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}';
}
}  // namespace

bool VQPDFCMapTokenizer::getToken(std::string& token) {
  token.clear();
  auto put = [&](char c) {
    if (token.size() < kMaxTokenLength) token += c;
  };
  // A token that is a stretch of the text as it stands is taken in one copy:
  // a CMap file holds tens of thousands of them.
  auto take = [&](size_t from, size_t to) {
    token.assign(text_.data() + from, std::min(to - from, kMaxTokenLength));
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
  char c = text_[pos_++];
  if (c == '(') {
    put(c);
    while (pos_ < n) {
      char d = text_[pos_++];
      put(d);
      if (d == '\\' && pos_ < n) {
        put(text_[pos_++]);
      } else if (d == ')') {
        break;
      }
    }
  } else if (c == '<') {
    // White space inside a hex string is dropped; most have none.
    size_t end = pos_;
    while (end < n && text_[end] != '>' && !isSpace(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == n || text_[end] == '>') {
      take(start, end == n ? n : end + 1);
      return true;
    }
    put(c);
    while (pos_ < n) {
      char d = text_[pos_++];
      if (isSpace(static_cast<unsigned char>(d))) continue;
      put(d);
      if (d == '>') break;
    }
  } else if (c == '[' || c == ']') {
    put(c);  // a token by itself
  } else {
    size_t end = pos_;
    while (end < n) {
      unsigned char d = text_[end];
      if (isSpace(d) || isDelimiter(d)) break;
      ++end;
    }
    take(start, end);
  }
  return true;
}

}  // namespace vq

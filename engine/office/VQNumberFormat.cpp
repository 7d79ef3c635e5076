#include "office/VQNumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vq {

void VQAppendPrintfFixed(std::string& out, double value, int decimals) {
  if (decimals < 0) decimals = 0;
  char buffer[512];
  // Whole numbers (most of what a document writes: twentieths of a point,
  // EMUs, percents) are rounded here and written as integers, a tenth of
  // the cost of the general conversion. Below 2^52 the fraction is exact,
  // so a tie is told exactly and goes to the even neighbour, as printf's
  // does; a value rounding to zero from below keeps printf's sign.
  if (decimals == 0 && std::fabs(value) < 0x1p52) {
    double whole = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) whole = 2 * std::round(value / 2);
    char* at = buffer;
    if (whole == 0 && std::signbit(value)) *at++ = '-';
    at = std::to_chars(at, buffer + sizeof buffer, static_cast<long long>(whole)).ptr;
    out.append(buffer, at);
    return;
  }
  // std::to_chars rounds as printf does and writes no locale's marks.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error == std::errc{}) {
    out.append(buffer, end);
    return;
  }
  // Longer than the buffer: many decimals asked of a very large value.
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (length <= 0) return;
  const size_t from = out.size();
  out.resize(from + static_cast<size_t>(length) + 1);
  std::snprintf(out.data() + from, static_cast<size_t>(length) + 1, "%.*f", decimals, value);
  out.resize(from + static_cast<size_t>(length));
}

std::string VQFormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  std::string text;
  VQAppendPrintfFixed(text, value, decimals);
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string VQFormatRounded(double value) { return VQFormatFixed(std::round(value), 0); }

}  // namespace vq

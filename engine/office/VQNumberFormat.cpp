#include "office/VQNumberFormat.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace vq {

std::string VQFormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  // std::to_chars rounds as printf does and writes no locale's marks; a
  // document writes thousands of these numbers, and it costs a fraction of
  // a formatting library's call. A number too long for the buffer (a
  // value near the largest doubles) takes the slow road.
  char buffer[128];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text = error == std::errc{} ? std::string(buffer, end) : fmt::format("{:.{}f}", value, decimals);
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string VQFormatRounded(double value) { return VQFormatFixed(std::round(value), 0); }

}  // namespace vq

#include "platform/text/VQIcu.h"

#include <climits>

namespace vq::text {

const IcuLibrary& icu() {
  static const IcuLibrary filled = [] {
    // The i18n library brings the common one with it; its handle finds the
    // functions of both.
    const char* soname = VQ_ICU_SONAME;
    void* library = OpenSystemLibrary(soname);
    IcuLibrary table;
    VQ_ICU_FUNCTIONS(VQ_SYSTEM_LIBRARY_RESOLVE)
    return table;
  }();
  return filled;
}

std::u16string utf16FromUTF8(std::string_view text) {
  if (text.empty() || text.size() > INT32_MAX / 2) return {};
  // UTF-16 never takes more units than UTF-8 takes bytes.
  std::u16string out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  icu().u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                             text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string utf8FromUTF16(std::u16string_view text) {
  if (text.empty() || text.size() > INT32_MAX / 3) return {};
  // A unit takes at most three bytes (a pair of them, four).
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  icu().u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                           reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                           nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace vq::text

#include "platform/text/VQIcu.h"

#include <climits>

namespace vq::text {

// A table of the library's functions, filled as the library opens.
#define VQ_ICU_TABLE(Table, sonameText, FUNCTIONS) \
  [] {                                             \
    const char* soname = sonameText;               \
    void* library = OpenSystemLibrary(soname);     \
    Table table;                                   \
    FUNCTIONS(VQ_SYSTEM_LIBRARY_RESOLVE)           \
    return table;                                  \
  }()

const IcuLibrary& icu() {
  static const IcuLibrary filled = VQ_ICU_TABLE(IcuLibrary, VQ_ICU_UC_SONAME, VQ_ICU_FUNCTIONS);
  return filled;
}

// It brings the common library with it, already open or not.
const IcuI18nLibrary& icuI18n() {
  static const IcuI18nLibrary filled = VQ_ICU_TABLE(IcuI18nLibrary, VQ_ICU_I18N_SONAME, VQ_ICU_I18N_FUNCTIONS);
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

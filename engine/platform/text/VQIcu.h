#pragma once
// ICU, opened on first use rather than linked: loading it with the engine
// cost every start some 2.5 ms, and most text and HTML conversions never
// call it. Its C interface is reached through tables, as the other
// libraries of platform/loader are:
//
//   text::icu().u_charType(c)
//   text::icuI18n().uregex_open(...)
//
// The common library's functions (characters, strings, breaks, converters,
// normalisation) are in the first; regular expressions and transliteration
// are in the second, whose library (the larger, with some thousand symbols
// to bind) is opened only when one of them is first called.
//
// The names are ICU's own; its headers give them their version suffix
// (u_charType_72), in the table as in the library. A missing ICU throws
// std::runtime_error naming it, which fails the page or file that needed it.
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/uregex.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <string>
#include <string_view>

#include "platform/loader/VQSystemLibrary.h"

// clang-format off
#define VQ_ICU_FUNCTIONS(F) \
  F(u_charType) F(u_hasBinaryProperty) F(u_isalnum) F(u_isalpha) F(u_islower) F(u_isUWhiteSpace) \
  F(u_charDirection) F(u_charMirror) F(u_getIntPropertyValue) F(ubidi_reorderVisual) \
  F(u_tolower) F(u_toupper) F(u_strFromUTF8WithSub) F(u_strToUTF8WithSub) F(u_strToUpper) F(uscript_getScript) F(uscript_getCode) \
  F(ubrk_open) F(ubrk_close) F(ubrk_setText) F(ubrk_first) F(ubrk_next) F(ubrk_getRuleStatus) \
  F(ucnv_open) F(ucnv_close) F(ucnv_setToUCallBack) F(ucnv_toUChars) F(UCNV_TO_U_CALLBACK_STOP) \
  F(unorm2_getNFKCInstance) F(unorm2_getNFKDInstance) F(unorm2_getNFCInstance) F(unorm2_getNFDInstance) F(unorm2_composePair) F(unorm2_normalize) \
  F(u_getCombiningClass)
#define VQ_ICU_I18N_FUNCTIONS(F) \
  F(uregex_open) F(uregex_close) F(uregex_setText) F(uregex_matches) \
  F(utrans_openU) F(utrans_close) F(utrans_transUChars)
// clang-format on

namespace vq::text {

struct IcuLibrary {
  VQ_ICU_FUNCTIONS(VQ_SYSTEM_LIBRARY_MEMBER)
};
struct IcuI18nLibrary {
  VQ_ICU_I18N_FUNCTIONS(VQ_SYSTEM_LIBRARY_MEMBER)
};

// The tables, each filled once on first use, from any thread.
const IcuLibrary& icu();
const IcuI18nLibrary& icuI18n();

// UTF-8 to UTF-16 and back; an ill-formed sequence reads as U+FFFD.
std::u16string utf16FromUTF8(std::string_view text);
std::string utf8FromUTF16(std::u16string_view text);

}  // namespace vq::text

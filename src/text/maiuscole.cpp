/*
 * Upper-cases a whole text with ICU by way of UTF-16, then converts it back to UTF-8. Each ICU
 * mapping to UTF-16 runs twice, first to learn the length and then to fill a buffer of that size.
 */
#include "text/maiuscole.h"

#include <unicode/ustring.h>

#include <vector>

namespace {

// `text` as UTF-16, ill-formed bytes replaced by U+FFFD.
std::vector<UChar> utf16_of(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8WithSub(nullptr, 0, &len, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    std::vector<UChar> out(static_cast<std::size_t>(len) + 1);
    // The measuring call reports a buffer overflow as its status, and ICU does nothing when handed
    // a failed status, so it must be cleared.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(len) : 0);
    return out;
}

}  // namespace

std::string to_upper_unicode(std::string_view text) {
    const std::vector<UChar> in = utf16_of(text);
    const auto in_len = static_cast<int32_t>(in.size());
    UErrorCode status = U_ZERO_ERROR;
    // ICU gives the mapped length first: one character may map to several.
    const int32_t upper_len = u_strToUpper(nullptr, 0, in.data(), in_len, "", &status);
    // The extra unit leaves room for ICU's terminating zero.
    std::vector<UChar> upper(static_cast<std::size_t>(upper_len) + 1);
    status = U_ZERO_ERROR;
    u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), in.data(), in_len, "", &status);
    if (U_FAILURE(status)) return std::string(text);
    // A UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
    // units.
    std::string out(static_cast<std::size_t>(upper_len) * 3 + 1, '\0');
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, upper.data(), upper_len,
                &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(out_len));
    return out;
}

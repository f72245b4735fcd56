#include "text/codice.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "text/utf8.h"

namespace {

bool is_separator(char c) {
    return c == '.' || c == ' ' || c == '-' || c == '/' || c == '_';
}

// Appends the full lower-case mapping of one code point (ß stays ß, İ becomes i̇).
void append_lower(std::string& out, char32_t c) {
    UChar in[2];
    int32_t in_len = 0;
    UBool error = false;
    U16_APPEND(in, in_len, 2, static_cast<UChar32>(c), error);
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = u_strToLower(lower, 8, in, in_len, "", &status);
    if (error || U_FAILURE(status)) {
        // Not a scalar value ICU maps: keep the character as it was written.
        char buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    for (int32_t i = 0; i < len;) {
        UChar32 cp;
        U16_NEXT(lower, i, len, cp);
        char buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, cp);
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

namespace {

std::string lower_without(std::string_view code, bool drop_separators) {
    std::string out;
    out.reserve(code.size());
    for (std::size_t at = 0; at < code.size();) {
        const unsigned char b = static_cast<unsigned char>(code[at]);
        if (b < 0x80) {
            const char c = static_cast<char>(b);
            if (!drop_separators || !is_separator(c))
                out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            ++at;
            continue;
        }
        const Utf8Char d = decode_utf8_at(code, at);
        if (d.length == 0) {
            out += code[at];
            ++at;
            continue;
        }
        append_lower(out, d.code_point);
        at += d.length;
    }
    return out;
}

}  // namespace

std::string minuscole(std::string_view text) {
    return lower_without(text, false);
}

std::string norm_codice(std::string_view code) {
    return lower_without(code, true);
}

std::string_view codice_senza_zeri(std::string_view norm) {
    const std::size_t first = norm.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : norm.substr(first);
}

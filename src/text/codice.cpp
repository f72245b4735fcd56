/*
 * Maps text to one case, character by character, for display forms and for code searches. The
 * three public mappers are `map_case` with different flags; only `norm_codice` drops separators.
 * ASCII is folded by arithmetic, the rest goes through ICU in `append_case`, and malformed bytes
 * pass through unchanged.
 */
#include "text/codice.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "text/utf8.h"

namespace {

bool is_separator(char c) {
    return c == '.' || c == ' ' || c == '-' || c == '/' || c == '_';
}

// Appends the full lower-case (or upper-case) mapping of one code point (ß stays ß, İ becomes
// i̇; upper-cased, ß becomes SS).
void append_case(std::string& out, char32_t c, bool upper) {
    // Two units hold any code point, a surrogate pair included.
    UChar in[2];
    int32_t in_len = 0;
    UBool error = false;
    U16_APPEND(in, in_len, 2, static_cast<UChar32>(c), error);
    UChar lower[8];
    // The empty locale is ICU's root, so the result does not depend on the machine's language
    // settings.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = upper ? u_strToUpper(lower, 8, in, in_len, "", &status)
                              : u_strToLower(lower, 8, in, in_len, "", &status);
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
        // Advances `i` by one or two units, which is why the loop header has no step.
        U16_NEXT(lower, i, len, cp);
        char buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, cp);
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

namespace {

std::string map_case(std::string_view code, bool drop_separators, bool upper) {
    std::string out;
    out.reserve(code.size());
    for (std::size_t at = 0; at < code.size();) {
        const unsigned char b = static_cast<unsigned char>(code[at]);
        if (b < 0x80) {
            const char c = static_cast<char>(b);
            // All the separators are ASCII, so this branch is the only one that has to test for
            // them.
            if (!drop_separators || !is_separator(c))
                out += upper ? ((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c)
                             : ((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
            ++at;
            continue;
        }
        const Utf8Char d = decode_utf8_at(code, at);
        // Moving on by a single byte keeps the loop going and lets the next byte start a sequence
        // of its own.
        if (d.length == 0) {
            out += code[at];
            ++at;
            continue;
        }
        append_case(out, d.code_point, upper);
        // The step is the length read, not the length written: the mapping may be longer or
        // shorter.
        at += d.length;
    }
    return out;
}

}  // namespace

std::string minuscole(std::string_view text) {
    return map_case(text, false, false);
}

std::string maiuscole(std::string_view text) {
    return map_case(text, false, true);
}

std::string norm_codice(std::string_view code) {
    return map_case(code, true, false);
}

std::string_view codice_senza_zeri(std::string_view norm) {
    // The result is a view into `norm` and lives no longer than its storage. Inner zeros stay:
    // 00a0 gives a0.
    const std::size_t first = norm.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : norm.substr(first);
}

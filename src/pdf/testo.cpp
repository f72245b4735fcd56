/*
 * Rewrites text so that the fonts can show it, and turns day numbers into printed dates. The
 * rewriting takes two passes over the characters: the first replaces symbols that need a spelling
 * of their own, such as "<=", and the second maps each remaining character to exactly one.
 */
#include "pdf/testo.h"

#include "export/numeri.h"
#include "text/iso_date.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// Calls `f(code_point, bytes)` for each character; a byte that starts no sequence is one
// character of its own with code point U+FFFD.
template <class F>
void for_each_char(std::string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        // A length of 0 still advances one byte; otherwise a malformed byte would hold the loop
        // forever.
        const std::size_t len = c.length == 0 ? 1 : c.length;
        f(c.length == 0 ? U'\uFFFD' : c.code_point, text.substr(i, len));
        i += len;
    }
}

// The character the fonts draw for `c`, or U'?' (0 means "write nothing else").
char32_t map_symbol(char32_t c) {
    // Tested before the control range, which would turn a tab or line end into "?".
    if (c == U'\t' || c == U'\r' || c == U'\n') return U' ';
    if (c < 0x20 || c == 0x7F) return U'?';
    if (c < 0x7F) return c;
    if (c < 0xA0) return U'?';
    if (c == 0xA0 || c == 0x202F) return U' ';
    if (c <= 0x17F) return c;
    switch (c) {
        case 0x2013:
        case 0x2014:
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
        case 0x2026:
        case 0x20AC:
            return c;
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2015:
        case 0x2043:
        case 0x2212:
        case 0x2194:
            return U'-';
        case 0x2190:
            return U'<';
        case 0x2192:
            return U'>';
        case 0x2032:
        case 0x2035:
            return U'\'';
        case 0x2033:
        case 0x2036:
            return U'"';
        case 0x2022:
        case 0x25A0:
        case 0x25AA:
        case 0x25CF:
            // The middle dot lies in the range passed unchanged above.
            return 0xB7;
        default:
            return U'?';
    }
}

}  // namespace

std::string replace_pdf_symbols(std::string_view text) {
    std::string first;
    first.reserve(text.size());
    for_each_char(text, [&](char32_t c, std::string_view bytes) {
        switch (c) {
            case 0x2264:
                first += "<=";
                break;
            case 0x2265:
                first += ">=";
                break;
            case 0x2260:
                first += "<>";
                break;
            case 0x2248:
                first += "~";
                break;
            case 0x2016:
                first += "||";
                break;
            default:
                first += bytes;
        }
    });
    std::string out;
    out.reserve(first.size());
    // The spellings of the first pass are ASCII and come through unchanged: "≤ 5" stays "<= 5".
    // Malformed bytes, copied raw by the first pass, become "?" here.
    for_each_char(first, [&](char32_t c, std::string_view) { append_utf8(out, map_symbol(c)); });
    return out;
}

std::string format_data_oggi(std::int64_t days) {
    // The day's midnight in seconds: day 1 is 86400, printed "02/01/1970".
    return format_data_it(format_data_iso(days * 86400));
}

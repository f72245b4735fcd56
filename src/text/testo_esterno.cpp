#include "text/testo_esterno.h"

#include <cstdint>

#include "text/utf8.h"

namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Bytes 0x80 to 0x9F; every other byte is the Latin-1 character of the same value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool starts_with(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

std::string decode_windows_1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            append_utf8(out, kWindows1252High[b - 0x80]);
        else
            append_utf8(out, b);
    }
    return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t at) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t at = 0;
    while (at + 1 < bytes.size()) {
        const char16_t u = unit(at);
        at += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (at + 1 < bytes.size()) {
                const char16_t low = unit(at);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    at += 2;
                    append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            append_utf8(out, 0xFFFD);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
    }
    if (at < bytes.size()) append_utf8(out, 0xFFFD);  // an odd last byte
    return out;
}

std::string decode_outside_text(std::string_view bytes) {
    std::string text;
    if (is_valid_utf8(bytes))
        text.assign(bytes);
    else if (starts_with(bytes, "\xEF\xBB\xBF"))
        text = sanitize_utf8(bytes.substr(3));
    else if (starts_with(bytes, "\xFF\xFE"))
        text = decode_utf16(bytes.substr(2), false);
    else if (starts_with(bytes, "\xFE\xFF"))
        text = decode_utf16(bytes.substr(2), true);
    else
        text = decode_windows_1252(bytes);
    if (starts_with(text, "\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

/*
 * Turns the bytes of outside files into UTF-8 text. `decode_with_bom` looks for a mark, drops it
 * and hands the rest to the UTF-16 decoder or to `sanitize_utf8`; its fallback counts only when
 * there is no mark. Windows-1252 has no mark, so a caller that knows the label calls that decoder
 * directly.
 */
#include "text/code_page.h"

#include <array>
#include <cstdint>

#include "text/utf8.h"

namespace {

// Bytes 80–9F of windows-1252; the rest of the code page is ISO-8859-1, byte = code point.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string decode_windows_1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80) {
            out += ch;
        } else if (b < 0xA0) {
            // Byte 80 takes entry 0, U+20AC, which grows to three bytes in UTF-8.
            append_utf8(out, kWindows1252High[b - 0x80]);
        } else {
            append_utf8(out, b);
        }
    }
    return out;
}

std::string decode_utf16(std::string_view bytes, Utf16Order order) {
    std::string out;
    out.reserve(bytes.size());
    // Reads two bytes at `i`, so the caller must first check that `i + 1` is inside the text.
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<std::uint8_t>(bytes[i]);
        const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
        return order == Utf16Order::Little ? (b << 8 | a) : (a << 8 | b);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 < bytes.size()) {
                const char32_t low = unit(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D DE00 gives 10000 + (3D << 10) + 200 = U+1F600 (hexadecimal).
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    // Skips the low half; the loop's own step skips the high one.
                    i += 2;
                    continue;
                }
            }
            // Only the high surrogate is used up: the unit after it is read again on its own.
            append_utf8(out, 0xFFFD);
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || u == 0) {
            // A lone low surrogate is no character, and U+0000 is no text.
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
    }
    // One byte is left over only when the length is odd.
    if (i < bytes.size()) append_utf8(out, 0xFFFD);
    return out;
}

Bom sniff_bom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return {BomEncoding::Utf8, 3};
    if (bytes.starts_with("\xFF\xFE")) return {BomEncoding::Utf16Little, 2};
    if (bytes.starts_with("\xFE\xFF")) return {BomEncoding::Utf16Big, 2};
    return {};
}

std::string decode_with_bom(std::string_view bytes, BomEncoding fallback) {
    const Bom bom = sniff_bom(bytes);
    const BomEncoding encoding = bom.encoding == BomEncoding::None ? fallback : bom.encoding;
    bytes.remove_prefix(bom.length);
    switch (encoding) {
        case BomEncoding::Utf16Little:
            return decode_utf16(bytes, Utf16Order::Little);
        case BomEncoding::Utf16Big:
            return decode_utf16(bytes, Utf16Order::Big);
        case BomEncoding::None:
        case BomEncoding::Utf8:
            break;
    }
    return sanitize_utf8(bytes);
}

#include "text/white_space.h"

#include "text/utf8.h"

#include <cstddef>
#include <cstdint>

namespace {

// A malformed sequence counts as one byte that is not white space, so it is kept as it is.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 1;
};

Decoded decode_at(std::string_view text, std::size_t at) {
    // Most text is ASCII: a byte below 0x80 is its own character, nothing to decode.
    if (const auto b = static_cast<unsigned char>(text[at]); b < 0x80) return {b, 1};
    const Utf8Char c = decode_utf8_at(text, at);
    if (c.length == 0) return {0xFFFD, 1};
    return {c.code_point, c.length};
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    // Most texts start and end with a visible ASCII character, which can be neither white space
    // nor part of a longer sequence: nothing to trim, nothing to decode.
    auto visible = [](char c) { return c > 0x20 && c < 0x7F; };
    if (!text.empty() && visible(text.front()) && visible(text.back())) return text;
    // One forward pass: trimming from the end by stepping back over continuation bytes would
    // have to re-validate the sequence anyway.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_at(text, at);
        if (!is_white_space(d.code)) {
            if (begin == text.size()) begin = at;
            end = at + d.length;
        }
        at += d.length;
    }
    if (begin >= end) return text.substr(text.size());
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    bool in_word = false;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_at(text, at);
        const bool blank = is_white_space(d.code);
        if (blank && in_word) parts.push_back(text.substr(start, at - start));
        if (!blank && !in_word) start = at;
        in_word = !blank;
        at += d.length;
    }
    if (in_word) parts.push_back(text.substr(start));
    return parts;
}

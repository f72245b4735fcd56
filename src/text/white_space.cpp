#include "text/white_space.h"

#include <cstddef>
#include <cstdint>

namespace {

// One decoded character: its code point and its length in bytes. A malformed sequence decodes
// as a one-byte character that is not white space.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 1;
};

constexpr char32_t kMalformed = 0xFFFD;

Decoded decode_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1};

    // The lead byte gives the length, its payload bits and the smallest code point that needs
    // that length (anything smaller is an overlong form).
    struct Form {
        std::size_t length;
        std::uint8_t payload;
        char32_t minimum;
    };
    Form form{};
    if (lead >= 0xC2 && lead <= 0xDF)
        form = {2, 0x1F, 0x80};
    else if (lead >= 0xE0 && lead <= 0xEF)
        form = {3, 0x0F, 0x800};
    else if (lead >= 0xF0 && lead <= 0xF4)
        form = {4, 0x07, 0x10000};
    else
        return {kMalformed, 1};
    const std::size_t length = form.length;
    char32_t code = lead & form.payload;
    if (text.size() - at < length) return {kMalformed, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80) return {kMalformed, 1};
        code = (code << 6) | (next & 0x3F);
    }
    if (code < form.minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {kMalformed, 1};
    return {code, length};
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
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

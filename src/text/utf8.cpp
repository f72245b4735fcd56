/*
 * Decodes, checks, repairs and writes UTF-8. The validity scan asks decode_utf8_at about each
 * character it cannot skip as ASCII, and both the validity test and the repair are built on that
 * scan, so they cannot disagree. The last two functions compare raw bytes without decoding, which
 * works because an ASCII byte never occurs inside a longer sequence.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

Utf8Char decode_utf8_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    // The lead byte gives the length, its payload bits and the smallest code point that needs
    // that length (anything smaller is an overlong form).
    std::size_t length;
    char32_t code;
    char32_t minimum;
    // C0 and C1 could start only overlong forms, and F5 and above only values past U+10FFFF, so
    // they fall through to the malformed result together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    // Must come before the loop, which reads up to `length` bytes. As `at` is inside the text, the
    // subtraction cannot wrap.
    if (text.size() - at < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Only the finished value shows these faults: E0 9F BF gives 0x7FF, below the minimum 0x800,
    // and ED A0 80 gives the surrogate 0xD800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Most outside text is ASCII: eight bytes without a high bit are passed at once.
        while (bytes.size() - i >= 8) {
            std::uint64_t word;
            // Copied because the position may not be aligned for a 64-bit read. The mask is the
            // same in every byte, so byte order does not matter.
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        // The eight-byte steps may have used up the text, and the decoder needs a position inside
        // it.
        if (i == bytes.size()) break;
        const std::size_t length = decode_utf8_at(bytes, i).length;
        if (length != 0) {
            i += length;
            continue;
        }
        // Measure the broken sequence: the lead byte fixes its length and the range of its
        // second byte (no overlong forms, no surrogates, nothing above U+10FFFF).
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
        const std::uint8_t lead = byte(i);
        std::size_t expected = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            expected = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            expected = 3;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            expected = 4;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        }
        if (expected == 0) return Utf8Fault{i, 1};
        for (std::size_t k = 1; k < expected; ++k) {
            // Reported only when all the bytes present fit: a text ending in E2 82 gives length 0,
            // which lets a caller tell a cut sequence from a wrong one.
            if (i + k >= bytes.size()) return Utf8Fault{i, 0};
            const std::uint8_t c = byte(i + k);
            const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
            // `k` is the number of bytes accepted so far: F0 9F 41 fails at its third byte and
            // gives length 2.
            if (!ok) return Utf8Fault{i, k};
        }
        return Utf8Fault{i, 1};  // not reached: a sequence that passes is decodable
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) {
    return !first_utf8_fault(bytes);
}

std::string sanitize_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each well-formed run is copied whole; each byte where decoding fails becomes U+FFFD.
    std::size_t i = 0;
    while (const std::optional<Utf8Fault> fault = first_utf8_fault(bytes.substr(i))) {
        // The index counts from `i`, not from the start of `bytes`. Only one byte is skipped after
        // a fault, so E2 82 41 becomes two U+FFFD followed by "A".
        out.append(bytes.substr(i, fault->index));
        out += "\xEF\xBF\xBD";
        i += fault->index + 1;
    }
    out.append(bytes.substr(i));
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so the substitute takes the three-byte branch.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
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

void replace_null_characters(std::string& text, std::size_t from) {
    // A `from` past the end finds nothing and leaves the text alone. A text without U+0000 is not
    // copied either.
    std::size_t at = text.find('\0', from);
    if (at == std::string::npos) return;
    std::string clean(text, 0, at);
    // Each replacement grows the text by two bytes, so the spare 16 cover eight of them before
    // another allocation.
    clean.reserve(text.size() + 16);
    for (; at < text.size(); ++at) {
        if (text[at] == '\0')
            clean += "\xEF\xBF\xBD";
        else
            clean += text[at];
    }
    text = std::move(clean);
}

std::string without_control_characters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        // Other bytes are kept without validation, malformed ones included. In valid UTF-8, C2 is
        // always a lead byte, so the pair test above cannot cut into a longer character.
        kept += static_cast<char>(c);
    }
    return kept;
}

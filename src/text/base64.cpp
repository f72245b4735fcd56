/*
 * Converts bytes to Base64 text and back through one alphabet: the reverse table is computed from
 * the same string the encoder indexes, so the two cannot disagree. Encoding passes three bytes
 * through a 24-bit number into four symbols, and decoding gathers four symbols into 24 bits and
 * emits three bytes. Both handle the shorter last group apart. The two readers trim first, so the
 * length and position in an error refer to the trimmed text.
 */
#include "text/base64.h"

#include <array>
#include <cstdint>

#include "text/white_space.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_values() {
    std::array<std::int8_t, 256> values{};
    // -1 marks a byte outside the alphabet. "=" is one of them, so padding before the last two
    // characters is refused as an invalid character.
    for (auto& v : values) v = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}
constexpr std::array<std::int8_t, 256> kValues = make_values();

std::unexpected<std::string> invalid(const std::string& reason) {
    return std::unexpected<std::string>("base64 non valido: " + reason);
}

}  // namespace

void base64_append(std::string& out, std::string_view bytes) {
    // Adding 2 rounds up to whole groups: 4 bytes need 8 symbols.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing bytes count as zero: 0x41 gives the values 16 and 16, hence "QQ==".
        const std::uint32_t n = p[i] << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    base64_append(out, bytes);
    return out;
}

std::size_t base64_decoded_size(std::string_view text) {
    text = trim_white_space(text);
    // Without this exit a lone "=" would subtract 1 from an unsigned 0 and wrap to a huge size.
    if (text.size() < 4) return 0;
    std::size_t size = text.size() / 4 * 3;
    if (!text.empty() && text.back() == '=') {
        --size;
        if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    }
    return size;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
    text = trim_white_space(text);
    if (text.size() % 4 != 0)
        return invalid("lunghezza " + std::to_string(text.size()) + " non multipla di 4");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        ++padding;
        if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t body = text.size() - padding;
    std::uint32_t acc = 0;
    for (std::size_t i = 0; i < body; ++i) {
        const std::int8_t v = kValues[static_cast<unsigned char>(text[i])];
        if (v < 0) return invalid("carattere non valido alla posizione " + std::to_string(i));
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (i % 4 == 3) {
            out += static_cast<char>(acc >> 16);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            // Cleared so that after the loop `acc` holds only the bits of an incomplete last
            // group.
            acc = 0;
        }
    }
    if (padding == 2) {  // two symbols: 12 bits, one byte and four unused bits
        // "QR==" would otherwise give the same byte as "QQ==".
        if (acc & 0x0F) return invalid("bit finali non nulli");
        out += static_cast<char>(acc >> 4);
    } else if (padding == 1) {  // three symbols: 18 bits, two bytes and two unused bits
        if (acc & 0x03) return invalid("bit finali non nulli");
        out += static_cast<char>(acc >> 10);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}

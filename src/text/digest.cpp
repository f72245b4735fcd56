#include "text/digest.h"

#include <openssl/evp.h>

#include <array>

std::string hex_encode(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string sha256_hex(std::string_view content) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // One-shot digest: SHA-256 never fails on in-memory input short of running out of memory,
    // which the library reports as a zero length and which ends up as a name matching nothing.
    if (EVP_Digest(content.data(), content.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1)
        length = 0;
    return hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

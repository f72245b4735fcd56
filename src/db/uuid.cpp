#include "db/uuid.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>

namespace db {

namespace {

// Fills `bytes` from OpenSSL's generator, or from the kernel's own source when it fails to seed.
void draw_random(std::span<unsigned char> bytes) {
    constexpr std::size_t kChunk = 1 << 20;  // RAND_bytes takes an int length
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::span<unsigned char> part =
            bytes.subspan(at, std::min(kChunk, bytes.size() - at));
        if (RAND_bytes(part.data(), static_cast<int>(part.size())) == 1) continue;
        std::random_device device;
        for (auto& b : part) b = static_cast<unsigned char>(device() & 0xff);
    }
}

// The hyphenated text of 16 random bytes, with the version and variant bits set.
std::string uuid_text(std::span<unsigned char, 16> bytes) {
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace

std::string new_uuid_v4() {
    std::array<unsigned char, 16> bytes{};
    draw_random(bytes);
    return uuid_text(bytes);
}

std::vector<std::string> new_uuids_v4(std::size_t count) {
    std::vector<unsigned char> bytes(count * 16);
    draw_random(bytes);
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(uuid_text(std::span<unsigned char, 16>(bytes.data() + i * 16, 16)));
    return out;
}

}  // namespace db

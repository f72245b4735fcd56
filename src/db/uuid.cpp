#include "db/uuid.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace db {

namespace {

// Fills `bytes` from OpenSSL's generator, or from the kernel's own source when it failed to seed.
void random_bytes(unsigned char* bytes, std::size_t size) {
    if (RAND_bytes(bytes, static_cast<int>(size)) == 1) return;
    std::random_device device;
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(device() & 0xff);
}

// The text of 16 random bytes made a version-4 UUID.
std::string uuid_text(unsigned char* bytes) {
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace

std::string new_uuid_v4() {
    std::array<unsigned char, 16> bytes{};
    random_bytes(bytes.data(), bytes.size());
    return uuid_text(bytes.data());
}

std::vector<std::string> new_uuids_v4(std::size_t count) {
    std::vector<unsigned char> bytes(16 * count);
    std::vector<std::string> ids;
    ids.reserve(count);
    // In slices, so that one call never asks the generator for more than an int can count.
    constexpr std::size_t kSlice = 1 << 20;
    for (std::size_t at = 0; at < bytes.size(); at += kSlice)
        random_bytes(bytes.data() + at, std::min(kSlice, bytes.size() - at));
    for (std::size_t i = 0; i < count; ++i) ids.push_back(uuid_text(bytes.data() + 16 * i));
    return ids;
}

}  // namespace db

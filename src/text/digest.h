// Digests and their hexadecimal texts.
//
// Owns: `hex_encode` and `sha256_hex`.
// Guarantees: the texts are lower-case hexadecimal digits, two per byte, in byte order.
#pragma once

#include <string>
#include <string_view>

// Each byte as two lower-case hexadecimal digits, in order ("" for no bytes).
std::string hex_encode(std::string_view bytes);

// The 64 lower-case hexadecimal digits of the SHA-256 digest of `content`.
std::string sha256_hex(std::string_view content);

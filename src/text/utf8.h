// UTF-8 as the program reads it from outside: one decoder, one validity rule, one repair.
//
// Guarantees: overlong forms, surrogates, values past U+10FFFF and truncated sequences are not
// UTF-8, for every function here alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One decoded character. A malformed sequence decodes as `length` 0 (nothing valid starts at
// that byte); callers decide whether to skip, replace or refuse it.
struct Utf8Char {
    char32_t code_point = 0;
    std::size_t length = 0;
};

// Decodes the character that starts at byte `at` (which must be inside `text`).
Utf8Char decode_utf8_at(std::string_view text, std::size_t at);

// True when every byte of `bytes` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view bytes);

// Replaces every byte that starts no well-formed sequence by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

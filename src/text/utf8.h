// UTF-8 as the program reads it from outside: one decoder, one validity rule, one repair.
//
// Guarantees: overlong forms, surrogates, values past U+10FFFF and truncated sequences are not
// UTF-8, for every function here alike.
#pragma once

#include <cstddef>
#include <optional>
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

// Where a text stops being UTF-8: the byte `index` at which the broken sequence starts, and
// `length`, the number of bytes of that sequence read before the fault (1 for a byte that starts
// no sequence), or 0 when the text ends inside an otherwise well-formed sequence.
struct Utf8Fault {
    std::size_t index = 0;
    std::size_t length = 0;
};

// The first fault of `bytes`, or none when every byte belongs to a well-formed sequence.
std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes);

// True when every byte of `bytes` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view bytes);

// Replaces every byte that starts no well-formed sequence by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

// Replaces every U+0000 of `text` from byte `from` on by U+FFFD: a text read from outside may
// hold one, and stored it would make the archive's copies unrestorable.
void replace_null_characters(std::string& text, std::size_t from = 0);

// Appends the UTF-8 form of `c`; a surrogate or a value past U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// `text` without its control characters (U+0000–U+001F, U+007F and U+0080–U+009F), which a
// name shown to the user or made into a file name must not hold.
std::string without_control_characters(std::string_view text);

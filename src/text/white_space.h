// Unicode white space: the one definition the program uses wherever a text is trimmed or split.
//
// Owns: the White_Space character set (U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) and the UTF-8 trimming and splitting
// built on it.
// Guarantees: (1) texts are read as UTF-8; a byte that does not start a well-formed sequence
// (invalid, overlong, surrogate, truncated) is never white space, so it is kept; (2) every
// returned view points into the text passed in, never into a copy.
#pragma once

#include <string_view>
#include <vector>

// True for exactly the White_Space characters listed above.
bool is_white_space(char32_t c);

// The text without the white space at its two ends; empty when the text is all white space.
std::string_view trim_white_space(std::string_view text);

// The non-empty runs of text between runs of white space, in order; empty for a text that is
// empty or all white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// UTF-8 validity of byte strings read from outside.
//
// Guarantees: the same rule as the JSON reader's repair (ipc/json.h): overlong forms,
// surrogates, values past U+10FFFF and truncated sequences are not UTF-8.
#pragma once

#include <string_view>

// True when every byte of `bytes` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view bytes);

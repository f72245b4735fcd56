// JSON in and out of the program.
//
// Owns: the reading of outside JSON (command arguments, stored JSON texts) and the writing of
// every JSON the program sends.
// Guarantees: (1) a document with a key given twice in one object is refused, naming the key;
// (2) invalid UTF-8 is replaced by U+FFFD, never thrown; (3) text after the value is refused;
// (4) numbers are written locale-free in their shortest round-trip form, a non-finite number
// as null.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/app_error.h"
#include "text/utf8.h"

using Json = nlohmann::ordered_json;

struct JsonParseError {
    std::string message;                   // the reader's description of the fault
    std::optional<std::string> top_key;    // for a duplicate: the top-level key it lies under
    std::optional<std::string> duplicate;  // the key given twice
};

// Parses one JSON value; refuses duplicate keys and trailing text.
std::expected<Json, JsonParseError> parse_json(std::string_view text);

// Writes `value` compactly. Doubles in shortest form (an integral double keeps ".0"), non-finite
// as null; strings escaped as JSON requires, other characters left as UTF-8.
std::string write_json(const Json& value);

// Appends the JSON form of one value to `out`.
void append_json_string(std::string& out, std::string_view text);
void append_json_number(std::string& out, double value);

// A serialised JSON value, ready to send: what every command answers.
struct JsonOut {
    std::string text = "null";
};
inline JsonOut json_out(const Json& value) {
    return {write_json(value)};
}
inline JsonOut json_null() {
    return {};
}

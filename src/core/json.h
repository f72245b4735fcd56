// JSON in and out of the program.
//
// Owns: the reading of outside JSON (command arguments, stored JSON texts), the writing of every
// JSON the program sends (`JsonObjectWriter`, `append_json_array`) and the one way a command
// builds its reply (`JsonOut` and the `reply_*` helpers).
// Guarantees: (1) a document with a key given twice in one object is refused, naming the key;
// (2) invalid UTF-8 is replaced by U+FFFD, never thrown; (3) text after the value is refused;
// (4) numbers are written locale-free in their shortest round-trip form, a non-finite number
// as null; (5) a value nested deeper than `kMaxJsonDepth` is refused before anything is built,
// and no exception of the JSON library leaves `parse_json` (a number out of range, "1e999", is a
// parse error like any other).
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "text/utf8.h"

using Json = nlohmann::ordered_json;

struct JsonParseError {
    std::string message;                   // the reader's description of the fault
    std::optional<std::string> top_key;    // for a duplicate: the top-level key it lies under
    std::optional<std::string> duplicate;  // the key given twice
};

// The deepest nesting of arrays and objects any JSON text read by the program may have: far
// above anything the interface or the program's own files hold.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses one JSON value; refuses duplicate keys, trailing text and nesting deeper than
// `kMaxJsonDepth`. The messages quote at most 200 bytes of any text they echo.
std::expected<Json, JsonParseError> parse_json(std::string_view text);

// Walks `text` with the reader's event interface (`Json::json_sax_t`), under the same nesting
// bound as `parse_json`, without building the document: for reading large files value by value.
// The text must be valid UTF-8 (the reader refuses anything else). Answers the reader's message,
// cut as above, when it refuses the text, and "" when the handler stopped the walk by returning
// false (the handler then knows why). Duplicate keys are the handler's to find.
std::expected<void, std::string> walk_json(std::string_view text, Json::json_sax_t& handler);

// `text` as an error message may echo it: at most `max_bytes` bytes, cut at a character
// boundary and followed by "…" when it was longer.
std::string clip_for_message(std::string_view text, std::size_t max_bytes = 200);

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

// Appends one JSON object member by member to a text buffer; the closing brace is written by
// `close` (or by the destructor when `close` was not called). Keys are the code's own names and
// are written as given (no escaping); values are escaped as JSON requires.
class JsonObjectWriter {
  public:
    explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    JsonObjectWriter(const JsonObjectWriter&) = delete;
    JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;
    ~JsonObjectWriter() { close(); }

    JsonObjectWriter& text(std::string_view key, std::string_view value);
    JsonObjectWriter& opt_text(std::string_view key, const std::optional<std::string>& value);
    JsonObjectWriter& number(std::string_view key, double value);
    JsonObjectWriter& opt_number(std::string_view key, std::optional<double> value);
    JsonObjectWriter& integer(std::string_view key, std::int64_t value);
    JsonObjectWriter& opt_integer(std::string_view key, std::optional<std::int64_t> value);
    JsonObjectWriter& flag(std::string_view key, bool value);
    // The member's value is the JSON array of `records` (see `append_json_array`).
    template <class Range>
    JsonObjectWriter& array(std::string_view key, const Range& records);
    void close();

  private:
    void key(std::string_view name);
    std::string& out_;
    bool first_ = true;
    bool closed_ = false;
};

// A text as an element of an array of texts.
inline void append_json(std::string& out, const std::string& text) {
    append_json_string(out, text);
}

// A JSON array of records, in the order given, separated by commas with no blanks. Each record
// is written by its own `append_json(std::string&, const Record&)`, which lives beside the
// command file that owns the record.
template <class Range>
void append_json_array(std::string& out, const Range& records) {
    out += '[';
    bool first = true;
    for (const auto& record : records) {
        if (!first) out += ',';
        first = false;
        append_json(out, record);
    }
    out += ']';
}

template <class Range>
JsonObjectWriter& JsonObjectWriter::array(std::string_view key_name, const Range& records) {
    key(key_name);
    append_json_array(out_, records);
    return *this;
}

// The reply whose text `fill` appends to an empty buffer.
template <class Fill>
JsonOut reply_with(Fill&& fill) {
    JsonOut out;
    out.text.clear();
    std::invoke(std::forward<Fill>(fill), out.text);
    return out;
}

// The reply of a command that answers one record: its JSON object.
template <class Record>
JsonOut reply_record(const Record& record) {
    return reply_with([&](std::string& out) { append_json(out, record); });
}

// The reply of a command that answers a list of records: their JSON array.
template <class Range>
JsonOut reply_array(const Range& records) {
    return reply_with([&](std::string& out) { append_json_array(out, records); });
}

// The reply of a command that answers one record read back: the record's JSON object, or the
// read's error unchanged (the dispatcher maps it for the page).
template <class Record>
Result<JsonOut> reply(Result<Record> record) {
    if (!record) return fail(std::move(record).error());
    return reply_record(*record);
}

// The reply of a command whose result is one number: the bare JSON number (null when it is not
// finite), or the command's error unchanged.
inline Result<JsonOut> reply_numero(Result<double> value) {
    if (!value) return fail(std::move(value).error());
    return reply_with([&](std::string& out) { append_json_number(out, *value); });
}

#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

std::expected<Json, JsonParseError> parse_json(std::string_view text) {
    std::string clean = sanitize_utf8(text);
    // The parser's callback sees keys in document order; a stack of key sets, one per open
    // object, finds the first key given twice and the top-level key it lies under.
    std::vector<std::vector<std::string>> open_objects;
    std::optional<std::string> duplicate, top_key, current_top;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case Json::parse_event_t::key: {
                std::string key = parsed.get<std::string>();
                if (depth == 1) current_top = key;
                auto& seen = open_objects.back();
                if (!duplicate && std::find(seen.begin(), seen.end(), key) != seen.end()) {
                    duplicate = key;
                    top_key = current_top;
                }
                seen.push_back(std::move(key));
                break;
            }
            default:
                break;
        }
        return true;
    };
    Json value = Json::parse(clean, callback, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        // Parse again with exceptions for the reader's own description of the fault.
        try {
            Json discarded = Json::parse(clean);
            (void)discarded;
        } catch (const Json::parse_error& e) {
            return std::unexpected(JsonParseError{e.what(), {}, {}});
        }
        return std::unexpected(JsonParseError{"invalid JSON", {}, {}});
    }
    if (duplicate)
        return std::unexpected(
            JsonParseError{"duplicate field `" + *duplicate + "`", top_key, duplicate});
    return value;
}

void append_json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Runs of characters that need no escape are appended whole: most texts are one run.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 32 bytes always hold the shortest form of a double
    std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    out += digits;
    // An integral double keeps a fractional part, so that a reader can tell it from an integer.
    if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
}

namespace {

void append_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            append_json_number(out, value.get<double>());
            break;
        case Json::value_t::string:
            append_json_string(out, value.get_ref<const std::string&>());
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& item : value) {
                if (!first) out += ',';
                first = false;
                append_value(out, item);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, key);
                out += ':';
                append_value(out, item);
            }
            out += '}';
            break;
        }
        case Json::value_t::binary:
            out += "null";
            break;
    }
}

}  // namespace

std::string write_json(const Json& value) {
    std::string out;
    append_value(out, value);
    return out;
}

void JsonObjectWriter::key(std::string_view name) {
    // Keys are fixed camelCase names of the code, never data: nothing in them needs escaping,
    // and copying them whole keeps large lists cheap.
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
}

JsonObjectWriter& JsonObjectWriter::text(std::string_view key_name, std::string_view value) {
    key(key_name);
    append_json_string(out_, value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::opt_text(std::string_view key_name,
                                             const std::optional<std::string>& value) {
    key(key_name);
    if (value)
        append_json_string(out_, *value);
    else
        out_ += "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::number(std::string_view key_name, double value) {
    key(key_name);
    append_json_number(out_, value);  // null when not finite
    return *this;
}

JsonObjectWriter& JsonObjectWriter::opt_number(std::string_view key_name,
                                               std::optional<double> value) {
    key(key_name);
    if (value)
        append_json_number(out_, *value);
    else
        out_ += "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(std::string_view key_name, std::int64_t value) {
    key(key_name);
    out_ += std::to_string(value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::opt_integer(std::string_view key_name,
                                                std::optional<std::int64_t> value) {
    key(key_name);
    out_ += value ? std::to_string(*value) : "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::flag(std::string_view key_name, bool value) {
    key(key_name);
    out_ += value ? "true" : "false";
    return *this;
}

void JsonObjectWriter::close() {
    if (closed_) return;
    closed_ = true;
    out_ += '}';
}

/*
 * Reads JSON text into documents or events and writes documents and single members back as text.
 * Reading tries a quick walk first and falls back to the library's reader over a cleaned copy;
 * both feed the same kind of builder, and each fault comes back as a short Italian message or a
 * duplicate-key error rather than as an exception. Writing appends to a string the caller owns, so
 * whole documents and the members of JsonObjectWriter share the same string and number routines. A
 * writer must be closed, by hand or by its destructor, before its buffer holds a complete object.
 */
#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/json_dom.h"
#include "core/json_nesting.h"
#include "core/json_stream.h"
#include "core/json_testi.h"
#include "text/citazione.h"

std::string clip_for_message(std::string_view text, std::size_t max_bytes) {
    return cita(text, max_bytes);
}

std::string json_troppo_annidato() {
    return "struttura annidata oltre " + std::to_string(kMaxJsonDepth) + " livelli";
}

std::string json_numero_troppo_grande(std::string_view numero) {
    return "numero troppo grande: '" + cita(numero) + "'";
}

// Sorts the library's exceptions into three wordings: a number out of range quotes the number, a
// syntax fault gives its place, and anything else gets the bare sentence. The number and the line
// are recovered from the text of what(), so this depends on the library's wording; if that
// changed, the message would lose detail but still be produced.
std::string json_library_message(const nlohmann::detail::exception& e) {
    // The library words it "[json.exception.out_of_range.406] number overflow parsing '1e999'".
    if (e.id == 406) {
        const std::string_view what = e.what();
        constexpr std::string_view kParsing = "parsing '";
        if (const std::size_t at = what.find(kParsing); at != std::string_view::npos) {
            // From "parsing '1e999'" this keeps 1e999' and the next line drops the closing quote.
            std::string_view numero = what.substr(at + kParsing.size());
            if (numero.ends_with('\'')) numero.remove_suffix(1);
            return json_numero_troppo_grande(numero);
        }
        return json_numero_troppo_grande("");
    }
    if (const auto* sintassi = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) {
        // The library words the place "parse error at line 2, column 11: …"; a text of many
        // lines is read by its line and column, one of a single line by its byte.
        int riga = 0, colonna = 0;
        const char* at = std::strstr(e.what(), "at line ");
        if (at && std::sscanf(at, "at line %d, column %d", &riga, &colonna) == 2 && riga > 1)
            return std::string(kJsonNonValido) + " alla riga " + std::to_string(riga) +
                   ", colonna " + std::to_string(colonna);
        if (sintassi->byte > 0)
            return std::string(kJsonNonValido) + " al byte " + std::to_string(sintassi->byte);
    }
    return std::string(kJsonNonValido);
}

namespace {

// Passes every event to the caller's handler and keeps the reader's own message of a fault.
class ForwardingSax : public Json::json_sax_t {
  public:
    explicit ForwardingSax(Json::json_sax_t& inner) : inner_(inner) {}
    bool null() override { return inner_.null(); }
    bool boolean(bool v) override { return inner_.boolean(v); }
    bool number_integer(number_integer_t v) override { return inner_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return inner_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) override {
        return inner_.number_float(v, s);
    }
    // The text goes on by non-const reference so that the handler can move it out instead of
    // copying it, as JsonDomSax does.
    bool string(string_t& v) override { return inner_.string(v); }
    bool binary(binary_t& v) override { return inner_.binary(v); }
    bool start_object(std::size_t n) override { return inner_.start_object(n); }
    bool key(string_t& v) override { return inner_.key(v); }
    bool end_object() override { return inner_.end_object(); }
    bool start_array(std::size_t n) override { return inner_.start_array(n); }
    bool end_array() override { return inner_.end_array(); }
    // The inner handler is not told of the fault. Returning false ends the parse, and the message
    // kept here is what walk_json answers; it stays empty when the handler itself stopped the
    // walk, which is how a caller tells the two apart.
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        message = json_library_message(e);
        return false;
    }
    std::string message;

  private:
    // Borrowed: the handler must outlive this object, which walk_json keeps only for the length of
    // one call.
    Json::json_sax_t& inner_;
};

}  // namespace

// Nesting is measured over the whole text before the first event, so a handler never sees part of
// a document that is too deep.
std::expected<void, std::string> walk_json(std::string_view text, Json::json_sax_t& handler) {
    if (NestingScan scan; !scan_nesting(scan, text, kMaxJsonDepth))
        return std::unexpected(json_troppo_annidato());
    ForwardingSax forward(handler);
    bool completed = false;
    try {
        // The last argument asks for strict reading: anything but blanks after the value is a
        // fault.
        completed = Json::sax_parse(text, &forward, Json::input_format_t::json, true);
    } catch (const Json::exception& e) {
        return std::unexpected(json_library_message(e));
    }
    if (!completed) return std::unexpected(forward.message);
    return {};
}

// A duplicate key does not stop either walk; the builder notes the first one and goes on. It is
// looked at only once a walk has succeeded, so a syntax fault later in the text is reported in
// preference to the duplicate.
std::expected<Json, JsonParseError> parse_json(std::string_view text) {
    // A well-formed text in valid UTF-8 is read where it lies by the quick walk, each text
    // decoded once and moved into the document; anything else is read again from a cleaned
    // copy by the library's reader, whose answer and message are the document's.
    {
        // Confined to its own block, so that whatever a failed quick walk had built is freed
        // before the second reading starts with an empty builder.
        JsonDomSax builder;
        if (walk_json_rapido(text, builder)) {
            if (builder.duplicate)
                return std::unexpected(
                    JsonParseError{"duplicate field `" + *builder.duplicate + "`", builder.top_key,
                                   builder.duplicate});
            // A member is not moved implicitly on return: without std::move the whole document
            // would be copied.
            return std::move(builder.root);
        }
    }
    std::string clean = sanitize_utf8(text);
    JsonDomSax builder;
    auto walked = walk_json(clean, builder);
    if (!walked) return std::unexpected(JsonParseError{walked.error(), {}, {}});
    if (builder.duplicate)
        return std::unexpected(JsonParseError{"duplicate field `" + *builder.duplicate + "`",
                                              builder.top_key, builder.duplicate});
    return std::move(builder.root);
}

// `run` marks the first byte not yet written. For a"b the quote at index 1 flushes a, sets run to
// 2 and writes its escape; b is left for the append after the loop.
void append_json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Runs of characters that need no escape are appended whole: most texts are one run.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that the bytes of a multi-byte UTF-8 character (0x80 and above) pass the
        // test below; as negative chars they would be taken for control characters.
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
    // When the text ends in an escaped character, run equals its size and this appends nothing.
    out.append(text, run, text.size() - run);
    out += '"';
}

// 3.0 comes out of to_chars as "3" and gets ".0"; 0.5 and 1e+300 already hold a point or an
// exponent and stay as they are. Infinities and NaN have no JSON form, hence the null.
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

// Recurses once per level of nesting; a document from parse_json is at most kMaxJsonDepth levels
// deep.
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
        // Kept apart from the signed case because values above 9223372036854775807 do not fit in
        // an int64.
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
            // Members come out in the order they were inserted, since Json is the library's
            // ordered variant.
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

// The comma goes before every member except the first, so no trailing one is left to remove at the
// end. A value must be appended straight after each call.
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
    // The key is written even when there is no value, so the member appears as null rather than
    // being absent.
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

// A null here can mean either no value or one that is not finite.
JsonObjectWriter& JsonObjectWriter::opt_number(std::string_view key_name,
                                               std::optional<double> value) {
    key(key_name);
    if (value)
        append_json_number(out_, *value);
    else
        out_ += "null";
    return *this;
}

// Written without a fraction: 3 gives 3, where `number` would give 3.0.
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

// Safe to repeat: the destructor calls it again after an explicit close, and the flag keeps a
// second brace out of the buffer.
void JsonObjectWriter::close() {
    if (closed_) return;
    closed_ = true;
    out_ += '}';
}

// The JSON forms of the records that are sent to the interface as read.
//
// Owns: `JsonObjectWriter`, the one way records are written as JSON objects, and the JSON form
// of `Project`, `QeSomma` and `Relazione` (the bill row's form lives with its reply step).
// Guarantees: (1) every key of a record is written, in the record's fixed order, with camelCase
// names; (2) an absent optional value and a number that is not finite are null; flags are true
// or false; whole numbers are written in decimal; (3) the output is compact (no blanks).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/records_progetti.h"
#include "db/records_vari.h"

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
    void close();

  private:
    void key(std::string_view name);
    std::string& out_;
    bool first_ = true;
    bool closed_ = false;
};

// {"id","name","client",...,"createdAt","updatedAt"}: the 25 keys of a project.
void append_json(std::string& out, const Project& project);
// {"id","projectId","descrizione","importo","posizione","ivaPct"}.
void append_json(std::string& out, const QeSomma& somma);
// {"id","projectId","titolo","corpo","posizione"}.
void append_json(std::string& out, const Relazione& relazione);

// A JSON array of records, in the order given, separated by commas with no blanks.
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

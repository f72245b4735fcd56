// The program's quick JSON reader: one walk of the grammar, over a text in memory or straight
// from a file's descriptor a piece at a time, for the readers that take a large document value
// by value.
//
// Owns: `JsonStreamSax`, `walk_json_rapido` and `walk_json_file`.
// Guarantees: (1) on any text, it sends the handler the very events `walk_json` sends on the
// text cleaned by `sanitize_utf8` (each byte where UTF-8 decoding fails read as U+FFFD), in the
// same order: an integer past 64 bits as the library's number with its digits, a number of any
// length with the library's value (one longer than 4096 characters handed with its first 4096
// only); (2) besides the piece being read it holds only the one text being read, and not even a
// text the handler declines, never a second copy of it, and of a number at most its first 4096
// characters and 800 significant digits; (3) a text it refuses gets `walk_json`'s own message:
// the file is then read once more from its start, a piece at a time, by the library's reader,
// which words the fault (a number too long to keep that is past the largest double is worded as
// the library words it, from its first characters, without that second reading).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"

// A handler that may let the reader pass over string values it would not keep.
class JsonStreamSax : public Json::json_sax_t {
  public:
    // Asked before each string value (never before a key): false lets the reader check the text
    // without keeping it and hand `string` an empty text in its place.
    virtual bool wants_text() { return true; }
};

// Walks `text` to its end. True when the text is read whole and the handler never stopped; false
// at a fault or a stop, having possibly sent some events (a caller that needs the fault's words
// reads the text again with `walk_json`).
[[nodiscard]] bool walk_json_rapido(std::string_view text, Json::json_sax_t& handler);

struct JsonStreamWalk {
    enum Outcome {
        kComplete,  // the whole file read, a document `walk_json` accepts
        kStopped,   // the handler returned false (or threw): it knows why
        kRefused,   // not JSON as `walk_json` reads it: `message` is its message
        kTooLarge,  // more bytes than the caller's limit
        kUnread,    // the file could not be read: `message` is the system's cause
    } outcome = kUnread;
    std::string message;
    std::uint64_t bytes = 0;  // the bytes read
};

// Walks the JSON text read from the open descriptor `fd` (the caller owns it; a refusal reads
// it again from offset 0) to its end, reading at most `limit` bytes.
[[nodiscard]] JsonStreamWalk walk_json_file(int fd, std::uintmax_t limit, JsonStreamSax& handler);

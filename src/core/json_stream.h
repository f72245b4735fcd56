// A walk of a large JSON file straight from its descriptor, a piece at a time, for the readers
// that keep only part of a document of hundreds of megabytes.
//
// Owns: `JsonStreamSax` and `walk_json_file`.
// Guarantees: (1) on a text that `walk_json` accepts, it sends the handler the very events
// `walk_json` sends, in the same order, and answers complete; (2) besides the piece being read
// it holds only the one text being read, and not even that when the handler declines it, never
// a second copy of it; (3) it answers not complete at anything it does not read as `walk_json`
// would (a fault of any kind, bytes that are not UTF-8, nesting deeper than `kMaxJsonDepth`, a
// number out of range, a lone surrogate, a read error, more bytes than the caller's limit, a
// handler that stops the walk), having possibly sent some events: the caller then reads the
// text whole with `walk_json` and a fresh handler, which gives the exact answer and message.
#pragma once

#include <cstdint>

#include "core/json.h"

// A handler that may let the reader pass over string values it would not keep.
class JsonStreamSax : public Json::json_sax_t {
  public:
    // Asked before each string value (never before a key): false lets the reader check the text
    // without keeping it and hand `string` an empty text in its place.
    virtual bool wants_text() { return true; }
};

struct JsonStreamWalk {
    bool complete = false;    // the whole file read, a document `walk_json` accepts
    std::uint64_t bytes = 0;  // the bytes read
};

// Walks the JSON text read from the open descriptor `fd` (the caller owns it) to its end.
[[nodiscard]] JsonStreamWalk walk_json_file(int fd, std::uintmax_t limit, JsonStreamSax& handler);

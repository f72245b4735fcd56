// A quicker walk of large JSON texts that are well formed, for the readers that take a document
// of many megabytes value by value.
//
// Owns: `walk_json_rapido`.
// Guarantees: (1) on a text that `walk_json` accepts, it sends the handler the very events
// `walk_json` sends, in the same order, and answers true; (2) it answers false at anything it
// does not read as `walk_json` would (a fault of any kind, nesting deeper than `kMaxJsonDepth`,
// a number out of range, a lone surrogate, a handler that stops the walk), having possibly sent
// some events: the caller then walks the text again with `walk_json` and a fresh handler, which
// gives the exact answer and message.
#pragma once

#include <string_view>

#include "core/json.h"

[[nodiscard]] bool walk_json_rapido(std::string_view text, Json::json_sax_t& handler);

/*
 * Replaces text by copying the stretches between matches and the replacements into a new string.
 */
#include "text/replace.h"

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    // Searching for an empty `from` would never advance, so it changes nothing.
    if (from.empty() || at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; at != std::string::npos; at = text.find(from, done)) {
        out.append(text, done, at - done);
        out += to;
        done = at + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

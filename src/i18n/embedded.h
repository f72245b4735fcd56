// The text files built into the program (the five dictionaries and the TOL table), by file
// name. Generated at build time from i18n/.
#pragma once

#include <cstddef>
#include <string_view>

struct EmbeddedText {
    const char* name;       // "it.json", "tol.json", ...
    std::string_view text;  // UTF-8, lives for the whole process
};

extern const EmbeddedText kEmbeddedTexts[];
extern const std::size_t kEmbeddedTextCount;

// The embedded file of that name, or an empty view when there is none.
std::string_view embedded_text(std::string_view name);

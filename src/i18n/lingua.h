// The five languages of the interface and the documents.
#pragma once

#include <string_view>

// In this order; Italian is the reference language and the fallback.
enum class Lingua { It, En, Fr, De, Sl };

// "it", "en", "fr", "de" or "sl".
std::string_view lingua_code(Lingua lingua);

// Unicode white space trimmed from both ends, ASCII letters lower-cased; exactly "en", "fr",
// "de" or "sl" give those languages, every other text gives Italian.
Lingua parse_lingua(std::string_view text);

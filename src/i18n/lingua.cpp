/*
 * Converts languages to their two-letter codes and back; both directions must list the same codes,
 * or a written code would be read back as Italian.
 */
#include "i18n/lingua.h"

#include <string>

#include "text/white_space.h"

std::string_view lingua_code(Lingua lingua) {
    switch (lingua) {
        case Lingua::It:
            return "it";
        case Lingua::En:
            return "en";
        case Lingua::Fr:
            return "fr";
        case Lingua::De:
            return "de";
        case Lingua::Sl:
            return "sl";
    }
    // Reached only by a value outside the enumerators, as a cast can produce.
    return "it";
}

Lingua parse_lingua(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    // Only a two-byte text can name a language, so longer texts need no lower-casing.
    if (trimmed.size() != 2) return Lingua::It;
    std::string code(trimmed);
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // "it" needs no test, as it ends in the fallback below.
    if (code == "en") return Lingua::En;
    if (code == "fr") return Lingua::Fr;
    if (code == "de") return Lingua::De;
    if (code == "sl") return Lingua::Sl;
    return Lingua::It;
}

/*
 * Makes text fit to show inside a message: `cita` copies visible characters, spells invisible ones
 * and malformed bytes as codes, and marks a cut with an ellipsis. Its limit counts source bytes,
 * so codes and ellipsis can make the result longer. `elenco_citato` joins entries up to its limit
 * and counts the rest, passing only an oversized first entry through `cita`.
 */
#include "text/citazione.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "text/utf8.h"

namespace {

bool invisibile(char32_t c) {
    // The plain space is itself a space separator and would be spelled out below.
    if (c == U' ') return false;
    const auto ch = static_cast<UChar32>(c);
    switch (u_charType(ch)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            // Catches characters such as variation selectors, whose category is that of a mark.
            return u_hasBinaryProperty(ch, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
    }
}

}  // namespace

std::string cita(std::string_view text, std::size_t max_bytes) {
    std::size_t cut = text.size();
    if (cut > max_bytes) {
        // Steps back to the start of a character: "€" takes three bytes, so a limit of 2 cuts at
        // 0.
        cut = max_bytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    std::string out;
    out.reserve(cut + 3);
    char code[16];
    for (std::size_t at = 0; at < cut;) {
        const Utf8Char c = decode_utf8_at(text, at);
        if (c.length == 0) {
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(text[at]));
            out += code;
            ++at;
            continue;
        }
        if (invisibile(c.code_point)) {
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code_point));
            out += code;
        } else {
            out.append(text, at, c.length);
        }
        at += c.length;
    }
    if (cut < text.size()) out += "…";
    return out;
}

std::string elenco_citato(const std::vector<std::string>& voci, std::string_view separatore,
                          std::size_t max_bytes) {
    std::string out;
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const std::size_t restano = voci.size() - i - 1;
        // Reserves room for the closing count: "aa", "bb", "cc" joined by ", " with limit 15 stop
        // at "aa e altri 2", since 6 + 10 exceeds 15.
        const std::string coda = restano > 0 ? " e altri " + std::to_string(restano) : "";
        const std::size_t con = out.size() + (i > 0 ? separatore.size() : 0) + voci[i].size();
        if (i > 0 && con + coda.size() > max_bytes) {
            out += " e altri " + std::to_string(voci.size() - i);
            return out;
        }
        if (i > 0) out += separatore;
        out += i == 0 && voci[i].size() > max_bytes ? cita(voci[i], max_bytes) : voci[i];
    }
    return out;
}

// What the three PDF templates share inside the module: the line walk and the sub-patterns of
// units and prices.
//
// Owns: `per_ogni_riga`, `kUnitaPdf`, `kPrezzoDueDecimali`, `kPrezzoUnoDueDecimali`,
// `codice_in_testa`.
// Guarantees: every template sees the same lines: split at line feeds, a carriage return that
// ends a line dropped, no last empty line after a final line feed.
#pragma once

#include <optional>
#include <string_view>

// The units of measure a price may follow, tried in this order (" q" with its leading blank,
// so that a "q" glued to a number is not a unit).
inline constexpr std::string_view kUnitaPdf =
    R"((?:cad|n\.?|nr|mq|mc|ml|m²|m³|m2|m3|dm²|dmq|dm2|cm²|cm2|kg| q|t|h|gg|ora|l|m))";
// An Italian amount with thousands points and two decimals, and with one or two decimals.
inline constexpr std::string_view kPrezzoDueDecimali = R"(\d{1,3}(?:\.\d{3})*,\d{2})";
inline constexpr std::string_view kPrezzoUnoDueDecimali = R"(\d{1,3}(?:\.\d{3})*,\d{1,2})";

template <class Visit>
void per_ogni_riga(std::string_view text, Visit&& visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t feed = text.find('\n', at);
        std::string_view line =
            text.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }
}

// The code a line starts with, as a reader would take it for an item's code: after the blanks,
// an item-number label ("Nr. 3") or a row number, a word of letters and digits in any case with
// at least one digit, either split by ".", "/", "-" or "_" ("1.01.2.a", "PUG2025/01.E03.021.001",
// "E-01-001") or of letters and at least two digits ("A01001"), followed by a text with a
// lower-case letter or a price. None for any other line: a title in capitals, a number, a text.
std::optional<std::string_view> codice_in_testa(std::string_view line);

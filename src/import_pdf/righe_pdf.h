// What the three PDF templates share inside the module: the line walk and the sub-patterns of
// units and prices.
//
// Owns: `per_ogni_riga`, `kUnitaPdf`, `kPrezzoDueDecimali`, `kPrezzoUnoDueDecimali`.
// Guarantees: every template sees the same lines: split at line feeds, a carriage return that
// ends a line dropped, no last empty line after a final line feed.
#pragma once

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

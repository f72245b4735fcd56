/*
 * Derives a dictionary key from an act's kind and translates it, giving no text for kinds outside
 * one fixed table.
 */
#include "conti/testi_rup.h"

#include <algorithm>

#include "i18n/i18n.h"

std::optional<std::string> key_testo_rup(std::string_view tipo) {
    if (std::find(TIPI_RUP.begin(), TIPI_RUP.end(), tipo) == TIPI_RUP.end()) return std::nullopt;
    // Past the check above, substr cannot start beyond the end and throw.
    return "dl.rup." + std::string(tipo.substr(std::string_view("rup_").size()));
}

std::optional<std::string> testo_rup(Lingua lingua, std::string_view tipo) {
    const std::optional<std::string> key = key_testo_rup(tipo);
    if (!key) return std::nullopt;
    return std::string(translate(lingua, *key));
}

std::array<std::string, 6> testi_rup(Lingua lingua) {
    std::array<std::string, 6> testi;
    // The dereference never meets an empty optional: each kind comes from the table key_testo_rup
    // searches.
    for (std::size_t i = 0; i < TIPI_RUP.size(); ++i) testi[i] = *testo_rup(lingua, TIPI_RUP[i]);
    return testi;
}

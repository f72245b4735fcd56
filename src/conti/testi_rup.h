// The standard body texts of the RUP's own acts.
//
// Owns: `TIPI_RUP`, `key_testo_rup`, `testo_rup`, `testi_rup`.
// Guarantees: exactly the six kinds of `TIPI_RUP` have a standard text (whole identifier,
// case-sensitive); the texts are those of the dictionary of the language asked for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/lingua.h"

// The RUP's kinds, in the order the act editor offers them.
inline constexpr std::array<std::string_view, 6> TIPI_RUP = {
    "rup_invito_firma",     "rup_relazione_conto_finale", "rup_riservata",
    "rup_avviso_creditori", "rup_determina_ripresa",      "rup_anac"};

// "dl.rup." and the kind without its "rup_" prefix, for the six kinds; none for any other text.
std::optional<std::string> key_testo_rup(std::string_view tipo);

// The standard text of `tipo` in `lingua`; none when the kind has no standard text.
std::optional<std::string> testo_rup(Lingua lingua, std::string_view tipo);

// The standard texts of the six kinds in `lingua`, in the order of `TIPI_RUP`.
std::array<std::string, 6> testi_rup(Lingua lingua);

/*
 * Turns an act's kind into its printed title by a linear search of a constant table, falling back
 * to the kind itself.
 */
#include "conti/tipo_atto.h"

#include <array>
#include <utility>

namespace {

// The size must change with the rows: one row too many does not compile, while one too few leaves
// an empty pair at the end without an error.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTitoli{{
    {"ordine_servizio", "Ordine di servizio"},
    {"verbale_consegna", "Verbale di consegna dei lavori"},
    {"consegna_mezzi", "Consegna o riconsegna di mezzi d'opera, aree o cave"},
    {"sospensione", "Verbale di sospensione dei lavori"},
    {"ripresa", "Verbale di ripresa dei lavori"},
    {"proroga", "Richiesta di proroga e determinazione del RUP"},
    {"verbale", "Verbale"},
    {"verbale_accertamento", "Processo verbale di accertamento o di prova"},
    {"sinistro", "Sinistro o danno a persone, animali o cose"},
    {"riserva", "Riserva iscritta dall'esecutore"},
    {"nuovi_prezzi", "Verbale di concordamento di nuovi prezzi"},
    {"perizia_variante", "Perizia di variante"},
    {"accordo_bonario", "Transazione o accordo bonario"},
    {"comunicazione", "Comunicazione"},
    {"dichiarazione_collaudo",
     "Dichiarazione sull'esito delle prescrizioni dell'organo di collaudo"},
    {"giornale", "Giornale dei lavori"},
}};

}  // namespace

std::string titolo_tipo_atto(std::string_view tipo) {
    for (const auto& [chiave, titolo] : kTitoli) {
        if (chiave == tipo) return std::string(titolo);
    }
    // With no match the input comes back unchanged: "rup_anac" prints as "rup_anac", and an empty
    // kind gives an empty title.
    return std::string(tipo);
}

// The lettered index of the two final bundles of a public work: the annexes to the final account
// and the documents for the tester, built from the records of a bill's project.
//
// Owns: `TipoFascicolo`, `DocumentoFascicolo`, `VoceFascicolo`, `Fascicolo`, the item tables
// `VOCI_CONTO_FINALE` and `VOCI_COLLAUDO`, the filing letters of every source,
// `build_indice_fascicolo`, `voce_allegato_valida` and `lettera_collaudo`.
// Guarantees: (1) the builder only reads, under the caller's hold of the `Db` lock, and keeps no
// state; (2) every item of the bundle's table is present, in table order, even without
// documents; the summary is always the first document of its item; (3) every text the builder
// writes is fixed Italian, whatever the document language; dates through `format_data_it`,
// amounts through `format_importo` in Italian; (4) a database error of any read, the two date
// look-ups of the summary included, ends the build with that error: nothing is read as a
// default.
#pragma once

#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"

enum class TipoFascicolo { ContoFinale, Collaudo };

// One document listed under an item.
struct DocumentoFascicolo {
    std::string fonte;        // "Atto di direzione lavori", "Certificato", "Allegato del progetto",
                              // "Contabilità", "Direzione lavori" or "Tarvomelin"
    std::string titolo;       // the kind of document
    std::string oggetto;      // what identifies it; may be empty
    std::string descrizione;  // free text, lines separated by line feeds; may be empty
    std::optional<std::string> data;  // as stored
    bool esterno = false;             // a stored attachment, to be copied into the bundle
};

// One lettered item with its documents.
struct VoceFascicolo {
    std::string lettera;
    std::string titolo;  // Italian, with the suffix of the items supplied by others
    std::vector<DocumentoFascicolo> documenti;
};

// The whole index of one bundle.
struct Fascicolo {
    std::string progetto_nome;
    std::string computo_titolo;
    std::vector<VoceFascicolo> voci;
    IntestazioneDocumento intestazione;
    std::optional<std::string> data_chiusura;  // the last statement's date, as stored
};

// One row of an item table.
struct VoceTabella {
    std::string_view lettera;
    std::string_view titolo;
    bool fornita_da_altri = false;  // the works director does not produce it
};

extern const std::array<VoceTabella, 12> VOCI_CONTO_FINALE;
extern const std::array<VoceTabella, 15> VOCI_COLLAUDO;

// The suffix of the tester's items that others supply.
inline constexpr std::string_view kSuffissoAltri =
    " \u2014 da fornire a cura della stazione appaltante, dell'esecutore o del fornitore";

// The final-account letter equal to `voce`, or none (exact comparison: "A" and "j" give none).
std::optional<std::string_view> voce_allegato_valida(std::string_view voce);

// The tester's letter of an attachment filed under the final-account letter `lettera`; any text
// that is not one of the twelve letters gives "e".
std::string_view lettera_collaudo(std::string_view lettera);

// The letter under which an act of kind `tipo` is filed in the bundle, or none when the bundle
// does not list it (exact, case-sensitive comparison).
std::optional<std::string_view> lettera_atto(std::string_view tipo, TipoFascicolo tipo_fascicolo);

// Builds the index of the bill `computo_id` for the bundle `tipo`. Failures: NotFound "computo
// <id>" or "progetto <id>"; the Db error of any read.
Result<Fascicolo> build_indice_fascicolo(sqlite3* conn, std::string_view computo_id,
                                         TipoFascicolo tipo);

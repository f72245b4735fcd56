// The printed rows of a project's bills, as the documents receive them.
//
// Owns: `RigaStampa`, `ComputoStampa`, `DatiProgetto`, the printed-rows query, `map_riga_stampa`
// and `load_computi_qe`.
// Guarantees: (1) the loaders only read, on the caller's locked connection; (2) a missing
// project is the NotFound error "progetto <id>"; a failing statement, step or column (a NULL
// quantity, price or labour share, a non-integer safety flag) is the Db error and no partial
// record is returned.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/rows.h"
#include "export/documento.h"

// One printed row of a bill, in the columns' order of the printed-rows query.
struct RigaStampa {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0;
    double prezzo_unitario = 0;
    std::optional<std::string> capitolo;
    double incidenza_mdo = 0;
    bool sicurezza = false;
    std::optional<double> iva;
    // The price list of the row's item: its name, followed by its year unless the name already
    // ends with it; none for a row not linked to an item of an existing list.
    std::optional<std::string> prezzario;
    std::optional<std::string> sic_voce;
};

// One bill of the quadro economico with its printed rows.
struct ComputoStampa {
    std::string titolo;
    std::vector<RigaStampa> righe;
};

// The bills of a project that count in the quadro economico (`nel_qe` = 1), by position then
// title, each with its rows in position order; and the project's data the documents print.
struct DatiProgetto {
    std::string nome;
    std::vector<ComputoStampa> computi;
    IntestazioneDocumento intestazione;
    std::optional<std::string> committente;
    std::optional<std::string> luogo;
    double iva_default = 0;
    bool split_payment = false;
};

// The printed-rows query of one bill (?1 = the bill's id).
extern const char* const kQueryRigheStampa;

// Maps one row of the printed-rows query by column position. `sic_voce` that cannot be read
// counts as absent; every other unreadable column is the Db error.
Result<RigaStampa> map_riga_stampa(const db::Row& row);

// Loads the project `project_id` with its bills in the quadro economico. NotFound "progetto
// <id>" for an unknown project.
Result<DatiProgetto> load_computi_qe(sqlite3* conn, std::string_view project_id);

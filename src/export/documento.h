// The shared data of every document: the loaders by identifier, the identifying header, the
// document language and the row mappers of the accounting documents.
//
// Owns: `IntestazioneDocumento`, `StatoEmesso`, `RiepilogoCapitolo`, `RigaContabile` and the
// functions that make them; `format_importo_it`.
// Guarantees: (1) a missing project, bill or progress statement is the NotFound error "progetto ",
// "computo " or "sal " followed by the identifier exactly as given; every other failure is the
// Db error, never a not-found or a default; (2) `resolve_doc_lang` and
// `build_intestazione_documento` never fail: every path ends in one of the five codes, Italian
// by default; (3) nothing here locks the `Db` or keeps state: the caller holds the lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_progetti.h"
#include "db/rows.h"

// The identifying header of a document, built from one project. It holds neither the project's
// name nor its identifier. Texts are copied unchanged: absent stays absent, empty stays empty.
struct IntestazioneDocumento {
    std::optional<std::string> ente;
    std::optional<std::string> committente;  // the project's client
    std::optional<std::string> oggetto;
    std::optional<std::string> cup;
    std::optional<std::string> cig;
    std::optional<std::string> rup;
    std::optional<std::string> dl;  // the project's technician, as works director
    std::optional<std::string> esecutore;
    std::optional<std::string> luogo;  // the project's location
    std::string lingua = "it";         // "it", "en", "fr", "de" or "sl"
};

// One issued progress statement in a history list; `importo` is rounded to cents.
struct StatoEmesso {
    std::int64_t numero = 0;
    std::optional<std::string> data;
    double importo = 0.0;
};

// One line of the summary by chapter of a progress statement; `importo` is rounded to cents.
struct RiepilogoCapitolo {
    std::string capitolo;
    std::int64_t righe = 0;
    double importo = 0.0;
};

// Five values of one accounting row. The two numbers are the fourth and fifth columns of the
// caller's query, taken unrounded: price then executed quantity for the accounts register and
// the final account, quantity then unit price for a quote seeded from a bill.
struct RigaContabile {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double primo = 0.0;
    double secondo = 0.0;
    // The register's and the final account's rows only: the row's contract quantity and whether
    // its bill is a lump-sum one (not read by `read_riga_contabile`).
    double qta_totale = 0.0;
    bool a_corpo = false;
};

// The two-letter document language of `project`: its own `doc_lang` when that is not blank
// (a code other than the five gives "it"), else the interface language stored in "ui_lang",
// else "it". A failed read of the setting counts as absent.
std::string resolve_doc_lang(sqlite3* conn, const Project& project);

// The header of `project`'s documents, with `lingua` from `resolve_doc_lang`. Never fails.
IntestazioneDocumento build_intestazione_documento(sqlite3* conn, const Project& project);

// Reads every row of `rows` (columns: number INTEGER, date TEXT or NULL, amount) into the list,
// in row order. The first unreadable value ends the reading with its Db error; nothing partial
// is returned.
Result<std::vector<StatoEmesso>> collect_stati_emessi(db::Rows& rows);

// Likewise for the chapter summary (columns: chapter TEXT, count INTEGER, amount).
Result<std::vector<RiepilogoCapitolo>> collect_riepilogo_capitoli(db::Rows& rows);

// The next row of `rows` (columns: code, description, unit, two numbers; later columns are not
// read), none at the end, or the Db error of the step or of an unreadable value.
Result<std::optional<RigaContabile>> read_riga_contabile(db::Rows& rows);

// The amount with "." for thousands and "," for decimals, whatever the document language:
// 1234567.891 gives "1.234.567,89", -0.004 gives "-0,00", NaN gives "0,00".
std::string format_importo_it(double x);

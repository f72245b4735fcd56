// The contract of a project: the bills that form it (lump-sum and measured alike), the
// statements that run over all of them in one numbering, and the day-work those statements book.
//
// Owns: `ComputoDelContratto`, `computi_del_contratto`, `StatoPrecedente`, `stati_precedenti`,
// `RegolaEconomia`, `prezzo_economia`, `ListaEconomiaSal`, `load_economie_sal`,
// `totale_economie`, `economie_nei_sal`, `maturato_stato` and `calc_recupero_contratto`.
// Guarantees: (1) a contract bill varied by a perizia gives way to its variant: the contract is
// made of the bills marked as such that no other bill varies; (2) a statement of the contract
// follows the latest statement of the project below it; one made before the contract took every
// bill follows the latest of each bill's account, so that a project whose bills kept their own
// statements deducts each of them once; (3) a day-work list is booked by one statement only,
// the last of the project while its certificate is not issued, and stays with an issued one;
// (4) day-work follows the works-accounting rule, unit prices kept unrounded and each line's
// amount rounded to cents; (5) what was paid is read from the ledger, never worked out again;
// (6) the readers only read; `economie_nei_sal` writes inside the caller's transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/dati_sal.h"
#include "core/app_error.h"
#include "db/records_progetti.h"

// A bill of the contract, in the project's order of bills.
struct ComputoDelContratto {
    std::string id;
    std::string titolo;
    bool a_corpo = false;
};

// The bills of the contract of `project_id` (guarantee 1); none when no bill is marked.
Result<std::vector<ComputoDelContratto>> computi_del_contratto(sqlite3* conn,
                                                               std::string_view project_id);

// A statement a later one follows: its id, its number and, when it is gone (deleted, or missing
// from a restored copy), the works its issued certificate paid.
struct StatoPrecedente {
    std::optional<std::string> id;
    std::int64_t numero = 0;
    std::optional<double> maturato_pagato;  // from the ledger, when its certificate is issued
};

// The statements a contract statement numbered `numero` of `project_id` follows (guarantee 2):
// an issued certificate whose statement is gone counts in its place when it is the latest.
// With `solo_presenti`, the statements there alone, whose rows a new statement carries on.
Result<std::vector<StatoPrecedente>> stati_precedenti(sqlite3* conn, std::string_view project_id,
                                                      std::int64_t numero,
                                                      bool solo_presenti = false);

// The works to date of the statement `sal_id` net of the discount, its day-work included: what
// its certificate pays before the retention.
Result<double> maturato_stato(sqlite3* conn, std::string_view sal_id);

// The works to date of the statements `precedenti`, each from the ledger when issued.
Result<double> maturato_precedenti(sqlite3* conn, const std::vector<StatoPrecedente>& precedenti);

// The rule of day-work amounts: the tender discount, the overheads and the profit, per cent.
struct RegolaEconomia {
    double ribasso_pct = 0.0;
    double spese_generali_pct = 15.0;
    double utile_pct = 10.0;
};

RegolaEconomia regola_economia(const Project& project);

// The unit price of a day-work item of kind `tipo` at `tariffa`: a material at its list price
// less the discount; labour, transport and hire at the tariff plus overheads and profit (profit
// on tariff plus overheads), the discount taken on overheads and profit only. Not rounded.
double prezzo_economia(std::string_view tipo, double tariffa, const RegolaEconomia& regola);

// One day-work line as a statement prints it.
struct RigaEconomiaSal {
    std::string tipo;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double tariffa = 0.0;  // as typed in the list
    double prezzo = 0.0;   // `prezzo_economia`, not rounded
    double importo = 0.0;  // qty × prezzo, rounded to cents
};

// One day-work list booked by a statement.
struct ListaEconomiaSal {
    std::string id;
    std::string titolo;
    std::optional<std::string> data;
    std::int64_t sal_numero = 0;  // the statement that booked it
    std::vector<RigaEconomiaSal> righe;
    double importo = 0.0;  // the sum of its lines
};

// The day-work lists of `project` booked by its contract statements numbered up to `numero`, by
// statement, date and list order.
Result<std::vector<ListaEconomiaSal>> load_economie_sal(sqlite3* conn, const Project& project,
                                                        std::int64_t numero);

// The sum of the lists' amounts, rounded to cents.
double totale_economie(const std::vector<ListaEconomiaSal>& liste);

// Books the day-work lists of `project_id` into its last statement when that is a contract
// statement whose certificate is not issued: every list dated up to its day and booked by no
// statement there; lists it booked that are now dated after its day go back to waiting.
Status economie_nei_sal(sqlite3* conn, std::string_view project_id);

// The recovery of the advance on the contract statement `sal` of `project`: every issued
// certificate of the project with its ledger figures, the open contract statements worked out
// from their rows; the advance is the one a certificate granted, else `anticipazione_pct` of the
// contract under the discount.
// `noto`, when the caller has worked them out already, are the statement's own figures: its
// works to date, those of the statements it follows, and its contract under the discount.
struct FigureDelSal {
    double maturato = 0.0;
    double precedente = 0.0;
    double contratto = 0.0;
};
Result<RecuperoAnticipazione> calc_recupero_contratto(
    sqlite3* conn, const Sal& sal, const Project& project,
    const std::optional<FigureDelSal>& noto = std::nullopt);

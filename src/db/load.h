// Records loaded by identifier, and the few reads and writes of records that several modules
// above the database need.
//
// Owns: `load_project`, `load_computo`, `project_id_of_computo`, `load_sal`, `load_sal_di_riga`,
// `load_qe_somma`, `load_riga_di_misura`, `load_riga_computo`, `load_righe_computo`,
// `visit_righe_computo`, `load_prezzario`, `collect_prezzari`, `load_voce_prezzo`, `load_sal_ids`,
// `next_posizione`, `fattori_misura`, `recalc_qty_riga`, `sum_importi_per_aliquota`,
// `load_righe_per_sal`, `load_subappalti`, `load_quote_subappalto`, `load_analisi`,
// `load_componenti` and `load_allegato`. Guarantees: (1)
// a missing record is the NotFound error of its entity ("progetto ", "computo ", "sal ", "riga sal
// ", "somma ", "misura ", "riga ", "prezzario ", "voce ", "analisi ", "allegato ") followed by the
// identifier exactly as given; every other failure is the Db error, never a not-found or a default;
// (2) nothing here takes the `Db` lock or opens a transaction: the caller holds the lock, so a
// position taken by `next_posizione` and the INSERT that uses it cannot interleave with another
// creation.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "db/records_contabilita.h"
#include "db/records_prezzari.h"
#include "db/records_progetti.h"
#include "db/records_vari.h"
#include "db/rows.h"
#include "importi/importi.h"

// The price list `id` with its item count. No row: NotFound "prezzario <id>".
Result<Prezzario> load_prezzario(sqlite3* conn, std::string_view id);

// The price lists of `query` (PREZZARIO_SELECT continued by the caller) run with `params`, in
// query order; the first row that cannot be read ends the list with its error.
Result<std::vector<Prezzario>> collect_prezzari(sqlite3* conn, std::string_view query,
                                                std::initializer_list<db::Param> params);

// The price-list item `id` with its list's name. No row: NotFound "voce <id>".
Result<VocePrezzo> load_voce_prezzo(sqlite3* conn, std::string_view id);

// The attachment `id`. No row: NotFound "allegato <id>".
Result<Allegato> load_allegato(sqlite3* conn, std::string_view id);

// The price analysis `id`. No row: NotFound "analisi <id>".
Result<Analisi> load_analisi(sqlite3* conn, std::string_view id);

// The technical report `id`. No row: NotFound "relazione <id>".
Result<Relazione> load_relazione(sqlite3* conn, std::string_view id);

// The components of the analysis `analisi_id`, in `posizione` order.
Result<std::vector<AnalisiComponente>> load_componenti(sqlite3* conn, std::string_view analisi_id);

// The project `id` ("SELECT * FROM projects WHERE id = ?1"). No row: NotFound "progetto <id>".
Result<Project> load_project(sqlite3* conn, std::string_view id);

// The bill `id`. No row: NotFound "computo <id>".
Result<Computo> load_computo(sqlite3* conn, std::string_view id);

// The project of the bill `computo_id`, by one query. No row: NotFound "computo <id>".
Result<std::string> project_id_of_computo(sqlite3* conn, std::string_view computo_id);

// The progress statement `id` with its amount (the sum of its rows' amounts, rounded to cents;
// 0 for a statement without rows). No row: NotFound "sal <id>". Needs the SQL function `imp`.
Result<Sal> load_sal(sqlite3* conn, std::string_view id);

// The additional sum `id` of a quadro economico. No row: NotFound "somma <id>".
Result<QeSomma> load_qe_somma(sqlite3* conn, std::string_view id);

// The bill row that holds the measurement line `id`. No line: NotFound "misura <id>".
Result<std::string> load_riga_di_misura(sqlite3* conn, std::string_view id);

// The progress statement that holds the statement row `id`. No row: NotFound "riga sal <id>".
Result<std::string> load_sal_di_riga(sqlite3* conn, std::string_view id);

// The bill row `id` with its measurement count. No row: NotFound "riga <id>".
Result<RigaComputo> load_riga_computo(sqlite3* conn, std::string_view id);

// Every row of the bill `computo_id`, in `posizione` order (empty for an unknown bill).
Result<std::vector<RigaComputo>> load_righe_computo(sqlite3* conn, std::string_view computo_id);

// The same rows handed one at a time to `each`, after `start` has been told how many there are
// (so a caller can size its output once). The first failure ends the reading with its error.
Status visit_righe_computo(sqlite3* conn, std::string_view computo_id,
                           const std::function<void(std::size_t count)>& start,
                           const std::function<void(RigaComputo&&)>& each);

// The largest `posizione` of the records of `table` whose `column` equals `parent_id`, plus 1;
// 0 for an empty list (or one whose positions are all NULL). Gaps are not reused. `table` and
// `column` are fixed names of the caller's code; a name that is not a plain lower-case SQL
// identifier is refused (Other) before any SQL is built. A non-integer maximum is a Db error.
Result<std::int64_t> next_posizione(sqlite3* conn, std::string_view table, std::string_view column,
                                    std::string_view parent_id);

// The factors of a stored measurement line, for `calc_quantita_misura`.
inline FattoriMisura fattori_misura(const Misura& m) {
    return {m.parti, m.lung, m.larg, m.hpeso, m.negativo};
}

// Stores as the quantity of the bill row `riga_id` the exact decimal sum of its lines' partials
// (each at three decimals, `calc_quantita_misura`; `somma_quantita`, from 0; 0 without lines), so
// that the printed partials add up to the printed quantity, and answers it. A sum that is not
// finite is refused with `kQuantitaNonFinita` (Other) before anything is stored: an infinite
// quantity would make every amount of the project unreadable. Failure: that refusal or the Db
// error; the row keeps its quantity.
Result<double> recalc_qty_riga(sqlite3* conn, std::string_view riga_id);

inline constexpr std::string_view kQuantitaNonFinita =
    "la quantità calcolata non è un numero finito: controlla i fattori della misura";

// A rate in percent and the taxable amount at that rate in euro.
using ImponibileAliquota = std::pair<double, double>;

// The per-rate list of `project_id`: each rate as stored and the sum of the rows' amounts
// (`imp`, each rounded to cents) rounded to cents. Only bills with `nel_qe` = 1 count; rates are
// grouped by exact equality and come in ascending order; a rate whose taxable amount is 0 is
// left out. Needs `imp`.
Result<std::vector<ImponibileAliquota>> sum_importi_per_aliquota(sqlite3* conn,
                                                                 std::string_view project_id);

// One bill row as a progress statement copies it.
struct RigaPerSal {
    std::string id;
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double prezzo_unitario = 0.0;  // INTEGER or REAL storage
    double qty = 0.0;              // INTEGER or REAL storage
    std::int64_t posizione = 0;
};

// Collects the rows of a running query that selects, in this order, `id`, `codice`,
// `descrizione`, `um`, `prezzo_unitario`, `qty` and `posizione` of `righe_computo`. The first
// row that cannot be read ends the list with its Db error; no partial list is returned.
Result<std::vector<RigaPerSal>> load_righe_per_sal(db::Rows& rows);

// The project and the bill a progress statement belongs to.
struct SalIds {
    std::string project_id;
    std::string computo_id;
};

// The ids of the statement `sal_id` through its bill; none when the statement or its bill does
// not exist. A failing query is the Db error, which a caller that only registers a document may
// treat as none.
Result<std::optional<SalIds>> load_sal_ids(sqlite3* conn, std::string_view sal_id);

// Collects the subcontracts of a running query that selects `SUBAPPALTO_COLUMNS` (db/readers.h)
// in that order, mapped by `read_subappalto`. The first row that cannot be read ends the list
// with its Db error.
Result<std::vector<Subappalto>> load_subappalti(db::Rows& rows);

// One bill row entrusted to a subcontract, with its share in percent as stored (not clamped).
struct QuotaVoce {
    std::string riga_id;
    double quota_pct = 0.0;
};

// Collects the rows of a running query that selects `riga_id` and `quota_pct` of
// `subappalto_voci`, in query order. A NULL in either column is a Db type error.
Result<std::vector<QuotaVoce>> load_quote_subappalto(db::Rows& rows);

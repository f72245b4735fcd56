// Bringing an older archive up to date: the ordered migrations and the two search upkeeps.
//
// Owns: the list M1..M71, the item-code search upkeep (mark "codice_norm_version" = "5") and
// the analyses' full-text upkeep (mark "indice_analisi" = "1").
// Guarantees: (1) every step is harmless on an up-to-date file: a migration whose column or
// object exists fails with "duplicate column name" / "already exists" and is skipped silently;
// (2) any other failure of a migration (a locked or failing file) is written to standard error
// and the next migration runs; (3) a mark is stored only after its whole stage succeeded, so a
// stage that failed runs again at the next start; (4) none of the stages can stop start-up.
// All of them run on a connection nobody else uses yet (start-up, before the `Db` exists).
#pragma once

#include <sqlite3.h>

#include <span>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace db {

struct Migration {
    int number;            // the n of "M<n>" in the schema Parts' Origin column
    std::string_view sql;  // one statement
};

// M1..M71, in order.
std::span<const Migration> migrations();

// The migration that ties the payment certificates recorded before the register kept the
// statement's identity to their statement; a restore of an older copy runs it too.
inline constexpr std::string_view kCertificatiAlSal =
    "UPDATE documenti_emessi SET sal_id = (SELECT s.id FROM sal s WHERE "
    "s.computo_id = documenti_emessi.computo_id AND s.created_at <= documenti_emessi.created_at "
    "AND (documenti_emessi.sal_numero IS NULL OR s.numero = documenti_emessi.sal_numero) "
    "ORDER BY s.numero DESC LIMIT 1) WHERE sal_id IS NULL AND tipo IN ('Stato di avanzamento', "
    "'Stato di avanzamento (lavori privati)')";

// True when a failed migration's message says that its column or object is already there.
bool is_already_there(std::string_view message);

// Stage 1: runs every migration alone, outside any transaction.
void run_migrations(sqlite3* conn);

// The normalising expression of a code: lower() of coalesce(c,'') with ".", " ", "-", "/" and
// "_" removed, as SQL text over the column or value `c` ("codice", "new.codice").
std::string codice_norm_expression(std::string_view c);

// Stage 2 without its report: the Db error of the first failing step, or success.
Status codice_norm_upkeep(sqlite3* conn);
// Stage 2 as start-up runs it: a failure is written to standard error and start-up goes on.
void run_codice_norm_upkeep(sqlite3* conn);

// Stage 3 without its report.
Status analisi_fts_upkeep(sqlite3* conn);
// Stage 3 as start-up runs it.
void run_analisi_fts_upkeep(sqlite3* conn);

}  // namespace db

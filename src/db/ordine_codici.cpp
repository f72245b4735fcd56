#include "db/ordine_codici.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "db/app_meta.h"
#include "db/migrations.h"
#include "db/sqlite.h"

namespace db {
namespace {

// The rule of the keys: a new rule empties every key, to be filled again by it.
constexpr std::string_view kVersione = "1";
constexpr std::string_view kChiaveVersione = "ordine_codici_version";

}  // namespace

Status ordine_codici_upkeep(sqlite3* conn) {
    if (Status added = exec(conn, "ALTER TABLE voci_prezzo ADD COLUMN codice_ord BLOB");
        !added && !is_already_there(added.error().cause))
        return added;
    TRY(exec(conn,
             "CREATE INDEX IF NOT EXISTS idx_voci_ordine_codice "
             "ON voci_prezzo(prezzario_id, codice_ord);\n"
             "CREATE INDEX IF NOT EXISTS idx_voci_ordine_da_fare ON voci_prezzo(prezzario_id) "
             "WHERE codice_ord IS NULL AND codice IS NOT NULL;\n"
             "CREATE TRIGGER IF NOT EXISTS voci_ordine_au AFTER UPDATE OF codice ON voci_prezzo\n"
             "WHEN old.codice IS NOT new.codice BEGIN\n"
             "  UPDATE voci_prezzo SET codice_ord = NULL WHERE rowid = new.rowid;\n"
             "END;"));
    const auto version = TRY(get_meta(conn, kChiaveVersione));
    if (version && *version == kVersione) return {};
    TRY(exec(conn, "UPDATE voci_prezzo SET codice_ord = NULL WHERE codice_ord IS NOT NULL"));
    return set_meta(conn, kChiaveVersione, kVersione);
}

void run_ordine_codici_upkeep(sqlite3* conn) {
    if (Status done = ordine_codici_upkeep(conn); !done)
        std::fprintf(stderr, "ordine dei codici non disponibile, elenchi ordinati per intero: %s\n",
                     done.error().cause.c_str());
}

Result<std::int64_t> riempi_chiavi_codice(sqlite3* conn, std::string_view prezzario_id,
                                          std::int64_t massimo,
                                          std::chrono::steady_clock::duration tempo) {
    // A few thousand items per statement: a statement keeps in memory the former content of
    // every page it changes (its own journal, with temporary files in memory), so one over a
    // list of hundreds of thousands of items would hold most of the list's pages twice. Work
    // bounded by time goes a few dozen items a statement, the time read between them.
    const bool timed = tempo != std::chrono::steady_clock::duration::max();
    const std::int64_t kPerIstruzione = timed ? 32 : 4096;
    const auto start = std::chrono::steady_clock::now();
    Statement fill = TRY(Statement::prepare(
        conn,
        "UPDATE voci_prezzo SET codice_ord = chiave_ordine_codice(codice) WHERE rowid IN "
        "(SELECT rowid FROM voci_prezzo INDEXED BY idx_voci_ordine_da_fare "
        "WHERE prezzario_id = ?1 AND codice_ord IS NULL AND codice IS NOT NULL LIMIT ?2)"));
    std::int64_t riempite = 0;
    while (riempite < massimo) {
        const std::int64_t lotto = std::min(kPerIstruzione, massimo - riempite);
        fill.bind(1, prezzario_id).bind(2, lotto);
        TRY(fill.run());
        TRY(fill.reset());
        const std::int64_t fatte = sqlite3_changes(conn);
        riempite += fatte;
        if (fatte < lotto || (timed && std::chrono::steady_clock::now() - start >= tempo)) break;
    }
    return riempite;
}

Result<bool> chiavi_codice_complete(sqlite3* conn, std::string_view prezzario_id) {
    Statement missing = TRY(Statement::prepare(
        conn,
        "SELECT 1 FROM voci_prezzo INDEXED BY idx_voci_ordine_da_fare "
        "WHERE prezzario_id = ?1 AND codice_ord IS NULL AND codice IS NOT NULL LIMIT 1"));
    missing.bind(1, prezzario_id);
    return !TRY(missing.step());
}

}  // namespace db

#include "db/ordine_codici.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "db/app_meta.h"
#include "db/migrations.h"
#include "db/ordering.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"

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
             "ON voci_prezzo(prezzario_id, codice_ord) WHERE codice_ord IS NOT NULL;\n"
             "CREATE INDEX IF NOT EXISTS idx_voci_ordine_da_fare ON voci_prezzo(prezzario_id) "
             "WHERE codice_ord IS NULL AND codice IS NOT NULL;\n"
             "CREATE TRIGGER IF NOT EXISTS voci_ordine_au AFTER UPDATE OF codice ON voci_prezzo\n"
             "WHEN old.codice IS NOT new.codice BEGIN\n"
             "  UPDATE voci_prezzo SET codice_ord = NULL WHERE rowid = new.rowid;\n"
             "END;\n"
             // A code changed empties its key through the trigger above, whose update of the key
             // reaches the second trigger below: the bound goes whatever order they run in.
             "CREATE TABLE IF NOT EXISTS voci_ordine_prime (\n"
             "  prezzario_id TEXT PRIMARY KEY,\n"
             "  fino_a BLOB NOT NULL\n"
             ");\n"
             "CREATE TRIGGER IF NOT EXISTS voci_ordine_prime_ai AFTER INSERT ON voci_prezzo\n"
             "WHEN new.codice IS NOT NULL AND new.codice_ord IS NULL BEGIN\n"
             "  DELETE FROM voci_ordine_prime WHERE prezzario_id = new.prezzario_id;\n"
             "END;\n"
             "CREATE TRIGGER IF NOT EXISTS voci_ordine_prime_au\n"
             "AFTER UPDATE OF codice, codice_ord, prezzario_id ON voci_prezzo\n"
             "WHEN new.codice IS NOT NULL AND new.codice_ord IS NULL BEGIN\n"
             "  DELETE FROM voci_ordine_prime WHERE prezzario_id = new.prezzario_id;\n"
             "END;"));
    const auto version = TRY(get_meta(conn, kChiaveVersione));
    if (version && *version == kVersione) return {};
    TRY(exec(conn, "UPDATE voci_prezzo SET codice_ord = NULL WHERE codice_ord IS NOT NULL"));
    return set_meta(conn, kChiaveVersione, kVersione);
}

void run_ordine_codici_upkeep(sqlite3* conn) {
    if (Status done = ordine_codici_upkeep(conn); !done) {
        std::fprintf(stderr, "ordine dei codici non disponibile, elenchi ordinati per intero: %s\n",
                     done.error().cause.c_str());
        return;
    }
    // An older file's lists get their first pages' places now, before any page asks for one:
    // until a list's last item is placed, a page beyond them sorts the whole list.
    poni_prime_voci(conn);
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

namespace {

// The list's first `prime` items with a code placed in code order, and the key of the last one
// written as its bound when there were that many. Inside the caller's transaction.
Status poni_prime(sqlite3* conn, const std::string& id, std::int64_t prime) {
    // The codes read from the index that holds them, in its byte order, and the first `prime` in
    // code order kept in a heap whose top is the last of them: when the list's codes are written
    // alike (padded with zeros), the byte order is nearly the code order, and each later code
    // costs one comparison with the top.
    Statement first = TRY(Statement::prepare(
        conn,
        "SELECT rowid, codice FROM voci_prezzo INDEXED BY idx_voci_prezzario_codice "
        "WHERE prezzario_id = ?1 AND codice IS NOT NULL"));
    first.bind(1, id);
    struct Prima {
        std::string codice;
        std::int64_t rowid = 0;
    };
    const auto prima_di = [](const Prima& a, const Prima& b) {
        return compare_codici(a.codice, b.codice) < 0;
    };
    std::vector<Prima> heap;
    heap.reserve(static_cast<std::size_t>(prime));
    // A code holding a 0 byte may sort apart by its key (`chiave_ordine_codice`): such a list gets
    // no bound, its first pages sorted whole as before.
    bool sicuro = true;
    while (TRY(first.step())) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(first.get(), 1));
        const std::string_view code(text == nullptr ? "" : text,
                                    static_cast<std::size_t>(sqlite3_column_bytes(first.get(), 1)));
        sicuro = sicuro && code.find('\0') == std::string_view::npos;
        const std::int64_t rowid = sqlite3_column_int64(first.get(), 0);
        if (static_cast<std::int64_t>(heap.size()) < prime) {
            heap.push_back({std::string(code), rowid});
            std::push_heap(heap.begin(), heap.end(), prima_di);
        } else if (!heap.empty() && compare_codici(code, heap.front().codice) < 0) {
            std::pop_heap(heap.begin(), heap.end(), prima_di);
            heap.back() = {std::string(code), rowid};
            std::push_heap(heap.begin(), heap.end(), prima_di);
        }
    }
    std::vector<std::int64_t> rowids;
    for (const Prima& p : heap) rowids.push_back(p.rowid);
    // In the table's order, so that the rows rewritten lie together.
    std::sort(rowids.begin(), rowids.end());
    const std::string last = heap.empty() ? std::string() : heap.front().codice;
    first = Statement();
    Statement place =
        TRY(Statement::prepare(conn,
                               "UPDATE voci_prezzo SET codice_ord = chiave_ordine_codice(codice) "
                               "WHERE rowid = ?1 AND codice_ord IS NULL"));
    for (const std::int64_t rowid : rowids) {
        place.bind(1, rowid);
        TRY(place.run());
        TRY(place.reset());
    }
    if (!sicuro || static_cast<std::int64_t>(rowids.size()) < prime) return {};
    Statement bound = TRY(Statement::prepare(
        conn, "INSERT OR REPLACE INTO voci_ordine_prime (prezzario_id, fino_a) VALUES (?1, ?2)"));
    const std::string key = chiave_ordine_codice(last);
    bound.bind(1, id);
    if (sqlite3_bind_blob64(bound.get(), 2, key.data(), key.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        return fail(last_error(conn));
    return bound.run();
}

}  // namespace

void poni_prime_voci(sqlite3* conn, std::int64_t prime) {
    Result<std::vector<std::string>> ids = query_all(
        conn,
        "SELECT id FROM prezzari p WHERE NOT EXISTS (SELECT 1 FROM voci_ordine_prime o "
        "WHERE o.prezzario_id = p.id) AND EXISTS (SELECT 1 FROM voci_prezzo INDEXED BY "
        "idx_voci_ordine_da_fare WHERE prezzario_id = p.id AND codice_ord IS NULL AND codice IS "
        "NOT NULL)",
        {}, [](const Row& row) { return get_text(row, 0); });
    if (!ids) {
        std::fprintf(stderr, "prime voci non poste in ordine: %s\n", ids.error().cause.c_str());
        return;
    }
    for (const std::string& id : *ids) {
        Status done = [&]() -> Status {
            Transaction tx = TRY(Transaction::begin(conn));
            TRY(poni_prime(conn, id, prime));
            return tx.commit();
        }();
        if (!done)
            std::fprintf(stderr, "prime voci non poste in ordine per %s: %s\n", id.c_str(),
                         done.error().cause.c_str());
    }
}

Result<std::optional<std::string>> prime_voci_poste(sqlite3* conn, std::string_view prezzario_id) {
    Statement bound = TRY(
        Statement::prepare(conn, "SELECT fino_a FROM voci_ordine_prime WHERE prezzario_id = ?1"));
    bound.bind(1, prezzario_id);
    if (!TRY(bound.step())) return std::optional<std::string>();
    const auto* key = static_cast<const char*>(sqlite3_column_blob(bound.get(), 0));
    return std::optional<std::string>(std::string(
        key == nullptr ? "" : key, static_cast<std::size_t>(sqlite3_column_bytes(bound.get(), 0))));
}

}  // namespace db

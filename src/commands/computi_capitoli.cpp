/*
 * Deletes the rows of a bill and changes their order, alone or by whole chapters. Each command
 * reads its arguments, takes the `Db` lock and keeps it until it returns, so what it reads still
 * holds when it writes. The deletion runs its refusals before it opens a transaction. A row moves
 * by trading positions with a neighbour found in SQL, while a chapter moves by loading all the
 * bill's rows, grouping them in memory and numbering them again. Both moves compare normalised
 * chapter keys, never the stored chapter text.
 */
#include "commands/computi_capitoli.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "crono/legami.h"
#include "db/capitolo.h"
#include "db/db.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "export/guardia_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/rifiuti.h"

namespace {

// `chiave` holds the normalised key, not the column's text, because `cerca_vicina` compares it
// with the SQL function of the same name.
struct PosizioneRiga {
    std::string computo_id;
    std::int64_t posizione = 0;
    std::string chiave;
};

// The bill, position and chapter key of row `id`; NotFound "riga <id>" without it.
Result<PosizioneRiga> leggi_posizione(sqlite3* conn, const std::string& id) {
    db::Statement read = TRY(db::Statement::prepare(
        conn,
        "SELECT computo_id, posizione, COALESCE(capitolo,'') FROM righe_computo WHERE id=?1"));
    db::Rows rows = TRY(db::bind_one_param(read, id));
    const std::optional<db::Row> row = TRY(rows.next());
    if (!row) return fail(AppError::not_found("riga", id));
    PosizioneRiga riga;
    riga.computo_id = TRY(db::get_text(*row, 0));
    riga.posizione = TRY(db::get_i64(*row, 1));
    riga.chiave = std::string(chiave_capitolo(std::string_view(TRY(db::get_text(*row, 2)))));
    return riga;
}

struct Vicina {
    std::string id;
    std::int64_t posizione = 0;
};

// The nearest row of the same chapter above (`up`) or below; none at the chapter's edge. The
// comparisons are strict, so a row sharing the exact position is not a neighbour.
Result<std::optional<Vicina>> cerca_vicina(sqlite3* conn, const PosizioneRiga& riga, bool up) {
    // `chiave_capitolo` must be registered on this connection as an SQL function, or the prepare
    // fails. Rows of other chapters in between are skipped: with A at 0, B at 1 and A at 3, the
    // row at 3 moving up finds the one at 0.
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, up ? "SELECT id, posizione FROM righe_computo\n"
                                              "         WHERE computo_id=?1 AND posizione<?2 AND "
                                              "chiave_capitolo(capitolo)=?3\n"
                                              "         ORDER BY posizione DESC LIMIT 1"
                                            : "SELECT id, posizione FROM righe_computo\n"
                                              "         WHERE computo_id=?1 AND posizione>?2 AND "
                                              "chiave_capitolo(capitolo)=?3\n"
                                              "         ORDER BY posizione ASC LIMIT 1"));
    const db::Param params[] = {riga.computo_id, riga.posizione, riga.chiave};
    db::Rows rows = TRY(db::bind_params_rows(stmt, params));
    const std::optional<db::Row> row = TRY(rows.next());
    if (!row) return std::optional<Vicina>{};
    Vicina v;
    v.id = TRY(db::get_text(*row, 0));
    v.posizione = TRY(db::get_i64(*row, 1));
    return std::optional<Vicina>{std::move(v)};
}

struct RigaOrdinata {
    std::string id;
    std::int64_t posizione = 0;
    std::string chiave;
};

// The chapters of a bill in the order of their first row, each with its rows in order.
struct Capitoli {
    std::vector<std::string> ordine;
    std::vector<std::vector<const RigaOrdinata*>> righe;  // parallel to `ordine`
};

// The result points into `righe`, which must outlive it and not change size. Chapters need not be
// contiguous: rows A, B, A give `ordine` {A, B}, with the first and third row under A.
Capitoli raggruppa(const std::vector<RigaOrdinata>& righe) {
    Capitoli c;
    // The keys view the strings of `righe`, not those of `ordine`, which move when that vector
    // grows.
    std::unordered_map<std::string_view, std::size_t> indice;
    for (const RigaOrdinata& r : righe) {
        auto [it, nuovo] = indice.try_emplace(r.chiave, c.ordine.size());
        if (nuovo) {
            c.ordine.push_back(r.chiave);
            c.righe.emplace_back();
        }
        c.righe[it->second].push_back(&r);
    }
    return c;
}

}  // namespace

namespace {

// Certified work never leaves the accounts: a row on which a statement has accounted a quantity
// stays in the bill, so that every later statement carries it on. The refusal names the latest
// such statement.
Status check_riga_non_contabilizzata(sqlite3* conn, std::string_view id) {
    // A statement line with quantity 0 does not hold the row back. The refusal calls the row by
    // its code, or by its description when the code is null or blank.
    const std::vector<std::pair<std::string, std::int64_t>> contabilizzata = TRY(db::query_all(
        conn,
        "SELECT COALESCE(NULLIF(TRIM(rc.codice),''), rc.descrizione), s.numero FROM sal_righe r "
        "JOIN sal s ON s.id = r.sal_id JOIN righe_computo rc ON rc.id = r.riga_id WHERE "
        "r.riga_id=?1 AND r.qta_eseguita > 0 ORDER BY s.numero DESC LIMIT 1",
        {id}, [](const db::Row& row) -> Result<std::pair<std::string, std::int64_t>> {
            return std::pair{TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1))};
        }));
    if (contabilizzata.empty()) return {};
    return fail(
        rifiuto_riga_contabilizzata(contabilizzata.front().first, contabilizzata.front().second));
}

}  // namespace

Result<JsonOut> cmd_delete_riga(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(check_riga_non_contabilizzata(lock.conn(), id));
    // Its lines in the measurements book go with it: none of them may be one an issued
    // certificate accounted.
    const std::vector<std::string> prima_misura = TRY(db::query_all(
        lock.conn(), "SELECT MIN(data) FROM libretto_misure WHERE riga_id=?1 HAVING COUNT(*) > 0",
        {id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // Without the HAVING, MIN would give one NULL row even with no measurements. With it, an empty
    // result means there is nothing to check; otherwise the check gets the earliest date.
    if (!prima_misura.empty())
        TRY(controlla_emessi_libretto(lock.conn(), id, prima_misura.front(), true));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    // Must come before the DELETE, while the row's start and its links can still be read.
    TRY(eredita_inizio(lock.conn(), id));
    TRY(db::execute(lock.conn(), "DELETE FROM righe_computo WHERE id=?1", {id}));
    TRY(tx.commit());
    return json_null();
}

Result<JsonOut> cmd_move_riga(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool up = TRY(arg_bool(ctx, "up"));
    DbLock lock(expect_db(ctx.app));
    const PosizioneRiga riga = TRY(leggi_posizione(lock.conn(), id));
    const std::optional<Vicina> vicina = TRY(cerca_vicina(lock.conn(), riga, up));
    if (!vicina) return json_null();
    // One statement, so a failure cannot leave both rows on the same position. With the row at 3
    // and its neighbour at 1, the row takes ?4 = 1 and the neighbour ?2 = 3. The WHERE is needed
    // as well: the CASE has no ELSE and would set any other row to NULL.
    TRY(db::execute(lock.conn(),
                    "UPDATE righe_computo SET posizione = CASE id WHEN ?1 THEN ?4 WHEN ?3 THEN ?2 "
                    "END\n             WHERE id IN (?1, ?3)",
                    {id, riga.posizione, vicina->id, vicina->posizione}));
    return json_null();
}

Result<JsonOut> cmd_move_capitolo(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::optional<std::string> capitolo = TRY(arg_opt_text(ctx, "capitolo"));
    const bool up = TRY(arg_bool(ctx, "up"));
    // A view, not a copy: `capitolo` must stay alive and unchanged until the search below ends.
    const std::string_view chiave = chiave_capitolo(capitolo);

    DbLock lock(expect_db(ctx.app));
    const std::vector<RigaOrdinata> righe = TRY(db::query_all(
        lock.conn(),
        "SELECT id, posizione, COALESCE(capitolo,'') FROM righe_computo\n"
        "             WHERE computo_id=?1 ORDER BY posizione",
        {computo_id}, [](const db::Row& row) -> Result<RigaOrdinata> {
            RigaOrdinata r;
            r.id = TRY(db::get_text(row, 0));
            r.posizione = TRY(db::get_i64(row, 1));
            r.chiave = std::string(chiave_capitolo(std::string_view(TRY(db::get_text(row, 2)))));
            return r;
        }));
    Capitoli capitoli = raggruppa(righe);
    std::size_t i = 0;
    while (i < capitoli.ordine.size() && capitoli.ordine[i] != chiave) ++i;
    // An unknown bill ends here too, since it has no rows and so no chapters.
    if (i == capitoli.ordine.size()) return json_null();
    // Also keeps `i - 1` below from wrapping round, as the index is unsigned.
    if (up ? i == 0 : i + 1 == capitoli.ordine.size()) return json_null();
    const std::size_t j = up ? i - 1 : i + 1;
    // Only the row blocks change place; `ordine` keeps the old order and must not be paired with
    // `righe` from here on.
    std::swap(capitoli.righe[i], capitoli.righe[j]);

    // Positions 0, 1, 2 … chapter by chapter; a row that already stands at its new position is
    // not written again.
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    db::Statement update = TRY(
        db::Statement::prepare(lock.conn(), "UPDATE righe_computo SET posizione=?2 WHERE id=?1"));
    // With A at 0 and 1, B at 2 and C at 3, moving B up writes B 0, then A 1 and 2; C is already
    // at 3 and is skipped.
    std::int64_t posizione = 0;
    for (const auto& blocco : capitoli.righe)
        for (const RigaOrdinata* r : blocco) {
            if (r->posizione != posizione) {
                update.bind(1, r->id).bind(2, posizione);
                TRY(update.run());
                // SQLite refuses new bindings on a statement that has run and not been reset.
                TRY(update.reset());
            }
            // Counts the rows left unwritten too, or those after them would get a position already
            // taken.
            ++posizione;
        }
    TRY(tx.commit());
    return json_null();
}

/*
 * Installs a catalogue price list together with its items and replaces the revisions it
 * supersedes. One transaction inserts the list, sets its catalogue columns, moves project choices
 * over and deletes the old lists. The search tables are built only after the commit, and the list
 * is then read back from the database.
 */
#include "db/installa_prezzario.h"

#include <cstdio>
#include <vector>

#include "db/indice_prezzario.h"
#include "db/load.h"
#include "db/prezzari_store.h"
#include "db/sqlite.h"
#include "db/transaction.h"

namespace db {

Result<Prezzario> installa_prezzario(sqlite3* conn, const ListinoCatalogo& listino,
                                     const PrezzarioMeta& meta,
                                     std::span<const VoceImportata> items) {
    if (items.empty()) return fail(AppError::other("nessuna voce valida da importare"));
    // A missing revision counts as 1 in comparisons but is stored as NULL. Installing without one
    // thus replaces lists at NULL or 1 and leaves revision 2 in place.
    const std::int64_t revisione = listino.revisione.value_or(1);
    std::string id;
    {
        Transaction tx = TRY(Transaction::begin(conn));
        id = TRY(insert_prezzario_step(conn, meta, items));
        Statement columns = TRY(Statement::prepare(
            conn,
            "UPDATE prezzari SET listino_id = ?2, edizione = ?3, revisione = ?4, editable = ?5 "
            "WHERE id = ?1"));
        columns.bind(1, id)
            .bind(2, listino.listino_id)
            .bind(3, listino.edizione)
            .bind(4, listino.revisione ? std::optional<std::int64_t>(revisione) : std::nullopt)
            .bind(5, listino.editable);
        TRY(columns.run());

        // Equal revisions match too, so reinstalling replaces the earlier copy; `id <> ?3` spares
        // the row just inserted.
        Statement older = TRY(Statement::prepare(
            conn,
            "SELECT id FROM prezzari WHERE listino_id = ?1 AND edizione = ?2 AND id <> ?3 AND "
            "coalesce(revisione, 1) <= ?4"));
        older.bind(1, listino.listino_id).bind(2, listino.edizione).bind(3, id).bind(4, revisione);
        std::vector<std::string> removed;
        while (TRY(older.step()))
            removed.emplace_back(
                reinterpret_cast<const char*>(sqlite3_column_text(older.get(), 0)));
        // A project that had chosen an older revision keeps the list in the same place.
        Statement carry = TRY(Statement::prepare(
            conn,
            "INSERT OR IGNORE INTO project_prezzari(project_id, prezzario_id, ordine) "
            "SELECT project_id, ?1, ordine FROM project_prezzari WHERE prezzario_id = ?2"));
        // The ids were collected first, so no deletion touches `prezzari` while `older` is still
        // reading it. Choices are copied before the delete, while the old list's rows can still be
        // read.
        for (const std::string& old : removed) {
            TRY(carry.reset());
            carry.bind(1, id).bind(2, old);
            TRY(carry.run());
            TRY(delete_prezzario_step(conn, old));
        }
        TRY(tx.commit());
    }
    // This build opens its own transaction, so it must follow the commit. Its failure is only
    // logged: the list stays installed.
    if (auto built = build_indice_prezzario(conn, id); !built)
        std::fprintf(stderr, "indice di ricerca non costruito per il prezzario %s: %s\n",
                     id.c_str(), format_app_error(built.error()).c_str());
    return load_prezzario(conn, id);
}

}  // namespace db

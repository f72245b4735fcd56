#include "commands/prezzari_voci.h"

#include <algorithm>
#include <vector>

#include "db/db.h"
#include "db/istantanea.h"
#include "db/load.h"
#include "db/ordering.h"
#include "db/ordine_codici.h"
#include "db/readers.h"
#include "db/statement_cache.h"
#include "db/uuid.h"
#include "foglio/anteprima_import.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

Result<VoceInput> decode_voce_input(const Json& o) {
    VoceInput in;
    in.codice = TRY(field_opt_text(o, "codice"));
    in.descrizione =
        TRY(controlla_campo(Campo::VocePrezzoDescrizione, TRY(field_text(o, "descrizione"))));
    in.um = TRY(field_opt_text(o, "um"));
    in.prezzo = TRY(field_f64_or(o, "prezzo", 0.0));
    in.capitolo = TRY(field_opt_text(o, "capitolo"));
    in.categoria = TRY(field_opt_text(o, "categoria"));
    in.incidenza_mdo = TRY(
        controlla_campo(Campo::VocePrezzoIncidenzaMdo, TRY(field_f64_or(o, "incidenzaMdo", 0.0))));
    return in;
}

void append_json(std::string& out, const VocePrezzo& v) {
    JsonObjectWriter w(out);
    w.text("id", v.id).text("prezzarioId", v.prezzario_id).text("prezzarioNome", v.prezzario_nome);
    campi_voce_json(w, v);
}

Status check_prezzario_editable(sqlite3* conn, std::string_view prezzario_id) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT editable FROM prezzari WHERE id=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, prezzario_id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return fail(AppError::not_found("prezzario", prezzario_id));
    if (TRY(db::get_i64(*row, 0)) == 0)
        return fail(AppError::other(
            "questo prezzario non è modificabile (solo le librerie personali lo sono)"));
    return {};
}

// At most this many items changed since their list was last placed in code order are placed by
// a page that reads it: a few milliseconds under the lock, also when the items' keys fall all
// over the list's index.
constexpr std::int64_t kDaPorreInOrdine = 500;

namespace {

// The first `limit` items of the list in code order sorted whole, read on `conn`: the codes alone
// are sorted, from the index that holds them, and only the page's items are read whole (a tenth
// of the reading of the whole rows).
Result<std::vector<VocePrezzo>> voci_ordinate_per_intero(sqlite3* conn,
                                                         const std::string& prezzario_id,
                                                         std::int64_t limit) {
    const std::string collate = " COLLATE " + std::string(db::kCollazioneCodice);
    const std::string sql = std::string(db::VOCE_PREZZO_SELECT) +
                            " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id\n"
                            "WHERE v.rowid IN (SELECT rowid FROM voci_prezzo INDEXED BY "
                            "idx_voci_prezzario_codice WHERE prezzario_id=?1 ORDER BY codice" +
                            collate + " LIMIT ?2) ORDER BY v.codice" + collate;
    db::Statement select = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_two_params(select, prezzario_id, limit));
    std::vector<VocePrezzo> voci;
    // Room for the whole page at once: growing a vector of thousands of records step by step
    // costs more than reading them, and counting the list first costs a read of all of it.
    voci.reserve(static_cast<std::size_t>(limit));
    TRY(db::collect_rows_into(rows, voci, db::read_voce_prezzo));
    return voci;
}

// The first `limit` items of the list in code order from the index of places: its items without a
// code first (their keys are null), by rowid, then the items placed, by key. With `fino_a` (a list
// still being placed, whose first items are placed below that bound: `db::prime_voci_poste`) only
// the items placed below it, and none at all when they are fewer than `limit`: the page reaches
// past the bound.
// Its two statements are kept prepared between pages (`statements`): preparing them costs about
// as much as reading a page.
Result<std::optional<std::vector<VocePrezzo>>> voci_dall_indice(
    sqlite3* conn, db::StatementCache& statements, const std::string& prezzario_id,
    std::int64_t limit, const std::optional<std::string>& fino_a) {
    const std::string select = std::string(db::VOCE_PREZZO_SELECT) +
                               " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id\n";
    std::vector<VocePrezzo> voci;
    voci.reserve(static_cast<std::size_t>(limit));
    {
        db::CachedStatement senza_codice = TRY(statements.prepare(
            conn,
            select + "WHERE v.prezzario_id=?1 AND v.codice IS NULL ORDER BY v.rowid LIMIT ?2"));
        db::Rows rows = TRY(db::bind_two_params(*senza_codice, prezzario_id, limit));
        TRY(db::collect_rows_into(rows, voci, db::read_voce_prezzo));
    }
    if (const auto mancanti = limit - static_cast<std::int64_t>(voci.size()); mancanti > 0) {
        db::CachedStatement poste = TRY(statements.prepare(
            conn, select + "WHERE v.prezzario_id=?1 AND " +
                      (fino_a ? "v.codice_ord < ?3" : "v.codice_ord IS NOT NULL") +
                      " ORDER BY v.codice_ord LIMIT ?2"));
        poste->bind(1, prezzario_id).bind(2, mancanti);
        if (fino_a && sqlite3_bind_blob64(poste->get(), 3, fino_a->data(), fino_a->size(),
                                          SQLITE_TRANSIENT) != SQLITE_OK)
            return fail(db::last_error(conn));
        db::Rows rows(*poste);
        TRY(db::collect_rows_into(rows, voci, db::read_voce_prezzo));
    }
    if (fino_a && static_cast<std::int64_t>(voci.size()) < limit) return std::nullopt;
    return voci;
}

}  // namespace

Result<JsonOut> cmd_list_voci(CommandContext& ctx) {
    const std::string prezzario_id = TRY(arg_text(ctx, "prezzarioId"));
    const std::optional<std::int64_t> asked = TRY(arg_opt_i64(ctx, "limit"));
    const std::int64_t limit = asked ? std::clamp<std::int64_t>(*asked, 1, 5000) : 1000;
    std::optional<std::vector<VocePrezzo>> voci;
    std::filesystem::path file;
    {
        DbLock lock(expect_db(ctx.app));
        // The index of places gives the first page at once when every item has its place in it,
        // or, while an older file's items are being placed, when the page's items are among the
        // first ones placed at its start; else the few items changed since are placed first.
        const Result<bool> complete = db::chiavi_codice_complete(lock.conn(), prezzario_id);
        bool in_ordine = complete && *complete;
        if (!in_ordine) {
            if (complete)
                if (const auto fino_a = db::prime_voci_poste(lock.conn(), prezzario_id);
                    fino_a && *fino_a)
                    voci = TRY(voci_dall_indice(lock.conn(), lock.statements(), prezzario_id, limit,
                                                *fino_a));
            if (!voci && db::riempi_chiavi_codice(lock.conn(), prezzario_id, kDaPorreInOrdine)) {
                const Result<bool> poste = db::chiavi_codice_complete(lock.conn(), prezzario_id);
                in_ordine = poste && *poste;
            }
        }
        if (!voci) {
            if (in_ordine)
                voci = TRY(voci_dall_indice(lock.conn(), lock.statements(), prezzario_id, limit,
                                            std::nullopt));
            else
                file = db::file_del_database(lock);
        }
    }
    // A list still being placed (an older file's first minutes) is sorted whole: on a view of the
    // database of its own where the file allows one, so that the sort holds no other command.
    if (!voci) {
        std::optional<db::Istantanea> istantanea = TRY(db::apri_istantanea(file));
        if (istantanea) {
            voci = TRY(voci_ordinate_per_intero(istantanea->conn(), prezzario_id, limit));
        } else {
            DbLock lock(expect_db(ctx.app));
            voci = TRY(voci_ordinate_per_intero(lock.conn(), prezzario_id, limit));
        }
    }
    return reply_with([&](std::string& out) {
        // An item's object is a few hundred bytes: growing a reply of thousands of them step by
        // step would copy it over and over.
        out.reserve(voci->size() * 384);
        append_json_array(out, *voci);
    });
}

Result<JsonOut> cmd_create_voce(CommandContext& ctx) {
    const std::string prezzario_id = TRY(arg_text(ctx, "prezzarioId"));
    const VoceInput in = TRY(arg_record<VoceInput>(ctx, "input", decode_voce_input));
    DbLock lock(expect_db(ctx.app));
    TRY(check_prezzario_editable(lock.conn(), prezzario_id));
    const std::string id = db::new_uuid_v4();
    db::Statement insert = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo, capitolo, "
        "categoria, incidenza_mdo)\n"
        "         VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
    insert.bind(1, id)
        .bind(2, prezzario_id)
        .bind(3, in.codice)
        .bind(4, in.descrizione)
        .bind(5, in.um)
        .bind(6, in.prezzo)
        .bind(7, in.capitolo)
        .bind(8, in.categoria)
        .bind(9, in.incidenza_mdo);
    TRY(insert.run());
    return reply(load_voce_prezzo(lock.conn(), id));
}

Result<JsonOut> cmd_update_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const VoceInput in = TRY(arg_record<VoceInput>(ctx, "input", decode_voce_input));
    DbLock lock(expect_db(ctx.app));
    std::string prezzario_id;
    {
        db::Statement find = TRY(db::Statement::prepare(
            lock.conn(), "SELECT prezzario_id FROM voci_prezzo WHERE id=?1"));
        db::Rows rows = TRY(db::bind_one_param(find, id));
        std::optional<db::Row> row = TRY(rows.next());
        if (!row) return fail(AppError::not_found("voce", id));
        prezzario_id = TRY(db::get_text(*row, 0));
    }
    TRY(check_prezzario_editable(lock.conn(), prezzario_id));
    db::Statement update = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE voci_prezzo SET codice=?2, descrizione=?3, um=?4, prezzo=?5, capitolo=?6, "
        "categoria=?7, incidenza_mdo=?8 WHERE id=?1"));
    update.bind(1, id)
        .bind(2, in.codice)
        .bind(3, in.descrizione)
        .bind(4, in.um)
        .bind(5, in.prezzo)
        .bind(6, in.capitolo)
        .bind(7, in.categoria)
        .bind(8, in.incidenza_mdo);
    TRY(update.run());
    return reply(load_voce_prezzo(lock.conn(), id));
}

Result<JsonOut> cmd_delete_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    db::Statement remove =
        TRY(db::Statement::prepare(lock.conn(), "DELETE FROM voci_prezzo WHERE id=?1"));
    remove.bind(1, id);
    TRY(remove.run());
    return json_null();
}

/*
 * Stores the day-work lists of a project and their items, and answers them as JSON. Commands check
 * their arguments first, then take the lock and run their statements. Changing or deleting a list
 * goes through cambia_lista, which refuses a list in an issued certificate and books the project's
 * day-work again in the same transaction. Writes to items make the same refusal but do not book
 * again. The documents go through the shared export.
 */
#include "commands/economia.h"

#include "commands/esporta_documento.h"
#include "conti/contratto.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/economia.h"
#include "export/guardia_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// Fields are read in a fixed order and the first that fails ends the decoding, so an input with a
// bad descrizione and a bad qty is answered with the error on descrizione alone.
Result<VoceEconomiaInput> decode_voce_economia_input(const Json& o) {
    VoceEconomiaInput in;
    in.tipo = TRY(field_text(o, "tipo"));
    in.descrizione =
        TRY(controlla_campo(Campo::EconomiaVoceDescrizione, TRY(field_text(o, "descrizione"))));
    in.um = TRY(field_opt_text(o, "um"));
    in.qty = TRY(controlla_campo(Campo::EconomiaQty, TRY(field_f64(o, "qty"))));
    in.prezzo = TRY(field_f64(o, "prezzo"));
    return in;
}

}  // namespace

// salNumero is the statement's number that kListaSelect looks up, not the sal_id the table holds;
// a list that no statement has booked has none.
void append_json(std::string& out, const ListaEconomia& lista) {
    JsonObjectWriter w(out);
    w.text("id", lista.id)
        .text("projectId", lista.project_id)
        .text("titolo", lista.titolo)
        .opt_text("data", lista.data)
        .integer("posizione", lista.posizione)
        .opt_integer("salNumero", lista.sal_numero);
}

void append_json(std::string& out, const VoceEconomia& voce) {
    JsonObjectWriter w(out);
    w.text("id", voce.id)
        .text("listaId", voce.lista_id)
        .text("tipo", voce.tipo)
        .text("descrizione", voce.descrizione)
        .opt_text("um", voce.um)
        .number("qty", voce.qty)
        .number("prezzo", voce.prezzo)
        .integer("posizione", voce.posizione);
}

namespace {

// A list with the number of the statement that booked it.
constexpr std::string_view kListaSelect =
    "SELECT l.*, (SELECT s.numero FROM sal s WHERE s.id = l.sal_id) AS sal_numero FROM "
    "liste_economia l ";

// The list of the item `voce_id`; none when there is no such item.
Result<std::optional<std::string>> lista_della_voce(sqlite3* conn, std::string_view voce_id) {
    const std::vector<std::string> liste =
        TRY(db::query_all(conn, "SELECT lista_id FROM voci_economia WHERE id=?1", {voce_id},
                          [](const db::Row& row) { return db::get_text(row, 0); }));
    // An empty result is no error: the callers then skip the check on issued certificates, and
    // their UPDATE or DELETE matches no row.
    if (liste.empty()) return std::optional<std::string>();
    return std::optional<std::string>(liste.front());
}

// The project of the list `lista_id`; none when there is no such list.
Result<std::optional<std::string>> progetto_della_lista(sqlite3* conn, std::string_view lista_id) {
    const std::vector<std::string> progetti =
        TRY(db::query_all(conn, "SELECT project_id FROM liste_economia WHERE id=?1", {lista_id},
                          [](const db::Row& row) { return db::get_text(row, 0); }));
    // Without a project cambia_lista has nothing to book again and skips that step.
    if (progetti.empty()) return std::optional<std::string>();
    return std::optional<std::string>(progetti.front());
}

// Runs `cambia` on the list `lista_id` in one transaction, then books the project's day-work
// again: a list dated into the last open statement enters it, one dated out of it leaves it. A
// list booked by a statement whose certificate is issued is refused first, naming it.
template <class Cambia>
Status cambia_lista(const DbLock& lock, std::string_view lista_id, Cambia cambia) {
    sqlite3* conn = lock.conn();
    // Checked before the transaction begins, so a refused list returns with nothing begun and
    // nothing changed.
    TRY(controlla_emessi(conn, Toccato::ListaEconomia, lista_id));
    // Read before cambia runs: a deletion removes the row that names the project, and the booking
    // below still needs it.
    const std::optional<std::string> progetto = TRY(progetto_della_lista(conn, lista_id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(cambia(conn));
    // Runs after cambia so that it sees the new date or the missing list, and before the commit so
    // that list and booking take effect together.
    if (progetto) TRY(economie_nei_sal(conn, *progetto));
    return tx.commit();
}

}  // namespace

Status store_lista_economia(Db& db, std::string_view id, std::string_view titolo,
                            const std::optional<std::string>& data) {
    DbLock lock(db);
    return cambia_lista(lock, id, [&](sqlite3* conn) -> Status {
        TRY(db::execute(conn, "UPDATE liste_economia SET titolo=?2, data=?3 WHERE id=?1",
                        {id, titolo, data}));
        return {};
    });
}

Result<JsonOut> cmd_list_liste_economia(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    // kListaSelect ends in a space, so a clause written with its alias l can be joined directly.
    // The title settles the order only between lists at the same position.
    return reply_array(TRY(db::query_all(
        lock.conn(),
        std::string(kListaSelect) + "WHERE l.project_id=?1 ORDER BY l.posizione, l.titolo",
        {project_id}, db::read_lista_economia)));
}

Result<JsonOut> cmd_create_lista_economia(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string titolo =
        TRY(controlla_campo(Campo::EconomiaTitolo, TRY(arg_text(ctx, "titolo"))));
    DbLock lock(expect_db(ctx.app));
    // Checked under the same lock as the insert, so no other command holding the lock can remove
    // the project in between.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "liste_economia", "project_id", project_id));
    // The new list has no date and is not booked here; a date is set through
    // cmd_update_lista_economia, which books the day-work again.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO liste_economia (id, project_id, titolo, data, posizione) VALUES "
                    "(?1,?2,?3,NULL,?4)",
                    {id, project_id, titolo, posizione}));
    // Read back through the listing's select, so the page gets the new list in the same form as in
    // cmd_list_liste_economia.
    db::Statement read =
        TRY(db::Statement::prepare(lock.conn(), std::string(kListaSelect) + "WHERE l.id=?1"));
    return reply(db::query_lista_economia(read, id));
}

Result<JsonOut> cmd_update_lista_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string titolo =
        TRY(controlla_campo(Campo::EconomiaTitolo, TRY(arg_text(ctx, "titolo"))));
    const std::optional<std::string> data =
        TRY(controlla_campo(Campo::EconomiaData, TRY(arg_opt_text(ctx, "data"))));
    // store_lista_economia takes the lock itself, so this command takes none.
    TRY(store_lista_economia(expect_db(ctx.app), id, titolo, data));
    return json_null();
}

Result<JsonOut> cmd_delete_lista_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    // Taken here because cambia_lista works under a lock its caller already holds.
    DbLock lock(expect_db(ctx.app));
    TRY(cambia_lista(lock, id, [&](sqlite3* conn) -> Status {
        TRY(db::execute(conn, "DELETE FROM liste_economia WHERE id=?1", {id}));
        return {};
    }));
    return json_null();
}

Result<JsonOut> cmd_list_voci_economia(CommandContext& ctx) {
    const std::string lista_id = TRY(arg_text(ctx, "listaId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(db::query_all(
        lock.conn(), "SELECT * FROM voci_economia WHERE lista_id=?1 ORDER BY posizione", {lista_id},
        db::read_voce_economia)));
}

Result<JsonOut> cmd_create_voce_economia(CommandContext& ctx) {
    const std::string lista_id = TRY(arg_text(ctx, "listaId"));
    const VoceEconomiaInput in =
        TRY(arg_record<VoceEconomiaInput>(ctx, "input", decode_voce_economia_input));
    DbLock lock(expect_db(ctx.app));
    // An unknown listaId ends here; only for an existing list is it worth asking whether its
    // certificate is issued.
    TRY(db::richiedi_genitore(lock.conn(), db::kListaEconomia, lista_id));
    TRY(controlla_emessi(lock.conn(), Toccato::ListaEconomia, lista_id));
    const std::string id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "voci_economia", "lista_id", lista_id));
    TRY(db::execute(lock.conn(),
                    "INSERT INTO voci_economia (id, lista_id, tipo, descrizione, um, qty, prezzo, "
                    "posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                    {id, lista_id, in.tipo, in.descrizione, in.um, in.qty, in.prezzo, posizione}));
    db::Statement read =
        TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM voci_economia WHERE id=?1"));
    return reply(db::query_voce_economia(read, id));
}

Result<JsonOut> cmd_update_voce_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const VoceEconomiaInput in =
        TRY(arg_record<VoceEconomiaInput>(ctx, "input", decode_voce_economia_input));
    DbLock lock(expect_db(ctx.app));
    // The page sends only the item's id, so its list is found first, and that list decides whether
    // the change is refused. The lock is held from here through the update, so the answer still
    // holds when the row is written.
    if (const auto lista = TRY(lista_della_voce(lock.conn(), id)))
        TRY(controlla_emessi(lock.conn(), Toccato::ListaEconomia, *lista));
    // lista_id and posizione are left out: an update neither moves the item to another list nor
    // changes its place.
    TRY(db::execute(lock.conn(),
                    "UPDATE voci_economia SET tipo=?2, descrizione=?3, um=?4, qty=?5, prezzo=?6 "
                    "WHERE id=?1",
                    {id, in.tipo, in.descrizione, in.um, in.qty, in.prezzo}));
    return json_null();
}

Result<JsonOut> cmd_delete_voce_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The list is found through the item's own row, so this has to come before the deletion.
    if (const auto lista = TRY(lista_della_voce(lock.conn(), id)))
        TRY(controlla_emessi(lock.conn(), Toccato::ListaEconomia, *lista));
    TRY(db::execute(lock.conn(), "DELETE FROM voci_economia WHERE id=?1", {id}));
    return json_null();
}

Result<AsyncWork> cmd_export_economia_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "listaId", export_economia_docx);
}

Result<AsyncWork> cmd_export_economia_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "listaId", write_economia_pdf);
}

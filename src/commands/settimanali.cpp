/*
 * Keeps weekly lists and their lines in two tables and answers the commands that list, create,
 * change, delete and export them. The database commands read and check their arguments first, then
 * take the lock and keep it until they return. The two creating commands make sure the parent
 * exists, insert, and read the new row back, so the reply shows what was stored. The exports take
 * no lock here and pass their work to the shared document routine.
 */
#include "commands/settimanali.h"

#include <array>

#include "commands/esporta_documento.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/uuid.h"
#include "export/settimanali.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// The same four columns, in the same order, as the other two selects on this table; change the
// three together, since all of them produce a `ListaSettimanale`.
constexpr std::string_view kListaPerId =
    "SELECT id, project_id, data_inizio, note FROM liste_settimanali WHERE id=?1";

// Reads a line back by id, so that the answer to a creation also holds the columns the insert left
// to their defaults. It takes only the connection, so the caller must already hold the lock.
Result<JsonOut> reply_riga(sqlite3* conn, const std::string& id) {
    db::Statement read =
        TRY(db::Statement::prepare(conn, "SELECT " + std::string(db::RIGA_SETTIMANALE_COLUMNS) +
                                             " FROM liste_settimanali_righe WHERE id=?1"));
    return reply(db::query_riga_settimanale(read, id));
}

}  // namespace

// The fields are read in turn and the first failure ends the reading, so the error is about the
// first bad field in this order. No partly filled record is ever returned.
Result<RigaSettimanaleInput> decode_riga_settimanale_input(const Json& o) {
    RigaSettimanaleInput in;
    in.tipo = TRY(field_text(o, "tipo"));
    in.nominativo = TRY(field_text(o, "nominativo"));
    in.qualifica = TRY(field_text(o, "qualifica"));
    in.lavorazione = TRY(field_text(o, "lavorazione"));
    in.um = TRY(field_text(o, "um"));
    // The inner TRY settles presence and JSON type, the outer one applies the rule of the field.
    // Each day passes its own `Campo`, so a new day needs its own rule as well.
    in.g1 = TRY(controlla_campo(Campo::SettimanaleG1, TRY(field_f64(o, "g1"))));
    in.g2 = TRY(controlla_campo(Campo::SettimanaleG2, TRY(field_f64(o, "g2"))));
    in.g3 = TRY(controlla_campo(Campo::SettimanaleG3, TRY(field_f64(o, "g3"))));
    in.g4 = TRY(controlla_campo(Campo::SettimanaleG4, TRY(field_f64(o, "g4"))));
    in.g5 = TRY(controlla_campo(Campo::SettimanaleG5, TRY(field_f64(o, "g5"))));
    in.g6 = TRY(controlla_campo(Campo::SettimanaleG6, TRY(field_f64(o, "g6"))));
    in.g7 = TRY(controlla_campo(Campo::SettimanaleG7, TRY(field_f64(o, "g7"))));
    return in;
}

void append_json(std::string& out, const ListaSettimanale& lista) {
    JsonObjectWriter w(out);
    w.text("id", lista.id)
        .text("projectId", lista.project_id)
        .text("dataInizio", lista.data_inizio)
        .text("note", lista.note);
}

void append_json(std::string& out, const RigaSettimanale& riga) {
    JsonObjectWriter w(out);
    w.text("id", riga.id)
        .text("listaId", riga.lista_id)
        .text("tipo", riga.tipo)
        .text("nominativo", riga.nominativo)
        .text("qualifica", riga.qualifica)
        .text("lavorazione", riga.lavorazione)
        .text("um", riga.um)
        .number("g1", riga.g1)
        .number("g2", riga.g2)
        .number("g3", riga.g3)
        .number("g4", riga.g4)
        .number("g5", riga.g5)
        .number("g6", riga.g6)
        .number("g7", riga.g7)
        .integer("posizione", riga.posizione);
}

// The project is not looked up first: an unknown one simply matches no rows and gives an empty
// array.
Result<JsonOut> cmd_list_liste_settimanali(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    // Two lists can share a week after an update; rowid keeps their order fixed.
    return reply_array(TRY(db::query_all(lock.conn(),
                                         "SELECT id, project_id, data_inizio, note FROM "
                                         "liste_settimanali WHERE project_id=?1 ORDER BY "
                                         "data_inizio, rowid",
                                         {project_id}, db::read_lista_settimanale)));
}

// Finds or creates: a second call with the same project and date answers the list already there,
// with its note, and inserts nothing. The date must pass its rule before it is compared.
Result<JsonOut> cmd_create_lista_settimanale(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string data_inizio =
        TRY(controlla_campo(Campo::SettimanaleDataInizio, TRY(arg_text(ctx, "dataInizio"))));
    DbLock lock(expect_db(ctx.app));
    // An unknown project stops here, before the lookup and the insert.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    // One list per week: the lookup and the insert run under one lock.
    db::Statement cerca = TRY(db::Statement::prepare(
        lock.conn(),
        "SELECT id, project_id, data_inizio, note FROM liste_settimanali WHERE "
        "project_id=?1 AND data_inizio=?2"));
    {
        // The block limits `rows` to the lookup, so it is gone before the insert writes to the
        // same table.
        const std::array<db::Param, 2> params{project_id, data_inizio};
        db::Rows rows = TRY(db::bind_params_rows(cerca, params));
        if (const std::optional<db::Row> row = TRY(rows.next()))
            return reply(db::read_lista_settimanale(*row));
    }
    // Made here and not by the database, so the same value serves the insert and the read-back.
    const std::string id = db::new_uuid_v4();
    // `note` is left out and takes the column's default, which the read-back then reports. The
    // creation time comes from SQLite's clock, in UTC as the Z says.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO liste_settimanali (id, project_id, data_inizio, created_at) "
                    "VALUES (?1,?2,?3, strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
                    {id, project_id, data_inizio}));
    db::Statement read = TRY(db::Statement::prepare(lock.conn(), kListaPerId));
    // The query takes a pointer and a count, so its single parameter needs a named variable that
    // lives through the call.
    const db::Param p(id);
    return reply(db::query_lista_settimanale(read, {&p, 1}));
}

// Date and note are replaced together, so a caller changing only the date must send the current
// note too. The project of the list cannot be changed here.
Result<JsonOut> cmd_update_lista_settimanale(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string data_inizio =
        TRY(controlla_campo(Campo::SettimanaleDataInizio, TRY(arg_text(ctx, "dataInizio"))));
    const std::string note = TRY(arg_text(ctx, "note"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "UPDATE liste_settimanali SET data_inizio=?2, note=?3 WHERE id=?1",
                    {id, data_inizio, note}));
    return json_null();
}

Result<JsonOut> cmd_delete_lista_settimanale(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM liste_settimanali WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_list_righe_settimanali(CommandContext& ctx) {
    const std::string lista_id = TRY(arg_text(ctx, "listaId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(load_righe_settimanali(lock.conn(), lista_id)));
}

// A new line has only its type and its place; names, unit and the seven days arrive later through
// the update command.
Result<JsonOut> cmd_create_riga_settimanale(CommandContext& ctx) {
    const std::string lista_id = TRY(arg_text(ctx, "listaId"));
    const std::string tipo = TRY(arg_text(ctx, "tipo"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kListaSettimanale, lista_id));
    // The position is counted within `lista_id`, so each list numbers its own lines.
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "liste_settimanali_righe", "lista_id", lista_id));
    const std::string id = db::new_uuid_v4();
    TRY(db::execute(lock.conn(),
                    "INSERT INTO liste_settimanali_righe (id, lista_id, tipo, posizione) VALUES "
                    "(?1,?2,?3,?4)",
                    {id, lista_id, tipo, posizione}));
    return reply_riga(lock.conn(), id);
}

// Replaces the line's content as a whole. The list it belongs to and its position are not among
// the columns set, so an update can neither move nor reorder a line.
Result<JsonOut> cmd_update_riga_settimanale(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    // The whole record is decoded before the lock is taken: if `g3` arrives as the text "8" and
    // not as a number, the other eleven fields are not saved either.
    const RigaSettimanaleInput in =
        TRY(arg_record<RigaSettimanaleInput>(ctx, "input", decode_riga_settimanale_input));
    DbLock lock(expect_db(ctx.app));
    // The values are bound by place: ?1 is the id, ?2 to ?6 the texts, ?7 to ?13 the days. A
    // column added in the middle shifts the numbers and the list of values alike.
    TRY(db::execute(lock.conn(),
                    "UPDATE liste_settimanali_righe SET tipo=?2, nominativo=?3, qualifica=?4, "
                    "lavorazione=?5, um=?6, g1=?7, g2=?8, g3=?9, g4=?10, g5=?11, g6=?12, g7=?13 "
                    "WHERE id=?1",
                    {id, in.tipo, in.nominativo, in.qualifica, in.lavorazione, in.um, in.g1, in.g2,
                     in.g3, in.g4, in.g5, in.g6, in.g7}));
    return json_null();
}

Result<JsonOut> cmd_delete_riga_settimanale(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM liste_settimanali_righe WHERE id=?1", {id}));
    return json_null();
}

// "id" is the argument that picks the list. The result is work still to be run, not a finished
// reply, so the document is not written by the time this returns.
Result<AsyncWork> cmd_export_lista_settimanale_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "id", export_lista_settimanale_docx);
}

// Differs from the other export only in the function that produces the document.
Result<AsyncWork> cmd_export_lista_settimanale_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "id", write_lista_settimanale_pdf);
}

/*
 * Turns the page's requests on bar lists and their rows into SQL on `ferri_liste` and
 * `ferri_voci`, and the stored rows back into JSON. The handlers read and check their arguments
 * first and take the `DbLock` after, so a refused request does not wait for the database. Both
 * creations follow one path under a single lock: parent, id, position, insert, then a read of the
 * new row for the answer. The exports only choose the key argument and the writer, and leave the
 * rest to `esporta_documento_in_disparte`.
 */
#include "commands/ferri.h"

#include "commands/esporta_documento.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/uuid.h"
#include "export/ferri.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// All seven keys required; `diametro` a JSON integer.
Result<FerroVoceInput> decode_ferro_voce_input(const Json& o) {
    FerroVoceInput in;
    // The one field read without a `Campo` rule: any text is taken as it comes.
    in.tipo = TRY(field_text(o, "tipo"));
    in.descrizione =
        TRY(controlla_campo(Campo::FerroDescrizione, TRY(field_text(o, "descrizione"))));
    // The inner `TRY` returns when the key cannot be read as a number, the outer one when the
    // number breaks the rule of its `Campo`. The first failure ends the reading, so a record with
    // several wrong fields is answered with the first of them in this order.
    in.numero = TRY(controlla_campo(Campo::FerroNumero, TRY(field_f64(o, "numero"))));
    // The range goes into the reader itself instead of a second `controlla_campo` step, so reading
    // and limiting the integer are one check with one error.
    in.diametro = TRY(field_i64(o, "diametro", intervallo_di(Campo::FerroDiametro)));
    in.dim1 = TRY(controlla_campo(Campo::FerroDim1, TRY(field_f64(o, "dim1"))));
    in.dim2 = TRY(controlla_campo(Campo::FerroDim2, TRY(field_f64(o, "dim2"))));
    in.dim3 = TRY(controlla_campo(Campo::FerroDim3, TRY(field_f64(o, "dim3"))));
    return in;
}

}  // namespace

void append_json(std::string& out, const FerriLista& lista) {
    JsonObjectWriter w(out);
    w.text("id", lista.id)
        .text("projectId", lista.project_id)
        .text("titolo", lista.titolo)
        .integer("posizione", lista.posizione);
}

// `numero` is written as a real number and `diametro` as an integer, the same kinds
// `decode_ferro_voce_input` reads, so a value keeps its kind from input to answer.
void append_json(std::string& out, const FerroVoce& voce) {
    JsonObjectWriter w(out);
    w.text("id", voce.id)
        .text("listaId", voce.lista_id)
        .text("tipo", voce.tipo)
        .text("descrizione", voce.descrizione)
        .number("numero", voce.numero)
        .integer("diametro", voce.diametro)
        .number("dim1", voce.dim1)
        .number("dim2", voce.dim2)
        .number("dim3", voce.dim3)
        .integer("posizione", voce.posizione);
}

Result<JsonOut> cmd_list_ferri_liste(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    // The title decides between equal positions: of two lists at 3, "Pilastri" comes before
    // "Travi".
    return reply_array(TRY(db::query_all(
        lock.conn(), "SELECT * FROM ferri_liste WHERE project_id=?1 ORDER BY posizione, titolo",
        {project_id}, db::read_ferri_lista)));
}

Result<JsonOut> cmd_create_ferri_lista(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string titolo =
        TRY(controlla_campo(Campo::FerriTitolo, TRY(arg_text(ctx, "titolo"))));
    DbLock lock(expect_db(ctx.app));
    // Has to come before the insert: a failure here returns while nothing is written yet.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    // The position is sought among the lists of this project alone, so each project has its own
    // sequence. It is valid only until another list is inserted, hence the lock taken above must
    // last past the insert.
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "ferri_liste", "project_id", project_id));
    TRY(db::execute(lock.conn(),
                    "INSERT INTO ferri_liste (id, project_id, titolo, posizione) VALUES "
                    "(?1,?2,?3,?4)",
                    {id, project_id, titolo, posizione}));
    // The answer is read back from the table instead of being built from the arguments, so the
    // page receives the row as the database holds it.
    db::Statement read =
        TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM ferri_liste WHERE id=?1"));
    return reply(db::query_ferri_lista(read, id));
}

Result<JsonOut> cmd_update_ferri_lista(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string titolo =
        TRY(controlla_campo(Campo::FerriTitolo, TRY(arg_text(ctx, "titolo"))));
    DbLock lock(expect_db(ctx.app));
    // Only the title is set: the list keeps its project and its position. Parameters are bound by
    // number, so `id` comes first in the values although `?1` stands last in the statement.
    TRY(db::execute(lock.conn(), "UPDATE ferri_liste SET titolo=?2 WHERE id=?1", {id, titolo}));
    return json_null();
}

Result<JsonOut> cmd_delete_ferri_lista(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM ferri_liste WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_list_ferri_voci(CommandContext& ctx) {
    const std::string lista_id = TRY(arg_text(ctx, "listaId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(db::query_all(lock.conn(),
                                         "SELECT * FROM ferri_voci WHERE lista_id=?1 ORDER BY "
                                         "posizione",
                                         {lista_id}, db::read_ferro_voce)));
}

Result<JsonOut> cmd_create_ferro_voce(CommandContext& ctx) {
    const std::string lista_id = TRY(arg_text(ctx, "listaId"));
    const FerroVoceInput in =
        TRY(arg_record<FerroVoceInput>(ctx, "input", decode_ferro_voce_input));
    DbLock lock(expect_db(ctx.app));
    // Here the parent is the list, and the project is not looked at: a row reaches it only through
    // `lista_id`.
    TRY(db::richiedi_genitore(lock.conn(), db::kListaFerri, lista_id));
    const std::string id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "ferri_voci", "lista_id", lista_id));
    // The ten values follow the numbers `?1` to `?10`, in the order of the column names. `dim1`,
    // `dim2` and `dim3` are all real numbers, so swapping two of them would be stored without any
    // error.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO ferri_voci (id, lista_id, tipo, descrizione, numero, diametro, "
                    "dim1, dim2, dim3, posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
                    {id, lista_id, in.tipo, in.descrizione, in.numero, in.diametro, in.dim1,
                     in.dim2, in.dim3, posizione}));
    db::Statement read =
        TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM ferri_voci WHERE id=?1"));
    return reply(db::query_ferro_voce(read, id));
}

Result<JsonOut> cmd_update_ferro_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const FerroVoceInput in =
        TRY(arg_record<FerroVoceInput>(ctx, "input", decode_ferro_voce_input));
    DbLock lock(expect_db(ctx.app));
    // `lista_id` and `posizione` are left out, so an edited row stays in its list and in its
    // place. The other columns are all overwritten: the caller has to send the unchanged values
    // too.
    TRY(db::execute(
        lock.conn(),
        "UPDATE ferri_voci SET tipo=?2, descrizione=?3, numero=?4, diametro=?5, "
        "dim1=?6, dim2=?7, dim3=?8 WHERE id=?1",
        {id, in.tipo, in.descrizione, in.numero, in.diametro, in.dim1, in.dim2, in.dim3}));
    return json_null();
}

Result<JsonOut> cmd_delete_ferro_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM ferri_voci WHERE id=?1", {id}));
    return json_null();
}

Result<AsyncWork> cmd_export_ferri_docx(CommandContext& ctx) {
    // `listaId` names the argument that selects what to print; the PDF command differs only in the
    // writer it passes.
    return esporta_documento_in_disparte(ctx, "listaId", export_ferri_docx);
}

Result<AsyncWork> cmd_export_ferri_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "listaId", write_ferri_pdf);
}

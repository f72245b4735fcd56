#include "commands/economia.h"

#include "commands/esporta_documento.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/uuid.h"
#include "export/economia.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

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

void append_json(std::string& out, const ListaEconomia& lista) {
    JsonObjectWriter w(out);
    w.text("id", lista.id)
        .text("projectId", lista.project_id)
        .text("titolo", lista.titolo)
        .opt_text("data", lista.data)
        .integer("posizione", lista.posizione);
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

Status store_lista_economia(Db& db, std::string_view id, std::string_view titolo,
                            const std::optional<std::string>& data) {
    DbLock lock(db);
    TRY(db::execute(lock.conn(), "UPDATE liste_economia SET titolo=?2, data=?3 WHERE id=?1",
                    {id, titolo, data}));
    return {};
}

Result<JsonOut> cmd_list_liste_economia(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(db::query_all(
        lock.conn(), "SELECT * FROM liste_economia WHERE project_id=?1 ORDER BY posizione, titolo",
        {project_id}, db::read_lista_economia)));
}

Result<JsonOut> cmd_create_lista_economia(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string titolo =
        TRY(controlla_campo(Campo::EconomiaTitolo, TRY(arg_text(ctx, "titolo"))));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "liste_economia", "project_id", project_id));
    TRY(db::execute(lock.conn(),
                    "INSERT INTO liste_economia (id, project_id, titolo, data, posizione) VALUES "
                    "(?1,?2,?3,NULL,?4)",
                    {id, project_id, titolo, posizione}));
    db::Statement read =
        TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM liste_economia WHERE id=?1"));
    return reply(db::query_lista_economia(read, id));
}

Result<JsonOut> cmd_update_lista_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string titolo =
        TRY(controlla_campo(Campo::EconomiaTitolo, TRY(arg_text(ctx, "titolo"))));
    const std::optional<std::string> data =
        TRY(controlla_campo(Campo::EconomiaData, TRY(arg_opt_text(ctx, "data"))));
    TRY(store_lista_economia(expect_db(ctx.app), id, titolo, data));
    return json_null();
}

Result<JsonOut> cmd_delete_lista_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM liste_economia WHERE id=?1", {id}));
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
    TRY(db::richiedi_genitore(lock.conn(), db::kListaEconomia, lista_id));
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
    TRY(db::execute(lock.conn(),
                    "UPDATE voci_economia SET tipo=?2, descrizione=?3, um=?4, qty=?5, prezzo=?6 "
                    "WHERE id=?1",
                    {id, in.tipo, in.descrizione, in.um, in.qty, in.prezzo}));
    return json_null();
}

Result<JsonOut> cmd_delete_voce_economia(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM voci_economia WHERE id=?1", {id}));
    return json_null();
}

Result<AsyncWork> cmd_export_economia_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "listaId", export_economia_docx);
}

Result<AsyncWork> cmd_export_economia_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "listaId", write_economia_pdf);
}

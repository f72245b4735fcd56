/*
 * Keeps the invoices of a bill and exports their visto document. An invoice is created with little
 * more than its position and a starting VAT rate; its other fields arrive later as one complete
 * input that overwrites the row. Reads share one select, so the rows fit the same reader. The
 * exports load the data and write the file, and esporta_computo_registrato then makes the register
 * entry.
 */
#include "commands/fatture.h"

#include <vector>

#include "commands/esporta_documento.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "export/registro_emessi.h"
#include "export/visto_fatture.h"
#include "files/output_file.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// The clause is joined into the SQL as it stands and may carry an ORDER BY, as the listing's does;
// values are left as ?1 and bound by the caller.
std::string select_fatture(std::string_view where) {
    return "SELECT " + std::string(db::FATTURA_COLUMNS) + " FROM fatture WHERE " +
           std::string(where);
}

}  // namespace

// The first field that fails ends the decoding, so cmd_update_fattura gets either a full
// FatturaInput or an error, and on an error writes nothing.
Result<FatturaInput> decode_fattura_input(const Json& o) {
    FatturaInput in;
    in.numero = TRY(field_text(o, "numero"));
    in.data = TRY(controlla_campo(Campo::FatturaData, TRY(field_opt_text(o, "data"))));
    in.emittente = TRY(field_text(o, "emittente"));
    in.descrizione =
        TRY(controlla_campo(Campo::FatturaDescrizione, TRY(field_text(o, "descrizione"))));
    in.imponibile = TRY(field_f64(o, "imponibile"));
    in.iva = TRY(controlla_campo(Campo::FatturaIva, TRY(field_f64(o, "iva"))));
    in.visto = TRY(field_bool(o, "visto"));
    in.data_visto =
        TRY(controlla_campo(Campo::FatturaDataVisto, TRY(field_opt_text(o, "dataVisto"))));
    in.note = TRY(field_text(o, "note"));
    return in;
}

void append_json(std::string& out, const Fattura& f) {
    JsonObjectWriter w(out);
    w.text("id", f.id)
        .text("computoId", f.computo_id)
        .text("numero", f.numero)
        .opt_text("data", f.data)
        .text("emittente", f.emittente)
        .text("descrizione", f.descrizione)
        .number("imponibile", f.imponibile)
        .number("iva", f.iva)
        .flag("visto", f.visto)
        .opt_text("dataVisto", f.data_visto)
        .text("note", f.note)
        .integer("posizione", f.posizione);
}

Result<JsonOut> cmd_list_fatture(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    // Filled under the lock and turned into JSON after it is released.
    std::vector<Fattura> fatture;
    {
        DbLock lock(expect_db(ctx.app));
        fatture = TRY(db::query_all(
            lock.conn(), select_fatture("computo_id=?1 ORDER BY posizione, COALESCE(data,'')"),
            {computo_id}, db::read_fattura));
    }
    return reply_array(fatture);
}

Result<JsonOut> cmd_create_fattura(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::string id = db::new_uuid_v4();
    Fattura f;
    {
        DbLock lock(expect_db(ctx.app));
        TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
        // Invoices are numbered from 1 as the register shows them.
        db::Statement prossima = TRY(db::Statement::prepare(
            lock.conn(), "SELECT COALESCE(MAX(posizione),0)+1 FROM fatture WHERE computo_id=?1"));
        // The highest position plus one: with 1, 2 and 5 the next is 6, and a bill with no
        // invoices gives 0+1, so 1. The lock held through the insert keeps another creation from
        // taking the same number.
        const std::int64_t posizione = TRY(db::query_first(
            prossima, {computo_id}, [](const db::Row& row) { return db::get_i64(row, 0); }));
        // A project rate of 10 gives an invoice at 10; where the rate is null or no project is
        // found, it starts at 22.0.
        TRY(db::execute(lock.conn(),
                        "INSERT INTO fatture (id, computo_id, posizione, iva, created_at) VALUES "
                        "(?1,?2,?3,"
                        // The project's own VAT rate, which the user set for its works.
                        "COALESCE((SELECT p.iva_default FROM computi c JOIN projects p ON "
                        "p.id=c.project_id WHERE c.id=?2),22.0),"
                        "strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
                        {id, computo_id, posizione}));
        // Read back because the insert names only five columns and the rest are filled by the
        // table.
        db::Statement read = TRY(db::Statement::prepare(lock.conn(), select_fatture("id=?1")));
        f = TRY(db::query_first(read, {id}, db::read_fattura));
    }
    return reply_record(f);
}

Result<JsonOut> cmd_update_fattura(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const FatturaInput in = TRY(arg_record<FatturaInput>(ctx, "input", decode_fattura_input));
    DbLock lock(expect_db(ctx.app));
    db::Statement stmt = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE fatture SET numero=?2, data=?3, emittente=?4, descrizione=?5, imponibile=?6, "
        "iva=?7, visto=?8, data_visto=?9, note=?10 WHERE id=?1"));
    // The whole input is written, so a value the page did not change must be sent again.
    // computo_id and posizione stay as they were, and an unknown id matches no row and still
    // answers null.
    stmt.bind(1, id)
        .bind(2, in.numero)
        .bind(3, in.data)
        .bind(4, in.emittente)
        .bind(5, in.descrizione)
        .bind(6, in.imponibile)
        .bind(7, in.iva)
        .bind(8, in.visto ? 1 : 0)
        .bind(9, in.data_visto)
        .bind(10, in.note);
    TRY(stmt.run());
    return json_null();
}

Result<JsonOut> cmd_delete_fattura(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM fatture WHERE id=?1", {id}));
    return json_null();
}

Result<AsyncWork> cmd_export_visto_fatture_docx(CommandContext& ctx) {
    return esporta_computo_registrato(
        ctx, std::string(kTipoVistoFatture),
        [](sqlite3* conn, const std::string& computo_id,
           const std::filesystem::path& out) -> Status {
            // Data and bytes are complete before the file is written, so a failure in either step
            // leaves the target untouched. conn is the connection the export hands in, so the
            // lambda takes no lock of its own.
            const DatiVisto dati = TRY(load_dati_visto(conn, computo_id));
            const std::string bytes = TRY(build_visto_fatture_docx(dati));
            return write_output_file(out, bytes);
        });
}

// Registered under the same tipo as the DOCX, so tipo alone does not tell the two formats apart.
Result<AsyncWork> cmd_export_visto_fatture_pdf(CommandContext& ctx) {
    return esporta_computo_registrato(ctx, std::string(kTipoVistoFatture),
                                      [](sqlite3* conn, const std::string& computo_id,
                                         const std::filesystem::path& out) -> Status {
                                          const DatiVisto dati =
                                              TRY(load_dati_visto(conn, computo_id));
                                          return write_visto_fatture_pdf(dati, out);
                                      });
}

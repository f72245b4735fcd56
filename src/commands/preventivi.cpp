/*
 * Keeps a project's quotes and their items in SQLite and answers the page in JSON. Each command
 * decodes its arguments before it takes the `Db` lock, so malformed input is refused with the
 * database untouched. Creations and the seed check the parent and then, inside one transaction,
 * take the next position, insert and commit; updates and deletions are a single statement and open
 * none. Commands that return records copy them out under the lock and build the reply after it is
 * released. Field rules sit in the two decoders, and creating and updating an item share one of
 * them.
 */
#include "commands/preventivi.h"

#include <vector>

#include "core/clock.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/preventivi.h"
#include "db/readers.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "text/iso_date.h"
#include "text/white_space.h"

namespace {

// An absent key gives "", while a present one goes through `field_text`, so a wrong type is an
// error and not an empty text.
Result<std::string> testo_or_vuoto(const Json& o, const char* key) {
    return field_or<std::string>(o, key, "", field_text);
}

// One row of a bill as a quote copies it.
struct RigaDaCopiare {
    // Optional because the bill's column may be NULL; the seed hands it to the insert unchanged.
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo = 0.0;
};

// Columns are read by index, so this order must match the SELECT in
// `cmd_seed_preventivo_from_computo`: 0 codice, 1 descrizione, 2 um, 3 qty, 4 prezzo_unitario.
Result<RigaDaCopiare> read_riga_da_copiare(const db::Row& row) {
    RigaDaCopiare r;
    r.codice = TRY(db::get_opt_text(row, 0));
    r.descrizione = TRY(db::get_text(row, 1));
    r.um = TRY(db::get_opt_text(row, 2));
    r.qty = TRY(db::get_f64(row, 3));
    r.prezzo = TRY(db::get_f64(row, 4));
    return r;
}

// Shared by the single creation and the seed: both must bind eight values in this order, with the
// position last.
constexpr std::string_view kInsertVoce =
    "INSERT INTO preventivo_voci (id, preventivo_id, codice, descrizione, um, qty, prezzo, "
    "posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";

// The project's client for a new quote: "" when the project has none or does not exist (the
// insert then fails on the foreign key); a failure of the query itself is returned.
Result<std::string> cliente_del_progetto(sqlite3* conn, const std::string& project_id) {
    // COALESCE turns a NULL client into "", so the plain `get_text` below is enough.
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT COALESCE(client,'') FROM projects WHERE id=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return std::string();
    return db::get_text(*row, 0);
}

}  // namespace

// Fields are decoded in turn and the first failure ends the call, so input with two bad fields
// reports the one read first. In the nested calls the inner TRY settles type and default, and
// `controlla_campo` then applies the field's rule to the result, defaults included.
Result<PreventivoInput> decode_preventivo_input(const Json& o) {
    PreventivoInput in;
    in.numero = TRY(field_opt_text(o, "numero"));
    in.data = TRY(controlla_campo(Campo::PreventivoData, TRY(field_opt_text(o, "data"))));
    in.oggetto = TRY(controlla_campo(Campo::PreventivoOggetto, TRY(testo_or_vuoto(o, "oggetto"))));
    in.cliente = TRY(testo_or_vuoto(o, "cliente"));
    in.premessa = TRY(testo_or_vuoto(o, "premessa"));
    in.sconto_pct =
        TRY(controlla_campo(Campo::PreventivoScontoPct, TRY(field_f64_or(o, "scontoPct", 0.0))));
    // The default is the fixed 22, not the project's rate: an update that omits `iva` on a quote
    // stored at 10 rewrites it to 22.
    in.iva = TRY(controlla_campo(Campo::PreventivoIva, TRY(field_f64_or(o, "iva", 22.0))));
    // The range belongs to the reader used for a present key; the fallback 0 does not go through
    // `intervallo_di`.
    in.validita_giorni =
        TRY(field_or<std::int64_t>(o, "validitaGiorni", 0, [](const Json& obj, const char* k) {
            return field_i64(obj, k, intervallo_di(Campo::PreventivoValiditaGiorni));
        }));
    in.condizioni_pagamento = TRY(testo_or_vuoto(o, "condizioniPagamento"));
    in.note = TRY(testo_or_vuoto(o, "note"));
    in.sede_conclusione = TRY(testo_or_vuoto(o, "sedeConclusione"));
    in.inizio_anticipato = TRY(field_or<bool>(o, "inizioAnticipato", false, field_bool));
    return in;
}

// Serves creation and update alike, so an update without `um` clears the stored unit, and one
// without `prezzo` stores 0.
Result<PreventivoVoceInput> decode_preventivo_voce_input(const Json& o) {
    PreventivoVoceInput in;
    in.codice = TRY(field_opt_text(o, "codice"));
    in.descrizione = TRY(
        controlla_campo(Campo::PreventivoVoceDescrizione, TRY(testo_or_vuoto(o, "descrizione"))));
    in.um = TRY(field_opt_text(o, "um"));
    in.qty = TRY(controlla_campo(Campo::PreventivoVoceQty, TRY(field_f64_or(o, "qty", 0.0))));
    in.prezzo = TRY(field_f64_or(o, "prezzo", 0.0));
    return in;
}

// Returns a new string because `trimmed` is only a view into `sede`. " fuori " becomes "fuori" and
// "Fuori" becomes ""; the caller gets no error, so an unknown place is stored as no choice.
std::string normalizza_sede_conclusione(std::string_view sede) {
    const std::string_view trimmed = trim_white_space(sede);
    if (trimmed == "sede" || trimmed == "fuori") return std::string(trimmed);
    return std::string();
}

void append_json(std::string& out, const Preventivo& p) {
    JsonObjectWriter w(out);
    w.text("id", p.id)
        .text("projectId", p.project_id)
        .opt_text("numero", p.numero)
        .opt_text("data", p.data)
        .text("oggetto", p.oggetto)
        .text("cliente", p.cliente)
        .text("premessa", p.premessa)
        .number("scontoPct", p.sconto_pct)
        .number("iva", p.iva)
        .integer("validitaGiorni", p.validita_giorni)
        .text("condizioniPagamento", p.condizioni_pagamento)
        .text("note", p.note)
        .text("sedeConclusione", p.sede_conclusione)
        .flag("inizioAnticipato", p.inizio_anticipato)
        .integer("posizione", p.posizione)
        .text("createdAt", p.created_at);
}

void append_json(std::string& out, const PreventivoVoce& v) {
    JsonObjectWriter w(out);
    w.text("id", v.id)
        .text("preventivoId", v.preventivo_id)
        .opt_text("codice", v.codice)
        .text("descrizione", v.descrizione)
        .opt_text("um", v.um)
        .number("qty", v.qty)
        .number("prezzo", v.prezzo)
        .integer("posizione", v.posizione);
}

Result<JsonOut> cmd_list_preventivi(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<Preventivo> preventivi;
    {
        DbLock lock(expect_db(ctx.app));
        // `created_at` only breaks ties between quotes that share a position.
        preventivi = TRY(db::query_all(
            lock.conn(),
            "SELECT * FROM preventivi WHERE project_id=?1 ORDER BY posizione, created_at",
            {project_id}, db::read_preventivo));
    }
    return reply_array(preventivi);
}

Result<JsonOut> cmd_create_preventivo(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    // The date the user reads on the quote is the local calendar day, not SQLite's UTC one.
    const std::string oggi = format_data_iso(local_today() * 86400);
    Preventivo preventivo;
    {
        // Held to the end of the block: released between reading the position and inserting, it
        // would let another creation take the same number. `tx` is declared later and so is
        // destroyed first, still under the lock.
        DbLock lock(expect_db(ctx.app));
        // A failed parent check returns before the transaction begins, so there is nothing to
        // undo.
        TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
        const std::string id = db::new_uuid_v4();
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        const std::int64_t posizione =
            TRY(next_posizione(lock.conn(), "preventivi", "project_id", project_id));
        const std::string cliente = TRY(cliente_del_progetto(lock.conn(), project_id));
        // Parameters follow the list at the end, not the columns: `data` takes ?5, `cliente` ?3
        // and `posizione` ?4. A new quote has no number, discount 0 and 30 days of validity.
        // `sede_conclusione` and `inizio_anticipato` are not named, so they take their column
        // defaults. A NULL `iva_default` falls back to 22.
        TRY(db::execute(lock.conn(),
                        "INSERT INTO preventivi (id, project_id, numero, data, oggetto, cliente, "
                        "premessa, sconto_pct, iva, validita_giorni, condizioni_pagamento, note, "
                        "posizione, created_at) VALUES (?1,?2,NULL,?5,'',?3,'',0,"
                        // The project's own VAT rate, which the user set for its works.
                        "COALESCE((SELECT iva_default FROM projects WHERE id=?2),22.0),30,'','',?4,"
                        "strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
                        {id, project_id, cliente, posizione, oggi}));
        // Read back so that the reply carries what SQLite filled in (VAT, `created_at`, column
        // defaults), and before the commit so that a failed read also undoes the insert.
        preventivo = TRY(db::load_preventivo(lock.conn(), id));
        TRY(tx.commit());
    }
    return reply_record(preventivo);
}

Result<JsonOut> cmd_update_preventivo(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const PreventivoInput in =
        TRY(arg_record<PreventivoInput>(ctx, "input", decode_preventivo_input));
    const std::string sede = normalizza_sede_conclusione(in.sede_conclusione);
    DbLock lock(expect_db(ctx.app));
    // `project_id`, `posizione` and `created_at` are not in the SET list, so an edit neither moves
    // the quote nor changes its creation time. ?12 is the normalised `sede`, not the text
    // received.
    TRY(db::execute(lock.conn(),
                    "UPDATE preventivi SET numero=?2, data=?3, oggetto=?4, cliente=?5, "
                    "premessa=?6, sconto_pct=?7, iva=?8, validita_giorni=?9, "
                    "condizioni_pagamento=?10, note=?11, sede_conclusione=?12, "
                    "inizio_anticipato=?13 WHERE id=?1",
                    {id, in.numero, in.data, in.oggetto, in.cliente, in.premessa, in.sconto_pct,
                     in.iva, in.validita_giorni, in.condizioni_pagamento, in.note, sede,
                     in.inizio_anticipato ? 1 : 0}));
    return json_null();
}

Result<JsonOut> cmd_delete_preventivo(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // One statement is atomic by itself, its cascade included, so no transaction is needed.
    TRY(db::execute(lock.conn(), "DELETE FROM preventivi WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_list_preventivo_voci(CommandContext& ctx) {
    const std::string preventivo_id = TRY(arg_text(ctx, "preventivoId"));
    std::vector<PreventivoVoce> voci;
    {
        DbLock lock(expect_db(ctx.app));
        voci = TRY(db::load_preventivo_voci(lock.conn(), preventivo_id));
    }
    return reply_array(voci);
}

Result<JsonOut> cmd_create_preventivo_voce(CommandContext& ctx) {
    const std::string preventivo_id = TRY(arg_text(ctx, "preventivoId"));
    const PreventivoVoceInput in =
        TRY(arg_record<PreventivoVoceInput>(ctx, "input", decode_preventivo_voce_input));
    PreventivoVoce voce;
    {
        DbLock lock(expect_db(ctx.app));
        TRY(db::richiedi_genitore(lock.conn(), db::kPreventivo, preventivo_id));
        const std::string id = db::new_uuid_v4();
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        // Counted within this quote alone, under the same lock and transaction as the insert.
        const std::int64_t posizione =
            TRY(next_posizione(lock.conn(), "preventivo_voci", "preventivo_id", preventivo_id));
        TRY(db::execute(
            lock.conn(), kInsertVoce,
            {id, preventivo_id, in.codice, in.descrizione, in.um, in.qty, in.prezzo, posizione}));
        db::Statement read =
            TRY(db::Statement::prepare(lock.conn(), "SELECT * FROM preventivo_voci WHERE id=?1"));
        voce = TRY(db::query_preventivo_voce(read, id));
        TRY(tx.commit());
    }
    return reply_record(voce);
}

Result<JsonOut> cmd_update_preventivo_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const PreventivoVoceInput in =
        TRY(arg_record<PreventivoVoceInput>(ctx, "input", decode_preventivo_voce_input));
    DbLock lock(expect_db(ctx.app));
    // `preventivo_id` is not in the SET list, so an item cannot change quote here.
    TRY(db::execute(lock.conn(),
                    "UPDATE preventivo_voci SET codice=?2, descrizione=?3, um=?4, qty=?5, "
                    "prezzo=?6 WHERE id=?1",
                    {id, in.codice, in.descrizione, in.um, in.qty, in.prezzo}));
    return json_null();
}

Result<JsonOut> cmd_delete_preventivo_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM preventivo_voci WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_seed_preventivo_from_computo(CommandContext& ctx) {
    const std::string preventivo_id = TRY(arg_text(ctx, "preventivoId"));
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::size_t copiate = 0;
    {
        DbLock lock(expect_db(ctx.app));
        TRY(db::richiedi_genitore(lock.conn(), db::kPreventivo, preventivo_id));
        TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        // Read once, before the loop: the lock keeps other writers out and `i` supplies the rest.
        // With `inizio` 4 and three rows the items get 4, 5 and 6.
        const std::int64_t inizio =
            TRY(next_posizione(lock.conn(), "preventivo_voci", "preventivo_id", preventivo_id));
        // All rows are in memory before the first insert. A bill without rows skips the loop,
        // commits nothing new and answers 0.
        const std::vector<RigaDaCopiare> righe = TRY(
            db::query_all(lock.conn(),
                          "SELECT codice, descrizione, um, qty, prezzo_unitario FROM righe_computo "
                          "WHERE computo_id=?1 ORDER BY posizione",
                          {computo_id}, read_riga_da_copiare));
        db::Statement insert = TRY(db::Statement::prepare(lock.conn(), kInsertVoce));
        for (std::size_t i = 0; i < righe.size(); ++i) {
            const RigaDaCopiare& r = righe[i];
            // A fresh id for each row, with no look at the items already there: seeding from the
            // same bill twice appends its rows twice.
            const std::string id = db::new_uuid_v4();
            const db::Param params[] = {
                id,   preventivo_id, r.codice, r.descrizione,
                r.um, r.qty,         r.prezzo, inizio + static_cast<std::int64_t>(i)};
            // Bind, run, reset, in this order: SQLite refuses to bind a statement that has been
            // stepped and not reset, so without the last step the second row would fail.
            TRY(db::bind_params(insert, params));
            TRY(insert.run());
            TRY(insert.reset());
        }
        TRY(tx.commit());
        copiate = righe.size();
    }
    // The reply is the bare number, such as 3, not an object.
    return reply_with([&](std::string& out) { out += std::to_string(copiate); });
}

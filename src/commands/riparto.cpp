/*
 * Manages the units of a condominium and the sharings of an expense among them. A unit or a
 * sharing is created as a bare row with its project and position, then filled by an update that
 * replaces its editable fields together. The table riparto_unita holds only exceptions: a unit
 * that is served and has no exclusive use needs no row, and setting that state removes one.
 * Commands decode their arguments first and then hold the lock until they return, so the checks
 * and the writes of one command see the same data.
 */
#include "commands/riparto.h"

#include <vector>

#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// A missing key gives the empty text; a value that is there is read by field_text, whose error is
// passed on.
Result<std::string> text_or_empty(const Json& o, const char* key) {
    return field_or(o, key, std::string{}, field_text);
}

// A warning's dictionary key as an element of the result's "avvisi".
struct ChiaveAvviso {
    // Only a view: the text belongs to the CalcoloRiparto being written, which must outlive this
    // object.
    std::string_view chiave;
};

// Writes a bare JSON string and not an object, so `avvisi` reaches the page as a list of texts.
void append_json(std::string& out, const ChiaveAvviso& a) {
    append_json_string(out, a.chiave);
}

}  // namespace

Result<UnitaInput> decode_unita_input(const Json& o) {
    UnitaInput in;
    // The inner TRY reads the text and the outer one applies the field rule. Only the name has
    // such a rule here; the owner is taken as given.
    in.nome = TRY(controlla_campo(Campo::UnitaNome, TRY(text_or_empty(o, "nome"))));
    in.proprietario = TRY(text_or_empty(o, "proprietario"));
    // A number left out becomes 0, and the update writes every field, so leaving out `millesimi`
    // sets the stored value to 0 instead of keeping it. A caller that changes one field has to
    // send them all.
    in.millesimi = TRY(field_f64_or(o, "millesimi", 0.0));
    in.millesimi_uso = TRY(field_f64_or(o, "millesimiUso", 0.0));
    in.altezza = TRY(field_f64_or(o, "altezza", 0.0));
    return in;
}

Result<RipartoInput> decode_riparto_input(const Json& o) {
    RipartoInput in;
    in.titolo = TRY(controlla_campo(Campo::RipartoTitolo, TRY(text_or_empty(o, "titolo"))));
    // Kept here as the text received; cmd_update_riparto replaces it with the name of the parsed
    // criterion before storing it.
    in.criterio = TRY(text_or_empty(o, "criterio"));
    // Stays optional because none has a meaning: the update then stores no bill, which undoes an
    // earlier link.
    in.computo_id = TRY(field_opt_text(o, "computoId"));
    in.spesa = TRY(field_f64_or(o, "spesa", 0.0));
    in.delibera = TRY(text_or_empty(o, "delibera"));
    in.note = TRY(text_or_empty(o, "note"));
    return in;
}

void append_json(std::string& out, const CondominioUnita& u) {
    JsonObjectWriter w(out);
    w.text("id", u.id)
        .text("projectId", u.project_id)
        .text("nome", u.nome)
        .text("proprietario", u.proprietario)
        .number("millesimi", u.millesimi)
        .number("millesimiUso", u.millesimi_uso)
        .number("altezza", u.altezza)
        .integer("posizione", u.posizione);
}

// `computoId` is the one key here that can be absent in the record, for a sharing not linked to a
// bill; the other texts are written even when empty.
void append_json(std::string& out, const Riparto& r) {
    JsonObjectWriter w(out);
    w.text("id", r.id)
        .text("projectId", r.project_id)
        .text("titolo", r.titolo)
        .text("criterio", r.criterio)
        .opt_text("computoId", r.computo_id)
        .number("spesa", r.spesa)
        .text("delibera", r.delibera)
        .text("note", r.note)
        .integer("posizione", r.posizione);
}

void append_json(std::string& out, const RigaRiparto& r) {
    JsonObjectWriter w(out);
    w.text("unitaId", r.unita_id).flag("serve", r.serve).flag("usoEsclusivo", r.uso_esclusivo);
}

void append_json(std::string& out, const QuotaRiparto& q) {
    JsonObjectWriter w(out);
    w.text("unitaId", q.unita_id)
        .text("nome", q.nome)
        .text("proprietario", q.proprietario)
        .number("base", q.base)
        .number("importo", q.importo)
        .flag("arrotondata", q.arrotondata);
}

void append_json(std::string& out, const CalcoloRiparto& c) {
    std::vector<ChiaveAvviso> avvisi;
    // The loop variable is a reference, so each view points at a string inside `c`. Taking the
    // string by value would leave views of copies that are gone after each step.
    for (const std::string& a : c.avvisi) avvisi.push_back({a});
    JsonObjectWriter w(out);
    w.text("id", c.id)
        .text("titolo", c.titolo)
        .text("criterio", c.criterio)
        .text("criterioChiave", c.criterio_chiave)
        .text("norma", c.norma)
        .number("spesa", c.spesa)
        .array("quote", c.quote)
        .number("totale", c.totale)
        .integer("centesimiDistribuiti", c.centesimi_distribuiti)
        .number("sommaMillesimi", c.somma_millesimi)
        .integer("escluse", c.escluse)
        .array("avvisi", avvisi);
}

Result<JsonOut> cmd_list_unita(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    // The same column constant serves this list and the read-back in cmd_create_unita, so both
    // commands select the same fields for a unit.
    return reply_array(TRY(db::query_all(
        lock.conn(),
        db::with_columns("SELECT {} FROM condominio_unita WHERE project_id=?1 ORDER BY posizione",
                         db::CONDOMINIO_UNITA_COLUMNS),
        {project_id}, db::read_condominio_unita)));
}

Result<JsonOut> cmd_create_unita(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    // Read under the lock that also covers the INSERT, so another creation that takes this lock
    // cannot get the same number.
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "condominio_unita", "project_id", project_id));
    // The columns not named here take their values from the table definition. That is why the row
    // is read back below for the answer and not put together from the values at hand.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO condominio_unita (id, project_id, posizione) VALUES (?1,?2,?3)",
                    {id, project_id, posizione}));
    db::Statement read = TRY(db::Statement::prepare(
        lock.conn(), db::with_columns("SELECT {} FROM condominio_unita WHERE id=?1",
                                      db::CONDOMINIO_UNITA_COLUMNS)));
    return reply(db::query_condominio_unita(read, id));
}

Result<JsonOut> cmd_update_unita(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    // The whole record is decoded before the lock is taken, so an input refused by a field rule
    // changes nothing.
    const UnitaInput in = TRY(arg_record<UnitaInput>(ctx, "input", decode_unita_input));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(),
                    "UPDATE condominio_unita SET nome=?2, proprietario=?3, millesimi=?4, "
                    "millesimi_uso=?5, altezza=?6 WHERE id=?1",
                    {id, in.nome, in.proprietario, in.millesimi, in.millesimi_uso, in.altezza}));
    return json_null();
}

Result<JsonOut> cmd_delete_unita(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The other units keep their positions. After removing 1 from 0, 1 and 2 the next unit gets 3;
    // after removing 2, the largest, the next one gets 2 again.
    TRY(db::execute(lock.conn(), "DELETE FROM condominio_unita WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_list_riparti(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(db::query_all(
        lock.conn(),
        db::with_columns("SELECT {} FROM riparti WHERE project_id=?1 ORDER BY posizione",
                         db::RIPARTO_COLUMNS),
        {project_id}, db::read_riparto)));
}

namespace {

// The project of a sharing, none when it does not exist.
Result<std::optional<std::string>> progetto_del_riparto(sqlite3* conn, std::string_view id) {
    // Reading a list makes a missing sharing an empty result and not an error, so the caller
    // decides what it means.
    const std::vector<std::string> progetti =
        TRY(db::query_all(conn, "SELECT project_id FROM riparti WHERE id=?1", {id},
                          [](const db::Row& row) { return db::get_text(row, 0); }));
    if (progetti.empty()) return std::optional<std::string>();
    return std::optional<std::string>(progetti.front());
}

}  // namespace

Result<JsonOut> cmd_create_riparto(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "riparti", "project_id", project_id));
    // Title, criterion, expense and the other fields are left to the table definition until the
    // first update; as for a unit, the answer is read back from the stored row.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO riparti (id, project_id, posizione) VALUES (?1,?2,?3)",
                    {id, project_id, posizione}));
    db::Statement read = TRY(db::Statement::prepare(
        lock.conn(), db::with_columns("SELECT {} FROM riparti WHERE id=?1", db::RIPARTO_COLUMNS)));
    return reply(db::query_riparto(read, id));
}

Result<JsonOut> cmd_update_riparto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const RipartoInput in = TRY(arg_record<RipartoInput>(ctx, "input", decode_riparto_input));
    // The text received is parsed and swapped for the criterion's own name, so the table gets the
    // name from criterio_testi and not the caller's spelling. `criterio` is a view used as late as
    // the UPDATE, so that name must refer to text that outlives this statement.
    const std::string_view criterio = criterio_testi(parse_criterio(in.criterio)).nome;
    DbLock lock(expect_db(ctx.app));
    // A bill can be linked only after the check against the project of the sharing, which is
    // looked up because the caller sends just the sharing's id. For an unknown sharing there is no
    // project to compare with: the check is skipped and the UPDATE below matches no row.
    if (in.computo_id)
        if (const auto progetto = TRY(progetto_del_riparto(lock.conn(), id)))
            TRY(controlla_collegamento(lock.conn(), *progetto, Collegamento::Computo,
                                       *in.computo_id));
    // Every editable column is set on each call, while id, project and position are not touched,
    // so an edit cannot move a sharing to another project or place.
    TRY(db::execute(lock.conn(),
                    "UPDATE riparti SET titolo=?2, criterio=?3, computo_id=?4, spesa=?5, "
                    "delibera=?6, note=?7 WHERE id=?1",
                    {id, in.titolo, criterio, in.computo_id, in.spesa, in.delibera, in.note}));
    return json_null();
}

Result<JsonOut> cmd_delete_riparto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(), "DELETE FROM riparti WHERE id=?1", {id}));
    return json_null();
}

Result<JsonOut> cmd_righe_riparto(CommandContext& ctx) {
    const std::string riparto_id = TRY(arg_text(ctx, "ripartoId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(load_righe_riparto(lock.conn(), riparto_id)));
}

Result<JsonOut> cmd_set_riga_riparto(CommandContext& ctx) {
    const std::string riparto_id = TRY(arg_text(ctx, "ripartoId"));
    const std::string unita_id = TRY(arg_text(ctx, "unitaId"));
    const bool serve = TRY(arg_bool(ctx, "serve"));
    const bool uso_esclusivo = TRY(arg_bool(ctx, "usoEsclusivo"));
    DbLock lock(expect_db(ctx.app));
    // Stands before the branch below so that the deletion passes through it as well. With an
    // unknown sharing it is skipped: the deletion then finds no row, and the insertion is stopped
    // by the parent check.
    if (const auto progetto = TRY(progetto_del_riparto(lock.conn(), riparto_id)))
        TRY(controlla_collegamento(lock.conn(), *progetto, Collegamento::UnitaCondominio,
                                   unita_id));
    // Served and not exclusive is the state that needs no row. The other three combinations are
    // stored: served with exclusive use, not served with exclusive use, and not served without it.
    // Removing a row that is not there is no error, so the same setting can be sent twice.
    if (serve && !uso_esclusivo) {
        TRY(db::execute(lock.conn(),
                        "DELETE FROM riparto_unita WHERE riparto_id=?1 AND unita_id=?2",
                        {riparto_id, unita_id}));
        return json_null();
    }
    // Needed only on the path that inserts; the deletion above adds no reference to either record.
    TRY(db::richiedi_genitore(lock.conn(), db::kRiparto, riparto_id));
    TRY(db::richiedi_genitore(lock.conn(), db::kUnita, unita_id));
    // A second setting for the same pair updates the row in place: it keeps its first id and the
    // new identifier is dropped, so a pair has one row at most. SQLite accepts this ON CONFLICT
    // target only if the table has a unique constraint or index on (riparto_id, unita_id), so that
    // must stay in the schema. The two flags are stored as 1 and 0.
    TRY(db::execute(
        lock.conn(),
        "INSERT INTO riparto_unita (id, riparto_id, unita_id, serve, uso_esclusivo) "
        "VALUES (?1,?2,?3,?4,?5) ON CONFLICT(riparto_id, unita_id) "
        "DO UPDATE SET serve=?4, uso_esclusivo=?5",
        {db::new_uuid_v4(), riparto_id, unita_id, serve ? 1 : 0, uso_esclusivo ? 1 : 0}));
    return json_null();
}

Result<JsonOut> cmd_calcola_riparto(CommandContext& ctx) {
    const std::string riparto_id = TRY(arg_text(ctx, "ripartoId"));
    DbLock lock(expect_db(ctx.app));
    // The statements and the memo are obtained from the lock, so they are to be used only while it
    // is held; the whole calculation therefore runs before `lock` goes out of scope.
    return reply(compute_riparto(lock.conn(), lock.statements(), lock.memo(), riparto_id));
}

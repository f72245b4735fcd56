/*
 * Decodes project records from JSON, writes them to the `projects` table and answers with the
 * stored row. Commands read and check their arguments before taking the `Db` lock, so malformed
 * input never reaches the database. The writing commands then bind, run, and read the row back
 * through `load_project` under the same lock, and `respond_project` turns that into the reply.
 * `cmd_update_project` adds a step between lock and write: terms that an issued certificate relied
 * on must not change.
 */
#include "commands/projects.h"

#include <vector>

#include "db/db.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "export/documento.h"
#include "export/guardia_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/campi.h"
#include "ipc/regole_campi.h"
#include "ipc/rifiuti.h"

namespace {

// `sqlite3_changes` counts the rows of the latest completed INSERT, UPDATE or DELETE on the
// connection, so this has to follow the UPDATE directly, under the same lock. A row that matches
// is counted even when its new values equal the old ones; 0 therefore means that no row has this
// id.
Status project_changed_or_not_found(sqlite3* conn, std::string_view id) {
    if (sqlite3_changes(conn) == 0) return fail(AppError::not_found("progetto", id));
    return {};
}

}  // namespace

// Apart from `id`, `archived`, `createdAt` and `updatedAt`, each key written here is also one that
// `decode_project_input` reads. A page can therefore edit a reply and send it back whole as the
// input of an update; renaming a key on one side only would make the update fall back to a
// default.
void append_json(std::string& out, const Project& p) {
    JsonObjectWriter w(out);
    w.text("id", p.id)
        .text("name", p.name)
        .opt_text("client", p.client)
        .opt_text("location", p.location)
        .number("ivaDefault", p.iva_default)
        .text("status", p.status)
        .flag("archived", p.archived)
        .opt_text("ente", p.ente)
        .opt_text("oggetto", p.oggetto)
        .opt_text("cup", p.cup)
        .opt_text("cig", p.cig)
        .opt_text("rup", p.rup)
        .opt_text("tecnico", p.tecnico)
        .opt_text("esecutore", p.esecutore)
        .flag("splitPayment", p.split_payment)
        .opt_text("docLang", p.doc_lang)
        .text("profilo", p.profilo)
        .opt_text("avvioProcedura", p.avvio_procedura)
        .opt_text("meseAggiudicazione", p.mese_aggiudicazione)
        .text("metodologiaRevisione", p.metodologia_revisione)
        .number("anticipazionePct", p.anticipazione_pct)
        .number("garanziaImporto", p.garanzia_importo)
        .flag("pnrr", p.pnrr)
        .opt_number("ritenutaPct", p.ritenuta_pct)
        .opt_text("ritenutaRif", p.ritenuta_rif)
        .number("ribassoPct", p.ribasso_pct)
        .flag("manodoperaSenzaRibasso", p.manodopera_senza_ribasso)
        .number("economiaSpeseGeneraliPct", p.economia_spese_generali_pct)
        .number("economiaUtilePct", p.economia_utile_pct)
        .text("createdAt", p.created_at)
        .text("updatedAt", p.updated_at);
}

// Works field by field in two layers: the inner TRY reads the key with its JSON type, the outer
// one passes the value through the rule for that field. The first failure returns at once, so with
// several bad keys the order of these lines decides which one is reported.
Result<ProjectInput> decode_project_input(const Json& o) {
    ProjectInput in;
    in.name = TRY(controlla_campo(Campo::ProgettoNome, TRY(field_text(o, "name"))));
    in.client = TRY(field_opt_text(o, "client"));
    in.location = TRY(field_opt_text(o, "location"));
    // The default takes the same path as a sent value: without the key, 22.0 is what
    // `controlla_campo` receives. A rule that refused a default would make the key compulsory.
    in.iva_default = TRY(controlla_campo(Campo::ProgettoIvaDefault,
                                         TRY(field_or(o, "ivaDefault", 22.0, field_f64))));
    in.status = TRY(controlla_campo(Campo::ProgettoStatus,
                                    TRY(field_or<std::string>(o, "status", "bozza", field_text))));
    in.ente = TRY(field_opt_text(o, "ente"));
    in.oggetto = TRY(controlla_campo(Campo::ProgettoOggetto, TRY(field_opt_text(o, "oggetto"))));
    in.cup = TRY(field_opt_text(o, "cup"));
    in.cig = TRY(field_opt_text(o, "cig"));
    in.rup = TRY(field_opt_text(o, "rup"));
    in.tecnico = TRY(field_opt_text(o, "tecnico"));
    in.esecutore = TRY(field_opt_text(o, "esecutore"));
    in.split_payment = TRY(field_or(o, "splitPayment", false, field_bool));
    in.doc_lang = TRY(field_opt_text(o, "docLang"));
    in.profilo = TRY(controlla_campo(Campo::ProgettoProfilo,
                                     TRY(field_or<std::string>(o, "profilo", "it", field_text))));
    in.avvio_procedura = TRY(
        controlla_campo(Campo::ProgettoAvvioProcedura, TRY(field_opt_text(o, "avvioProcedura"))));
    in.mese_aggiudicazione = TRY(field_opt_text(o, "meseAggiudicazione"));
    in.metodologia_revisione = TRY(
        controlla_campo(Campo::ProgettoMetodologia,
                        TRY(field_or<std::string>(o, "metodologiaRevisione", "B", field_text))));
    in.anticipazione_pct = TRY(controlla_campo(
        Campo::ProgettoAnticipazionePct, TRY(field_or(o, "anticipazionePct", 0.0, field_f64))));
    in.garanzia_importo = TRY(field_or(o, "garanziaImporto", 0.0, field_f64));
    in.pnrr = TRY(field_or(o, "pnrr", false, field_bool));
    // An absent percentage stays empty instead of becoming 0, because empty and 0 mean different
    // things: the first is the public retention, the second no retention.
    in.ritenuta_pct =
        TRY(controlla_campo(Campo::ProgettoRitenutaPct, TRY(field_opt_f64(o, "ritenutaPct"))));
    in.ritenuta_rif = TRY(field_opt_text(o, "ritenutaRif"));
    // The discount is kept as typed, with at most five decimals (12.345 % stays 12.345 %).
    in.ribasso_pct = TRY(
        controlla_campo(Campo::ProgettoRibassoPct, TRY(field_or(o, "ribassoPct", 0.0, field_f64))));
    in.manodopera_senza_ribasso = TRY(field_or(o, "manodoperaSenzaRibasso", false, field_bool));
    // These two have no default on purpose of the update: an absent key stays empty, is bound as
    // NULL, and the COALESCE in the UPDATE then keeps the column's value. A default of 0.0 here
    // would wipe the stored percentage.
    in.economia_spese_generali_pct =
        TRY(controlla_campo(Campo::ProgettoEconomiaSpeseGeneraliPct,
                            TRY(field_opt_f64(o, "economiaSpeseGeneraliPct"))));
    in.economia_utile_pct = TRY(controlla_campo(Campo::ProgettoEconomiaUtilePct,
                                                TRY(field_opt_f64(o, "economiaUtilePct"))));
    return in;
}

Result<JsonOut> respond_project(Result<Project> project) {
    return reply(std::move(project));
}

// The timestamps are texts of the fixed form `%Y-%m-%dT%H:%M:%SZ`, so sorting them as text sorts
// them by time. They stop at whole seconds: two projects changed within the same second have no
// defined order between them.
Result<JsonOut> cmd_list_projects(CommandContext& ctx) {
    const bool include_archived = TRY(arg_bool(ctx, "includeArchived"));
    DbLock lock(expect_db(ctx.app));
    db::Statement stmt = TRY(db::Statement::prepare(
        lock.conn(), include_archived
                         ? "SELECT * FROM projects ORDER BY updated_at DESC"
                         : "SELECT * FROM projects WHERE archived = 0 ORDER BY updated_at DESC"));
    const std::vector<Project> projects = TRY(db::query_all(stmt, {}, db::read_project));
    return reply_array(projects);
}

Result<JsonOut> cmd_get_project(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    return respond_project(load_project(lock.conn(), id));
}

namespace {

// Parameters ?2 to ?15, the same values in the same places for the insert and the update.
db::Statement& bind_identita(db::Statement& stmt, const ProjectInput& in) {
    // ?1, the id, is left to the caller, and the statement is returned so that the caller can
    // chain its own parameters from ?16 on. Renumbering anything here means renumbering both SQL
    // texts. `esecutore` is missing because only the update stores it, as ?20.
    return stmt.bind(2, in.name)
        .bind(3, in.client)
        .bind(4, in.location)
        .bind(5, in.iva_default)
        .bind(6, in.status)
        .bind(7, in.ente)
        .bind(8, in.oggetto)
        .bind(9, in.cup)
        .bind(10, in.cig)
        .bind(11, in.rup)
        .bind(12, in.tecnico)
        .bind(13, in.split_payment)
        .bind(14, in.doc_lang)
        .bind(15, in.profilo);
}

}  // namespace

// The id is generated here and not by the database, so the new row can be read back with it
// straight after the insert. That read also brings in the column defaults and the timestamps,
// which the input does not hold.
Result<JsonOut> cmd_create_project(CommandContext& ctx) {
    const ProjectInput in = TRY(arg_record<ProjectInput>(ctx, "input", decode_project_input));
    DbLock lock(expect_db(ctx.app));
    const std::string id = db::new_uuid_v4();
    // `esecutore`, `avvioProcedura`, `meseAggiudicazione`, `metodologiaRevisione` and
    // `garanziaImporto` are deliberately not stored here: a new project starts from the column
    // defaults and the identifying-data tab fills them with `update_project`.
    db::Statement stmt = TRY(db::Statement::prepare(
        lock.conn(),
        "INSERT INTO projects (id, name, client, location, iva_default, status, archived, ente, "
        "oggetto, cup, cig, rup, tecnico, split_payment, doc_lang, profilo, anticipazione_pct, "
        "pnrr, created_at, updated_at)\n"
        "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, ?17,\n"
        "                 strftime('%Y-%m-%dT%H:%M:%SZ','now'),\n"
        "                 strftime('%Y-%m-%dT%H:%M:%SZ','now'))"));
    // From ?16 on the numbering belongs to this INSERT alone: ?16 is the advance here but
    // `avvio_procedura` in the UPDATE.
    bind_identita(stmt.bind(1, id), in).bind(16, in.anticipazione_pct).bind(17, in.pnrr);
    TRY(stmt.run());
    return respond_project(load_project(lock.conn(), id));
}

namespace {

// The advance and retention percentages, the PNRR funding and the tender discount stay as an
// issued payment certificate applied them: every later statement recovers, retains and discounts
// on the same terms, and a certificate printed again prints what was issued. An unknown project
// is left to the update.
Status check_aliquote_certificate(sqlite3* conn, std::string_view id, const ProjectInput& in) {
    Result<Project> prima = load_project(conn, id);
    // Any error other than NotFound refuses the update, since without the stored values there is
    // nothing to compare the input with.
    if (!prima) return prima.error().kind == ErrorKind::NotFound ? Status{} : fail(prima.error());
    // The numbers are compared exactly, which works for a value sent back as it was received. An
    // empty retention and an explicit 0.5 count as different. For the day-work percentages an
    // absent key counts as unchanged: with 15 stored and no key, `value_or` yields 15 and 15 == 15
    // holds.
    if (prima->anticipazione_pct == in.anticipazione_pct &&
        prima->ritenuta_pct == in.ritenuta_pct && prima->pnrr == in.pnrr &&
        prima->ribasso_pct == in.ribasso_pct &&
        prima->manodopera_senza_ribasso == in.manodopera_senza_ribasso &&
        in.economia_spese_generali_pct.value_or(prima->economia_spese_generali_pct) ==
            prima->economia_spese_generali_pct &&
        in.economia_utile_pct.value_or(prima->economia_utile_pct) == prima->economia_utile_pct)
        return {};
    // Reached only when at least one of the terms differs, so a new name or client is accepted
    // even after a certificate has been issued.
    return controlla_emessi(conn, Toccato::Progetto, id);
}

}  // namespace

// The certificate check and the UPDATE run under one hold of the lock, so no other holder of it
// can register a certificate between the two. The check comes first because it compares the input
// with the old row, which the UPDATE overwrites.
Result<JsonOut> cmd_update_project(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    ProjectInput in = TRY(arg_record<ProjectInput>(ctx, "input", decode_project_input));
    // The decoder, shared with `cmd_create_project`, reads this field without applying its rule.
    // The update stores it, so the rule is applied here, still before the lock is taken.
    in.mese_aggiudicazione =
        TRY(controlla_campo(Campo::ProgettoMeseAggiudicazione, in.mese_aggiudicazione));
    DbLock lock(expect_db(ctx.app));
    TRY(check_aliquote_certificate(lock.conn(), id, in));
    // Every column the input covers is overwritten: the caller sends the whole record.
    db::Statement stmt = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE projects SET name=?2, client=?3, location=?4, iva_default=?5, status=?6,\n"
        "                ente=?7, oggetto=?8, cup=?9, cig=?10, rup=?11, tecnico=?12, "
        "split_payment=?13,\n"
        "                doc_lang=?14, profilo=?15, avvio_procedura=?16, mese_aggiudicazione=?17, "
        "metodologia_revisione=?18,\n"
        "                anticipazione_pct=?19, esecutore=?20, garanzia_importo=?21, pnrr=?22,\n"
        "                ritenuta_pct=?23, ritenuta_rif=?24, ribasso_pct=?25,\n"
        "                manodopera_senza_ribasso=?26,\n"
        "                economia_spese_generali_pct=COALESCE(?27, economia_spese_generali_pct),\n"
        "                economia_utile_pct=COALESCE(?28, economia_utile_pct),\n"
        "                updated_at=strftime('%Y-%m-%dT%H:%M:%SZ','now')\n"
        "         WHERE id=?1"));
    // The numbers follow the placeholders of the UPDATE, not the order of the struct. Two
    // neighbouring values of the same type that are swapped here would be stored in each other's
    // column without any error.
    bind_identita(stmt.bind(1, id), in)
        .bind(16, in.avvio_procedura)
        .bind(17, in.mese_aggiudicazione)
        .bind(18, in.metodologia_revisione)
        .bind(19, in.anticipazione_pct)
        .bind(20, in.esecutore)
        .bind(21, in.garanzia_importo)
        .bind(22, in.pnrr)
        .bind(23, in.ritenuta_pct)
        .bind(24, in.ritenuta_rif)
        .bind(25, in.ribasso_pct)
        .bind(26, in.manodopera_senza_ribasso)
        .bind(27, in.economia_spese_generali_pct)
        .bind(28, in.economia_utile_pct);
    TRY(stmt.run());
    TRY(project_changed_or_not_found(lock.conn(), id));
    return respond_project(load_project(lock.conn(), id));
}

// Archiving a project that is already archived still succeeds and still renews `updated_at`,
// because the UPDATE matches the row whatever the flag was. The certificate check is not needed:
// no percentage is touched.
Result<JsonOut> cmd_set_project_archived(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool archived = TRY(arg_bool(ctx, "archived"));
    DbLock lock(expect_db(ctx.app));
    // Renewing `updated_at` is what moves an archived or restored project to the top of the list.
    db::Statement stmt = TRY(db::Statement::prepare(
        lock.conn(),
        "UPDATE projects SET archived=?2, updated_at=strftime('%Y-%m-%dT%H:%M:%SZ','now') "
        "WHERE id=?1"));
    stmt.bind(1, id).bind(2, archived);
    TRY(stmt.run());
    TRY(project_changed_or_not_found(lock.conn(), id));
    return respond_project(load_project(lock.conn(), id));
}

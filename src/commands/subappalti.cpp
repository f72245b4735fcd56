/*
 * Keeps a project's subcontracts and the share of each bill row entrusted to them, and answers the
 * commands that list, change and summarise them. Changes that could alter what an issued
 * certificate shows go through `controlla_emessi` before anything is written, with the lock held
 * from before the check until after the write. Setting a share compares it with the stored one,
 * checks the certificates if it differs, then updates or inserts; a null share removes the row.
 */
#include "commands/subappalti.h"

#include <array>
#include <vector>

#include "commands/sal_stati.h"
#include "conti/quote_subappalto.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/guardia_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// The nine fields in the order an array gives them.
constexpr std::array<const char*, 9> kCampi = {
    "subappaltatore",   "piccolaImpresa", "inadempimento",  "suRichiesta", "contrattoEstremi",
    "dataTrasmissione", "dataInizio",     "autorizzazione", "note"};

// Seven fields are plain texts and flags; the two dates are optional and must also pass their own
// rules. The first failure ends the reading.
Result<SubappaltoInput> decode_oggetto(const Json& o) {
    SubappaltoInput in;
    in.subappaltatore = TRY(field_text(o, "subappaltatore"));
    in.piccola_impresa = TRY(field_bool(o, "piccolaImpresa"));
    in.inadempimento = TRY(field_bool(o, "inadempimento"));
    in.su_richiesta = TRY(field_bool(o, "suRichiesta"));
    in.contratto_estremi = TRY(field_text(o, "contrattoEstremi"));
    in.data_trasmissione = TRY(controlla_campo(Campo::SubappaltoDataTrasmissione,
                                               TRY(field_opt_text(o, "dataTrasmissione"))));
    in.data_inizio =
        TRY(controlla_campo(Campo::SubappaltoDataInizio, TRY(field_opt_text(o, "dataInizio"))));
    in.autorizzazione = TRY(field_text(o, "autorizzazione"));
    in.note = TRY(field_text(o, "note"));
    return in;
}

// A quota pair of `voci_di_subappalto`: [rigaId, quota].
struct CoppiaQuota {
    // Borrowed from the vector of shares, which must stay unchanged until the reply is written.
    const QuotaVoce* voce;
};

// The id comes first and the share second; the reader has only this order to tell them apart.
void append_json(std::string& out, const CoppiaQuota& c) {
    out += '[';
    append_json_string(out, c.voce->riga_id);
    out += ',';
    append_json_number(out, c.voce->quota_pct);
    out += ']';
}

// The projects of the subcontract and of the bill row, each when it exists.
Result<std::pair<std::optional<std::string>, std::optional<std::string>>> progetti_di(
    sqlite3* conn, const std::string& subappalto_id, const std::string& riga_id) {
    // Two scalar subqueries give exactly one row, with a null in the place of whichever id is
    // unknown; a join would give no row at all and hide which one was missing. The project of a
    // bill row is reached through its `computi` record.
    db::Statement select = TRY(db::Statement::prepare(
        conn,
        "SELECT (SELECT project_id FROM subappalti WHERE id=?1), (SELECT c.project_id FROM "
        "righe_computo r JOIN computi c ON c.id = r.computo_id WHERE r.id=?2)"));
    return db::query_first(
        select, {subappalto_id, riga_id},
        [](const db::Row& row)
            -> Result<std::pair<std::optional<std::string>, std::optional<std::string>>> {
            std::optional<std::string> del_subappalto = TRY(db::get_opt_text(row, 0));
            return std::pair{std::move(del_subappalto), TRY(db::get_opt_text(row, 1))};
        });
}

}  // namespace

// Accepts the record as an object or as an array of exactly nine elements. An array of eight is
// refused with "invalid length 8", and a text or a number with "invalid type".
Result<SubappaltoInput> decode_subappalto_input(const Json& value) {
    if (value.is_object()) return decode_oggetto(value);
    if (!value.is_array())
        return fail(AppError::other("invalid type: " + describe_json_value(value) +
                                    ", expected struct SubappaltoInput"));
    // Checked before the copy, so that each name in `kCampi` has an element to take and no element
    // is silently dropped.
    if (value.size() != kCampi.size())
        return fail(AppError::other("invalid length " + std::to_string(value.size()) +
                                    ", expected struct SubappaltoInput with 9 elements"));
    // The elements become the object's fields, so that both forms meet the same readers.
    Json o = Json::object();
    // Matches by position: element 0 becomes `subappaltatore` and element 8 `note`. The order of
    // `kCampi` is therefore part of the input format, and reordering it would put values under the
    // wrong names.
    for (std::size_t i = 0; i < kCampi.size(); ++i) o[kCampi[i]] = value[i];
    return decode_oggetto(o);
}

void append_json(std::string& out, const Subappalto& s) {
    JsonObjectWriter w(out);
    w.text("id", s.id)
        .text("projectId", s.project_id)
        .text("subappaltatore", s.subappaltatore)
        .flag("piccolaImpresa", s.piccola_impresa)
        .flag("inadempimento", s.inadempimento)
        .flag("suRichiesta", s.su_richiesta)
        .text("contrattoEstremi", s.contratto_estremi)
        .opt_text("dataTrasmissione", s.data_trasmissione)
        .opt_text("dataInizio", s.data_inizio)
        .text("autorizzazione", s.autorizzazione)
        .text("note", s.note)
        .integer("posizione", s.posizione);
}

void append_json(std::string& out, const QuadroSubappalto& q) {
    {
        // The writer has its own block because its end writes the closing brace, which the code
        // after it relies on.
        JsonObjectWriter w(out);
        w.text("id", q.id)
            .text("subappaltatore", q.subappaltatore)
            .integer("voci", q.voci)
            .number("affidato", q.affidato)
            .number("sicurezza", q.sicurezza)
            .number("manodopera", q.manodopera)
            .number("senzaRibasso", q.senza_ribasso)
            .text("diretto", q.diretto)
            .opt_integer("preavviso", q.preavviso)
            .flag("preavvisoCorto", q.preavviso_corto);
    }
    // Under a tender discount, the entrusted shares' discount lines, as a statement's quota
    // prints them; without one the summary stays as it always was.
    if (!con_ribasso(q.ribasso)) return;
    // Takes off the closing brace so that more keys can follow: {"id":"x"} becomes {"id":"x" and
    // then goes on with a comma. Nothing may be appended between the end of the block and this
    // line, or another character would be removed; the last line of the function puts the brace
    // back.
    out.pop_back();
    out += ",\"ribasso\":";
    {
        // Scoped like the writer above: `r` must close its object before the next key is appended.
        JsonObjectWriter r(out);
        r.number("pct", q.ribasso.pct).flag("manodoperaEsclusa", q.ribasso.manodopera_esclusa);
    }
    out += ",\"importi\":";
    append_json(out, q.importi);
    out += '}';
}

Result<JsonOut> cmd_list_subappalti(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_array(TRY(load_subappalti_progetto(lock.conn(), project_id)));
}

// Creates a subcontract with nothing but its project and its place; the nine editable fields keep
// the table's defaults until an update.
Result<JsonOut> cmd_create_subappalto(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const std::string id = db::new_uuid_v4();
    // Counted within the project and read under the lock that also covers the insert, so two
    // creations cannot take the same place.
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "subappalti", "project_id", project_id));
    TRY(db::execute(lock.conn(),
                    "INSERT INTO subappalti (id, project_id, posizione) VALUES (?1,?2,?3)",
                    {id, project_id, posizione}));
    // Read back from the table so that the reply carries those defaults and they need not be
    // repeated here.
    db::Statement read = TRY(db::Statement::prepare(
        lock.conn(),
        db::with_columns("SELECT {} FROM subappalti WHERE id=?1", db::SUBAPPALTO_COLUMNS)));
    return reply(db::query_subappalto(read, id));
}

Result<JsonOut> cmd_update_subappalto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const Json raw = TRY(arg_json(ctx, "input"));
    Result<SubappaltoInput> decoded = decode_subappalto_input(raw);
    // The decoder's message becomes the cause inside a refusal that names the argument. This comes
    // before the lock, so bad input never waits for the database.
    if (!decoded) return fail(refuse_argument(ctx, "input", decoded.error().cause));
    const SubappaltoInput& in = *decoded;
    DbLock lock(expect_db(ctx.app));
    // The name and the grounds of direct payment are what a certificate prints of it.
    const std::vector<bool> stampati_cambiano = TRY(db::query_all(
        lock.conn(),
        "SELECT subappaltatore IS NOT ?2 OR piccola_impresa IS NOT ?3 OR inadempimento IS NOT ?4 "
        "OR su_richiesta IS NOT ?5 FROM subappalti WHERE id=?1",
        {id, in.subappaltatore, in.piccola_impresa ? 1 : 0, in.inadempimento ? 1 : 0,
         in.su_richiesta ? 1 : 0},
        [](const db::Row& row) { return db::get_flag(row, 0); }));
    // The query compares with IS NOT, which gives true or false even against a null, where <>
    // would give null. A change of the notes, dates, contract or authorisation alone yields false
    // and skips the check. An empty result means an unknown id, which the update below reports.
    if (!stampati_cambiano.empty() && stampati_cambiano.front())
        TRY(controlla_emessi(lock.conn(), Toccato::Subappalto, id));
    const int cambiate = TRY(db::execute(
        lock.conn(),
        "UPDATE subappalti SET subappaltatore=?2, piccola_impresa=?3, inadempimento=?4, "
        "su_richiesta=?5, contratto_estremi=?6, data_trasmissione=?7, data_inizio=?8, "
        "autorizzazione=?9, note=?10 WHERE id=?1",
        {id, in.subappaltatore, in.piccola_impresa ? 1 : 0, in.inadempimento ? 1 : 0,
         in.su_richiesta ? 1 : 0, in.contratto_estremi, in.data_trasmissione, in.data_inizio,
         in.autorizzazione, in.note}));
    // SQLite counts a matched row as changed even when its new values equal the old ones, so zero
    // can only mean that no row has this id.
    if (cambiate == 0) return fail(AppError::not_found("subappalto", id));
    return json_null();
}

Result<JsonOut> cmd_delete_subappalto(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // Asked for without comparing anything, unlike the update: a deletion takes away the name and
    // the grounds of payment together.
    TRY(controlla_emessi(lock.conn(), Toccato::Subappalto, id));
    // An unknown id that passes the check deletes nothing and still answers null, whereas the
    // update answers not found.
    TRY(db::execute(lock.conn(), "DELETE FROM subappalti WHERE id=?1", {id}));
    return json_null();
}

// A null `quotaPct` removes the share; a number sets it, whether or not one was stored. A share of
// 0 is a stored row, not a removal.
Result<JsonOut> cmd_set_voce_subappalto(CommandContext& ctx) {
    const std::string subappalto_id = TRY(arg_text(ctx, "subappaltoId"));
    const std::string riga_id = TRY(arg_text(ctx, "rigaId"));
    // A share outside 0–100 is a typing error: refused, never brought within the range unsaid.
    const std::optional<double> quota =
        TRY(controlla_campo(Campo::SubappaltoQuotaPct, TRY(arg_opt_f64(ctx, "quotaPct"))));
    DbLock lock(expect_db(ctx.app));
    // A share of a row an issued certificate paid is in that certificate's subcontractors'
    // section; the same share again changes nothing.
    const std::vector<double> ora = TRY(db::query_all(
        lock.conn(), "SELECT quota_pct FROM subappalto_voci WHERE subappalto_id=?1 AND riga_id=?2",
        {subappalto_id, riga_id}, [](const db::Row& row) { return db::get_f64(row, 0); }));
    // No stored row becomes an empty optional, which keeps it distinct from a stored share of 0.
    const std::optional<double> prima =
        ora.empty() ? std::nullopt : std::optional<double>(ora.front());
    const std::optional<double> dopo =
        quota ? std::optional<double>(quota_efficace(*quota)) : std::nullopt;
    // Two empty optionals are equal, so removing a share that was never there skips the check.
    // Going from none to a number, 0 included, or from a number to none counts as a change and is
    // checked.
    if (prima != dopo) TRY(controlla_emessi(lock.conn(), Toccato::RigaSubappalto, riga_id));
    // Removal comes before the parent checks, so it does not need the subcontract or the row to
    // exist; a pair without a share deletes nothing and answers null.
    if (!quota) {
        TRY(db::execute(lock.conn(),
                        "DELETE FROM subappalto_voci WHERE subappalto_id=?1 AND riga_id=?2",
                        {subappalto_id, riga_id}));
        return json_null();
    }
    // A quota on another project's row would count that project's amounts here, and neither
    // project's progress statements would ever see it.
    TRY(db::richiedi_genitore(lock.conn(), db::kSubappalto, subappalto_id));
    // Each parent is required on its own, so the refusal can tell which of the two ids is unknown.
    TRY(db::richiedi_genitore(lock.conn(), db::kRigaComputo, riga_id));
    const auto [del_subappalto, della_riga] = TRY(progetti_di(lock.conn(), subappalto_id, riga_id));
    // Refused only when both projects are known and differ: a subcontract of P1 with a row of P1
    // passes, with a row of P2 it does not.
    if (del_subappalto && della_riga && *del_subappalto != *della_riga)
        return fail(
            AppError::other("la lavorazione non appartiene a un computo di questo progetto"));
    const double pct = *quota;
    // Joins the update and the possible insert into one unit. A TRY that returns early never
    // reaches the commit, so the share is not left half set.
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    // The update goes first and its count decides: with no row for the pair it gives 0 and the
    // insert follows. A first share of 30 adds a row, and a later 45 changes that same row, which
    // keeps its id.
    const int cambiate = TRY(
        db::execute(lock.conn(),
                    "UPDATE subappalto_voci SET quota_pct=?3 WHERE subappalto_id=?1 AND riga_id=?2",
                    {subappalto_id, riga_id, pct}));
    if (cambiate == 0)
        TRY(db::execute(lock.conn(),
                        "INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) "
                        "VALUES (?1,?2,?3,?4)",
                        {db::new_uuid_v4(), subappalto_id, riga_id, pct}));
    // The commit can fail too, and its error has to reach the caller; otherwise null would be
    // answered for a share that was not stored.
    TRY(tx.commit());
    return json_null();
}

Result<JsonOut> cmd_voci_di_subappalto(CommandContext& ctx) {
    const std::string subappalto_id = TRY(arg_text(ctx, "subappaltoId"));
    DbLock lock(expect_db(ctx.app));
    db::Statement select = TRY(db::Statement::prepare(
        lock.conn(), "SELECT riga_id, quota_pct FROM subappalto_voci WHERE subappalto_id=?1"));
    // `rows` reads from `select`, so the statement must live until the shares are loaded.
    db::Rows rows = TRY(db::bind_one_param(select, subappalto_id));
    const std::vector<QuotaVoce> voci = TRY(load_quote_subappalto(rows));
    std::vector<CoppiaQuota> coppie;
    coppie.reserve(voci.size());
    // `v` must be a reference, because `coppie` keeps addresses into `voci`; both vectors then
    // live until the reply is built.
    for (const QuotaVoce& v : voci) coppie.push_back({&v});
    return reply_array(coppie);
}

Result<JsonOut> cmd_quadro_subappalti(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    // The entries go through the summary's writer above, so the discount keys appear only on those
    // whose `ribasso` counts as a discount.
    return reply_array(TRY(quadro_subappalti(lock.conn(), project_id)));
}

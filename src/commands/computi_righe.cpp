#include "commands/computi_righe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "db/capitolo.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/posto_capitolo.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/guardia_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

std::size_t text_size(const std::optional<std::string>& text) {
    return text ? text->size() : 0;
}

}  // namespace

void append_json(std::string& out, const RigaComputo& r) {
    JsonObjectWriter w(out);
    w.text("id", r.id)
        .text("computoId", r.computo_id)
        .opt_text("codice", r.codice)
        .text("descrizione", r.descrizione)
        .opt_text("um", r.um)
        .number("qty", r.qty)
        .number("prezzoUnitario", r.prezzo_unitario)
        .opt_text("vocePrezzoId", r.voce_prezzo_id)
        .opt_text("capitolo", r.capitolo)
        .flag("sicurezza", r.sicurezza)
        .opt_text("sicVoce", r.sic_voce)
        .number("incidenzaMdo", r.incidenza_mdo)
        .number("iva", r.iva)
        .integer("posizione", r.posizione)
        .integer("misureCount", r.misure_count)
        .opt_integer("tol", r.tol ? std::optional<std::int64_t>(*r.tol) : std::nullopt)
        .opt_number("quotaRifiuti", r.quota_rifiuti);
}

void serialize_righe_computo(std::span<const RigaComputo> rows, std::string& out) {
    // One allocation for the whole array: the keys and numbers of a row take about 330 bytes,
    // the texts (escapes aside) their own length.
    std::size_t estimate = 2;
    for (const RigaComputo& row : rows)
        estimate += 330 + row.id.size() + row.computo_id.size() + row.descrizione.size() +
                    text_size(row.codice) + text_size(row.um) + text_size(row.voce_prezzo_id) +
                    text_size(row.capitolo);
    out.reserve(out.size() + estimate);
    out += '[';
    bool first = true;
    for (const RigaComputo& row : rows) {
        if (!first) out += ',';
        first = false;
        append_json(out, row);
    }
    out += ']';
}

Result<JsonOut> reply_riga_computo(Result<RigaComputo> result) {
    return reply(std::move(result));
}

Result<RigaInput> decode_riga_input(const Json& o) {
    RigaInput in;
    in.codice = TRY(field_opt_text(o, "codice"));
    in.descrizione =
        TRY(controlla_campo(Campo::RigaDescrizione, TRY(field_text(o, "descrizione"))));
    in.um = TRY(field_opt_text(o, "um"));
    in.qty = TRY(field_f64_or(o, "qty", 0.0));
    in.prezzo_unitario = TRY(field_f64_or(o, "prezzoUnitario", 0.0));
    in.voce_prezzo_id = TRY(field_opt_text(o, "vocePrezzoId"));
    in.capitolo = TRY(field_opt_text(o, "capitolo"));
    in.sicurezza = TRY(field_or(o, "sicurezza", false, field_bool));
    in.incidenza_mdo =
        TRY(controlla_campo(Campo::RigaIncidenzaMdo, TRY(field_f64_or(o, "incidenzaMdo", 0.0))));
    in.iva = TRY(controlla_campo(Campo::RigaIva, TRY(field_f64_or(o, "iva", 22.0))));
    return in;
}

void bind_nuova_riga(db::Statement& insert, std::string_view id, std::string_view computo_id,
                     const RigaInput& in, std::int64_t posizione) {
    insert.bind(1, id)
        .bind(2, computo_id)
        .bind(3, in.codice)
        .bind(4, in.descrizione)
        .bind(5, in.um)
        .bind(6, in.qty)
        .bind(7, in.prezzo_unitario)
        .bind(8, in.voce_prezzo_id)
        .bind(9, in.capitolo)
        .bind(10, in.sicurezza ? 1 : 0)
        .bind(11, in.incidenza_mdo)
        .bind(12, in.iva)
        .bind(13, posizione);
}

Result<JsonOut> cmd_list_righe(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    DbLock lock(expect_db(ctx.app));
    // Each row is written as it is read, into a reply sized once: a bill of thousands of rows
    // never exists twice in memory, and fresh memory, costly to touch, is touched only once.
    // A row takes about 450 bytes with a usual description.
    JsonOut out;
    bool first = true;
    TRY(visit_righe_computo(
        lock.conn(), computo_id,
        [&](std::size_t count) {
            out.text.reserve(count * 450 + 2);
            out.text = "[";
        },
        [&](RigaComputo&& riga) {
            if (!first) out.text += ',';
            first = false;
            append_json(out.text, riga);
        }));
    out.text += ']';
    return out;
}

Result<JsonOut> cmd_create_riga(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const RigaInput in = TRY(arg_record<RigaInput>(ctx, "input", decode_riga_input));
    TRY(controlla_decimali_quantita(in.qty));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
    const std::string id = db::new_uuid_v4();
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const std::int64_t posizione =
        TRY(posto_per_nuova_riga(lock.conn(), computo_id, chiave_capitolo(in.capitolo)));
    db::Statement insert = TRY(db::Statement::prepare(lock.conn(), kInsertRigaSql));
    bind_nuova_riga(insert, id, computo_id, in, posizione);
    TRY(insert.run());
    TRY(tx.commit());
    return reply_riga_computo(load_riga_computo(lock.conn(), id));
}

Result<JsonOut> cmd_update_riga(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const RigaInput in = TRY(arg_record<RigaInput>(ctx, "input", decode_riga_input));
    DbLock lock(expect_db(ctx.app));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const RigaComputo prima = TRY(load_riga_computo(lock.conn(), id));
    db::Statement exists = TRY(db::Statement::prepare(
        lock.conn(), "SELECT EXISTS(SELECT 1 FROM misure WHERE riga_id=?1)"));
    const bool misurata = TRY(db::query_first(exists, {id}, [](const db::Row& row) {
                              return db::get_i64(row, 0);
                          })) != 0;
    // A quantity already stored (read from a file with more decimals) does not stop the saving
    // of the row's other fields; a new one holds what the field holds.
    if (!misurata && in.qty != prima.qty) TRY(controlla_decimali_quantita(in.qty));
    // Under a tender discount the safety flag and the labour share decide what an issued
    // certificate took the discount on.
    if (in.sicurezza != prima.sicurezza)
        TRY(controlla_emessi(lock.conn(), Toccato::SicurezzaRiga, id));
    if (in.incidenza_mdo != prima.incidenza_mdo)
        TRY(controlla_emessi(lock.conn(), Toccato::ManodoperaRiga, id));
    // With measurement lines the quantity is their sum and the input's is ignored. The category
    // is read again from the price list only when the linked item changes (IS NOT treats null
    // as a value, so linking, unlinking and relinking all count).
    const int changed =
        misurata ? TRY(db::execute(
                       lock.conn(),
                       "UPDATE righe_computo SET codice=?2, descrizione=?3, um=?4, "
                       "prezzo_unitario=?5, voce_prezzo_id=?6, capitolo=?7, sicurezza=?8, "
                       "incidenza_mdo=?9, iva=?10, tol=CASE WHEN voce_prezzo_id IS NOT ?6 THEN "
                       "(SELECT tol FROM voci_prezzo WHERE id=?6) ELSE tol END WHERE id=?1",
                       {id, in.codice, in.descrizione, in.um, in.prezzo_unitario, in.voce_prezzo_id,
                        in.capitolo, in.sicurezza ? 1 : 0, in.incidenza_mdo, in.iva}))
                 : TRY(db::execute(
                       lock.conn(),
                       "UPDATE righe_computo SET codice=?2, descrizione=?3, um=?4, qty=?5, "
                       "prezzo_unitario=?6, voce_prezzo_id=?7, capitolo=?8, sicurezza=?9, "
                       "incidenza_mdo=?10, iva=?11, tol=CASE WHEN voce_prezzo_id IS NOT ?7 THEN "
                       "(SELECT tol FROM voci_prezzo WHERE id=?7) ELSE tol END WHERE id=?1",
                       {id, in.codice, in.descrizione, in.um, in.qty, in.prezzo_unitario,
                        in.voce_prezzo_id, in.capitolo, in.sicurezza ? 1 : 0, in.incidenza_mdo,
                        in.iva}));
    if (changed == 0) return fail(AppError::not_found("riga", id));
    // A row that changes chapter joins its new chapter's block; any other save leaves it where
    // it stands.
    if (chiave_capitolo(prima.capitolo) != chiave_capitolo(in.capitolo))
        TRY(porta_nel_capitolo(lock.conn(), id, prima.computo_id, chiave_capitolo(in.capitolo)));
    TRY(tx.commit());
    return reply_riga_computo(load_riga_computo(lock.conn(), id));
}

namespace {

// Sets one column of the row `id` to `value` (`sql` is one of the code's own texts) and answers
// the row read back; no row changed is NotFound "riga <id>".
Result<JsonOut> set_colonna(sqlite3* conn, const std::string& id, std::string_view sql,
                            const db::Param& value) {
    const int changed = TRY(db::execute(conn, sql, {id, value}));
    if (changed == 0) return fail(AppError::not_found("riga", id));
    return reply_riga_computo(load_riga_computo(conn, id));
}

// The work categories whose waste share is valued apart.
constexpr std::array<std::uint8_t, 5> kTolConRifiuti = {4, 9, 10, 18, 19};

std::string elenco_tol_con_rifiuti() {
    std::string out = "[";
    for (std::size_t i = 0; i < kTolConRifiuti.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(kTolConRifiuti[i]);
    }
    return out + "]";
}

}  // namespace

Result<JsonOut> cmd_set_riga_tol(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::optional<std::uint8_t> tol = TRY(arg_opt_u8(ctx, "tol"));
    if (tol && (*tol == 0 || *tol > 20))
        return fail(AppError::other("la Tabella A.1 prevede venti tipologie: «" +
                                    std::to_string(*tol) + "» non è una di quelle"));
    const std::optional<std::int64_t> value =
        tol ? std::optional<std::int64_t>(*tol) : std::nullopt;
    DbLock lock(expect_db(ctx.app));
    return set_colonna(lock.conn(), id, "UPDATE righe_computo SET tol=?2 WHERE id=?1", value);
}

Result<JsonOut> cmd_set_riga_sic_voce(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::optional<std::string> voce = TRY(arg_opt_text(ctx, "voce"));
    if (voce && !(voce->size() == 1 && (*voce)[0] >= 'a' && (*voce)[0] <= 'g'))
        return fail(AppError::other("l'Allegato XV prevede sette categorie, dalla a) alla g): «" +
                                    *voce + "» non è una di quelle"));
    DbLock lock(expect_db(ctx.app));
    return set_colonna(lock.conn(), id, "UPDATE righe_computo SET sic_voce=?2 WHERE id=?1", voce);
}

Result<JsonOut> cmd_set_riga_quota_rifiuti(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::optional<double> quota = TRY(arg_opt_f64(ctx, "quota"));
    constexpr std::string_view sql = "UPDATE righe_computo SET quota_rifiuti=?2 WHERE id=?1";
    if (quota && !controlla_campo(Campo::RigaQuotaRifiuti, *quota))
        return fail(AppError::other("la quota dei rifiuti è una percentuale fra 0 e 100"));
    DbLock lock(expect_db(ctx.app));
    if (!quota) return set_colonna(lock.conn(), id, sql, std::nullopt);
    // An unknown row is named as such, not as the empty result of the category lookup.
    const std::optional<std::uint8_t> tol = TRY(load_riga_computo(lock.conn(), id)).tol;
    if (!tol ||
        std::find(kTolConRifiuti.begin(), kTolConRifiuti.end(), *tol) == kTolConRifiuti.end())
        return fail(
            AppError::other("la componente rifiuti si valuta a parte solo per le tipologie " +
                            elenco_tol_con_rifiuti() +
                            ": per le altre l'art. 4 comma 4 la considera già compresa"));
    return set_colonna(lock.conn(), id, sql, *quota);
}

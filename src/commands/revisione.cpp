/*
 * Answers the page's requests on price revision: category weights, regime, proposal, calculation
 * and the exported statement. The functions here decode arguments and write JSON, while the
 * figures come from the revision code they call. The calculation and the two exports read their
 * input through the same function, so they accept the same arguments. Commands that need the
 * database take the lock after the arguments are accepted; the exports pass a callback to the
 * helper instead.
 */
#include "commands/revisione.h"

#include "commands/esporta_documento.h"
#include "db/db.h"
#include "export/revisione.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace {

// The match is exact and case-sensitive: Pervoce with a capital gives none, which the caller turns
// into a refusal.
std::optional<ModoSicurezza> modo_di_nome(std::string_view name) {
    if (name == "pervoce") return ModoSicurezza::pervoce;
    if (name == "proporzionale") return ModoSicurezza::proporzionale;
    return std::nullopt;
}

// The comma goes before each element except the first, so an empty list gives [] and two texts are
// separated by one comma.
void append_texts(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ',';
        append_json_string(out, texts[i]);
    }
    out += ']';
}

// An absent text becomes null and an empty one stays an empty string, so the page can tell them
// apart.
void append_opt_text(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}

}  // namespace

// Writes a single weight. The overload for PesiTol, a type whose name differs by one letter,
// writes the whole set with its totals.
void append_json(std::string& out, const PesoTol& p) {
    JsonObjectWriter w(out);
    w.integer("tol", p.tol).number("importo", p.importo).number("peso", p.peso);
}

void append_json(std::string& out, const PesiTol& p) {
    JsonObjectWriter w(out);
    w.array("pesi", p.pesi)
        .number("totaleClassificato", p.totale_classificato)
        .number("totaleNonClassificato", p.totale_non_classificato)
        .integer("vociNonClassificate", p.voci_non_classificate)
        .number("totaleLavori", p.totale_lavori)
        .number("totaleSicurezza", p.totale_sicurezza)
        .number("totaleRifiutiScorporati", p.totale_rifiuti_scorporati)
        .flag("calcolabile", p.calcolabile);
}

void append_json(std::string& out, const CalcoloRevisione& c) {
    JsonObjectWriter w(out);
    w.number("isMo", c.is_mo)
        .number("isPx", c.is_px)
        .number("coefficientePieno", c.coefficiente_pieno)
        .number("coefficiente", c.coefficiente)
        .flag("oltreSoglia", c.oltre_soglia)
        .number("eccedenza", c.eccedenza)
        .number("salContrattuale", c.sal_contrattuale)
        .number("salRevisionale", c.sal_revisionale);
}

// The object is put together by hand: each literal closes the previous value with a comma and
// opens the next key, so a field that is added or moved must bring its separator along.
void append_json(std::string& out, const RevisioneSal& r) {
    out += "{\"calcolo\":";
    // Nothing here ties `calcolo` to `ostacolo`: each is written as it stands, and either can be
    // null.
    if (r.calcolo)
        append_json(out, *r.calcolo);
    else
        out += "null";
    out += ",\"ostacolo\":";
    append_opt_text(out, r.ostacolo);
    out += ",\"meseBase\":";
    append_json_string(out, r.mese_base);
    out += ",\"mesiRilevazione\":";
    append_texts(out, r.mesi_rilevazione);
    out += ",\"pesi\":";
    append_json(out, r.pesi);
    out += ",\"tolEspunte\":[";
    for (std::size_t i = 0; i < r.tol_espunte.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(r.tol_espunte[i]);
    }
    out += "]}";
}

void append_json(std::string& out, const RegimeRevisione& r) {
    JsonObjectWriter w(out);
    w.text("regime", r.regime).text("dal", r.dal);
}

void append_json(std::string& out, const PropostaRevisione& p) {
    out += "{\"salId\":";
    append_json_string(out, p.sal_id);
    out += ",\"numero\":" + std::to_string(p.numero) + ",\"data\":";
    append_opt_text(out, p.data);
    out += ",\"importoPeriodo\":";
    append_json_number(out, p.importo_periodo);
    out += ",\"importoProgressivo\":";
    append_json_number(out, p.importo_progressivo);
    out += ",\"mesi\":";
    append_texts(out, p.mesi);
    out += ",\"precedente\":";
    // Only an absent value becomes null; a stored 0 is written as 0.
    out += p.precedente ? std::to_string(*p.precedente) : "null";
    out += ",\"avvisi\":";
    append_texts(out, p.avvisi);
    out += '}';
}

Result<std::optional<ModoSicurezza>> read_arg_modo_sicurezza(CommandContext& ctx) {
    constexpr const char* kKey = "sicurezza";
    constexpr const char* kAttesi = "expected `pervoce` or `proporzionale`";
    auto it = ctx.args.find(kKey);
    // No mode is a success holding an empty optional, which is different from the failures
    // returned below. What to do without a mode is left to the computation.
    if (it == ctx.args.end() || it->is_null()) return std::optional<ModoSicurezza>{};
    if (it->is_string()) {
        const std::string name = it->get<std::string>();
        if (auto modo = modo_di_nome(name)) return std::optional<ModoSicurezza>{modo};
        // The name comes from the caller and can have any length, so it is clipped before it goes
        // into the message.
        return fail(refuse_argument(
            ctx, kKey, "unknown variant `" + clip_for_message(name) + "`, " + kAttesi));
    }
    // The size is tested before begin() is used, because an empty object has no first element to
    // look at. An object with two keys, or one such as {"pervoce": 1}, fails this test and is
    // reported below as an invalid type; {"altro": null} passes it and is reported as an unknown
    // variant.
    if (it->is_object() && it->size() == 1 && it->begin().value().is_null()) {
        if (auto modo = modo_di_nome(it->begin().key())) return std::optional<ModoSicurezza>{modo};
        return fail(refuse_argument(
            ctx, kKey,
            "unknown variant `" + clip_for_message(it->begin().key()) + "`, " + kAttesi));
    }
    // Reached by numbers, booleans, arrays and objects of any other shape.
    return fail(
        refuse_argument(ctx, kKey, "invalid type: " + describe_json_value(*it) + ", " + kAttesi));
}

Result<JsonOut> cmd_pesi_tol_computo(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const auto modo = TRY(read_arg_modo_sicurezza(ctx));
    DbLock lock(expect_db(ctx.app));
    // The Result is handed over whole, so an error from the computation becomes the error of the
    // command.
    return reply(compute_pesi_tol(lock.conn(), computo_id, modo));
}

Result<JsonOut> cmd_regime_revisione(CommandContext& ctx) {
    // The inner TRY reads the optional argument and the outer one applies the field rule, so the
    // regime is worked out only from a value that passed it.
    const auto avvio = TRY(controlla_campo(Campo::RevisioneAvvio, TRY(arg_opt_text(ctx, "avvio"))));
    return reply_record(regime_revisione_di(avvio));
}

// The order of the reads decides which error is reported when several arguments are bad: a missing
// `projectId` hides a wrong `mesi`.
Result<ArgomentiRevisione> read_argomenti_revisione(CommandContext& ctx) {
    ArgomentiRevisione a;
    a.project_id = TRY(arg_text(ctx, "projectId"));
    a.computo_id = TRY(arg_text(ctx, "computoId"));
    a.mesi = TRY(arg_text_list(ctx, "mesi"));
    a.sal_contrattuale = TRY(arg_f64(ctx, "salContrattuale"));
    a.sicurezza = TRY(read_arg_modo_sicurezza(ctx));
    a.espungi4 = TRY(arg_opt_bool(ctx, "espungi4")).value_or(false);
    // An optional extra beside the six arguments of the computation: cmd_revisione_sal_calcola
    // does not use it, while the exports pass it on inside the structure.
    a.sal_id = TRY(arg_opt_text(ctx, "salId"));
    return a;
}

Result<JsonOut> cmd_revisione_sal_calcola(CommandContext& ctx) {
    const ArgomentiRevisione a = TRY(read_argomenti_revisione(ctx));
    DbLock lock(expect_db(ctx.app));
    return reply(calcola_revisione_sal(lock.conn(), a.project_id, a.computo_id, a.mesi,
                                       a.sal_contrattuale, a.sicurezza, a.espungi4));
}

namespace {

using EsportaRevisione = Status (*)(sqlite3*, const ArgomentiRevisione&,
                                    const std::filesystem::path&);

Result<AsyncWork> esporta_revisione(CommandContext& ctx, EsportaRevisione esporta) {
    // Arguments are decoded at once rather than in the callback, so a bad one is refused before
    // any work is handed back. The structure is then moved into the closure, which lends it to the
    // exporter by reference.
    ArgomentiRevisione a = TRY(read_argomenti_revisione(ctx));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    return esporta_in_disparte(ctx, [esporta, a = std::move(a), out_path = std::move(out_path)](
                                        sqlite3* conn) { return esporta(conn, a, out_path); });
}

}  // namespace

Result<AsyncWork> cmd_export_revisione_pdf(CommandContext& ctx) {
    return esporta_revisione(ctx, export_revisione_pdf);
}

Result<AsyncWork> cmd_export_revisione_docx(CommandContext& ctx) {
    return esporta_revisione(ctx, export_revisione_docx);
}

Result<JsonOut> cmd_revisione_sal_proposta(CommandContext& ctx) {
    // The statement id is the only input; project and bill are not asked of the caller as they are
    // for the calculation.
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    DbLock lock(expect_db(ctx.app));
    return reply(proponi_revisione_sal(lock.conn(), sal_id));
}

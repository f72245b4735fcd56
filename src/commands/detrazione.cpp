/*
 * Moves a project's deduction data between JSON and the database and serves the figures computed
 * from it. Writing goes through decode_dati_detrazione before the lock is taken, then a parent
 * check, then the save. Reading goes from a load or compute call under the lock to an append_json
 * overload, which builds the reply. The preset command needs only its key, and the two exports
 * pass a writer function to the shared export helper.
 */
#include "commands/detrazione.h"

#include "commands/esporta_documento.h"
#include "db/genitori.h"
#include "export/congruita.h"
#include "ipc/args.h"
#include "ipc/campi.h"

namespace {

// Fields are read in the order below and the first failure ends the decoding, so a record with
// several bad fields reports only the first. The ranges of anno and rate and the rule for aliquota
// come from the Campo tables, while massimale is only read as a number here.
Result<DatiDetrazione> decode_dati_detrazione(const Json& o) {
    DatiDetrazione d;
    d.bonus = TRY(field_text(o, "bonus"));
    d.anno = TRY(field_i64(o, "anno", intervallo_di(Campo::DetrazioneAnno)));
    d.aliquota = TRY(controlla_campo(Campo::DetrazioneAliquota, TRY(field_f64(o, "aliquota"))));
    d.massimale = TRY(field_f64(o, "massimale"));
    d.rate = TRY(field_i64(o, "rate", intervallo_di(Campo::DetrazioneRate)));
    d.con_iva = TRY(field_bool(o, "conIva"));
    d.tecnico = TRY(field_text(o, "tecnico"));
    d.albo = TRY(field_text(o, "albo"));
    d.note = TRY(field_text(o, "note"));
    return d;
}

// One text of a JSON array of texts.
struct Testo {
    // Borrowed, not owned: the string must outlive the wrapper.
    const std::string* valore;
};
void append_json(std::string& out, const Testo& t) {
    append_json_string(out, *t.valore);
}

}  // namespace

void append_json(std::string& out, const ComputoDetratto& c) {
    JsonObjectWriter(out).text("titolo", c.titolo).number("importo", c.importo);
}

void append_json(std::string& out, const DatiDetrazione& d) {
    JsonObjectWriter(out)
        .text("bonus", d.bonus)
        .integer("anno", d.anno)
        .number("aliquota", d.aliquota)
        .number("massimale", d.massimale)
        .integer("rate", d.rate)
        .flag("conIva", d.con_iva)
        .text("tecnico", d.tecnico)
        .text("albo", d.albo)
        .text("note", d.note);
}

void append_json(std::string& out, const QuadroDetrazione& q) {
    std::vector<Testo> prezzari;
    // The loop variable must stay a reference. It makes &p the address of the string inside
    // q.prezzari, which lives through the whole call; with a copy per turn, each stored pointer
    // would dangle.
    for (const std::string& p : q.prezzari) prezzari.push_back({&p});
    JsonObjectWriter(out)
        .number("spesa", q.spesa)
        .number("imponibile", q.imponibile)
        .number("iva", q.iva)
        .number("massimale", q.massimale)
        .number("ammissibile", q.ammissibile)
        .number("eccedenza", q.eccedenza)
        .number("aliquota", q.aliquota)
        .number("detrazione", q.detrazione)
        .integer("rate", q.rate)
        .number("rata", q.rata)
        .number("ultimaRata", q.ultima_rata)
        .array("prezzari", prezzari)
        .integer("righeConFonte", q.righe_con_fonte)
        .integer("righeSenzaFonte", q.righe_senza_fonte)
        .number("importoSenzaFonte", q.importo_senza_fonte)
        .integer("annoDeiValori", q.anno_dei_valori)
        .array("computi", q.computi);
}

Result<JsonOut> cmd_dati_detrazione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_record(TRY(load_dati_detrazione(lock.conn(), project_id)));
}

Result<JsonOut> cmd_set_dati_detrazione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const DatiDetrazione dati =
        TRY(arg_record<DatiDetrazione>(ctx, "input", decode_dati_detrazione));
    DbLock lock(expect_db(ctx.app));
    // The parent check comes before the save, under the same lock, so an unknown project is
    // refused before save_dati_detrazione runs.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    TRY(save_dati_detrazione(lock.conn(), project_id, dati));
    return json_null();
}

Result<JsonOut> cmd_preset_detrazione(CommandContext& ctx) {
    const std::string bonus = TRY(arg_text(ctx, "bonus"));
    const std::optional<PresetDetrazione> p = preset_detrazione(bonus);
    // An unknown key is an ordinary answer, null, and not an error.
    if (!p) return json_null();
    // The reply is a bare array, so the caller tells the four values apart by position alone;
    // changing the order here changes their meaning. Only rate is written as an integer.
    return reply_with([&](std::string& out) {
        out += '[';
        append_json_number(out, p->aliquota);
        out += ',';
        append_json_number(out, p->seconda_aliquota);
        out += ',';
        append_json_number(out, p->massimale);
        out += ',';
        out += std::to_string(p->rate);
        out += ']';
    });
}

Result<JsonOut> cmd_quadro_detrazione(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_record(TRY(compute_quadro_detrazione(lock.conn(), project_id)));
}

Result<AsyncWork> cmd_export_congruita_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_congruita_docx);
}

Result<AsyncWork> cmd_export_congruita_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_congruita_pdf);
}

/*
 * Stores and returns a project's safety-plan data, reports the summary computed for it, and
 * exports the plan as a document. In the summary a pair of works holds only positions and day
 * numbers, so its JSON is written through small views that look up the texts of the works and
 * share one cache of written dates. Views and cache last for a single reply.
 */
#include "commands/sicurezza_psc.h"

#include <unordered_map>
#include <vector>

#include "commands/esporta_documento.h"
#include "db/genitori.h"
#include "export/psc_traccia.h"
#include "ipc/args.h"

namespace {

// Stops at the first field that fails, so the caller gets either a complete record or an error.
Result<DatiPsc> decode_dati_psc(const Json& o) {
    DatiPsc dati;
    dati.piu_imprese = TRY(field_bool(o, "piuImprese"));
    dati.costo_orario = TRY(field_f64(o, "costoOrario"));
    dati.ore_giorno = TRY(field_f64(o, "oreGiorno"));
    dati.note = TRY(field_text(o, "note"));
    return dati;
}

// The day texts of one reply: many pairs share their days, each is written once.
class DateRisposta {
  public:
    // `try_emplace` adds an empty text only for a new day, and `nuova` tells whether it still has
    // to be filled. References into an unordered_map survive later insertions, so the text of
    // `dal` stays valid when `al` adds another.
    const std::string& operator()(std::int64_t giorno) {
        auto [it, nuova] = testi_.try_emplace(giorno);
        if (nuova) it->second = data_iso_psc(giorno);
        return it->second;
    }

  private:
    std::unordered_map<std::int64_t, std::string> testi_;
};

// One pair as the page receives it, with the texts of its two works.
struct CoppiaRisposta {
    // All three pointers are borrowed from the call that writes the summary, so a view must not
    // outlive it.
    const QuadroPsc* quadro;
    const InterferenzaPsc* coppia;
    DateRisposta* date;
};

void append_json(std::string& out, const CoppiaRisposta& r) {
    // `a` and `b` are positions in the summary's own `lavorazioni`; `at` throws on a position out
    // of range.
    const LavorazioneDatata& a = r.quadro->lavorazioni.at(r.coppia->a);
    const LavorazioneDatata& b = r.quadro->lavorazioni.at(r.coppia->b);
    JsonObjectWriter(out)
        .text("aNumero", a.numero)
        .text("aDescrizione", a.descrizione)
        .text("bNumero", b.numero)
        .text("bDescrizione", b.descrizione)
        .text("dal", (*r.date)(r.coppia->dal))
        .text("al", (*r.date)(r.coppia->al))
        .integer("giorni", r.coppia->giorni());
}

}  // namespace

void append_json(std::string& out, const DatiPsc& dati) {
    JsonObjectWriter(out)
        .flag("piuImprese", dati.piu_imprese)
        .number("costoOrario", dati.costo_orario)
        .number("oreGiorno", dati.ore_giorno)
        .text("note", dati.note);
}

void append_json(std::string& out, const QuadroPsc& q) {
    // One cache serves all the pairs: ten pairs starting on the same day format that day once.
    DateRisposta date;
    std::vector<CoppiaRisposta> coppie;
    coppie.reserve(q.interferenze.size());
    // `c` has to be a reference, since its address is kept; the address of a copy would be dead
    // after each turn.
    for (const InterferenzaPsc& c : q.interferenze) coppie.push_back({&q, &c, &date});
    JsonObjectWriter(out)
        .array("interferenze", coppie)
        .integer("lavorazioniConDate", q.lavorazioni_con_date)
        .opt_text("giornoPeggiore", q.giorno_peggiore)
        .integer("lavorazioniQuelGiorno", q.lavorazioni_quel_giorno)
        .number("manodopera", q.manodopera)
        .opt_number("uominiGiorno", q.uomini_giorno)
        .text("notifica", q.notifica)
        .number("costiSicurezza", q.costi_sicurezza);
}

Result<JsonOut> cmd_dati_psc(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_record(TRY(load_dati_psc(lock.conn(), project_id)));
}

Result<JsonOut> cmd_set_dati_psc(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const DatiPsc dati = TRY(arg_record<DatiPsc>(ctx, "input", decode_dati_psc));
    DbLock lock(expect_db(ctx.app));
    // Runs under the same lock as the save, so no other holder of the lock can remove the project
    // in between.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    TRY(save_dati_psc(lock.conn(), project_id, dati));
    return json_null();
}

Result<JsonOut> cmd_quadro_psc(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    return reply_record(TRY(compute_quadro_psc(lock.conn(), project_id)));
}

// The project id picks the plan, and the last argument decides the format.
Result<AsyncWork> cmd_export_psc_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_psc_docx);
}

Result<AsyncWork> cmd_export_psc_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_psc_pdf);
}

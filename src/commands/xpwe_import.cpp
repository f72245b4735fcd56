/*
 * Turns an XPWE file into JSON answers for the page, either as a preview or after storing it. The
 * preview reads the file into an XpweDocumento and summarises it with counts over all its rows and
 * a short sample. The two commits pass the path to the insert functions together with the
 * database, then report what was stored. The three commands resolve their arguments first, then
 * build a progress sender; it is handed on by pointer, so it has to live until the read or the
 * insert returns.
 */
#include "commands/xpwe_import.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_set>

#include "commands/prezzari_liste.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// Rows shown in the preview's sample; the counts beside it still cover the whole document.
constexpr std::size_t kCampione = 30;
// The measurement lines a sample row shows: its quantity comes whole from all of them, so a row
// of half a million lines is not sent line by line.
constexpr std::size_t kMisureCampione = 50;

// An absent value becomes an explicit null, so the key stays in the object and the page can tell a
// missing text from an empty one.
Json opt_text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json opt_number(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json voce_campione(const XpweVoce& v) {
    const XpweVoceElenco& ep = *v.elenco;
    Json misure = Json::array();
    // The min is required: first() with more elements than the span holds is undefined. A row with
    // 12 measurements shows 12, one with 500 shows 50.
    for (const XpweMisura& m :
         std::span(v.misure).first(std::min(v.misure.size(), kMisureCampione))) {
        Json riga = Json::object();
        riga["descrizione"] = opt_text(m.descrizione);
        riga["parti"] = opt_number(m.parti);
        riga["lung"] = opt_number(m.lung);
        riga["larg"] = opt_number(m.larg);
        riga["hpeso"] = opt_number(m.hpeso);
        riga["negativo"] = m.negativo;
        misure.push_back(std::move(riga));
    }
    // Stays null for an item without an analysis, which differs from an analysis whose component
    // list is empty.
    Json analisi = nullptr;
    if (ep.analisi) {
        Json componenti = Json::array();
        for (const XpweComponente& c : ep.analisi->componenti) {
            Json comp = Json::object();
            comp["tipo"] = c.tipo;
            comp["codice"] = opt_text(c.codice);
            comp["descrizione"] = c.descrizione;
            comp["um"] = opt_text(c.um);
            comp["quantita"] = c.quantita;
            comp["prezzo"] = c.prezzo;
            comp["fittizio"] = c.fittizio;
            componenti.push_back(std::move(comp));
        }
        analisi = Json::object();
        analisi["speseGeneraliPct"] = ep.analisi->spese_generali_pct;
        analisi["utilePct"] = ep.analisi->utile_pct;
        analisi["componenti"] = std::move(componenti);
    }
    Json out = Json::object();
    out["codice"] = opt_text(ep.codice);
    out["descrizione"] = ep.descrizione.str();
    out["um"] = opt_text(ep.um);
    out["prezzo"] = ep.prezzo;
    out["qty"] = v.quantita;
    // Worked out from the whole item, not from the shortened list above, so a row with 500
    // measurements keeps its full quantity. The qty field beside it is the value held in the row.
    out["quantita"] = calc_quantita_voce_xpwe(v);
    out["incidenzaMdo"] = ep.incidenza_mdo;
    out["capitolo"] = ep.capitolo ? Json(ep.capitolo->str()) : Json(nullptr);
    out["misure"] = std::move(misure);
    out["analisi"] = std::move(analisi);
    return out;
}

Json avvisi_json(const std::vector<std::string>& avvisi) {
    Json out = Json::array();
    for (const std::string& avviso : avvisi) out.push_back(avviso);
    return out;
}

// Sends the reader's and the writer's progress on `path` as "xpwe-avanzamento" events; the page
// tells its own file's events from others by the path.
ProgressoImport progresso_eventi(App& app, const std::string& path) {
    ProgressoImport progresso;
    // The path is captured by copy because callers pass a temporary string that is gone once this
    // function returns. The app is captured by reference and must outlive the returned object.
    progresso.invia = [&app, path](std::string_view fase, std::uint64_t fatto,
                                   std::uint64_t totale) {
        Json payload = Json::object();
        payload["path"] = path;
        payload["fase"] = std::string(fase);
        payload["fatto"] = fatto;
        payload["totale"] = totale;
        emit_event(app, "xpwe-avanzamento", payload);
    };
    return progresso;
}

}  // namespace

// Makes one pass over all the rows for the counts and chapters, then a second over the sample
// alone. The amount is passed in because it depends on how the file was read, which this function
// does not know.
Json anteprima_xpwe(const XpweDocumento& doc, double importo) {
    Json capitoli = Json::array();
    // A bill may give every row a chapter of its own: the ones already listed are looked up in a
    // hash set, so the list costs time in proportion to the rows.
    std::unordered_set<std::string_view> visti;
    std::int64_t n_misure = 0;
    std::int64_t n_analisi = 0;
    std::int64_t n_componenti = 0;
    for (const XpweVoce& v : doc.voci) {
        const std::optional<TestoVoce>& capitolo = v.elenco->capitolo;
        // insert().second is true on first sight only, so chapters A, B, A are listed as A, B in
        // order of appearance. The set holds views, not copies, so the texts must stay in place
        // while it is used.
        if (capitolo && visti.insert(capitolo->str()).second) {
            capitoli.push_back(capitolo->str());
        }
        n_misure += static_cast<std::int64_t>(v.misure.size());
        // Counted per row: two rows that point to one entry with 4 components add 2 to nAnalisi
        // and 8 to nComponenti.
        if (v.elenco->analisi) {
            ++n_analisi;
            n_componenti += static_cast<std::int64_t>(v.elenco->analisi->componenti.size());
        }
    }
    Json campione = Json::array();
    for (std::size_t i = 0; i < doc.voci.size() && i < kCampione; ++i)
        campione.push_back(voce_campione(doc.voci[i]));

    Json out = Json::object();
    out["titolo"] = doc.titolo;
    out["oggetto"] = opt_text(doc.oggetto);
    out["comune"] = opt_text(doc.comune);
    out["committente"] = opt_text(doc.committente);
    out["sorgente"] = opt_text(doc.sorgente);
    out["tipoDocumento"] = doc.tipo_documento;
    out["nRighe"] = static_cast<std::int64_t>(doc.voci.size());
    out["nMisure"] = n_misure;
    out["nAnalisi"] = n_analisi;
    out["nComponenti"] = n_componenti;
    out["importo"] = importo;
    out["capitoli"] = std::move(capitoli);
    out["campione"] = std::move(campione);
    out["avvisi"] = avvisi_json(doc.avvisi);
    return out;
}

// Appends to out without clearing it, so text already there is kept.
void serialize_esito_import_xpwe(std::string& out, const EsitoImportXpwe& esito) {
    Json object = Json::object();
    object["computoId"] = esito.computo_id;
    object["titolo"] = esito.titolo;
    object["righe"] = esito.righe;
    object["misure"] = esito.misure;
    object["importo"] = esito.importo;
    object["avvisi"] = avvisi_json(esito.avvisi);
    out += write_json(object);
}

Result<JsonOut> cmd_import_xpwe_preview(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    // A missing argument means the file is read as a bill.
    const bool elenco = TRY(arg_opt_bool(ctx, "elenco")).value_or(false);
    ProgressoImport progresso = progresso_eventi(ctx.app, path.string());
    const XpweDocumento doc =
        TRY(read_xpwe(path, &progresso, elenco ? LetturaXpwe::Elenco : LetturaXpwe::Computo));
    // Leaves before the bill's total is worked out, so a refusal by totale_computo_xpwe cannot
    // block the preview of a price list.
    if (elenco) return json_out(anteprima_xpwe(doc, 0.0));
    // The amount the import will store, and the refusal it would give.
    const double importo = TRY(totale_computo_xpwe(doc));
    return json_out(anteprima_xpwe(doc, importo));
}

Result<JsonOut> cmd_import_xpwe_commit(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const std::optional<std::string> titolo = TRY(arg_opt_text(ctx, "titolo"));
    ProgressoImport progresso = progresso_eventi(ctx.app, path.string());
    // The path is passed on, not a document kept from the preview, so a commit does not depend on
    // a preview having run before it.
    const EsitoImportXpwe esito =
        TRY(insert_computo_xpwe(expect_db(ctx.app), project_id, path, titolo, &progresso));
    return reply_with([&](std::string& out) { serialize_esito_import_xpwe(out, esito); });
}

Result<JsonOut> cmd_import_xpwe_prezzario_commit(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const PrezzarioMeta meta = TRY(arg_prezzario_meta(ctx));
    ProgressoImport progresso = progresso_eventi(ctx.app, path.string());
    const EsitoImportPrezzarioXpwe esito =
        TRY(insert_prezzario_xpwe(expect_db(ctx.app), path, meta, &progresso));
    // The object is put together by hand because append_json writes the price list straight into
    // the text. The two counts are numbers and need no quoting, while the warnings are free text
    // and go through write_json to be escaped. The result looks like
    // {"prezzario":{...},"voci":120,"analisi":8,"avvisi":[]}.
    return reply_with([&](std::string& out) {
        out += "{\"prezzario\":";
        append_json(out, esito.prezzario);
        out += ",\"voci\":";
        out += std::to_string(esito.voci);
        out += ",\"analisi\":";
        out += std::to_string(esito.analisi);
        out += ",\"avvisi\":";
        out += write_json(avvisi_json(esito.avvisi));
        out += '}';
    });
}

/*
 * Turns a comparison of offers into a generic table report and prints it. The comparison supplies
 * the matched rows and one outcome per offer; the report repeats the offers' order in its
 * headings, widths, alignments and cells, so these must stay in step. The export checks the number
 * of offers before it reads the database, and enters the document in the register only after
 * rendering has succeeded.
 */
#include "export/confronto_pdf.h"

#include <algorithm>
#include <optional>
#include <string>

#include "db/load.h"
#include "export/documento.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "i18n/i18n.h"
#include "i18n/lingua.h"

namespace {

constexpr double kLarghezzaTesto = 177;  // A4 less the margins
// Unit and quantity columns together; the same 12 and 18 are written out again in
// `larghezze_confronto` and must change with these.
constexpr double kUmQuantita = 12 + 18;
constexpr double kDescrizione = 60;
constexpr double kDescrizioneMinima = 30;
constexpr double kOffertaMinima = 16;

}  // namespace

// Five offers get (177 − 60 − 30) / 5 = 17.4 mm each. Six would get 14.5, so they take 16 and the
// description shrinks to 177 − 30 − 96 = 51. With eight the description would be 19, so it stays
// at 30 and each offer gets 117 / 8 = 14.625, below the 16 mm minimum.
std::vector<double> larghezze_confronto(std::size_t offerte) {
    // Counting at least one offer avoids a division by zero; the insertion below uses the real
    // count, so no offers gives just the three fixed columns.
    const double n = static_cast<double>(std::max<std::size_t>(offerte, 1));
    double descrizione = kDescrizione;
    double offerta = (kLarghezzaTesto - kDescrizione - kUmQuantita) / n;
    if (offerta < kOffertaMinima) {
        offerta = kOffertaMinima;
        descrizione = kLarghezzaTesto - kUmQuantita - kOffertaMinima * n;
        if (descrizione < kDescrizioneMinima) {
            descrizione = kDescrizioneMinima;
            offerta = (kLarghezzaTesto - kDescrizioneMinima - kUmQuantita) / n;
        }
    }
    std::vector<double> widths{descrizione, 12, 18};
    widths.insert(widths.end(), offerte, offerta);
    return widths;
}

TabellaReport make_confronto_report(const ConfrontoPreventivi& confronto,
                                    const IntestazioneDocumento& intestazione,
                                    const std::string& nome_progetto) {
    const Lingua lingua = parse_lingua(intestazione.lingua);
    const std::size_t n = confronto.esiti.size();
    TabellaReport report;
    report.title = std::string(translate(lingua, "stampa.conf.titolo"));
    report.subtitle = std::string(translate(lingua, "stampa.conf.premessa"));
    report.intestazione = intestazione;
    report.fallback = nome_progetto;
    report.headers =
        translate_all(lingua, {"doc.col.descrizione", "doc.col.um", "doc.col.quantita"});
    for (const EsitoOfferta& e : confronto.esiti) report.headers.push_back(e.nome);
    report.widths = larghezze_confronto(n);
    report.right_aligned = {false, false, true};
    // One entry per offer, as for headings and widths: the first three columns are fixed and the
    // rest follow `confronto.esiti`.
    report.right_aligned.insert(report.right_aligned.end(), n, true);
    report.wrap_column = 0;

    const std::string non_quotata(translate(lingua, "stampa.conf.nonQuotata"));
    for (const RigaConfronto& r : confronto.righe) {
        std::vector<std::string> celle{r.descrizione, r.um, format_numero_it(r.qty)};
        // An item the offer did not price prints words instead of an amount, so it cannot be read
        // as a price of zero. `importi` must follow the order of `esiti`, or amounts would land
        // under another offer's name.
        for (const std::optional<double>& importo : r.importi)
            celle.push_back(importo ? format_importo_it(*importo) : non_quotata);
        report.rows.push_back(std::move(celle));
    }
    for (const EsitoOfferta& e : confronto.esiti) {
        report.totali.push_back(
            {translate_fmt(lingua, "stampa.conf.totale", {e.nome}), format_importo_it(e.totale)});
        // An offer with nothing missing ends at its total; the others add the value of the missing
        // items and the realigned total.
        if (e.voci_mancanti == 0) continue;
        report.totali.push_back(
            {translate_plural(lingua, "stampa.conf.mancanti",
                              static_cast<long long>(e.voci_mancanti), {e.nome}),
             format_importo_it(e.valore_mancante)});
        report.totali.push_back({translate_fmt(lingua, "stampa.conf.riallineato", {e.nome}),
                                 format_importo_it(e.totale_riallineato), true});
    }
    // `migliore` is an optional index into `esiti`; when it is absent the closing line is left
    // out.
    if (confronto.migliore)
        report.totali.push_back({std::string(translate(lingua, "stampa.conf.migliore")),
                                 confronto.esiti.at(*confronto.migliore).nome, true});
    return report;
}

Status export_confronto_pdf(sqlite3* conn, std::string_view project_id,
                            const std::vector<std::string>& computo_ids,
                            const std::filesystem::path& out_path) {
    TRY(richiedi_due_offerte(computo_ids.size()));
    const Project project = TRY(load_project(conn, project_id));
    const IntestazioneDocumento intestazione = build_intestazione_documento(conn, project);
    const ConfrontoPreventivi confronto = TRY(confronta_computi(conn, computo_ids));
    TRY(render_tabella_pdf(make_confronto_report(confronto, intestazione, project.name), out_path));
    // Stays after the rendering, whose failure returns first, so the register gets no entry for a
    // document that was not produced.
    register_documento_emesso(conn, project_id, std::nullopt, kTipoConfronto, out_path);
    return {};
}

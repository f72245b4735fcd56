/*
 * Draws the payment certificate directly on A4 pages and prints the private statement through the
 * generic table report. In the certificate a `FoglioPdf` carries the shared state: the current
 * layer, the fonts, the language and the height `y`, which falls as lines are drawn. Sections ask
 * `fa_spazio` for room before drawing and leave `y` where the next one starts, so the order of
 * calls in `write_sal_pdf` is the order on paper. The private statement has no drawing code of its
 * own: it fills a `TabellaReport`, renders it and records the written file.
 */
#include "export/sal_pdf.h"

#include <algorithm>
#include <utility>

#include "export/documento.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "export/righe_importi_sal.h"
#include "export/righe_ribasso.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/tabella.h"
#include "pdf/testo.h"

namespace {

constexpr double kRigaTesto = 3.6;       // one line of a row
constexpr double kStaccoRiga = 1.8;      // after every row
constexpr double kPrimoImporto = 5.76;   // the first amount line under the table
constexpr double kImporto = 4.32;        // every further amount line
constexpr double kStaccoSezione = 7.92;  // before the guarantee and the quota sections
constexpr double kRigaGaranzia = 4.14;   // a line of the guarantee paragraph
constexpr double kRigaNotaQuote = 3.78;  // a line of the quotas' note
constexpr double kStaccoFirma = 10.8;    // before the contractor's signature
// A lump-sum row's share and executed percentage, right-aligned left of its contract amount.
constexpr double kCorpoAliquota = 134;
// Both positions are shared by the column headings and the rows, so moving a constant moves the
// two together. The other columns use literal positions that must be changed in both functions.
constexpr double kCorpoEseguito = 154;

using Foglio = FoglioPdf;

std::string pct_cell(Lingua lang, double x) {
    return format_percentuale(lang, x) + " %";
}

// The executed percentage with every decimal the row is billed at, so that it times the row's
// contract amount gives the printed amount.
std::string eseguito_cell(Lingua lang, double x) {
    return format_cifra(lang, Cifra::eseguito, x) + " %";
}

void draw_riga_sal(Foglio& f, const DatiSalRiga& r, double contrattuale, bool a_corpo) {
    // A lump-sum bill prints percentages in the unit's place.
    const CelleRigaPdf celle =
        wrap_celle_riga_pdf(f, r.codice, r.descrizione, a_corpo ? std::nullopt : r.um);
    // The height follows the wrapped text: a description on three lines takes 3 × 3.6 + 1.8 =
    // 12.6.
    const double altezza = static_cast<double>(celle.n) * kRigaTesto + kStaccoRiga;
    // A true result means that the row starts on a new page, so the column headings are drawn
    // again before it. The check has to come before any cell is drawn, or the row would be split
    // between two pages.
    if (f.fa_spazio(altezza))
        f.y = draw_intestazione_tabella_sal(f.layer, f.y, f.lang, f.fonti.grassetto, a_corpo);
    draw_codice_descrizione_pdf(f, celle, kRigaTesto);
    if (a_corpo) {
        // The row's contract amount beside its share and executed percentage, so that each
        // row's amount can be checked on paper, as the Word certificate prints it.
        draw_text_right(f.layer, pct_cell(f.lang, aliquota_riga_corpo(r, contrattuale)), 8,
                        kCorpoAliquota, f.y, f.fonti.regolare);
        draw_text_right(f.layer, eseguito_cell(f.lang, eseguito_riga_corpo(r)), 8, kCorpoEseguito,
                        f.y, f.fonti.regolare);
        draw_text_right(f.layer,
                        format_importo(f.lang, calc_importo_quantita(r.qta_totale, r.prezzo)), 8,
                        174, f.y, f.fonti.regolare);
    } else {
        draw_text_right(f.layer, format_quantita(f.lang, r.qta_eseguita), 8, 150, f.y,
                        f.fonti.regolare);
        draw_text_right(f.layer, format_cifra(f.lang, Cifra::prezzo, r.prezzo), 8, 174, f.y,
                        f.fonti.regolare);
    }
    // The figures stand on the row's first line, at the `f.y` that is lowered just after; a long
    // description wraps below them.
    draw_text_right(f.layer, format_importo(f.lang, importo_riga_sal(r)), 8, 195, f.y,
                    f.fonti.regolare);
    // Lowered once, by the same height that was reserved, so the next row starts under the longest
    // wrapped cell.
    f.y -= altezza;
}

// The contract amount of the rows of one kind: what a lump-sum row's share is of.
double contratto_del_tipo(const DatiSal& d, bool a_corpo) {
    double somma = 0.0;
    for (const DatiSalRiga& r : d.righe)
        if (r.a_corpo == a_corpo) somma += calc_importo_quantita(r.qta_totale, r.prezzo);
    // The rounding comes after the sum and removes what adding doubles leaves behind. The Word
    // file computes its section totals in the same way, so the shares agree on both papers.
    return round_importo(somma, 2);
}

void draw_titolo_sezione(Foglio& f, std::string_view testo) {
    // Reserves 2 × 3.6 + 1.8 = 9.0, while the heading itself moves `f.y` by 1.8 + 5.4 = 7.2, so
    // the heading is never drawn on the last sliver of a page.
    f.fa_spazio(kRigaTesto * 2 + kStaccoRiga);
    f.y -= kStaccoRiga;
    draw_text_pdf(f.layer, testo, 9, 20, f.y, f.fonti.grassetto);
    f.y -= kRigaTesto + kStaccoRiga;
}

// The rows of one kind under their heading and their columns; a lump-sum section closes with
// the contract amount its shares are of.
void draw_sezione_righe(Foglio& f, const DatiSal& d, bool a_corpo) {
    // Computed before the rows are drawn because each lump-sum row needs the section's total to
    // print its share.
    const double contrattuale = contratto_del_tipo(d, a_corpo);
    draw_titolo_sezione(
        f, translate(f.lang, a_corpo ? "stampa.sal.sezCorpo" : "stampa.sal.sezMisura"));
    f.y = draw_intestazione_tabella_sal(f.layer, f.y, f.lang, f.fonti.grassetto, a_corpo);
    for (const DatiSalRiga& r : d.righe)
        if (r.a_corpo == a_corpo) draw_riga_sal(f, r, contrattuale, a_corpo);
    // Measured rows have no share to explain, so their section ends without a contract total.
    if (!a_corpo) return;
    f.fa_spazio(kRigaTesto + kStaccoRiga);
    draw_text_pdf(f.layer, translate(f.lang, "stampa.cert.importoContratto"), 8, 41, f.y,
                  f.fonti.grassetto);
    // Ends at 174, the column of the rows' contract amounts, so the total stands under the figures
    // it adds up.
    draw_text_right(f.layer, format_importo(f.lang, contrattuale), 8, 174, f.y, f.fonti.grassetto);
    f.y -= kRigaTesto + kStaccoRiga;
}

// The day-work lists the statements booked, each under its title, date and statement, its lines
// at their net unit prices.
void draw_sezione_economie(Foglio& f, const DatiSal& d) {
    draw_titolo_sezione(f, translate(f.lang, "stampa.sal.sezEconomia"));
    for (const ListaEconomiaStampata& l : d.economie) {
        f.fa_spazio(kRigaTesto * 2 + kStaccoRiga);
        std::string titolo = l.titolo;
        // The date is optional and carries its own dash, as in the Word file.
        if (l.data) titolo += " — " + format_data_it(*l.data);
        titolo += " — " + translate_fmt(f.lang, "stampa.sal.economiaDelSal",
                                        {std::to_string(l.sal_numero)});
        draw_text_pdf(f.layer, titolo, 8, 20, f.y, f.fonti.grassetto);
        f.y -= kRigaTesto + kStaccoRiga;
        for (const ListaEconomiaStampata::Riga& r : l.righe) {
            // Day-work lines have no article code, so that column stays empty; the unit is passed
            // to be wrapped with the description.
            const CelleRigaPdf celle = wrap_celle_riga_pdf(f, std::nullopt, r.descrizione, r.um);
            const double altezza = static_cast<double>(celle.n) * kRigaTesto + kStaccoRiga;
            // The result is not needed here: this section draws no column headings, so there is
            // nothing to repeat on a new page.
            f.fa_spazio(altezza);
            draw_codice_descrizione_pdf(f, celle, kRigaTesto);
            draw_text_right(f.layer, format_quantita(f.lang, r.qty), 8, 150, f.y, f.fonti.regolare);
            draw_text_right(f.layer, format_cifra(f.lang, Cifra::prezzo, r.prezzo), 8, 174, f.y,
                            f.fonti.regolare);
            draw_text_right(f.layer, format_importo(f.lang, r.importo), 8, 195, f.y,
                            f.fonti.regolare);
            f.y -= altezza;
        }
    }
    f.fa_spazio(kRigaTesto + kStaccoRiga);
    draw_text_pdf(f.layer, translate(f.lang, "stampa.sal.economiaNetta"), 8, 41, f.y,
                  f.fonti.grassetto);
    // The net amount is `d.economia` as loaded, placed at 195 under the lines' amounts.
    draw_text_right(f.layer, format_importo(f.lang, d.economia), 8, 195, f.y, f.fonti.grassetto);
    f.y -= kRigaTesto + kStaccoRiga;
}

void draw_importi(Foglio& f, const DatiSal& d, const ImportiCertificato& c) {
    const Lingua lang = f.lang;
    const std::vector<RigaImportoSal> righe = righe_importi_certificato(
        d, c, lang, [lang](double pct) { return format_numero_breve(lang, pct); });

    // The whole block stays on one page: its last line must not end below the limit.
    draw_righe_importo_pdf(f, righe, kPrimoImporto, kImporto);
}

void draw_garanzia(Foglio& f, const DatiSal& d, const ImportiCertificato& c) {
    // The same condition as in the Word file, so the paragraph appears on both papers or on
    // neither.
    if (!(c.importo_contrattuale > 0 && d.garanzia_importo > 0)) return;
    const std::string testo = translate_fmt(f.lang, "stampa.sal.garanzia",
                                            {format_percentuale(f.lang, c.svincolo.avanzamento),
                                             format_importo(f.lang, c.svincolo.svincolabile),
                                             format_importo(f.lang, d.garanzia_importo)});
    // The text is wrapped once just to count its lines. Text, size and font must match the drawing
    // call below, and `kLarghezzaTesto` must agree with the width of 175 given there, or the
    // reserved height would not fit the paragraph.
    const double righe = static_cast<double>(
        wrap_text_pdf(f.layer, testo, 8, f.fonti.regolare, kLarghezzaTesto).size());
    f.y -= kStaccoSezione;
    // The first line lies 4.5 under the title and each further one 4.14 lower: three lines need
    // 4.5 + 2 × 4.14 = 12.78.
    f.fa_spazio(4.5 + (righe - 1) * kRigaGaranzia);
    draw_text_pdf(f.layer, translate(f.lang, "stampa.sal.garanzia.tit"), 8, 20, f.y,
                  f.fonti.grassetto);
    f.y -= 4.5;
    f.y = draw_paragrafo_pdf(f.layer, testo, 8, 20, f.y, f.fonti.regolare, 175, kRigaGaranzia);
}

void draw_quote(Foglio& f, const DatiSal& d) {
    // Holds pointers into `d`, which outlives the drawing. Filtering once here lets the measuring
    // and the drawing work on the same shares.
    std::vector<const QuotaSubappaltatore*> quote;
    for (const QuotaSubappaltatore& q : d.quote_subappaltatori)
        if (q.importo > 0) quote.push_back(&q);
    if (quote.empty()) return;
    const std::string_view nota = translate(f.lang, "stampa.sal.sub.nota");
    const double righe_nota = static_cast<double>(
        wrap_text_pdf(f.layer, nota, 7, f.fonti.regolare, kLarghezzaTesto).size());
    // Each subcontractor's line wraps left of its amount.
    struct RigaQuota {
        // Keeps the wrapped lines and the formatted amount from the measuring pass, so the drawing
        // pass prints exactly what was measured.
        std::vector<std::string> testo;
        std::string importo;
        const QuotaSubappaltatore* quota;
    };
    std::vector<RigaQuota> righe;
    double altezza = 0;
    for (const QuotaSubappaltatore* q : quote) {
        std::string stato;
        // A share not paid directly is reported as such before any `motivo` is looked at, the same
        // precedence as in the Word file.
        if (!q->diretto)
            stato = translate(f.lang, "stampa.sal.sub.no");
        else if (q->motivo)
            stato = translate(f.lang, *q->motivo);
        else
            stato = translate(f.lang, "stampa.sal.sub.si");
        std::string importo = format_importo(f.lang, q->importo);
        // The text runs from 24 to 3 short of the amount, which ends at 195: an amount 15 wide
        // leaves 195 - 24 - 15 - 3 = 153. It is measured here, before `importo` is moved into the
        // row.
        const double spazio = 195 - 24 - text_width_pdf(f.layer, importo, 8, f.fonti.regolare) - 3;
        righe.push_back({wrap_text_pdf(f.layer, q->subappaltatore + " \u2014 " + stato, 8,
                                       f.fonti.regolare, spazio),
                         std::move(importo), q});
        altezza += kRigaGaranzia + static_cast<double>(righe.back().testo.size() - 1) * kRigaTesto;
    }
    f.y -= kStaccoSezione;
    // Title, shares, gap and note are reserved together. Two one-line shares and a two-line note
    // ask for 4.68 + 8.28 + 1.44 + 3.78 = 18.18.
    f.fa_spazio(4.68 + altezza + 1.44 + (righe_nota - 1) * kRigaNotaQuote);
    draw_text_pdf(f.layer, translate(f.lang, "stampa.sal.sub.tit"), 8, 20, f.y, f.fonti.grassetto);
    f.y -= 4.68;
    for (const auto& [testo, importo, quota] : righe) {
        // Drawn before `f.y` moves, so the amount stands beside the first line of a wrapped text.
        draw_text_right(f.layer, importo, 8, 195, f.y, f.fonti.regolare);
        for (std::size_t i = 0; i < testo.size(); ++i)
            draw_text_pdf(f.layer, testo[i], 8, 24, f.y - static_cast<double>(i) * kRigaTesto,
                          f.fonti.regolare);
        // Brings `f.y` to the last wrapped line, because the discount's lines step down from
        // there. A text on one line moves nothing.
        f.y -= static_cast<double>(testo.size() - 1) * kRigaTesto;
        // The share under the discount, as the statement's own amount reads; nothing without one.
        draw_righe_ribasso_pdf(f, quota->importi, d.ribasso, 28, kRigaTesto);
        // The discount block leaves `f.y` on its last line, or untouched without a discount, so
        // this step to the next share is needed in both cases.
        f.y -= kRigaGaranzia;
    }
    f.y -= 1.44;
    f.y = draw_paragrafo_pdf(f.layer, nota, 7, 20, f.y, f.fonti.regolare, 175, kRigaNotaQuote);
}

}  // namespace

double draw_intestazione_tabella_sal(const PdfLayer& layer, double y, Lingua lang, PdfFont bold,
                                     bool a_corpo) {
    draw_text_pdf(layer, translate(lang, "doc.col.codice"), 8, 20, y, bold);
    draw_text_pdf(layer, translate(lang, "doc.col.descrizione"), 8, 41, y, bold);
    if (a_corpo) {
        draw_text_right(layer, translate(lang, "stampa.sal.col.aliquota"), 8, kCorpoAliquota, y,
                        bold);
        draw_text_right(layer, translate(lang, "stampa.sal.col.eseguito"), 8, kCorpoEseguito, y,
                        bold);
        draw_text_right(layer, translate(lang, "stampa.sal.col.importoVoce"), 8, 174, y, bold);
    } else {
        draw_text_pdf(layer, translate(lang, "doc.col.um"), 8, 119, y, bold);
        draw_text_right(layer, translate(lang, "stampa.sal.col.qtaEseguita"), 8, 150, y, bold);
        draw_text_right(layer, translate(lang, "doc.col.prezzo"), 8, 174, y, bold);
    }
    draw_text_right(layer, translate(lang, "doc.col.importo"), 8, 195, y, bold);
    // Gives back the height of the first row and leaves the page's own `y` alone; the caller must
    // store it, or the first row would be drawn over the headings.
    return y - 5.76;
}

Status write_sal_pdf(const DatiSal& d, const std::filesystem::path& out_path) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document("Stato avanzamento lavori", 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    Foglio f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page is entered by hand, since `finish_pdf` works on the list in `f.pages`.
    f.pages.push_back(f.layer);

    const ImportiCertificato c = calc_importi_certificato(d);
    const std::string data =
        d.data ? " " + translate_fmt(lang, "stampa.delData", {*d.data}) : std::string();
    const std::string titolo =
        translate_fmt(lang, "stampa.sal.titolo", {std::to_string(d.numero), data});
    const std::string sottotitolo = translate_fmt(
        lang, d.a_corpo ? "stampa.sal.sottotitoloCorpo" : "stampa.computo", {d.titolo_computo});
    // The header's height depends on its contents, so the body starts at the height it returns and
    // not at a fixed one.
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, d.intestazione,
                                d.nome_progetto, titolo, sottotitolo, lang);
    if (sal_a_sezioni(d)) {
        // Lump-sum, measured and day-work parts of one contract, each in its own section.
        for (const bool a_corpo : {true, false})
            if (std::any_of(d.righe.begin(), d.righe.end(),
                            [&](const DatiSalRiga& r) { return r.a_corpo == a_corpo; }))
                draw_sezione_righe(f, d, a_corpo);
        // Checked here because `draw_sezione_economie` prints its heading and net total even for
        // an empty list.
        if (!d.economie.empty()) draw_sezione_economie(f, d);
    } else {
        f.y = draw_intestazione_tabella_sal(f.layer, f.y, lang, fonti.grassetto, d.a_corpo);
        for (const DatiSalRiga& r : d.righe) draw_riga_sal(f, r, c.contratto.lavori, d.a_corpo);
    }
    // Needed just for the single lump-sum table: with sections, `draw_sezione_righe` has already
    // printed the total of its own rows.
    if (d.a_corpo && !sal_a_sezioni(d)) {
        // The contract total the rows' shares are of, under their contract amounts.
        f.fa_spazio(kRigaTesto + kStaccoRiga);
        draw_text_pdf(f.layer, translate(lang, "stampa.cert.importoContratto"), 8, 41, f.y,
                      fonti.grassetto);
        draw_text_right(f.layer, format_importo(lang, c.contratto.lavori), 8, 174, f.y,
                        fonti.grassetto);
        f.y -= kRigaTesto + kStaccoRiga;
    }

    // These blocks follow one another through `f.y`; the last two return without moving it when
    // they have nothing to print.
    draw_importi(f, d, c);
    draw_garanzia(f, d, c);
    draw_quote(f, d);

    f.y -= kStaccoFirma;
    draw_firma_esecutore_pdf(f, d.intestazione);
    // The document is moved away here, so nothing may be drawn through `f` after this call.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}

std::optional<std::vector<std::string>> next_riga_privato_pdf(const DatiSal& dati,
                                                              std::size_t& pos) {
    // `pos` is a cursor kept by the caller: it starts at 0 and is left just past the row returned.
    // With quantities 5, 0 and 3, the first call returns the first row and leaves 1, the second
    // skips the zero, returns the third row and leaves 3, and the next returns nothing.
    while (pos < dati.righe.size()) {
        const DatiSalRiga& r = dati.righe[pos++];
        if (r.qta_eseguita == 0) continue;
        const std::string importo = format_importo_it(importo_riga_sal(r));
        // A lump-sum row is billed as its contract amount times the executed percentage.
        if (r.a_corpo)
            return std::vector<std::string>{
                r.descrizione, r.um.value_or(""),
                format_cifra(Separatori{".", ","}, Cifra::eseguito, eseguito_riga_corpo(r)) + " %",
                format_importo_it(calc_importo_quantita(r.qta_totale, r.prezzo)), importo};
        // A measured row shows its quantity and unit price where a lump-sum row shows the executed
        // percentage and contract amount; both have five cells, as the report's headers require.
        return std::vector<std::string>{r.descrizione, r.um.value_or(""),
                                        format_numero_it(r.qta_eseguita),
                                        format_cifra(Lingua::It, Cifra::prezzo, r.prezzo), importo};
    }
    return std::nullopt;
}

Status write_sal_privato_pdf(sqlite3* conn, std::string_view sal_id,
                             const std::filesystem::path& out_path) {
    const DatiSal d = TRY(load_dati_sal(conn, sal_id));
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const ImportiCertificato importi = calc_importi_privato(d);

    TabellaReport report;
    report.title = translate_fmt(lang, "stampa.salp.titolo", {std::to_string(d.numero)});
    report.subtitle = std::string(
        translate(lang, d.partite ? "stampa.salp.premessaPartite" : "stampa.salp.premessaAcconto"));
    report.intestazione = d.intestazione;
    report.fallback = d.nome_progetto;
    report.headers = translate_all(
        lang, {"doc.col.descrizione", "doc.col.um",
               d.a_corpo ? "stampa.sal.col.eseguito" : "doc.col.quantita",
               d.a_corpo ? "stampa.sal.col.importoVoce" : "doc.col.prezzo", "doc.col.importo"});
    // Five widths for the five cells of `next_riga_privato_pdf`, adding up to 175. Column 0, the
    // description, is the widest and the one that wraps.
    report.widths = {88, 14, 22, 24, 27};
    report.right_aligned = {false, false, true, true, true};
    report.wrap_column = 0;
    std::size_t pos = 0;
    while (auto riga = next_riga_privato_pdf(d, pos)) report.rows.push_back(std::move(*riga));
    // Numbers in Italian form whatever the language, the percentages too.
    for (const RigaImportoSal& r : righe_importi_privato(
             d, importi, lang, [](double pct) { return format_numero_breve(Lingua::It, pct); },
             Separatori{".", ","}))
        report.totali.push_back(
            {r.etichetta,
             r.importo ? testo_importo_riga(r, [](double x) { return format_importo_it(x); })
                       : std::string(),
             r.grassetto});
    // Rendering comes before recording: if it fails, `TRY` returns here and the register gets no
    // entry for a file that was not written.
    TRY(render_tabella_pdf(report, out_path));
    register_documento_emesso(conn, d.project_id, d.computo_id, kTipoCertificatoSalPrivato,
                              out_path, d.numero, stampa_congelata(d), d.sal_id);
    return {};
}

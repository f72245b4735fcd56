/*
 * Lays out the same final account twice from one `DatiContoFinale`: as PDF pages drawn from the
 * top down, and as a Word document built in memory. In the PDF, `FoglioPdf` carries the layer, the
 * fonts, the language and the current y through the helpers; each draws at `f.y` and leaves it
 * lower for the next, so the order of the calls is the order on paper. Both outputs take their
 * amount lines from `righe_importi_conto_finale` and their act texts from
 * `testo_atto_conto_finale`, and differ only in marks, sizes and a few labels.
 */
#include "export/conto_finale.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro.h"
#include "export/righe_importi_sal.h"
#include "export/righe_ribasso.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"

namespace {

constexpr double kRigaTesto = 3.6;  // one line of a row or of an act
// Added once per row, after its last text line: a row wrapped on two lines takes 2 × 3.6 + 1.8 = 9
// mm.
constexpr double kStaccoRiga = 1.8;
constexpr double kSpazioAtto = 7.2;          // the least room an act needs below its first line
// The wrapping is done by the caller of `draw_atto`, while the x of 28 is written there: change
// the two together, or the lines miss the right edge.
constexpr double kLarghezzaAtto = 195 - 28;  // acts from 28 mm to the text edge

// The texts are wrapped before anything is drawn, because the row's height decides whether it
// stays on this page. The whole list `righe` is needed only for the headings, whose quantity and
// price titles depend on it.
void draw_riga(FoglioPdf& f, const RigaContabile& r, const std::vector<RigaContabile>& righe) {
    const CelleRigaPdf celle = wrap_celle_riga_pdf(f, r.codice, r.descrizione, r.um);
    const double altezza = static_cast<double>(celle.n) * kRigaTesto + kStaccoRiga;
    // On a true answer the headings are drawn again and `f.y` restarts below them, so the row must
    // not have drawn anything before this point.
    if (f.fa_spazio(altezza))
        f.y = draw_colonne_conto_finale_pdf(f.lang, f.fonti.grassetto, f.layer, f.y, righe);
    draw_codice_descrizione_pdf(f, celle, kRigaTesto);
    const auto [qta, prezzo] = celle_qta_prezzo(get_separatori(f.lang), r);
    draw_text_right(f.layer, qta, 8, 150, f.y, f.fonti.regolare);
    draw_text_right(f.layer, prezzo, 8, 174, f.y, f.fonti.regolare);
    draw_text_right(f.layer, format_importo(f.lang, importo_riga_contabile(r)), 8, 195, f.y,
                    f.fonti.regolare);
    // Lowered once, after all the cells: the figures share the baseline of the row's first text
    // line.
    f.y -= altezza;
}

void draw_importi(FoglioPdf& f, const DatiContoFinale& d, const ImportiContoFinale& i) {
    // The discount's lines first: the amount of the works below is their net figure.
    draw_righe_ribasso_pdf(f, d.importi.eseguito, d.importi.ribasso, 24, 4.32);
    draw_righe_importo_pdf(f, righe_importi_conto_finale(i, f.lang), 5.76, 4.32);
}

// One act, measured whole before it is drawn: it moves to a new page when its lines would end
// below the limit, and one longer than a page goes on line by line.
void draw_atto(FoglioPdf& f, const std::vector<std::string>& righe) {
    // A one-line act still asks for 7.2 mm, a three-line one for 10.8.
    f.fa_spazio(std::max(kSpazioAtto, kRigaTesto * static_cast<double>(righe.size())));
    for (const std::string& riga : righe) {
        // For an act that fitted whole this asks for room already granted. Layer and y are read
        // from `f` after the request, since it may have changed the page.
        f.fa_spazio(kRigaTesto);
        draw_text_pdf(f.layer, riga, 8, 28, f.y, f.fonti.regolare);
        f.y -= kRigaTesto;
    }
}

}  // namespace

// The right edges 150, 174 and 195 are repeated in `draw_riga`; figures stay under their headings
// only while both agree.
double draw_colonne_conto_finale_pdf(Lingua lang, PdfFont bold, const PdfLayer& layer, double y,
                                     const std::vector<RigaContabile>& righe) {
    const auto [testa_qta, testa_prezzo] = testate_qta_prezzo(lang, righe, "stampa.col.quantita");
    draw_text_pdf(layer, translate(lang, "doc.col.codice"), 8, 20, y, bold);
    draw_text_pdf(layer, translate(lang, "doc.col.descrizione"), 8, 41, y, bold);
    draw_text_pdf(layer, translate(lang, "doc.col.um"), 8, 119, y, bold);
    draw_text_right(layer, testa_qta, 8, 150, y, bold);
    draw_text_right(layer, testa_prezzo, 8, 174, y, bold);
    draw_text_right(layer, translate(lang, "doc.col.importo"), 8, 195, y, bold);
    return y - 5.76;
}

std::string testo_atto_conto_finale(const AttoVicenda& atto, Lingua lang, std::string_view marca,
                                    std::string_view separatore) {
    std::string s(marca);
    // An empty date counts as no date, so no separator is left hanging. With the PDF's marks, a
    // dated act reads "- date - title: subject" and an undated one "- title: subject"; the date is
    // added as it is stored.
    if (atto.data && !atto.data->empty()) {
        s += *atto.data;
        s += separatore;
    }
    s += atto.titolo;
    s += ": ";
    s += atto.oggetto.empty() ? std::string(translate(lang, "stampa.senzaOggetto")) : atto.oggetto;
    return s;
}

Status write_conto_finale_pdf(const DatiContoFinale& d, const std::filesystem::path& out_path) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(kTipoContoFinale, 210, 297);
    // A font error returns here, before `out_path` has been touched.
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // `pages` starts empty, so the first page's layer is added by hand; `finish_pdf` receives this
    // list at the end.
    f.pages.push_back(f.layer);

    const std::string titolo(translate(lang, "stampa.contoFinale.titolo"));
    const std::string sottotitolo = translate_fmt(lang, "stampa.computo", {d.computo_titolo});
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, d.intestazione,
                                d.progetto_nome, titolo, sottotitolo, lang);
    // Drawn here for the first page, as `draw_riga` repeats the headings only after a page change;
    // an account without rows still shows them.
    f.y = draw_colonne_conto_finale_pdf(lang, fonti.grassetto, f.layer, f.y, d.righe);
    for (const RigaContabile& r : d.righe) draw_riga(f, r, d.righe);

    draw_importi(f, d, calc_importi_conto_finale(d));

    f.y -= 8.64;
    // Keeps the title and its introduction together: they use 5.04 + 4.32 = 9.36 mm, and the 5.04
    // left hold one more line of 3.6, enough for the "no events" text below without another
    // request.
    f.fa_spazio(14.4);
    draw_text_pdf(f.layer, translate(lang, "stampa.contoFinale.relazione"), 9, 24, f.y,
                  fonti.grassetto);
    f.y -= 5.04;
    draw_text_pdf(f.layer, translate(lang, "stampa.contoFinale.vicende"), 8, 24, f.y,
                  fonti.regolare);
    f.y -= 4.32;
    for (const AttoVicenda& a : d.atti)
        draw_atto(f, wrap_text_pdf(f.layer, testo_atto_conto_finale(a, lang, "- ", " - "), 8,
                                   fonti.regolare, kLarghezzaAtto));
    if (d.atti.empty()) {
        draw_text_pdf(f.layer, translate(lang, "stampa.contoFinale.nessunaVicenda"), 8, 28, f.y,
                      fonti.regolare);
        f.y -= kRigaTesto;
    }

    f.y -= 7.2;
    draw_firma_esecutore_pdf(f, d.intestazione);
    // The document is moved away here, so all drawing must come before this call.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}

Result<std::string> build_conto_finale_docx(const DatiContoFinale& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.progetto_nome,
                          translate(lang, "stampa.contoFinale.titolo"), lang);
    add_riga_docx(doc, translate_fmt(lang, "stampa.computo", {d.computo_titolo}), k10pt);
    if (d.data_chiusura && !d.data_chiusura->empty())
        add_riga_docx(doc, translate_fmt(lang, "stampa.contoFinale.chiuso", {*d.data_chiusura}),
                      k9pt);
    add_vuota_docx(doc);
    add_paragrafo_docx(doc, translate(lang, "stampa.contoFinale.lavorazioni"));

    append_table(doc, tabella_righe_contabili_docx(lang, d.righe, "stampa.col.quantita"));

    // Heading and table go together: without issued statements neither appears.
    if (!d.stati.empty()) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lang, "stampa.contoFinale.statiEmessi"));
        append_table(doc, tabella_stati_docx(lang, d.stati, "stampa.col.importoProgressivo"));
    }

    add_vuota_docx(doc);
    add_righe_ribasso_docx(doc, d.importi.eseguito, d.importi.ribasso, lang, k11pt);
    // The lines of the PDF, in its order; a notice keeps its whole sentence, and the balance is
    // named in the Word file's own words.
    std::vector<RigaImportoSal> righe =
        righe_importi_conto_finale(calc_importi_conto_finale(d), lang);
    // Searched from the end, so that of several principal lines only the last is renamed; with
    // none the list stays as it is. The list is this function's own, so the PDF's label is
    // unaffected.
    for (auto r = righe.rbegin(); r != righe.rend(); ++r)
        if (r->principale) {
            r->etichetta = translate(lang, "stampa.contoFinale.saldoRiga");
            break;
        }
    for (const RigaImportoSal& r : righe) {
        // A line without an amount is a notice: small type, no bold and no right alignment, unlike
        // the figures.
        if (!r.importo) {
            add_riga_docx(doc, r.etichetta, k9pt);
            continue;
        }
        add_riga_docx(doc, testo_riga_importo(lang, r), r.principale ? k12pt : k11pt, r.grassetto,
                      DocxJc::Right);
    }

    add_vuota_docx(doc);
    add_paragrafo_docx(doc, translate(lang, "stampa.contoFinale.relazioneSezione"));
    add_riga_docx(doc, std::string(translate(lang, "stampa.contoFinale.vicendeAtti")), k9pt);
    for (const AttoVicenda& a : d.atti)
        add_riga_docx(doc, testo_atto_conto_finale(a, lang, "\u2022 ", " \u2014 "), k9pt);
    if (d.atti.empty())
        add_riga_docx(doc, std::string(translate(lang, "stampa.contoFinale.nessunaVicenda")), k9pt);
    add_vuota_docx(doc);
    add_riga_docx(doc, std::string(translate(lang, "stampa.contoFinale.sottoscrizione")), k9pt);
    add_firme_docx(doc, d.intestazione, lang);
    auto bytes = pack_docx(doc);
    // The packing's cause is kept behind a prefix that tells which document failed.
    if (!bytes)
        return fail(AppError::other("generazione docx conto finale: " + bytes.error().cause));
    return std::move(*bytes);
}

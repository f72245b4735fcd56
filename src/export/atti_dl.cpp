/*
 * Prints the works-direction acts of a project as Word or as PDF from one shared model. Both
 * writers load the same data, then take each act's heading from `intestazione_atto`, its sections
 * from `sezioni_atto` and their lines from `righe_sezione`, so a change to content or order
 * belongs in those functions and reaches both formats. The writers differ in layout: the Word one
 * appends paragraphs, while the PDF one keeps a cursor that moves down the page and asks for room
 * before it draws.
 */
#include "export/atti_dl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "docx/docx.h"
#include "export/docx_blocchi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

// The PDF layout: every text at 20 mm, headings and lines wrapped to the text area.
constexpr double kSinistra = 20;
// Room asked for before an act: 2.88 goes to the gap above and 4.86 to a one-line heading, which
// leaves 6.66, enough for an unlabelled body line of 3.6 under it.
constexpr double kSpazioAtto = 14.4;
constexpr double kSopraAtto = 2.88;
constexpr double kPassoTitolo = 4.86;
constexpr double kSpazioEtichetta = 7.2;
constexpr double kPassoEtichetta = 4.5;
constexpr double kAltezzaRiga = 3.6;
// Larger than the 3.6 checked before drawing, so the last line on a page fits without room for the
// gap below it.
constexpr double kPassoRiga = 4.14;
constexpr double kDopoSezione = 1.08;
constexpr double kDopoAtto = 2.88;

// The PDF's own title stays Italian in every language.
constexpr std::string_view kTitoloInterno = "Atti di direzione lavori";

// Every act of the project, the RUP's included, in the order the acts panels show them.
constexpr std::string_view kAtti = "SELECT * FROM dl_atti WHERE project_id=?1 ORDER BY posizione";

// The 25 kinds an act can have; a kind outside them is printed as stored.
constexpr std::array<std::string_view, 25> kTipi = {
    "verbale_consegna",
    "consegna_mezzi",
    "perizia_variante",
    "atto_sottomissione",
    "atto_aggiuntivo",
    "nuovi_prezzi",
    "ordine_servizio",
    "riserva",
    "accordo_bonario",
    "sospensione",
    "ripresa",
    "sinistro",
    "relazione_risoluzione",
    "rup_invito_firma",
    "rup_relazione_conto_finale",
    "rup_riservata",
    "rup_avviso_creditori",
    "rup_determina_ripresa",
    "rup_anac",
    "verbale_accertamento",
    "dichiarazione_collaudo",
    "proroga",
    "verbale",
    "giornale",
    "comunicazione",
};

// Trims for the test alone; the text that gets printed keeps its own blanks.
bool pieno(std::string_view testo) {
    return !trim_white_space(testo).empty();
}

// A reserve counts once its amounts reach half a cent; a sum that is no number counts too.
bool importi_riserva(const RigaAttoDl& a) {
    // The three amounts are summed before the test, so 100 and -100 cancel and do not count, while
    // 0.01 alone does. NaN is tested first and so never reaches the rounding.
    const double somma = a.ria_maggiori_oneri + a.ria_danni + a.ria_altro;
    return std::isnan(somma) || round_importo(somma, 2) != 0;
}

// Picks the sections by which fields are filled, not by the act's kind. The first matching test
// wins: an act with both suspension and accident texts prints the suspension group alone, so
// reordering the tests changes what is printed. One filled field brings in its whole group, blank
// texts included, which `sezioni_atto` then removes.
std::vector<SezioneAtto> gruppo(const RigaAttoDl& a) {
    const auto s = [](const char* chiave, const std::string& testo) {
        return SezioneAtto{chiave ? std::optional<std::string>(chiave) : std::nullopt, testo};
    };
    if (pieno(a.sosp_stato) || pieno(a.sosp_consistenza))
        return {s("stampa.dl.sosp.ragioni", a.corpo), s("stampa.dl.sosp.stato", a.sosp_stato),
                s("stampa.dl.sosp.consistenza", a.sosp_consistenza)};
    if (pieno(a.sin_stato) || pieno(a.sin_cause) || pieno(a.sin_negligenza) ||
        pieno(a.sin_regole) || pieno(a.sin_cautele))
        return {s("stampa.dl.sin.relazione", a.corpo),
                s("stampa.dl.sin.stato", a.sin_stato),
                s("stampa.dl.sin.cause", a.sin_cause),
                s("stampa.dl.sin.negligenza", a.sin_negligenza),
                s("stampa.dl.sin.regole", a.sin_regole),
                s("stampa.dl.sin.cautele", a.sin_cautele)};
    if (pieno(a.ris_stima) || pieno(a.ris_addebiti) || pieno(a.ris_documenti))
        return {s("stampa.dl.ris.relazione", a.corpo), s("stampa.dl.ris.stima", a.ris_stima),
                s("stampa.dl.ris.addebiti", a.ris_addebiti),
                s("stampa.dl.ris.documenti", a.ris_documenti)};
    // The day counts choose the group without being printed: 10 days asked and 0 granted is enough
    // to label the body as the reason and add the outcome.
    if (a.pro_giorni_chiesti > 0 || a.pro_giorni_concessi > 0)
        return {s("stampa.dl.pro.motivo", a.corpo), s("stampa.dl.pro.esito", a.pro_esito)};
    // Amounts alone can select this group. If its three texts are then blank, what remains is the
    // body, which comes last here and has no label.
    if (pieno(a.ria_fatto) || pieno(a.ria_ragioni) || importi_riserva(a))
        return {s("stampa.dl.ria.fatto", a.ria_fatto), s("stampa.dl.ria.ragioni", a.ria_ragioni),
                s("stampa.dl.ria.atto", a.ria_atto), s(nullptr, a.corpo)};
    return {s(nullptr, a.corpo)};
}

}  // namespace

// The project is loaded first, so an unknown one ends as an error instead of passing for a project
// without acts.
Result<DatiAttiDl> load_dati_atti(sqlite3* conn, std::string_view project_id) {
    const Project progetto = TRY(load_project(conn, project_id));
    DatiAttiDl d;
    d.progetto_nome = progetto.name;
    d.atti = TRY(db::query_all(conn, kAtti, {std::string(project_id)}, db::read_dl_atto));
    d.intestazione = build_intestazione_documento(conn, progetto);
    return d;
}

std::string titolo_stampa_atto(std::string_view tipo, Lingua lang) {
    // These three kinds are also in `kTipi`, so this test must come first; otherwise they would
    // get the general title instead of the one kept for printing.
    if (tipo == "verbale" || tipo == "ripresa" || tipo == "sospensione")
        return std::string(translate(lang, "stampa.dl.tipo." + std::string(tipo)));
    // A dictionary key is built from the stored kind only after it is found in the list, so
    // arbitrary stored text is never looked up as a key.
    if (std::find(kTipi.begin(), kTipi.end(), tipo) != kTipi.end())
        return std::string(translate(lang, "dl.tipo." + std::string(tipo)));
    return std::string(tipo);
}

std::string intestazione_atto(const RigaAttoDl& atto, Lingua lang) {
    std::string out = titolo_stampa_atto(atto.tipo, lang);
    if (atto.data) out += " " + translate_fmt(lang, "stampa.delData", {*atto.data});
    return out + " \u2014 " + atto.oggetto;
}

std::vector<SezioneAtto> sezioni_atto(const RigaAttoDl& atto) {
    std::vector<SezioneAtto> sezioni = gruppo(atto);
    // Label and text go together, so no label is printed above nothing; the order of the remaining
    // sections is unchanged.
    std::erase_if(sezioni, [](const SezioneAtto& s) { return !pieno(s.testo); });
    return sezioni;
}

// The returned views point into the caller's text, which must outlive them. For example "a\r\n\nb"
// gives "a" and "b": the carriage return is cut, the empty middle line is skipped, and the last
// piece is taken although no line feed ends it.
std::vector<std::string_view> righe_sezione(std::string_view testo) {
    std::vector<std::string_view> righe;
    while (true) {
        const std::size_t fine = testo.find('\n');
        std::string_view riga = testo.substr(0, fine);
        // A carriage return at the very end of the text, with no line feed after it, is left in
        // place.
        if (fine != std::string_view::npos && riga.ends_with('\r')) riga.remove_suffix(1);
        if (pieno(riga)) righe.push_back(riga);
        if (fine == std::string_view::npos) break;
        testo.remove_prefix(fine + 1);
    }
    return righe;
}

Status write_atti_dl_docx(sqlite3* conn, std::string_view project_id,
                          const std::filesystem::path& out_path) {
    const DatiAttiDl d = TRY(load_dati_atti(conn, project_id));
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.progetto_nome, translate(lang, "stampa.dl.titolo"),
                          lang);
    for (const RigaAttoDl& atto : d.atti) {
        add_riga_docx(doc, intestazione_atto(atto, lang), k12pt, true);
        // The section list lives until the loop ends, which keeps the line views taken from its
        // texts valid.
        for (const SezioneAtto& s : sezioni_atto(atto)) {
            if (s.etichetta)
                add_riga_docx(doc, std::string(translate(lang, *s.etichetta)), k10pt, true);
            for (std::string_view riga : righe_sezione(s.testo))
                add_riga_docx(doc, std::string(riga), k10pt);
        }
        add_vuota_docx(doc);
    }
    add_firme_docx(doc, d.intestazione, lang);
    const std::string bytes = TRY(pack_documento_docx(doc, "generazione atti DL: "));
    return write_output_file(out_path, bytes);
}

Status write_atti_dl_pdf(sqlite3* conn, std::string_view project_id,
                         const std::filesystem::path& out_path) {
    const DatiAttiDl d = TRY(load_dati_atti(conn, project_id));
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const std::string_view titolo = translate(lang, "stampa.dl.titolo");
    NuovoDocumentoPdf nd = new_pdf_document(kTitoloInterno, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page already exists, so its layer is added to the list by hand; `finish_pdf`
    // receives that list at the end.
    f.pages.push_back(f.layer);
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, d.intestazione,
                                d.progetto_nome, titolo, std::nullopt, lang);

    // Each line is drawn only where it still lies above the bottom limit, the heading's lines
    // too: a subject that wraps to many lines never runs into the footer.
    const auto riga = [&](std::string_view testo, double size, PdfFont font, double passo) {
        // Room is asked for before the layer and the height are read, so a line that no longer
        // fits is drawn at the position the sheet has after the request.
        f.fa_spazio(kAltezzaRiga);
        draw_text_pdf(f.layer, testo, size, kSinistra, f.y, font);
        f.y -= passo;
    };
    for (const RigaAttoDl& atto : d.atti) {
        f.fa_spazio(kSpazioAtto);
        f.y -= kSopraAtto;
        // Wrapped with the same size and font it is drawn in; changing one without the other would
        // make lines overrun the text width or break too early.
        for (const std::string& r : wrap_text_pdf(f.layer, intestazione_atto(atto, lang), 10,
                                                  fonti.grassetto, kLarghezzaTesto))
            riga(r, 10, fonti.grassetto, kPassoTitolo);
        for (const SezioneAtto& s : sezioni_atto(atto)) {
            if (s.etichetta) {
                f.fa_spazio(kSpazioEtichetta);
                draw_text_pdf(f.layer, translate(lang, *s.etichetta), 8, kSinistra, f.y,
                              fonti.grassetto);
                f.y -= kPassoEtichetta;
            }
            // Two levels of splitting: stored line breaks first, then wrapping to the text width,
            // so one stored line may take several printed ones, each asking for its own room.
            for (std::string_view pezzo : righe_sezione(s.testo))
                for (const std::string& r :
                     wrap_text_pdf(f.layer, pezzo, 8.5, fonti.regolare, kLarghezzaTesto))
                    riga(r, 8.5, fonti.regolare, kPassoRiga);
            // Added to the 2.88 after the act and the 2.88 above the next, this puts 6.84 of extra
            // space between two acts on the same page; an act without sections skips the 1.08.
            f.y -= kDopoSezione;
        }
        f.y -= kDopoAtto;
    }
    // The document is moved away here, so all drawing must be finished before this call.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}

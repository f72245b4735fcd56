#include <string>
#include <utility>
#include <vector>

#include "db/load.h"
#include "export/fascicolo.h"
#include "export/registro_emessi.h"
#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"

namespace {

constexpr double kRiga = 3.6;    // one text line
constexpr double kXTitolo = 24;  // a document's heading line, to the text edge
constexpr double kXRiga = 28;    // a document's other lines and the index titles

// The page in use, the y reached on it, and the lines of the bundle.
struct Foglio : FoglioPdf {
    // Draws `text` at x, on a new page when y is below the bottom limit, and moves one line
    // down.
    void riga(std::string_view text, double size, double x, bool bold) {
        if (y < kFondoPagina) nuova_pagina();
        draw_text_pdf(layer, text, size, x, y, bold ? fonti.grassetto : fonti.regolare);
        y -= kRiga;
    }

    // The lines of `text` wrapped from x to the text edge.
    std::vector<std::string> wrap(std::string_view text, double size, double x, bool bold) const {
        return wrap_text_pdf(layer, text, size, bold ? fonti.grassetto : fonti.regolare, 195 - x);
    }
};

std::string conteggio(Lingua lang, std::size_t n) {
    if (n == 0) return std::string(translate(lang, "stampa.fascicolo.nessuno"));
    return translate_plural(lang, "stampa.fascicolo.doc", static_cast<long long>(n));
}

void draw_indice(Foglio& f, const Fascicolo& fascicolo, TipoFascicolo tipo) {
    for (const VoceFascicolo& v : fascicolo.voci) {
        // The title wraps left of the count of documents.
        const std::string n = conteggio(f.lang, v.documenti.size());
        const std::vector<std::string> titolo = wrap_text_pdf(
            f.layer, titolo_voce_fascicolo(v.lettera, v.titolo, f.lang, tipo), 8, f.fonti.regolare,
            195 - kXRiga - text_width_pdf(f.layer, n, 8, f.fonti.regolare) - 3);
        const double altezza = static_cast<double>(titolo.size()) * kRiga + 1.08;
        f.fa_spazio(altezza);
        draw_text_pdf(f.layer, v.lettera + ")", 8, 20, f.y, f.fonti.grassetto);
        for (std::size_t i = 0; i < titolo.size(); ++i)
            draw_text_pdf(f.layer, titolo[i], 8, kXRiga, f.y - kRiga * static_cast<double>(i),
                          f.fonti.regolare);
        draw_text_right(f.layer, n, 8, 195, f.y, f.fonti.regolare);
        f.y -= altezza;
    }
}

// One line of a document block: its text and whether it is the bold heading.
struct RigaBlocco {
    std::string testo;
    bool grassetto = false;
};

std::vector<RigaBlocco> blocco_documento(const Foglio& f, const DocumentoFascicolo& d) {
    std::vector<RigaBlocco> righe;
    for (std::string& r : f.wrap(riga_documento_fascicolo(d, f.lang), 8, kXTitolo, true))
        righe.push_back({std::move(r), true});
    if (d.esterno)
        for (std::string& r :
             f.wrap(translate_fmt(f.lang, "stampa.fascicolo.esterno", {d.fonte}), 8, kXRiga, false))
            righe.push_back({std::move(r), false});
    for (const std::string& riga : righe_descrizione_fascicolo(d.descrizione))
        for (std::string& r : f.wrap(riga, 8, kXRiga, false))
            righe.push_back({std::move(r), false});
    return righe;
}

void draw_documento(Foglio& f, const DocumentoFascicolo& d) {
    const std::vector<RigaBlocco> righe = blocco_documento(f, d);
    // A block that does not fit starts a new page, unless the page has just begun: a block
    // longer than a whole page then flows line by line instead of leaving an empty page.
    const double altezza = (static_cast<double>(righe.size()) + 0.6) * kRiga;
    if (f.y - altezza < kFondoPagina && f.y < kInizioSegue) f.nuova_pagina();
    for (const RigaBlocco& r : righe)
        f.riga(r.testo, 8, r.grassetto ? kXTitolo : kXRiga, r.grassetto);
    f.y -= 2.16;
}

void draw_sezioni(Foglio& f, const Fascicolo& fascicolo, TipoFascicolo tipo) {
    for (const VoceFascicolo& v : fascicolo.voci) {
        f.y -= 6.48;
        const std::vector<std::string> testata =
            f.wrap(v.lettera + ") " + titolo_voce_fascicolo(v.lettera, v.titolo, f.lang, tipo), 9,
                   20, true);
        if (f.y - (static_cast<double>(testata.size()) + 2) * kRiga < kFondoPagina)
            f.nuova_pagina();
        for (const std::string& r : testata) f.riga(r, 9, 20, true);
        f.y -= 1.44;
        if (v.documenti.empty()) {
            f.riga(translate(f.lang, "stampa.fascicolo.vuota"), 8, 24, false);
            continue;
        }
        for (const DocumentoFascicolo& d : v.documenti) draw_documento(f, d);
    }
}

}  // namespace

Status write_fascicolo_pdf(const Fascicolo& fascicolo, TipoFascicolo tipo,
                           const std::filesystem::path& out_path) {
    const Lingua lang = parse_lingua(fascicolo.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(titolo_registro_fascicolo(tipo), 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    Foglio f{{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)}};
    f.pages.push_back(f.layer);

    const std::string_view titolo = titolo_stampa_fascicolo(tipo, lang);
    f.y = draw_intestazione_pdf(
        f.layer, fonti.regolare, fonti.grassetto, fascicolo.intestazione, fascicolo.progetto_nome,
        titolo, translate_fmt(lang, "stampa.computo", {fascicolo.computo_titolo}), lang);
    if (tipo == TipoFascicolo::ContoFinale)
        for (const std::string& r :
             f.wrap(translate(lang, "stampa.fascicolo.premessa"), 8, 20, false))
            f.riga(r, 8, 20, false);
    if (fascicolo.data_chiusura && !fascicolo.data_chiusura->empty()) {
        f.y -= 1.44;
        for (const std::string& r :
             f.wrap(translate_fmt(lang, "stampa.fascicolo.chiuso", {*fascicolo.data_chiusura}), 8,
                    20, false))
            f.riga(r, 8, 20, false);
    }
    f.y -= 5.04;
    draw_text_pdf(f.layer, translate(lang, "stampa.fascicolo.indice"), 9, 20, f.y, fonti.grassetto);
    f.y -= 5.76;
    draw_indice(f, fascicolo, tipo);

    f.y -= 2.88;
    f.fa_spazio(10.8);
    const RiepilogoFascicolo conti = riepilogo_fascicolo(fascicolo);
    f.y =
        draw_paragrafo_pdf(f.layer,
                           translate_fmt(lang, "stampa.fascicolo.riepilogo",
                                         {std::to_string(conti.coperte), std::to_string(conti.voci),
                                          std::to_string(conti.documenti)}),
                           8, 20, f.y, fonti.grassetto, kLarghezzaTesto, kRiga) -
        (4.32 - kRiga);
    for (const std::string& r : f.wrap(translate(lang, "stampa.fascicolo.nota"), 8, 20, false))
        f.riga(r, 8, 20, false);

    draw_sezioni(f, fascicolo, tipo);

    f.y -= 7.2;
    for (const std::string& r : f.wrap(translate(lang, "stampa.firma.dl"), 8, 24, false))
        f.riga(r, 8, 24, false);
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}

Status render_fascicolo_pdf(sqlite3* conn, std::string_view computo_id,
                            const std::filesystem::path& out_path, TipoFascicolo tipo) {
    const Fascicolo fascicolo = TRY(build_indice_fascicolo(conn, computo_id, tipo));
    TRY(write_fascicolo_pdf(fascicolo, tipo, out_path));
    // The file is written: a bill whose project cannot be looked up only goes unrecorded.
    if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
        register_documento_emesso(conn, *project_id, std::string(computo_id),
                                  titolo_registro_fascicolo(tipo), out_path);
    return {};
}

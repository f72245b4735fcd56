#include <string>
#include <utility>
#include <vector>

#include "db/load.h"
#include "export/fascicolo.h"
#include "export/registro_emessi.h"
#include "i18n/i18n.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"

namespace {

constexpr double kRiga = 3.6;                   // one text line
constexpr std::size_t kCaratteriTesto = 124;    // introduction and note, 8 pt
constexpr std::size_t kCaratteriTestata = 110;  // a section heading, 9 pt bold: 175 mm
constexpr std::size_t kCaratteriIndice = 99;    // an item title in the index
constexpr std::size_t kCaratteriTitolo = 122;   // a document's heading line
constexpr std::size_t kCaratteriRiga = 120;     // a document's other lines

// The page in use, the y reached on it, and the lines of the bundle.
struct Foglio : FoglioPdf {
    // Draws `text` at x and moves one line down.
    void riga(std::string_view text, double size, double x, bool bold) {
        draw_text_pdf(layer, text, size, x, y, bold ? fonti.grassetto : fonti.regolare);
        y -= kRiga;
    }
};

std::string conteggio(Lingua lang, std::size_t n) {
    if (n == 0) return std::string(translate(lang, "stampa.fascicolo.nessuno"));
    if (n == 1) return std::string(translate(lang, "stampa.fascicolo.unDoc"));
    return translate_fmt(lang, "stampa.fascicolo.nDoc", {std::to_string(n)});
}

void draw_indice(Foglio& f, const Fascicolo& fascicolo, TipoFascicolo tipo) {
    for (const VoceFascicolo& v : fascicolo.voci) {
        const std::vector<std::string> titolo =
            wrap_text(titolo_voce_fascicolo(v.lettera, v.titolo, f.lang, tipo), kCaratteriIndice);
        const double altezza = static_cast<double>(titolo.size()) * kRiga + 1.08;
        f.fa_spazio(altezza);
        draw_text_pdf(f.layer, v.lettera + ")", 8, 20, f.y, f.fonti.grassetto);
        for (std::size_t i = 0; i < titolo.size(); ++i)
            draw_text_pdf(f.layer, titolo[i], 8, 28, f.y - kRiga * static_cast<double>(i),
                          f.fonti.regolare);
        draw_text_right(f.layer, conteggio(f.lang, v.documenti.size()), 8, 195, f.y,
                        f.fonti.regolare);
        f.y -= altezza;
    }
}

// One line of a document block: its text and whether it is the bold heading.
struct RigaBlocco {
    std::string testo;
    bool grassetto = false;
};

std::vector<RigaBlocco> blocco_documento(const DocumentoFascicolo& d, Lingua lang) {
    std::vector<RigaBlocco> righe;
    for (std::string& r : wrap_text(riga_documento_fascicolo(d, lang), kCaratteriTitolo))
        righe.push_back({std::move(r), true});
    if (d.esterno)
        for (std::string& r :
             wrap_text(translate_fmt(lang, "stampa.fascicolo.esterno", {d.fonte}), kCaratteriRiga))
            righe.push_back({std::move(r), false});
    for (const std::string& riga : righe_descrizione_fascicolo(d.descrizione))
        for (std::string& r : wrap_text(riga, kCaratteriRiga))
            righe.push_back({std::move(r), false});
    return righe;
}

void draw_documento(Foglio& f, const DocumentoFascicolo& d) {
    const std::vector<RigaBlocco> righe = blocco_documento(d, f.lang);
    // A block that does not fit starts a new page, unless the page has just begun: a block
    // longer than a whole page then flows line by line instead of leaving an empty page.
    const double altezza = (static_cast<double>(righe.size()) + 0.6) * kRiga;
    if (f.y - altezza < kFondoPagina && f.y < kInizioSegue) f.nuova_pagina();
    for (const RigaBlocco& r : righe) {
        if (f.y < kFondoPagina) f.nuova_pagina();
        f.riga(r.testo, 8, r.grassetto ? 24 : 28, r.grassetto);
    }
    f.y -= 2.16;
}

void draw_sezioni(Foglio& f, const Fascicolo& fascicolo, TipoFascicolo tipo) {
    for (const VoceFascicolo& v : fascicolo.voci) {
        f.y -= 6.48;
        const std::vector<std::string> testata =
            wrap_text(v.lettera + ") " + titolo_voce_fascicolo(v.lettera, v.titolo, f.lang, tipo),
                      kCaratteriTestata);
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
             wrap_text(translate(lang, "stampa.fascicolo.premessa"), kCaratteriTesto))
            f.riga(r, 8, 20, false);
    if (fascicolo.data_chiusura && !fascicolo.data_chiusura->empty()) {
        f.y -= 1.44;
        f.riga(translate_fmt(lang, "stampa.fascicolo.chiuso", {*fascicolo.data_chiusura}), 8, 20,
               false);
    }
    f.y -= 5.04;
    draw_text_pdf(f.layer, translate(lang, "stampa.fascicolo.indice"), 9, 20, f.y, fonti.grassetto);
    f.y -= 5.76;
    draw_indice(f, fascicolo, tipo);

    f.y -= 2.88;
    f.fa_spazio(10.8);
    const RiepilogoFascicolo conti = riepilogo_fascicolo(fascicolo);
    draw_text_pdf(f.layer,
                  translate_fmt(lang, "stampa.fascicolo.riepilogo",
                                {std::to_string(conti.coperte), std::to_string(conti.voci),
                                 std::to_string(conti.documenti)}),
                  8, 20, f.y, fonti.grassetto);
    f.y -= 4.32;
    for (const std::string& r :
         wrap_text(translate(lang, "stampa.fascicolo.nota"), kCaratteriTesto))
        f.riga(r, 8, 20, false);

    draw_sezioni(f, fascicolo, tipo);

    f.y -= 7.2;
    if (f.y < kFondoPagina) f.nuova_pagina();
    draw_text_pdf(f.layer, translate(lang, "stampa.firma.dl"), 8, 24, f.y, fonti.regolare);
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

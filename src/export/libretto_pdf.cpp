#include "export/libretto.h"

// The measurements book as a flowing PDF/A list: no frame, rules or column headers.
#include <string>
#include <vector>

#include "db/load.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"

namespace {

constexpr double kSize = 8.0;
constexpr double kPasso = 3.6;         // a heading line; the room a line needs above the limit
constexpr double kPassoMisura = 3.78;  // a measurement line
constexpr double kXRiga = 20.0;        // the row headings
constexpr double kXMisura = 41.0;      // the measurement lines
constexpr double kXSommano = 195.0;    // the right edge of the SOMMANO line

// The metadata title, Italian in every document language.
constexpr const char* kTitoloMetadati = "Misure del computo di progetto";

// "  Platea  2,00 × 3,00  =  6,00": the description, the present factors and the partial
// quantity; without factors "  Forfait  =  0,00".
std::string riga_misura(const MisuraLibretto& m, Lingua lingua) {
    std::string fattori;
    for (const std::optional<double>& f : {m.parti, m.lung, m.larg, m.hpeso}) {
        if (!f) continue;
        fattori += fattori.empty() ? "  " : " \u00d7 ";
        fattori += format_cifra(lingua, Cifra::misura, *f);
    }
    return "  " + m.descrizione.value_or("") + fattori + "  =  " +
           format_cifra(lingua, Cifra::misura, m.quantita);
}

// Makes y a baseline a line may be drawn on: one that leaves a line's room above the bottom
// limit, else the top of a new page. Nothing of the body is drawn below 18 mm.
void in_pagina(FoglioPdf& f) {
    if (f.y - kPasso < kFondoPagina) f.nuova_pagina();
}

void draw_riga(FoglioPdf& f, const RigaLibretto& r) {
    if (f.y - 14.4 < kFondoPagina) f.nuova_pagina();
    const std::string testo =
        r.codice && !r.codice->empty() ? *r.codice + "  " + r.descrizione : r.descrizione;
    // Measured in bold, the face of the first line, so that every line fits.
    const std::vector<std::string> righe =
        wrap_text_pdf(f.layer, testo, kSize, f.fonti.grassetto, kLarghezzaTesto);
    f.y -= 1.8;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (i > 0) in_pagina(f);
        draw_text_pdf(f.layer, righe[i], kSize, kXRiga, f.y,
                      i == 0 ? f.fonti.grassetto : f.fonti.regolare);
        f.y -= kPasso;
    }
    // A measurement line that fits is drawn as composed; a longer one wraps to the text edge.
    for (const MisuraLibretto& m : r.misure) {
        const std::string riga = riga_misura(m, f.lang);
        const double room = kXSommano - kXMisura;
        const std::vector<std::string> pezzi =
            text_width_pdf(f.layer, riga, kSize, f.fonti.regolare) <= room
                ? std::vector<std::string>{riga}
                : wrap_text_pdf(f.layer, riga, kSize, f.fonti.regolare, room);
        for (const std::string& pezzo : pezzi) {
            in_pagina(f);
            draw_text_pdf(f.layer, pezzo, kSize, kXMisura, f.y, f.fonti.regolare);
            f.y -= kPassoMisura;
        }
    }
    const std::vector<std::string> sommano =
        wrap_text_pdf(f.layer,
                      translate_fmt(f.lang, "stampa.libretto.sommano",
                                    {r.um.value_or(""), format_quantita(f.lang, r.qty)}),
                      kSize, f.fonti.grassetto, kLarghezzaTesto);
    for (std::size_t i = 0; i < sommano.size(); ++i) {
        if (i > 0) f.y -= kPasso;
        in_pagina(f);
        draw_text_right(f.layer, sommano[i], kSize, kXSommano, f.y, f.fonti.grassetto);
    }
    f.y -= 4.68;
}

}  // namespace

Status write_libretto_pdf(const DatiLibretto& dati, const std::filesystem::path& out_path) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(kTitoloMetadati, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lingua, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    f.pages.push_back(f.layer);
    const std::string_view titolo = translate(lingua, "stampa.libretto.titolo");
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, dati.intestazione,
                                dati.progetto, titolo, std::string_view(dati.titolo), lingua);
    for (const RigaLibretto& r : dati.righe) draw_riga(f, r);
    f.fa_spazio(altezza_firme_dl_pdf(f.layer, fonti.regolare, dati.intestazione, lingua));
    draw_firme_dl_pdf(f.layer, fonti.regolare, dati.intestazione, f.y, lingua);
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lingua);
}

Status export_libretto_pdf(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path) {
    const DatiLibretto dati = TRY(load_libretto(conn, computo_id));
    TRY(write_libretto_pdf(dati, out_path));
    // The file is written: a bill whose project cannot be looked up only goes unrecorded.
    if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
        register_documento_emesso(conn, *project_id, std::string(computo_id), kTipoLibretto,
                                  out_path);
    return {};
}

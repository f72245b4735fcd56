#include "export/progetto.h"

// The project's bill as a PDF/A document: each bill in the quadro economico as a titled computo
// table, then the totals of the card's Word and Excel forms.
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "export/computo_pdf.h"
#include "export/numeri.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"

namespace {

constexpr double kSize = 8.0;
constexpr double kXEtichetta = 174.0;
constexpr double kXValore = 195.0;

// The metadata title, Italian in every document language.
constexpr const char* kTitoloMetadati = "Computo metrico";

// The VAT label: "IVA 22%" when every printed row carries one rate (the project's default when
// there are no rows), plain "IVA" when the rates differ, the split-payment text under it.
std::string etichetta_iva(const DatiProgetto& dati, Lingua lingua) {
    if (dati.split_payment) return std::string(translate(lingua, "stampa.tot.ivaScissaBreve"));
    std::optional<double> aliquota;
    for (const ComputoStampa& c : dati.computi)
        for (const RigaStampa& r : c.righe) {
            const double a = r.iva.value_or(dati.iva_default);
            if (!aliquota) aliquota = a;
            if (std::fabs(*aliquota - a) > 1e-9)
                return std::string(translate(lingua, "stampa.col.iva"));
        }
    return translate_fmt(lingua, "stampa.tot.iva",
                         {format_numero_breve(lingua, aliquota.value_or(dati.iva_default))});
}

void nuova_pagina(CorpoComputoPdf& c) {
    std::tie(c.layer, c.y) = new_pdf_page(c.doc, c.fonti.regolare, c.lingua, c.pages);
}

void draw_computo(CorpoComputoPdf& c, const ComputoStampa& computo) {
    if (c.y - 18 < kFondoPagina) nuova_pagina(c);
    c.y = draw_paragrafo_pdf(c.layer, computo.titolo, 11, 20, c.y - 2.16, c.fonti.grassetto, 175,
                             5.4);
    c.y = draw_colonne_computo_pdf(c.layer, c.fonti.grassetto, c.y - 0.72, c.lingua);
    c.tabella = begin_tabella_computo_pdf(c.layer, c.y);
    for (const RigaStampa& r : computo.righe)
        draw_riga_computo_pdf(c, r, salto_semplice_computo_pdf);
    end_tabella_pdf(c.tabella, c.y + 3.42);
    c.y -= 2.16;
}

void draw_totali(CorpoComputoPdf& c, const DatiProgetto& dati) {
    const RiepilogoProgetto riepilogo = riepilogo_progetto(dati);
    // Each bill counted, by name with its taxable amount, as the Word and Excel forms list them:
    // a bill left in the quadro economico by mistake (an offer, a variant) shows here.
    for (const auto& [titolo, imponibile] : riepilogo.computi) {
        std::vector<std::string> righe =
            wrap_text_pdf(c.layer, titolo, kSize, c.fonti.regolare, 140);
        if (righe.empty()) righe.emplace_back();
        const double altezza = 3.6 * static_cast<double>(righe.size());
        if (c.y - 3.6 - altezza < kFondoPagina) nuova_pagina(c);
        c.y -= 3.6;
        draw_text_right(c.layer, format_importo(c.lingua, round_importo(imponibile, 2)), kSize,
                        kXValore, c.y, c.fonti.regolare);
        for (std::size_t i = 0; i < righe.size(); ++i)
            draw_text_pdf(c.layer, righe[i], kSize, 20, c.y - 3.6 * static_cast<double>(i),
                          c.fonti.regolare);
        c.y -= altezza - 3.6;
    }
    if (c.y - 20.16 < kFondoPagina) nuova_pagina(c);
    const auto riga = [&](std::string_view label, double valore, bool grassetto) {
        const PdfFont font = grassetto ? c.fonti.grassetto : c.fonti.regolare;
        draw_text_right(c.layer, label, kSize, kXEtichetta, c.y, font);
        draw_text_right(c.layer, format_importo(c.lingua, valore), kSize, kXValore, c.y, font);
    };
    c.y -= 5.04;
    riga(translate(c.lingua, "stampa.tot.lavori"), riepilogo.imponibile, true);
    c.y -= 4.68;
    // The labour and the safety costs under the works, as a single bill's papers print them.
    riga(translate(c.lingua, "stampa.tot.diCuiManodopera"), riepilogo.quote.manodopera, false);
    c.y -= 4.68;
    if (riepilogo.quote.sicurezza > 0) {
        riga(translate(c.lingua, "stampa.tot.diCuiSicurezza"), riepilogo.quote.sicurezza, false);
        c.y -= 4.68;
    }
    riga(etichetta_iva(dati, c.lingua), riepilogo.iva, false);
    c.y -= 5.04;
    riga(translate(c.lingua, "stampa.tot.totale"), riepilogo.totale, true);
}

}  // namespace

Status write_project_pdf(const DatiProgetto& dati, const std::filesystem::path& out_path) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(kTitoloMetadati, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    const PdfLayer first = get_pdf_layer(nd.doc, nd.pagina, nd.livello);
    PaginePdf pages{first};
    CorpoComputoPdf c{nd.doc, fonti, lingua, pages, first, 0, {}};
    const std::string_view titolo = translate(lingua, "doc.computo");
    c.y = draw_intestazione_pdf(first, fonti.regolare, fonti.grassetto, dati.intestazione,
                                dati.nome, titolo, std::nullopt, lingua);
    for (const ComputoStampa& computo : dati.computi) draw_computo(c, computo);
    draw_totali(c, dati);
    return finish_pdf(std::move(nd.doc), out_path, pages, fonti.regolare, titolo, lingua);
}

Status export_project_pdf(sqlite3* conn, std::string_view project_id,
                          const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    return write_project_pdf(dati, out_path);
}

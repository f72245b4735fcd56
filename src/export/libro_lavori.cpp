#include "export/libro_lavori.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "conti/catena.h"
#include "conti/libretto_misure.h"
#include "db/load.h"
#include "db/rows.h"
#include "docx/docx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"

namespace {

// A bill row of the book: its name as printed, unit, contract quantity and bill.
struct VoceDelLibro {
    std::string voce;
    std::optional<std::string> um;
    double qty = 0.0;
    std::string computo_id;
};

Result<std::unordered_map<std::string, VoceDelLibro>> voci_del_libro(sqlite3* conn,
                                                                     std::string_view libro) {
    const auto lette = TRY(db::query_all(
        conn,
        std::string(kSeguitoSql) +
            "SELECT id, COALESCE(NULLIF(TRIM(codice),'') || ' ', '') || descrizione, um, qty, "
            "computo_id FROM righe_computo WHERE computo_id IN seguito",
        {libro}, [](const db::Row& row) -> Result<std::pair<std::string, VoceDelLibro>> {
            return std::pair{TRY(db::get_text(row, 0)),
                             VoceDelLibro{TRY(db::get_text(row, 1)), TRY(db::get_opt_text(row, 2)),
                                          TRY(db::get_f64(row, 3)), TRY(db::get_text(row, 4))}};
        }));
    return std::unordered_map<std::string, VoceDelLibro>(lette.begin(), lette.end());
}

// "2,00 × 5,00 × 3,00 = 30,00", "−1,00 × 1,20 × 2,10 = −2,52" for a deduction, "= 12,00" for a
// quantity typed directly.
std::string misura_in_cifre(const RigaLibroLavori& r, Lingua lingua) {
    std::string fattori;
    for (const std::optional<double>& f : {r.parti, r.lung, r.larg, r.hpeso}) {
        if (!f) continue;
        if (!fattori.empty()) fattori += " \u00d7 ";
        fattori += format_cifra(lingua, Cifra::misura, *f);
    }
    if (!fattori.empty() && r.negativo) fattori = "\u2212" + fattori;
    return (fattori.empty() ? std::string() : fattori + " ") + "= " +
           format_cifra(lingua, Cifra::misura, r.quantita);
}

std::string progressivo(const RigaLibroLavori& r, Lingua lingua) {
    return translate_fmt(lingua, "stampa.libroLavori.progressivo",
                         {format_cifra(lingua, Cifra::misura, r.progressivo),
                          format_cifra(lingua, Cifra::misura, r.qta_contratto), r.um.value_or("")});
}

std::string sal_della_riga(const RigaLibroLavori& r, Lingua lingua) {
    return r.sal_numero
               ? translate_fmt(lingua, "stampa.libroLavori.sal", {std::to_string(*r.sal_numero)})
               : std::string(translate(lingua, "stampa.libroLavori.fuoriSal"));
}

std::string titolo_pagina(std::int64_t pagina, Lingua lingua) {
    return translate_fmt(lingua, "stampa.libroLavori.pagina", {std::to_string(pagina)});
}

constexpr double kSize = 8.0;
constexpr double kPasso = 3.6;
constexpr double kPassoRiga = 8.4;  // two lines and the space between two measurements
constexpr double kYFirme = 40.0;

// The lines of each page printed (`dati.pagine`, ascending), in the order written: a book of
// 5,000 pages is read through once, not once a page.
std::vector<std::vector<const RigaLibroLavori*>> righe_per_pagina(const DatiLibroLavori& dati) {
    std::vector<std::vector<const RigaLibroLavori*>> out(dati.pagine.size());
    for (const RigaLibroLavori& r : dati.righe) {
        const auto p = std::lower_bound(dati.pagine.begin(), dati.pagine.end(), r.pagina);
        if (p != dati.pagine.end() && *p == r.pagina) out[p - dati.pagine.begin()].push_back(&r);
    }
    return out;
}

void draw_pagina(const PdfLayer& layer, const FontiPdf& fonti, const DatiLibroLavori& dati,
                 std::int64_t pagina, const std::vector<const RigaLibroLavori*>& righe,
                 Lingua lingua) {
    const std::string titolo(translate(lingua, "stampa.libroLavori.titolo"));
    draw_text_pdf(layer, titolo, 11, 20, 282, fonti.grassetto);
    draw_text_right(layer, titolo_pagina(pagina, lingua), 11, 195, 282, fonti.grassetto);
    draw_text_pdf(layer,
                  shorten_text_pdf(layer, dati.progetto + " \u2014 " + dati.titolo, kSize,
                                   fonti.regolare, kLarghezzaTesto),
                  kSize, 20, 277, fonti.regolare);
    if (dati.solo_sal)
        draw_text_pdf(
            layer,
            translate_fmt(lingua, "stampa.libroLavori.soloSal", {std::to_string(*dati.solo_sal)}),
            kSize, 20, 273, fonti.regolare);
    set_stile_linea_pdf(layer);
    draw_line_pdf(layer, 20, 270, 195, 270);
    double y = 264;
    for (const RigaLibroLavori* riga : righe) {
        const RigaLibroLavori& r = *riga;
        draw_text_pdf(layer, std::to_string(r.numero) + ".", kSize, 20, y, fonti.grassetto);
        draw_text_pdf(layer, format_data_it(r.data), kSize, 30, y, fonti.regolare);
        const std::string voce = r.voce + (r.um ? " (" + *r.um + ")" : std::string());
        draw_text_pdf(layer, shorten_text_pdf(layer, voce, kSize, fonti.grassetto, 80), kSize, 50,
                      y, fonti.grassetto);
        if (r.assistente)
            draw_text_pdf(
                layer,
                shorten_text_pdf(
                    layer, translate_fmt(lingua, "stampa.libroLavori.assistente", {*r.assistente}),
                    kSize, fonti.regolare, 36),
                kSize, 132, y, fonti.regolare);
        draw_text_right(layer, sal_della_riga(r, lingua), kSize, 195, y, fonti.regolare);
        const std::string misura = r.descrizione.value_or("");
        const std::string cifre = misura_in_cifre(r, lingua);
        const double largo_cifre = text_width_pdf(layer, cifre, kSize, fonti.regolare);
        draw_text_pdf(layer,
                      shorten_text_pdf(layer, misura, kSize, fonti.regolare,
                                       std::max(10.0, 95.0 - largo_cifre - 3)),
                      kSize, 30, y - kPasso, fonti.regolare);
        draw_text_right(layer, cifre, kSize, 125, y - kPasso, fonti.regolare);
        draw_text_right(layer, progressivo(r, lingua), kSize, 195, y - kPasso, fonti.regolare);
        y -= kPassoRiga;
    }
    draw_line_pdf(layer, 20, kYFirme + 6, 195, kYFirme + 6);
    draw_text_pdf(layer, translate(lingua, "stampa.libroLavori.dl"), kSize, 20, kYFirme,
                  fonti.regolare);
    draw_text_pdf(layer, translate(lingua, "stampa.libroLavori.esecutore"), kSize, 110, kYFirme,
                  fonti.regolare);
    draw_line_pdf(layer, 20, kYFirme - 10, 95, kYFirme - 10);
    draw_line_pdf(layer, 110, kYFirme - 10, 195, kYFirme - 10);
    if (dati.intestazione.dl)
        draw_text_pdf(layer,
                      shorten_text_pdf(layer, *dati.intestazione.dl, kSize, fonti.regolare, 75),
                      kSize, 20, kYFirme - 14, fonti.regolare);
    if (dati.intestazione.esecutore)
        draw_text_pdf(
            layer, shorten_text_pdf(layer, *dati.intestazione.esecutore, kSize, fonti.regolare, 85),
            kSize, 110, kYFirme - 14, fonti.regolare);
}

}  // namespace

Result<DatiLibroLavori> load_libro_lavori(sqlite3* conn, std::string_view computo_id,
                                          const std::optional<std::string>& sal_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    DatiLibroLavori dati;
    dati.progetto = project.name;
    dati.titolo = computo.titolo;
    dati.intestazione = build_intestazione_documento(conn, project);
    if (sal_id) dati.solo_sal = TRY(load_sal(conn, *sal_id)).numero;

    const std::string libro = TRY(libro_del_computo(conn, computo_id));
    const auto voci = TRY(voci_del_libro(conn, libro));
    std::unordered_map<std::string, std::vector<SalDelLibro>> sal_di;  // bill -> statements
    std::unordered_map<std::string, double> progressivi;               // bill row -> lines so far
    std::int64_t ultima_pagina = 0;
    for (const LibrettoMisura& m : TRY(load_misure_libro(conn, libro))) {
        const auto v = voci.find(m.riga_id);
        if (v == voci.end()) continue;  // the book only holds rows of its bills
        auto s = sal_di.find(v->second.computo_id);
        if (s == sal_di.end())
            s = sal_di.emplace(v->second.computo_id, TRY(sal_del_libro(conn, v->second.computo_id)))
                    .first;
        RigaLibroLavori r;
        r.numero = m.numero;
        r.pagina = m.pagina;
        r.data = m.data;
        r.voce = v->second.voce;
        r.um = v->second.um;
        r.descrizione = m.descrizione;
        r.assistente = m.assistente;
        r.parti = m.parti;
        r.lung = m.lung;
        r.larg = m.larg;
        r.hpeso = m.hpeso;
        r.quantita_diretta = m.quantita_diretta;
        r.negativo = m.negativo;
        r.quantita = quantita_libretto(m);
        double& so_far = progressivi[m.riga_id];
        so_far = somma_quantita(so_far, r.quantita);
        r.progressivo = so_far;
        r.qta_contratto = v->second.qty;
        const SalDelLibro* booked = sal_della_misura(s->second, m.data);
        if (booked) r.sal_numero = booked->numero;
        ultima_pagina = std::max(ultima_pagina, m.pagina);
        if (sal_id && (!booked || booked->id != *sal_id)) continue;
        if (dati.pagine.empty() || dati.pagine.back() != m.pagina) {
            if (!std::binary_search(dati.pagine.begin(), dati.pagine.end(), m.pagina))
                dati.pagine.insert(
                    std::upper_bound(dati.pagine.begin(), dati.pagine.end(), m.pagina), m.pagina);
        }
        dati.righe.push_back(std::move(r));
    }
    // The whole book prints every page, one whose lines were all deleted too.
    if (!sal_id) {
        dati.pagine.clear();
        for (std::int64_t p = 1; p <= std::max<std::int64_t>(ultima_pagina, 1); ++p)
            dati.pagine.push_back(p);
    }
    return dati;
}

Status write_libro_lavori_pdf(const DatiLibroLavori& dati, const std::filesystem::path& out_path) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(kTipoLibroLavori, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    PaginePdf pages;
    pages.push_back(get_pdf_layer(nd.doc, nd.pagina, nd.livello));
    const auto righe = righe_per_pagina(dati);
    for (std::size_t i = 0; i < dati.pagine.size(); ++i) {
        const PdfLayer layer =
            i == 0 ? pages.front() : new_pdf_page_livello(nd.doc, 210, 297, "Layer 1", pages);
        draw_pagina(layer, fonti, dati, dati.pagine[i], righe[i], lingua);
    }
    return finish_pdf(std::move(nd.doc), out_path, pages, fonti.regolare,
                      translate(lingua, "stampa.libroLavori.titolo"), lingua);
}

Result<std::string> build_libro_lavori_docx(const DatiLibroLavori& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.progetto,
                          translate(lingua, "stampa.libroLavori.titolo"), lingua);
    add_riga_docx(doc, translate_fmt(lingua, "stampa.computo", {dati.titolo}), 20);
    if (dati.solo_sal)
        add_riga_docx(
            doc,
            translate_fmt(lingua, "stampa.libroLavori.soloSal", {std::to_string(*dati.solo_sal)}),
            20);
    const auto per_pagina = righe_per_pagina(dati);
    for (std::size_t i = 0; i < dati.pagine.size(); ++i) {
        add_vuota_docx(doc);
        add_riga_docx(doc, titolo_pagina(dati.pagine[i], lingua), 22, true);
        std::vector<std::vector<std::string>> righe;
        for (const RigaLibroLavori* riga : per_pagina[i]) {
            const RigaLibroLavori& r = *riga;
            std::string voce = r.voce + (r.um ? " (" + *r.um + ")" : std::string());
            if (r.assistente)
                voce +=
                    "\n" + translate_fmt(lingua, "stampa.libroLavori.assistente", {*r.assistente});
            righe.push_back({std::to_string(r.numero), format_data_it(r.data), voce,
                             r.descrizione.value_or(""), misura_in_cifre(r, lingua),
                             progressivo(r, lingua), sal_della_riga(r, lingua)});
        }
        append_table(
            doc, make_tabella_docx(
                     {500, 1100, 2200, 1900, 1700, 1500, 1000},
                     {"N.", std::string(translate(lingua, "stampa.libroLavori.colData")),
                      std::string(translate(lingua, "doc.col.descrizione")),
                      std::string(translate(lingua, "stampa.col.misura")),
                      std::string(translate(lingua, "mis.col.parziale")),
                      std::string(translate(lingua, "stampa.libroLavori.colProgressivo")), "SAL"},
                     {false, false, false, false, true, true, false}, righe));
        add_riga_docx(doc,
                      std::string(translate(lingua, "stampa.libroLavori.dl")) +
                          " ______________________        " +
                          std::string(translate(lingua, "stampa.libroLavori.esecutore")) +
                          " ______________________",
                      18);
    }
    Result<std::string> bytes = pack_docx(doc);
    if (!bytes)
        return std::unexpected(AppError::other("generazione libretto: " + bytes.error().cause));
    return bytes;
}

Status export_libro_lavori_pdf(sqlite3* conn, std::string_view computo_id,
                               const std::optional<std::string>& sal_id,
                               const std::filesystem::path& out_path) {
    const DatiLibroLavori dati = TRY(load_libro_lavori(conn, computo_id, sal_id));
    TRY(write_libro_lavori_pdf(dati, out_path));
    if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
        register_documento_emesso(conn, *project_id, std::string(computo_id), kTipoLibroLavori,
                                  out_path);
    return {};
}

Status export_libro_lavori_docx(sqlite3* conn, std::string_view computo_id,
                                const std::optional<std::string>& sal_id,
                                const std::filesystem::path& out_path) {
    const DatiLibroLavori dati = TRY(load_libro_lavori(conn, computo_id, sal_id));
    const std::string bytes = TRY(build_libro_lavori_docx(dati));
    TRY(write_output_file(out_path, bytes));
    if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
        register_documento_emesso(conn, *project_id, std::string(computo_id), kTipoLibroLavori,
                                  out_path);
    return {};
}

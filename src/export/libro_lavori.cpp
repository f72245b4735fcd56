/*
 * Loads the measurement lines of a book from the database and lays them out, paper page by paper
 * page, as a PDF or a Word document. `load_libro_lavori` fills one `DatiLibroLavori`, which both
 * writers only read, so running totals, statements and the choice of pages are settled before
 * anything is drawn. In it, `righe` points into `voci` by index, and `pagine` decides which pages
 * exist. Both writers split the lines with `righe_per_pagina`, whose result runs parallel to
 * `pagine`. The export functions load, write the file and then register it, in that order.
 */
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
#include "pdf/testo.h"
#include "pdf/writer.h"

namespace {

// A bill row of the book: where its name is among the paper's rows, and the statements of its
// bill (in `SalDelLibri`).
struct VoceDelLibro {
    // Both members are indices, not pointers or references: the vectors they lead into are still
    // growing, and may be moved in memory, while the map is being filled.
    std::size_t voce = 0;
    std::size_t sal = 0;
};
using SalDelLibri = std::vector<std::vector<SalDelLibro>>;

// Every row of the bills of the book `libro`, each once in `voci`, with the statements of its bill
// in `sal` (read once a bill).
Result<std::unordered_map<std::string, VoceDelLibro>> voci_del_libro(
    sqlite3* conn, std::string_view libro, std::vector<VoceLibroLavori>& voci, SalDelLibri& sal) {
    // `kSeguitoSql` supplies the set `seguito`, the bills that belong to the book bound as
    // parameter. In the SQL a null or blank code becomes NULL, and so does its joining space,
    // hence the outer COALESCE: " M.1 " and "Muratura" give "M.1 Muratura", while a row without a
    // code gives just "Muratura".
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, std::string(kSeguitoSql) +
                  "SELECT id, COALESCE(NULLIF(TRIM(codice),'') || ' ', '') || descrizione, um, "
                  "qty, computo_id FROM righe_computo WHERE computo_id IN seguito"));
    db::Rows rows = TRY(db::bind_one_param(stmt, libro));
    std::unordered_map<std::string, VoceDelLibro> out;
    std::unordered_map<std::string, std::size_t> sal_di;  // bill -> its statements in `sal`
    while (std::optional<db::Row> row = TRY(rows.next())) {
        const std::string computo = TRY(db::get_text(*row, 4));
        auto s = sal_di.find(computo);
        // The first row of a bill loads that bill's statements and later rows reuse the index.
        // Statements are kept apart by bill because `load_libro_lavori` looks a line up only among
        // those of its own row's bill.
        if (s == sal_di.end()) {
            sal.push_back(TRY(sal_del_libro(conn, computo)));
            s = sal_di.emplace(computo, sal.size() - 1).first;
        }
        // The index is taken before the row is pushed, so `voci.size()` is the place the row is
        // about to get. Swapping the two statements would shift every index by one.
        out.emplace(TRY(db::get_text(*row, 0)), VoceDelLibro{voci.size(), s->second});
        voci.push_back({TRY(db::get_text(*row, 1)), TRY(db::get_opt_text(*row, 2)),
                        TRY(db::get_f64(*row, 3))});
    }
    return out;
}

// "2,00 × 5,00 × 3,00 = 30,00", "−1,00 × 1,20 × 2,10 = −2,52" for a deduction, "= 12,00" for a
// quantity typed directly.
std::string misura_in_cifre(const RigaLibroLavori& r, const Separatori& sep) {
    std::string fattori;
    // A factor is left out when it is absent, not when it is zero: a length of 0 is still printed
    // as a factor.
    for (const std::optional<double>& f : {r.parti, r.lung, r.larg, r.hpeso}) {
        if (!f) continue;
        if (!fattori.empty()) fattori += " \u00d7 ";
        fattori += format_cifra(sep, Cifra::misura, *f);
    }
    // The minus goes in front of the whole product, so it needs at least one factor. A deduction
    // typed directly shows its sign only through `r.quantita`, which is already signed.
    if (!fattori.empty() && r.negativo) fattori = "\u2212" + fattori;
    return (fattori.empty() ? std::string() : fattori + " ") + "= " +
           format_cifra(sep, Cifra::misura, r.quantita);
}

// The running total comes from the line and the contract quantity and unit from its bill row, so
// `v` must be the row that `r.voce` points to. A row without a unit passes an empty string, which
// keeps the three arguments in their places.
std::string progressivo(const RigaLibroLavori& r, const VoceLibroLavori& v, Lingua lingua,
                        const Separatori& sep) {
    return translate_fmt(lingua, "stampa.libroLavori.progressivo",
                         {format_cifra(sep, Cifra::misura, r.progressivo),
                          format_cifra(sep, Cifra::misura, v.qta_contratto), v.um.value_or("")});
}

// "M.1 Muratura (m²)".
std::string voce_con_um(const VoceLibroLavori& v) {
    return v.um ? v.voce + " (" + *v.um + ")" : v.voce;
}

// A line without a statement number is one that no statement has booked yet. It gets its own
// wording, not an empty text, so that it stands out in the book.
std::string sal_della_riga(const RigaLibroLavori& r, Lingua lingua) {
    return r.sal_numero
               ? translate_fmt(lingua, "stampa.libroLavori.sal", {std::to_string(*r.sal_numero)})
               : std::string(translate(lingua, "stampa.libroLavori.fuoriSal"));
}

std::string titolo_pagina(std::int64_t pagina, Lingua lingua) {
    return translate_fmt(lingua, "stampa.libroLavori.pagina", {std::to_string(pagina)});
}

// Positions and steps are in millimetres on a 210 × 297 page, with y growing upwards, so writing
// down the page means subtracting. The font size is not in millimetres.
constexpr double kSize = 8.0;
constexpr double kPasso = 3.6;         // a row's heading
constexpr double kPassoMisura = 3.78;  // a measurement
constexpr double kSpazioGruppo = 1.2;  // between the lines of one row and the next heading
// Baseline of the two signature labels. The rest of the foot hangs on it: the closing rule at 46,
// the lines to sign on at 30 and the printed names at 26. Raising it takes room from the
// measurements.
constexpr double kYFirme = 40.0;
constexpr double kXMisura = 24.0;  // the measurements, under their row's heading
constexpr double kDestra = 195.0;  // the right edge of the text

// The lines of each page printed (`dati.pagine`, ascending), in the order written: a book of
// 5,000 pages is read through once, not once a page.
std::vector<std::vector<const RigaLibroLavori*>> righe_per_pagina(const DatiLibroLavori& dati) {
    // The result has one list per entry of `dati.pagine`, at the same index, and an empty list for
    // a page without lines. It holds pointers into `dati.righe`, so `dati` must outlive it
    // unchanged.
    std::vector<std::vector<const RigaLibroLavori*>> out(dati.pagine.size());
    for (const RigaLibroLavori& r : dati.righe) {
        // The binary search relies on `pagine` being ascending. With pages {2, 5}, a line of page
        // 5 goes to list 1, and a line of page 3 finds 5, which is not its page, and is skipped.
        const auto p = std::lower_bound(dati.pagine.begin(), dati.pagine.end(), r.pagina);
        if (p != dati.pagine.end() && *p == r.pagina) out[p - dati.pagine.begin()].push_back(&r);
    }
    return out;
}

// A text at the right edge ending at `destra`; answers its width.
double draw_a_destra(const PdfLayer& layer, const std::string& testo, double y, PdfFont font) {
    const double largo = text_width_pdf(layer, testo, kSize, font);
    draw_text_pdf(layer, testo, kSize, kDestra - largo, y, font);
    return largo;
}

// The heading of the lines of one row that one statement took, as the bill's measurements are
// headed by their row: "M.1 Muratura (m²)" in bold and, at the right, the statement and the row's
// running total after the last of them against its contract quantity.
void draw_intestazione_voce(const PdfLayer& layer, const FontiPdf& fonti,
                            const RigaLibroLavori& ultima, const VoceLibroLavori& v, double y,
                            Lingua lingua, const Separatori& sep) {
    // The right-hand text is drawn first because its width decides what is left for the name. The
    // name is then shortened to end at least 4 mm before it, so the figures stay whole and the
    // name gives way.
    const double largo = draw_a_destra(
        layer, sal_della_riga(ultima, lingua) + "  \u00b7  " + progressivo(ultima, v, lingua, sep),
        y, fonti.regolare);
    draw_text_pdf(layer,
                  shorten_text_pdf(layer, voce_con_um(v), kSize, fonti.grassetto,
                                   kLarghezzaTesto - largo - 4),
                  kSize, 20, y, fonti.grassetto);
}

// One measurement as one line, composed as the bill's are: "12.  10/03/2026  Parete nord  2,00 ×
// 5,00 × 3,00 = 30,00", with the assistant at the right; only the description gives way to the
// figures.
void draw_misura(const PdfLayer& layer, const FontiPdf& fonti, const RigaLibroLavori& r, double y,
                 Lingua lingua, const Separatori& sep) {
    // From 24 to 195 there are 171 mm. The assistant's text is limited to 36 and followed by a 4
    // mm gap, so a line with an assistant keeps at least 131 mm for its number, day, description
    // and figures.
    double room = kDestra - kXMisura;
    if (r.assistente)
        room -=
            draw_a_destra(
                layer,
                shorten_text_pdf(
                    layer, translate_fmt(lingua, "stampa.libroLavori.assistente", {*r.assistente}),
                    kSize, fonti.regolare, 36),
                y, fonti.regolare) +
            4;
    const std::string prima = std::to_string(r.numero) + ".  " + format_data_it(r.data) + "  ";
    const std::string cifre = misura_in_cifre(r, sep);
    const std::string descrizione = r.descrizione.value_or("");
    // The line is measured as it is drawn, through `replace_pdf_symbols` once.
    std::string riga =
        replace_pdf_symbols(prima + descrizione + (descrizione.empty() ? "" : "  ") + cifre);
    // Shortening is tried only when there is a description to shorten and the complete line is too
    // wide. A line without a description is drawn as composed.
    if (!descrizione.empty() && pdf_writer_text_width(layer, riga, kSize, fonti.regolare) > room) {
        // `fisso` is the width of everything but the description, the two separating spaces
        // included. With 131 mm of room and 60 taken by the fixed part, the description gets 71.
        // The floor of 10 keeps the requested width positive when the figures leave almost
        // nothing.
        const double fisso = text_width_pdf(layer, prima + "  " + cifre, kSize, fonti.regolare);
        riga = replace_pdf_symbols(prima +
                                   shorten_text_pdf(layer, descrizione, kSize, fonti.regolare,
                                                    std::max(10.0, room - fisso)) +
                                   "  " + cifre);
    }
    pdf_write_text(layer, riga, kSize, kXMisura, y, fonti.regolare);
}

// What every page prints the same, measured and shortened once for the 5,000 pages of a book.
struct TestiPagina {
    // An empty `solo_sal`, `nome_dl` or `nome_esecutore` means there is nothing to print, and
    // `draw_pagina` tests for that.
    std::string titolo, progetto, solo_sal, dl, esecutore, nome_dl, nome_esecutore;
};

// The layer serves only for measuring here. Any page of the same document with the same fonts
// would do, so the caller passes the first one and reuses the result on the others.
TestiPagina testi_pagina(const PdfLayer& layer, const FontiPdf& fonti, const DatiLibroLavori& dati,
                         Lingua lingua) {
    TestiPagina t;
    t.titolo = replace_pdf_symbols(translate(lingua, "stampa.libroLavori.titolo"));
    t.progetto = shorten_text_pdf(layer, dati.progetto + " \u2014 " + dati.titolo, kSize,
                                  fonti.regolare, kLarghezzaTesto);
    if (dati.solo_sal)
        t.solo_sal = replace_pdf_symbols(
            translate_fmt(lingua, "stampa.libroLavori.soloSal", {std::to_string(*dati.solo_sal)}));
    t.dl = replace_pdf_symbols(translate(lingua, "stampa.libroLavori.dl"));
    t.esecutore = replace_pdf_symbols(translate(lingua, "stampa.libroLavori.esecutore"));
    // The limits 75 and 85 are the lengths of the two signature lines, from 20 to 95 and from 110
    // to 195. A longer name would run into the other column or past the right edge.
    if (dati.intestazione.dl)
        t.nome_dl = shorten_text_pdf(layer, *dati.intestazione.dl, kSize, fonti.regolare, 75);
    if (dati.intestazione.esecutore)
        t.nome_esecutore =
            shorten_text_pdf(layer, *dati.intestazione.esecutore, kSize, fonti.regolare, 85);
    return t;
}

// Draws one paper page on one PDF page and never starts another. The space for lines runs from 264
// down to the rule at 46. A line alone under its heading takes 3.6 + 3.78 + 1.2 = 8.58 mm, so 25
// such groups fit, and lines that share a heading take less.
void draw_pagina(const PdfLayer& layer, const FontiPdf& fonti, const DatiLibroLavori& dati,
                 const TestiPagina& testi, std::int64_t pagina,
                 const std::vector<const RigaLibroLavori*>& righe, Lingua lingua,
                 const Separatori& sep) {
    pdf_write_text(layer, testi.titolo, 11, 20, 282, fonti.grassetto);
    draw_text_right(layer, titolo_pagina(pagina, lingua), 11, kDestra, 282, fonti.grassetto);
    pdf_write_text(layer, testi.progetto, kSize, 20, 277, fonti.regolare);
    if (!testi.solo_sal.empty())
        pdf_write_text(layer, testi.solo_sal, kSize, 20, 273, fonti.regolare);
    set_stile_linea_pdf(layer);
    draw_line_pdf(layer, 20, 270, kDestra, 270);
    // The lines in the order written, those of one row that one statement took under one
    // heading: a page of 20 lines of 20 rows still ends above the signatures (20 × 8.58 mm).
    double y = 264;
    // Groups are runs of neighbouring lines, not all the lines of a row on the page. Lines of rows
    // A, A, B, A give three headings, which keeps the written order. A change of statement within
    // the same row also starts a new heading.
    for (std::size_t i = 0; i < righe.size();) {
        std::size_t fine = i + 1;
        while (fine < righe.size() && righe[fine]->voce == righe[i]->voce &&
               righe[fine]->sal_numero == righe[i]->sal_numero)
            ++fine;
        // The last line of the run is passed because its `progressivo` already includes the lines
        // before it, so the heading shows the total after the whole group.
        draw_intestazione_voce(layer, fonti, *righe[fine - 1], dati.voci[righe[i]->voce], y, lingua,
                               sep);
        y -= kPasso;
        // The inner loop advances the same `i` as the outer one, which therefore has no increment
        // of its own and resumes at the first line of the next group.
        for (; i < fine; ++i) {
            draw_misura(layer, fonti, *righe[i], y, lingua, sep);
            y -= kPassoMisura;
        }
        y -= kSpazioGruppo;
    }
    draw_line_pdf(layer, 20, kYFirme + 6, kDestra, kYFirme + 6);
    pdf_write_text(layer, testi.dl, kSize, 20, kYFirme, fonti.regolare);
    pdf_write_text(layer, testi.esecutore, kSize, 110, kYFirme, fonti.regolare);
    draw_line_pdf(layer, 20, kYFirme - 10, 95, kYFirme - 10);
    draw_line_pdf(layer, 110, kYFirme - 10, kDestra, kYFirme - 10);
    if (!testi.nome_dl.empty())
        pdf_write_text(layer, testi.nome_dl, kSize, 20, kYFirme - 14, fonti.regolare);
    if (!testi.nome_esecutore.empty())
        pdf_write_text(layer, testi.nome_esecutore, kSize, 110, kYFirme - 14, fonti.regolare);
}

}  // namespace

// Reads the book once, in written order, and works out totals, statements and pages along the way.
// With `sal_id` the lines of other statements are still read, because they count in the running
// totals, but they are not kept.
Result<DatiLibroLavori> load_libro_lavori(sqlite3* conn, std::string_view computo_id,
                                          const std::optional<std::string>& sal_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    DatiLibroLavori dati;
    dati.progetto = project.name;
    dati.titolo = computo.titolo;
    dati.intestazione = build_intestazione_documento(conn, project);
    if (sal_id) dati.solo_sal = TRY(load_sal(conn, *sal_id)).numero;

    // From here on the data is read by the book's id, not the bill's, since one book can cover the
    // rows of several bills.
    const std::string libro = TRY(libro_del_computo(conn, computo_id));
    SalDelLibri sal;
    const auto voci = TRY(voci_del_libro(conn, libro, dati.voci, sal));
    // Runs parallel to `dati.voci`, so it has to be sized after `voci_del_libro` has filled that
    // list.
    std::vector<double> progressivi(dati.voci.size(), 0.0);  // each row's lines so far
    std::int64_t ultima_pagina = 0;
    // Room for every line at once: 100,000 lines are not moved again as the list grows.
    db::Statement quante = TRY(db::Statement::prepare(
        conn, std::string(kSeguitoSql) +
                  "SELECT COUNT(*) FROM libretto_misure l JOIN righe_computo r ON r.id = "
                  "l.riga_id WHERE r.computo_id IN seguito"));
    // The count covers the whole book, so with `sal_id` it is an upper limit: lines taken off
    // again leave reserved room unused.
    dati.righe.reserve(static_cast<std::size_t>(TRY(
        db::query_first(quante, {libro}, [](const db::Row& row) { return db::get_i64(row, 0); }))));
    // The callback receives each line by mutable reference so that its strings can be moved out.
    // The running totals are right only because lines arrive in the order written.
    TRY(per_misura_libro(conn, libro, [&](LibrettoMisura& m) -> Status {
        const auto v = voci.find(m.riga_id);
        if (v == voci.end()) return {};  // the book only holds rows of its bills
        // Built in its place: a line another statement took is taken off again.
        RigaLibroLavori& r = dati.righe.emplace_back();
        r.numero = m.numero;
        r.pagina = m.pagina;
        r.voce = v->second.voce;
        r.parti = m.parti;
        r.lung = m.lung;
        r.larg = m.larg;
        r.hpeso = m.hpeso;
        r.quantita_diretta = m.quantita_diretta;
        r.negativo = m.negativo;
        r.quantita = quantita_libretto(m);
        // The total is updated before the statement filter, so a partial book continues from the
        // earlier lines. If statement 1 booked 30,00 and statement 2 a deduction of 2,52, printing
        // statement 2 alone shows 27,48.
        double& so_far = progressivi[r.voce];
        so_far = somma_quantita(so_far, r.quantita);
        r.progressivo = so_far;
        // The statement is found from the line's day, among those of its row's bill. This must
        // come before `m.data` is moved away below.
        const SalDelLibro* booked = sal_della_misura(sal[v->second.sal], m.data);
        if (booked) r.sal_numero = booked->numero;
        ultima_pagina = std::max(ultima_pagina, m.pagina);
        // When one statement is asked for, a line that no statement booked is dropped like one
        // booked by another. `r` refers to the removed element, so the callback has to return at
        // once.
        if (sal_id && (!booked || booked->id != *sal_id)) {
            dati.righe.pop_back();
            return {};
        }
        r.data = std::move(m.data);
        r.descrizione = std::move(m.descrizione);
        r.assistente = std::move(m.assistente);
        // Neighbouring lines usually share a page, so the last entry is checked before searching.
        // The insertion keeps the list ascending and free of duplicates even if pages come out of
        // order: page 4 after {3, 5} gives {3, 4, 5}. `righe_per_pagina` depends on both
        // properties.
        if (dati.pagine.empty() || dati.pagine.back() != r.pagina) {
            if (!std::binary_search(dati.pagine.begin(), dati.pagine.end(), r.pagina))
                dati.pagine.insert(
                    std::upper_bound(dati.pagine.begin(), dati.pagine.end(), r.pagina), r.pagina);
        }
        return {};
    }));
    // The whole book prints every page, one whose lines were all deleted too.
    if (!sal_id) {
        // The collected pages are replaced by the full run from 1 to the highest page seen. If
        // lines exist only on pages 1, 2 and 4, page 3 is printed too. A book without lines still
        // gets page 1.
        dati.pagine.clear();
        for (std::int64_t p = 1; p <= std::max<std::int64_t>(ultima_pagina, 1); ++p)
            dati.pagine.push_back(p);
    }
    return dati;
}

// `pages` collects the layer of each page as it is created, and `finish_pdf` needs all of them.
// The document is moved into that last call, so nothing can be drawn after it.
Status write_libro_lavori_pdf(const DatiLibroLavori& dati, const std::filesystem::path& out_path) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const Separatori sep = get_separatori(lingua);
    NuovoDocumentoPdf nd = new_pdf_document(kTipoLibroLavori, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    PaginePdf pages;
    pages.push_back(get_pdf_layer(nd.doc, nd.pagina, nd.livello));
    const auto righe = righe_per_pagina(dati);
    const TestiPagina testi = testi_pagina(pages.front(), fonti, dati, lingua);
    for (std::size_t i = 0; i < dati.pagine.size(); ++i) {
        // The new document already comes with its first page, which also served to measure the
        // shared texts. Pages are therefore added only from the second entry of `dati.pagine` on;
        // adding one for the first would leave a blank sheet in front.
        const PdfLayer layer =
            i == 0 ? pages.front() : new_pdf_page_livello(nd.doc, 210, 297, "Layer 1", pages);
        draw_pagina(layer, fonti, dati, testi, dati.pagine[i], righe[i], lingua, sep);
    }
    return finish_pdf(std::move(nd.doc), out_path, pages, fonti.regolare,
                      translate(lingua, "stampa.libroLavori.titolo"), lingua);
}

// Unlike the PDF, the Word book does not group lines under headings: each line is a table row
// carrying its own bill row, running total and statement. Every page gets its title, one table and
// its own signature line.
Result<std::string> build_libro_lavori_docx(const DatiLibroLavori& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const Separatori sep = get_separatori(lingua);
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
            const VoceLibroLavori& v = dati.voci[r.voce];
            std::string voce = voce_con_um(v);
            // The assistant has no column of its own and goes on a second line in the cell of the
            // bill row.
            if (r.assistente)
                voce +=
                    "\n" + translate_fmt(lingua, "stampa.libroLavori.assistente", {*r.assistente});
            righe.push_back({std::to_string(r.numero), format_data_it(r.data), voce,
                             r.descrizione.value_or(""), misura_in_cifre(r, sep),
                             progressivo(r, v, lingua, sep), sal_della_riga(r, lingua)});
        }
        // The widths, the headings, the flags and the cells of each row are matched by position,
        // seven of each. Adding or moving a column means changing all four lists together.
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

// A failure to load or write returns before the register is touched, so no entry is made for a
// file that was not written. If the project cannot be looked up, the file stays, goes unrecorded,
// and the export still succeeds.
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
    // The whole document is built in memory before the target is written, so a failure to load or
    // pack it never reaches the output path.
    const DatiLibroLavori dati = TRY(load_libro_lavori(conn, computo_id, sal_id));
    const std::string bytes = TRY(build_libro_lavori_docx(dati));
    TRY(write_output_file(out_path, bytes));
    if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
        register_documento_emesso(conn, *project_id, std::string(computo_id), kTipoLibroLavori,
                                  out_path);
    return {};
}

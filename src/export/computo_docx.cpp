/*
 * Builds the bill as a Word document in memory and writes it to disk in a single last step.
 * `export_computo_docx` loads the rows, hands them to `build_computo_docx` and writes the packed
 * bytes. The build appends header, title, rows table, chapter summary, totals and signatures one
 * after another, so the order of the calls is the order on paper. Rows, subtotals and totals all
 * come from the same loaded rows, and nothing is kept between calls.
 */
#include "export/computo_docx.h"

#include "export/capitoli_computo.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

DocxTable make_tabella_computo_docx(const std::vector<RigaStampa>& righe, Lingua lingua,
                                    bool per_capitoli) {
    DocxTable table;
    // One width per column, 11000 in all. Every row built below must supply eight cells to match
    // it.
    table.grid = {1150, 1050, 3500, 1250, 650, 900, 1200, 1300};
    const auto riga = [](const std::vector<std::string>& celle, bool bold) {
        DocxRow row;
        // Columns count from 0, so `i >= 5` right-aligns quantity, price and amount.
        for (std::size_t i = 0; i < celle.size(); ++i)
            row.cells.push_back(make_cella_docx(celle[i], bold, i >= 5));
        return row;
    };
    table.rows.push_back(riga({std::string(translate(lingua, "imp.map.capitolo")),
                               std::string(translate(lingua, "doc.col.codice")),
                               std::string(translate(lingua, "doc.col.descrizione")),
                               std::string(translate(lingua, "imp.nomeDefault")),
                               std::string(translate(lingua, "doc.col.um")),
                               std::string(translate(lingua, "doc.col.quantita")),
                               std::string(translate(lingua, "doc.col.prezzo")),
                               std::string(translate(lingua, "doc.col.importo"))},
                              true));
    // A missing optional becomes an empty cell, never a skipped one, or the later values would
    // slide into the wrong column. The amount is worked out here from quantity and unit price.
    const auto riga_stampa = [&](const RigaStampa& r) {
        table.rows.push_back(
            riga({r.capitolo.value_or(""), r.codice.value_or(""), r.descrizione,
                  r.prezzario.value_or(""), r.um.value_or(""), format_quantita(lingua, r.qty),
                  format_cifra(lingua, Cifra::prezzo, r.prezzo_unitario),
                  format_importo(lingua, calc_importo_quantita(r.qty, r.prezzo_unitario))},
                 false));
    };
    // The list is empty both when the caller wants no chapters and when the bill has none; either
    // way the rows are printed flat, and the chapter loop further down does nothing.
    const std::vector<CapitoloComputo> capitoli =
        per_capitoli ? capitoli_computo(righe) : std::vector<CapitoloComputo>();
    if (capitoli.empty())
        for (const RigaStampa& r : righe) riga_stampa(r);
    for (const CapitoloComputo& c : capitoli) {
        for (const RigaStampa* r : c.righe) riga_stampa(*r);
        DocxRow totale;
        // The closing row fills all eight cells too: the label sits under the description (2), the
        // subtotal under the amount (7), and the rest stay blank.
        for (std::size_t i = 0; i < 8; ++i) {
            std::string testo;
            if (i == 2)
                testo = translate_fmt(lingua, "stampa.capitolo.totale", {nome_capitolo(c, lingua)});
            if (i == 7) testo = format_importo(lingua, c.importo);
            totale.cells.push_back(make_cella_docx(testo, true, i >= 5));
        }
        table.rows.push_back(std::move(totale));
    }
    return table;
}

void add_riepilogo_capitoli_docx(DocxDocument& doc, const std::vector<RigaStampa>& righe,
                                 Lingua lingua) {
    const std::vector<CapitoloComputo> capitoli = capitoli_computo(righe);
    // Leaves before anything is appended, so a bill without chapters gets no stray empty
    // paragraph.
    if (capitoli.empty()) return;
    // The base of each share is the works total over all rows, not over one chapter.
    const double lavori = totale_lavori_righe(righe);
    std::vector<std::vector<std::string>> body;
    for (const CapitoloComputo& c : capitoli)
        body.push_back({nome_capitolo(c, lingua), format_importo(lingua, c.importo),
                        format_percentuale(lingua, quota_capitolo(c.importo, lavori))});
    append_paragraph(doc, docx_paragraph());
    add_paragrafo_docx(doc, translate(lingua, "stampa.capitoli.riepilogo"));
    append_table(doc,
                 make_tabella_docx({6400, 2300, 1600},
                                   translate_all(lingua, {"imp.map.capitolo", "doc.col.importo",
                                                          "stampa.capitoli.quota"}),
                                   {false, true, true}, body));
}

Result<std::string> build_computo_docx(const DatiComputoDoc& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const double lavori = totale_lavori_righe(dati.righe);
    const double iva = sum_iva_computo(dati);
    // Under split payment the VAT is shown but not added. Works of 1000.00 with VAT of 220.00
    // total 1000.00 with it and 1220.00 without.
    const double totale = dati.split_payment ? lavori : round_importo(lavori + iva, 2);

    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.progetto, translate(lingua, "doc.computo"),
                          lingua);
    append_paragraph(doc, docx_paragraph(docx_run(dati.titolo, 22, true)));

    append_table(doc, make_tabella_computo_docx(dati.righe, lingua, true));
    add_riepilogo_capitoli_docx(doc, dati.righe, lingua);
    append_paragraph(doc, docx_paragraph());

    append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.prev.imponibile"),
                                         format_importo(lingua, lavori), false));
    // The labour and the safety costs under the works, as the bill's PDF prints them.
    const QuoteLavori quote = quote_lavori_righe(dati.righe);
    append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.diCuiManodopera"),
                                         format_importo(lingua, quote.manodopera), false));
    // The safety line appears only above zero, while the labour line is printed even when it is
    // zero.
    if (quote.sicurezza > 0)
        append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.diCuiSicurezza"),
                                             format_importo(lingua, quote.sicurezza), false));
    const std::vector<GruppoIva> gruppi = group_iva_per_aliquota(dati);
    // Two rates, say 10 and 22, give one line each with its taxable base and then a VAT total:
    // three lines. With one rate a total would only repeat the line above it, so the other branch
    // prints a single line.
    if (gruppi.size() >= 2) {
        for (const GruppoIva& g : gruppi)
            append_paragraph(doc,
                             add_docx_campo(translate_fmt(lingua, "stampa.tot.ivaSu",
                                                          {format_quantita(lingua, g.aliquota),
                                                           format_importo(lingua, g.imponibile)}),
                                            format_importo(lingua, g.iva), false));
        append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.ivaTotale"),
                                             format_importo(lingua, iva), false));
    } else {
        // A bill with no VAT group still prints a rate, the default one. The empty test must come
        // first, since `gruppi[0]` on an empty vector is undefined.
        const double aliquota = gruppi.empty() ? dati.iva_default : gruppi[0].aliquota;
        append_paragraph(doc, add_docx_campo(translate_fmt(lingua, "stampa.tot.iva",
                                                           {format_quantita(lingua, aliquota)}),
                                             format_importo(lingua, iva), false));
    }
    if (dati.split_payment)
        append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.scissione"),
                                             translate(lingua, "stampa.tot.scissioneIva"), false));
    append_paragraph(
        doc, add_docx_campo(
                 translate(lingua, dati.split_payment ? "stampa.tot.totaleImp" : "doc.col.totale"),
                 format_importo(lingua, totale), true));
    add_firme_docx(doc, dati.intestazione, lingua);

    Result<std::string> bytes = pack_docx(doc);
    // Only the cause is carried over; the packing error is rewrapped as Other with the prefix in
    // front.
    if (!bytes) return std::unexpected(AppError::other("generazione docx: " + bytes.error().cause));
    return bytes;
}

Status export_computo_docx(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path) {
    // Each `TRY` returns early on failure, so the output path is touched only once the complete
    // bytes exist.
    const DatiComputoDoc dati = TRY(load_righe_computo_doc(conn, computo_id));
    const std::string bytes = TRY(build_computo_docx(dati));
    return write_output_file(out_path, bytes);
}

/*
 * Turns one price analysis into a Word document in memory and then writes it to disk. The export
 * loads the analysis and its components and hands both to the builder, which reads nothing from
 * the database itself. The builder appends to a single document in printed order, so the order of
 * the calls is the layout of the page. Bytes reach the output path once loading, building and
 * packing have all succeeded.
 */
#include "export/analisi_docx.h"

#include "conti/calcolo_analisi.h"
#include "db/load.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

Result<std::string> build_analisi_docx(const Analisi& a,
                                       const std::vector<AnalisiComponente>& componenti) {
    const Lingua lingua = parse_lingua("");
    IntestazioneDocumento intestazione;
    intestazione.lingua = "";
    DocxDocument doc;
    add_intestazione_docx(doc, intestazione, a.nome, translate(lingua, "doc.analisi"), lingua);
    std::string titolo = a.nome;
    // The unit is optional and may also be stored empty; in both cases the title is the bare name,
    // with no suffix.
    if (a.um && !a.um->empty()) titolo += translate_fmt(lingua, "stampa.analisi.um", {*a.um});
    append_paragraph(doc, docx_paragraph(docx_run(titolo, 22, true)));
    if (a.note && !a.note->empty())
        append_paragraph(doc, docx_paragraph(docx_run(*a.note, 18, false)));
    append_paragraph(doc, docx_paragraph());

    DocxTable table;
    // One width per column, matched by position with the six cells of each row below; they sum to
    // 9900, so widening one column means narrowing another to keep the total.
    table.grid = {1300, 4200, 700, 1000, 1300, 1400};
    // The last argument of each cell is true from index 3 on, which covers quantity, price and
    // amount but not type, description and unit. Inserting a column before the quantity means
    // changing the 3 too.
    const auto riga = [](const std::vector<std::string>& celle, bool bold) {
        DocxRow row;
        for (std::size_t i = 0; i < celle.size(); ++i)
            row.cells.push_back(make_cella_docx(celle[i], bold, i >= 3));
        return row;
    };
    table.rows.push_back(riga({std::string(translate(lingua, "stampa.col.tipo")),
                               std::string(translate(lingua, "doc.col.descrizione")),
                               std::string(translate(lingua, "doc.col.um")),
                               std::string(translate(lingua, "doc.col.quantita")),
                               std::string(translate(lingua, "doc.col.prezzo")),
                               std::string(translate(lingua, "doc.col.importo"))},
                              true));
    for (const AnalisiComponente& c : componenti) {
        // Computed from the stored quantity and unit price, not from their formatted texts, so
        // display rounding of the two factors never enters the amount.
        const double importo = calc_importo(c.quantita, c.prezzo_unitario);
        // A missing unit becomes an empty cell rather than being skipped, otherwise the quantity
        // would slide into the unit's column.
        table.rows.push_back(
            riga({c.tipo, c.descrizione, c.um.value_or(""), format_quantita(lingua, c.quantita),
                  format_cifra(lingua, Cifra::prezzo, c.prezzo_unitario),
                  format_importo(lingua, importo)},
                 false));
    }
    // The table is moved into the document, so every row must have been added before this call.
    append_table(doc, std::move(table));
    append_paragraph(doc, docx_paragraph());

    // The document justifies the price the bill uses, so it prints that price's own figures:
    // its lines add up to the price to the cent.
    const CalcoloAnalisi calcolo = compute_analisi(componenti, a.spese_generali_pct, a.utile_pct);
    append_paragraph(doc, add_docx_campo(translate(lingua, "ana.tot.diretto"),
                                         format_importo(lingua, calcolo.costo_diretto), false));
    // The percentage goes into the label and the amount into the value; the profit line below is
    // built the same way.
    append_paragraph(
        doc,
        add_docx_campo(translate_fmt(lingua, "stampa.analisi.speseGenerali",
                                     {format_cifra(lingua, Cifra::aliquota, a.spese_generali_pct)}),
                       format_importo(lingua, calcolo.spese_generali), false));
    append_paragraph(
        doc, add_docx_campo(translate_fmt(lingua, "stampa.analisi.utile",
                                          {format_cifra(lingua, Cifra::aliquota, a.utile_pct)}),
                            format_importo(lingua, calcolo.utile), false));
    append_paragraph(doc, add_docx_campo(translate(lingua, "ana.tot.prezzo"),
                                         format_importo(lingua, calcolo.prezzo), true));
    append_paragraph(
        doc,
        add_docx_campo(translate(lingua, "ana.tot.mdo"),
                       format_percentuale(lingua, calcolo.incidenza_manodopera_pct) + " %", false));
    add_firme_docx(doc, intestazione, lingua);

    Result<std::string> bytes = pack_docx(doc);
    // Just the cause of the packing error is kept, behind a prefix naming this document.
    if (!bytes)
        return std::unexpected(
            AppError::other("generazione analisi prezzo: " + bytes.error().cause));
    return bytes;
}

Status export_analisi_docx(sqlite3* conn, std::string_view analisi_id,
                           const std::filesystem::path& out_path) {
    const Analisi analisi = TRY(load_analisi(conn, analisi_id));
    const std::vector<AnalisiComponente> componenti = TRY(load_componenti(conn, analisi_id));
    const std::string bytes = TRY(build_analisi_docx(analisi, componenti));
    return write_output_file(out_path, bytes);
}

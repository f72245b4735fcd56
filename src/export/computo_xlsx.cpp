/*
 * Lays a bill out on one sheet as plain values. The export loads the bill, builds the whole
 * workbook in memory and only then writes the bytes, so an error on the way returns before the
 * target is reached. The sheet block keeps a running row index and a running sum, and answers the
 * next free row, from which the caller goes on with labour, safety, VAT and total. The cell
 * writers round each quantity and amount before storing it, and the format of a quantity or share
 * follows the rounded figure.
 */
#include "export/computo_xlsx.h"

#include <algorithm>

#include "export/capitoli_computo.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

// The decimals index a table of formats, so the count is capped at 3: a figure asking for more is
// shown with three.
lxw_format* formato_cifra_xlsx(const XlsxFormats& formats, Cifra cifra, double x) {
    const std::uint32_t decimali = std::min<std::uint32_t>(decimali_cifra(cifra, x), 3);
    return raggruppa_cifra(cifra) ? formats.decimali[decimali]
                                  : formats.decimali_semplici[decimali];
}

Status write_xlsx_quantita(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double x,
                           const XlsxFormats& formats) {
    // The cell holds the quantity as printed and priced, not only shown so: a quantity sent with
    // more decimals (31.9975) would otherwise multiply in the sheet to another amount.
    const double stampata = arrotonda_quantita(x);
    // The format is chosen from the rounded value, not from `x`: 2.0001 is stored as 2 and shown
    // with the decimals of 2.
    return write_xlsx_number(sheet, row, col, stampata,
                             formato_cifra_xlsx(formats, Cifra::quantita, stampata));
}

Status write_xlsx_importo(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, double x,
                          const XlsxFormats& formats) {
    return write_xlsx_number(sheet, row, col, round_importo(x, 2), formats.money);
}

void set_colonne_computo_xlsx(lxw_worksheet* sheet) {
    const double widths[] = {22, 14, 62, 24, 9, 10, 14, 15, 12};
    // The bound must match the nine widths above. The table fills eight columns; the ninth, I, is
    // filled by the chapter summary alone.
    for (lxw_col_t c = 0; c < 9; ++c)
        (void)worksheet_set_column(sheet, c, c, widths[c], nullptr);  // a refused width is ignored
}

// `r` is the title's row, `r + 1` the headings' and `r + 2` the first bill row's. With `r` = 3 and
// two rows in one chapter: rows at 5 and 6, subtotal at 7, summary title at 9, its headings at 10,
// the chapter at 11, the taxable amount at 13, and 14 is returned. Without chapters the same rows
// put the taxable amount at 7 and return 8. Each call adds two formats of its own to the workbook.
Result<std::uint32_t> write_foglio_computo_xlsx(XlsxWorkbook& workbook, lxw_worksheet* sheet,
                                                std::string_view title,
                                                const std::vector<RigaStampa>& rows,
                                                const XlsxFormats& f, std::uint32_t r,
                                                Lingua lingua, bool per_capitoli) {
    lxw_format* header = workbook_add_format(workbook.wb);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    format_set_bg_color(header, 0xEDF1F7);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_align(header, LXW_ALIGN_LEFT);
    format_set_align(header, LXW_ALIGN_VERTICAL_BOTTOM);
    lxw_format* wrapped = workbook_add_format(workbook.wb);
    format_set_text_wrap(wrapped);
    format_set_align(wrapped, LXW_ALIGN_VERTICAL_TOP);

    TRY(write_xlsx_text(sheet, r, 0, title, f.bold));
    const char* const keys[] = {"imp.map.capitolo", "doc.col.codice", "doc.col.descrizione",
                                "imp.nomeDefault",  "doc.col.um",     "doc.col.quantita",
                                "doc.col.prezzo",   "doc.col.importo"};
    for (lxw_col_t c = 0; c < 8; ++c)
        TRY(write_xlsx_text(sheet, r + 1, c, translate(lingua, keys[c]), header));
    // Rows above `r + 2` stay in view, those over the title included. A sheet has one freeze
    // position, so a second block on the same sheet would move it.
    worksheet_freeze_panes(sheet, r + 2, 0);
    double somma = 0;
    std::uint32_t row = r + 2;
    // Writes one bill row and moves both `row` and `somma`, which it captures by reference. Bill
    // rows must pass through here, or they would be missing from the taxable amount.
    const auto scrivi_riga = [&](const RigaStampa& riga) -> Status {
        const double importo = calc_importo_quantita(riga.qty, riga.prezzo_unitario);
        TRY(write_xlsx_text(sheet, row, 0, riga.capitolo.value_or(""), nullptr));
        TRY(write_xlsx_text(sheet, row, 1, riga.codice.value_or(""), nullptr));
        TRY(write_xlsx_text(sheet, row, 2, riga.descrizione, wrapped));
        TRY(write_xlsx_text(sheet, row, 3, riga.prezzario.value_or(""), nullptr));
        TRY(write_xlsx_text(sheet, row, 4, riga.um.value_or(""), nullptr));
        TRY(write_xlsx_quantita(sheet, row, 5, riga.qty, f));
        TRY(write_xlsx_number(sheet, row, 6, riga.prezzo_unitario, f.prezzo));
        TRY(write_xlsx_importo(sheet, row, 7, importo, f));
        // Reached after the eight cells are written, since a failed write returns earlier. The
        // amount is added as calculated; rounding to cents happens when a cell is written.
        somma += importo;
        ++row;
        return {};
    };
    // The list is empty when chapters are not asked for, and an empty list is what selects the
    // plain row order below, so the two loops never both write the rows.
    const std::vector<CapitoloComputo> capitoli =
        per_capitoli ? capitoli_computo(rows) : std::vector<CapitoloComputo>();
    if (capitoli.empty())
        for (const RigaStampa& riga : rows) TRY(scrivi_riga(riga));
    for (const CapitoloComputo& c : capitoli) {
        for (const RigaStampa* riga : c.righe) TRY(scrivi_riga(*riga));
        // The subtotal is written directly and not through `scrivi_riga`, so it takes a row
        // without being counted a second time in `somma`.
        TRY(write_xlsx_text(
            sheet, row, 2,
            translate_fmt(lingua, "stampa.capitolo.totale", {nome_capitolo(c, lingua)}), f.bold));
        TRY(write_xlsx_importo(sheet, row, 7, c.importo, f));
        ++row;
    }
    if (!capitoli.empty()) {
        // The summary by chapter, before the totals.
        const double lavori = totale_lavori_righe(rows);
        // `row` already stands after the last subtotal; this step leaves that line empty before
        // the summary.
        ++row;
        TRY(write_xlsx_text(sheet, row++, 0, translate(lingua, "stampa.capitoli.riepilogo"),
                            f.bold));
        // The three headings share one line: the first two calls leave `row` alone and the third
        // advances it.
        TRY(write_xlsx_text(sheet, row, 0, translate(lingua, "imp.map.capitolo"), header));
        TRY(write_xlsx_text(sheet, row, 7, translate(lingua, "doc.col.importo"), header));
        TRY(write_xlsx_text(sheet, row++, 8, translate(lingua, "stampa.capitoli.quota"), header));
        for (const CapitoloComputo& c : capitoli) {
            // The share as the papers print it: the cell holds the printed figure.
            const double quota = round_importo(quota_capitolo(c.importo, lavori), 3);
            TRY(write_xlsx_text(sheet, row, 0, nome_capitolo(c, lingua), nullptr));
            TRY(write_xlsx_importo(sheet, row, 7, c.importo, f));
            TRY(write_xlsx_number(sheet, row, 8, quota,
                                  formato_cifra_xlsx(f, Cifra::percentuale, quota)));
            ++row;
        }
        // Leaves the empty line between the summary and the taxable amount.
        ++row;
    }
    TRY(write_xlsx_text(sheet, row, 6, translate(lingua, "stampa.prev.imponibile"), f.bold));
    TRY(write_xlsx_importo(sheet, row, 7, somma, f));
    return row + 1;
}

// The project goes on row 0, client and place on row 1, and the block starts at 3, which leaves
// row 2 empty. From there `next` is the first free row.
Result<std::string> build_computo_xlsx(const DatiComputoDoc& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    XlsxWorkbook workbook = TRY(new_xlsx_workbook());
    const XlsxFormats f = create_xlsx_formats(workbook);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.wb, nullptr);
    if (!sheet) return std::unexpected(AppError::other("generazione xlsx: foglio non creato"));
    set_colonne_computo_xlsx(sheet);

    TRY(write_xlsx_text(sheet, 0, 0, dati.progetto, f.bold));
    // A missing client prints as a dash, so the place that may follow still has something before
    // its separator.
    std::string seconda = dati.committente ? *dati.committente : "\u2014";
    if (dati.luogo) seconda += " · " + *dati.luogo;
    TRY(write_xlsx_text(sheet, 1, 0, seconda, nullptr));
    std::uint32_t next = TRY(
        write_foglio_computo_xlsx(workbook, sheet, dati.titolo, dati.righe, f, 3, lingua, true));
    // The labour and the safety costs under the works, as the bill's PDF prints them.
    const QuoteLavori quote = quote_lavori_righe(dati.righe);
    TRY(write_xlsx_text(sheet, next, 6, translate(lingua, "stampa.tot.diCuiManodopera"), nullptr));
    TRY(write_xlsx_importo(sheet, next, 7, quote.manodopera, f));
    ++next;
    // The safety line appears for a positive amount only. `next` moves inside the branch, so no
    // gap is left when it is skipped.
    if (quote.sicurezza > 0) {
        TRY(write_xlsx_text(sheet, next, 6, translate(lingua, "stampa.tot.diCuiSicurezza"),
                            nullptr));
        TRY(write_xlsx_importo(sheet, next, 7, quote.sicurezza, f));
        ++next;
    }

    const double lavori = totale_lavori_righe(dati.righe);
    const double iva = sum_iva_computo(dati);
    // Under split payment the VAT is shown but not added to the total: with works of 1000 and VAT
    // of 220 the total is 1000, otherwise 1220.
    const double totale = dati.split_payment ? lavori : round_importo(lavori + iva, 2);
    TRY(write_xlsx_text(
        sheet, next + 1, 6,
        translate(lingua, dati.split_payment ? "stampa.tot.ivaScissaBreve" : "stampa.col.iva"),
        f.bold));
    // `next + 1` keeps an empty line between the figures included in the works and the VAT.
    TRY(write_xlsx_importo(sheet, next + 1, 7, iva, f));
    TRY(write_xlsx_text(sheet, next + 2, 6, translate(lingua, "doc.col.totale"), f.bold));
    TRY(write_xlsx_importo(sheet, next + 2, 7, totale, f));
    // The workbook is given away here, so `sheet` and the formats in `f`, which belong to it, must
    // not be used afterwards.
    return save_xlsx_workbook(std::move(workbook));
}

Status export_computo_xlsx(sqlite3* conn, std::string_view computo_id,
                           const std::filesystem::path& out_path) {
    const DatiComputoDoc dati = TRY(load_righe_computo_doc(conn, computo_id));
    const std::string bytes = TRY(build_computo_xlsx(dati));
    return write_output_file(out_path, bytes);
}

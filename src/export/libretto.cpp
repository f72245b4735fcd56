/*
 * Produces the measurement book of one bill as a Word document or as a workbook with a sheet of
 * measurements and a summary sheet. Both builders walk the same rows in the same order and compute
 * each amount from the row's stored quantity and price; the measurements are printed as detail and
 * are not summed here. The exports load the data, build all the bytes in memory and only then
 * write the file. The Word export also registers the written document, which the workbook export
 * does not do.
 */
#include "export/libretto.h"

#include <cstdint>
#include <optional>

#include "db/load.h"
#include "docx/docx.h"
#include "export/computo_xlsx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "xlsx/xlsx.h"

namespace {

// The heading of a row: "1) [A.01] Scavo", or "2) Trasporto" without a code.
std::string intestazione_riga(std::size_t n, const RigaLibretto& r) {
    // The caller passes a number that already starts at 1.
    std::string out = std::to_string(n) + ") ";
    // An empty code counts as a missing one, so no bare "[] " appears.
    if (r.codice && !r.codice->empty()) out += "[" + *r.codice + "] ";
    return out + r.descrizione;
}

// Lays out one row's measurements, with the description on the left and the five figures
// right-aligned. The grid, the header and the measurement cells share one column order and have to
// change together.
DocxTable tabella_misure(const std::vector<MisuraLibretto>& misure, Lingua lingua) {
    DocxTable table;
    table.grid = {3800, 1200, 1200, 1200, 1200, 1400};
    const auto riga = [](const std::vector<std::string>& celle, bool bold) {
        DocxRow row;
        for (std::size_t i = 0; i < celle.size(); ++i)
            row.cells.push_back(make_cella_docx(celle[i], bold, i >= 1));
        return row;
    };
    table.rows.push_back(riga({std::string(translate(lingua, "doc.col.descrizione")),
                               std::string(translate(lingua, "mis.col.parti")),
                               std::string(translate(lingua, "mis.col.lung")),
                               std::string(translate(lingua, "mis.col.larg")),
                               std::string(translate(lingua, "stampa.col.hpeso")),
                               std::string(translate(lingua, "mis.col.parziale"))},
                              true));
    // An absent factor gives an empty cell, while a stored 0 is still printed as a number, so the
    // two stay distinguishable.
    const auto fattore = [lingua](const std::optional<double>& v) {
        return v ? format_cifra(lingua, Cifra::misura, *v) : std::string();
    };
    for (const MisuraLibretto& m : misure)
        table.rows.push_back(
            riga({m.descrizione.value_or(""), fattore(m.parti), fattore(m.lung), fattore(m.larg),
                  fattore(m.hpeso), format_cifra(lingua, Cifra::misura, m.quantita)},
                 false));
    return table;
}

// Writes `value` at the cell when it is present; an absent factor leaves the cell empty.
Status scrivi_fattore(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col,
                      const std::optional<double>& value, lxw_format* format) {
    // An absent value counts as success, so the caller's `TRY` moves on to the next column.
    if (!value) return {};
    return write_xlsx_number(sheet, row, col, *value, format);
}

// Fills row 0 with the translated keys, one column each in the given order. That order has to
// match the column numbers written out in `build_libretto_xlsx`, because nothing links the two.
Status intestazioni(lxw_worksheet* sheet, const std::vector<const char*>& keys, Lingua lingua,
                    lxw_format* bold) {
    for (lxw_col_t c = 0; c < keys.size(); ++c)
        TRY(write_xlsx_text(sheet, 0, c, translate(lingua, keys[c]), bold));
    return {};
}

}  // namespace

// Each row becomes a numbered heading, a table of its measurements if it has some, and a
// right-aligned line with quantity, unit, price and amount. The overall total and the signatures
// follow the last row.
Result<std::string> build_libretto_docx(const DatiLibretto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.progetto,
                          translate(lingua, "stampa.libretto.titolo"), lingua);
    append_paragraph(doc, docx_paragraph(docx_run(
                              translate_fmt(lingua, "stampa.computo", {dati.titolo}), 20, false)));
    double totale = 0;
    std::size_t n = 0;
    for (const RigaLibretto& r : dati.righe) {
        append_paragraph(doc, docx_paragraph());
        append_paragraph(doc, docx_paragraph(docx_run(intestazione_riga(++n, r), 20, true)));
        // A row without measurements keeps its heading and summary line, so its amount is still
        // visible and counted in the total.
        if (!r.misure.empty()) append_table(doc, tabella_misure(r.misure, lingua));
        // The amount comes from the row's own quantity, not from adding up the partial quantities
        // in the table above it.
        const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
        append_paragraph(
            doc, docx_paragraph(
                     docx_run(translate_fmt(lingua, "stampa.libretto.riepilogoRiga",
                                            {format_quantita(lingua, r.qty), r.um.value_or(""),
                                             format_cifra(lingua, Cifra::prezzo, r.prezzo_unitario),
                                             format_importo(lingua, importo)}),
                              18, false),
                     DocxJc::Right));
        totale += importo;
    }
    append_paragraph(doc, docx_paragraph());
    append_paragraph(
        doc, docx_paragraph(docx_run(translate_fmt(lingua, "stampa.libretto.importoComplessivo",
                                                   {format_importo(lingua, totale)}),
                                     22, true),
                            DocxJc::Right));
    add_firme_docx(doc, dati.intestazione, lingua);

    Result<std::string> bytes = pack_docx(doc);
    // The packing error is wrapped again so that its cause carries the name of this document.
    if (!bytes)
        return std::unexpected(AppError::other("generazione libretto: " + bytes.error().cause));
    return bytes;
}

// The file is written before it is registered, so a failed load, build or write returns early and
// registers nothing.
Status export_libretto_docx(sqlite3* conn, std::string_view computo_id,
                            const std::filesystem::path& out_path) {
    const DatiLibretto dati = TRY(load_libretto(conn, computo_id));
    const std::string bytes = TRY(build_libretto_docx(dati));
    TRY(write_output_file(out_path, bytes));
    // The bill was just loaded, so its project is there; a failure leaves the book written and
    // unregistered, as a failed registration does.
    if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
        register_documento_emesso(conn, *project_id, std::string(computo_id), kTipoLibretto,
                                  out_path);
    return {};
}

// Fills two sheets: the first has one line per measurement, the second one line per row with its
// price, amount and the total. The first error from a cell write ends the build, so no partly
// filled workbook is returned.
Result<std::string> build_libretto_xlsx(const DatiLibretto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    XlsxWorkbook workbook = TRY(new_xlsx_workbook());
    const XlsxFormats f = create_xlsx_formats(workbook);

    lxw_worksheet* misure =
        TRY(aggiungi_foglio_xlsx(workbook, translate(lingua, "stampa.libretto.foglioMisure")));
    (void)worksheet_set_column(misure, 1, 1, 45, nullptr);  // a refused width is ignored
    (void)worksheet_set_column(misure, 3, 3, 28, nullptr);
    TRY(intestazioni(
        misure,
        {"doc.col.codice", "doc.col.descrizione", "doc.col.um", "stampa.col.misura",
         "mis.col.parti", "mis.col.lung", "mis.col.larg", "stampa.col.hpeso", "mis.col.parziale"},
        lingua, f.bold));
    // Row numbers count from 0 and the headings occupy row 0, so data starts at 1.
    std::uint32_t row = 1;
    for (const RigaLibretto& r : dati.righe) {
        // The row's texts repeat on every line: cleaned once.
        const std::string testi[] = {testo_xlsx(r.codice.value_or("")), testo_xlsx(r.descrizione),
                                     testo_xlsx(r.um.value_or(""))};
        // The lambda captures `row` by reference and writes the code, description and unit at its
        // current value, so it has to run before `row` is advanced.
        const auto voce = [&]() -> Status {
            for (lxw_col_t c = 0; c < 3; ++c)
                TRY(check_xlsx(worksheet_write_string(misure, row, c, testi[c].c_str(), nullptr)));
            return {};
        };
        // A row without measurements still gets one line, with just its first three columns
        // filled; otherwise it would be missing from this sheet. A row with three measurements
        // takes three lines and skips this branch.
        if (r.misure.empty()) {
            TRY(voce());
            ++row;
        }
        for (const MisuraLibretto& m : r.misure) {
            TRY(voce());
            TRY(write_xlsx_text(misure, row, 3, m.descrizione.value_or(""), nullptr));
            TRY(scrivi_fattore(misure, row, 4, m.parti, f.misura));
            TRY(scrivi_fattore(misure, row, 5, m.lung, f.misura));
            TRY(scrivi_fattore(misure, row, 6, m.larg, f.misura));
            TRY(scrivi_fattore(misure, row, 7, m.hpeso, f.misura));
            TRY(write_xlsx_number(misure, row, 8, m.quantita, f.misura));
            ++row;
        }
    }

    lxw_worksheet* riepilogo =
        TRY(aggiungi_foglio_xlsx(workbook, translate(lingua, "stampa.libretto.foglioRiepilogo")));
    (void)worksheet_set_column(riepilogo, 1, 1, 45, nullptr);
    TRY(intestazioni(riepilogo,
                     {"doc.col.codice", "doc.col.descrizione", "doc.col.um", "doc.col.quantita",
                      "doc.col.prezzo", "doc.col.importo"},
                     lingua, f.bold));
    // The counter is shared with the first sheet and has to restart below the headings of this
    // one.
    row = 1;
    double totale = 0;
    for (const RigaLibretto& r : dati.righe) {
        // The amount rounded to cents, as the Word book and every other document print it.
        const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
        TRY(write_xlsx_text(riepilogo, row, 0, r.codice.value_or(""), nullptr));
        TRY(write_xlsx_text(riepilogo, row, 1, r.descrizione, nullptr));
        TRY(write_xlsx_text(riepilogo, row, 2, r.um.value_or(""), nullptr));
        TRY(write_xlsx_quantita(riepilogo, row, 3, r.qty, f));
        TRY(write_xlsx_number(riepilogo, row, 4, r.prezzo_unitario, f.prezzo));
        TRY(write_xlsx_importo(riepilogo, row, 5, importo, f));
        totale += importo;
        ++row;
    }
    TRY(write_xlsx_text(riepilogo, row + 1, 4, translate(lingua, "doc.col.totale"), f.bold));
    // Amounts in cents summed: rounding drops only the binary noise of the sum.
    TRY(write_xlsx_importo(riepilogo, row + 1, 5, round_importo(totale, 2), f));
    // Saving takes over the workbook, so it has to come last; the sheet pointers and formats must
    // not be used after it.
    return save_xlsx_workbook(std::move(workbook));
}

Status export_libretto_xlsx(sqlite3* conn, std::string_view computo_id,
                            const std::filesystem::path& out_path) {
    const DatiLibretto dati = TRY(load_libretto(conn, computo_id));
    const std::string bytes = TRY(build_libretto_xlsx(dati));
    return write_output_file(out_path, bytes);
}

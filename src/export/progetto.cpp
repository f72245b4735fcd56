/*
 * Turns the bills of a project into a Word document or a workbook, each built in memory as bytes.
 * The export functions load the data, hand it to a builder and write the bytes last, so an error
 * while loading or building returns before the target is touched. Each builder computes the
 * summary once, prints one table or sheet per bill, then the list of bills and the totals. Labels
 * follow the language named in the header data.
 */
#include "export/progetto.h"

#include <tuple>
#include <utility>
#include <vector>

#include "docx/docx.h"
#include "export/computo_docx.h"
#include "export/computo_xlsx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "xlsx/nome_foglio.h"
#include "xlsx/xlsx.h"

namespace {

// Keeps the label in step with `totale`, which leaves the VAT out under split payment. Neither key
// is given a rate, while the PDF's label prints one when all rows share it.
const char* chiave_iva(const DatiProgetto& dati) {
    return dati.split_payment ? "stampa.tot.ivaScissaBreve" : "stampa.col.iva";
}

}  // namespace

// Adds up the row amounts bill by bill, keeping the order of `dati.computi`. A bill without rows
// still gets its entry, at 0, so the summary lists it too.
RiepilogoProgetto riepilogo_progetto(const DatiProgetto& dati) {
    RiepilogoProgetto r;
    for (const ComputoStampa& c : dati.computi) {
        double imponibile = 0;
        for (const RigaStampa& riga : c.righe)
            imponibile += calc_importo_quantita(riga.qty, riga.prezzo_unitario);
        r.computi.emplace_back(c.titolo, imponibile);
        r.imponibile += imponibile;
        const QuoteLavori q = quote_lavori_righe(c.righe);
        r.quote.manodopera += q.manodopera;
        r.quote.sicurezza += q.sicurezza;
    }
    // Rounded after the loop, since adding doubles can leave a residue below the cent.
    r.quote.manodopera = round_importo(r.quote.manodopera, 2);
    r.quote.sicurezza = round_importo(r.quote.sicurezza, 2);
    r.iva = sum_iva_progetto(dati);
    // Rounds once, on the full sum rather than on rounded bills. With 1000 taxable and 220 VAT the
    // total is 1220, or 1000 under split payment, where `iva` is still filled in and printed.
    r.totale = dati.split_payment ? round_importo(r.imponibile, 2)
                                  : round_importo(r.imponibile + r.iva, 2);
    return r;
}

Result<std::string> build_project_docx(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const RiepilogoProgetto riepilogo = riepilogo_progetto(dati);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome, translate(lingua, "doc.computo"),
                          lingua);
    // Runs by index because two parallel lists are read: `riepilogo.computi[i]` is the entry made
    // from `dati.computi[i]`. Skipping or sorting bills in `riepilogo_progetto` would put amounts
    // under the wrong tables.
    for (std::size_t i = 0; i < dati.computi.size(); ++i) {
        const ComputoStampa& c = dati.computi[i];
        append_paragraph(doc, docx_paragraph());
        append_paragraph(doc, docx_paragraph(docx_run(c.titolo, 26, true)));
        append_table(doc, make_tabella_computo_docx(c.righe, lingua, false));
        append_paragraph(
            doc, docx_paragraph(
                     docx_run(translate_fmt(lingua, "stampa.imponibileComputo",
                                            {format_importo(lingua, riepilogo.computi[i].second)}),
                              18, false),
                     DocxJc::Right));
    }
    append_paragraph(doc, docx_paragraph());
    append_paragraph(
        doc, docx_paragraph(docx_run(std::string(translate(lingua, "elab.qe.tit")), 26, true)));
    DocxTable tabella;
    // Two columns, so each row added below needs two cells; the title takes three quarters of the
    // width.
    tabella.grid = {6000, 2000};
    tabella.rows.push_back(
        {{make_cella_docx(translate(lingua, "scheda.computo"), true, false),
          make_cella_docx(translate(lingua, "stampa.col.imponibile"), true, true)}});
    for (const auto& [titolo, imponibile] : riepilogo.computi)
        tabella.rows.push_back(
            {{make_cella_docx(titolo, false, false),
              make_cella_docx(format_importo(lingua, imponibile), false, true)}});
    append_table(doc, std::move(tabella));
    append_paragraph(doc, docx_paragraph());
    append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.imponibileComplessivo"),
                                         format_importo(lingua, riepilogo.imponibile), false));
    // The labour and the safety costs under the works, as a single bill's papers print them.
    append_paragraph(doc,
                     add_docx_campo(translate(lingua, "stampa.tot.diCuiManodopera"),
                                    format_importo(lingua, riepilogo.quote.manodopera), false));
    // Labour is printed even at zero, this line only for a positive amount; the workbook follows
    // the same rule.
    if (riepilogo.quote.sicurezza > 0)
        append_paragraph(doc,
                         add_docx_campo(translate(lingua, "stampa.tot.diCuiSicurezza"),
                                        format_importo(lingua, riepilogo.quote.sicurezza), false));
    append_paragraph(doc, add_docx_campo(translate(lingua, chiave_iva(dati)),
                                         format_importo(lingua, riepilogo.iva), false));
    append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.totaleProgetto"),
                                         format_importo(lingua, riepilogo.totale), true));
    add_firme_docx(doc, dati.intestazione, lingua);

    Result<std::string> bytes = pack_docx(doc);
    if (!bytes)
        return std::unexpected(
            AppError::other("generazione docx progetto: " + bytes.error().cause));
    return bytes;
}

Status export_project_docx(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const std::string bytes = TRY(build_project_docx(dati));
    return write_output_file(out_path, bytes);
}

Result<std::string> build_project_xlsx(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const RiepilogoProgetto riepilogo = riepilogo_progetto(dati);
    XlsxWorkbook workbook = TRY(new_xlsx_workbook());
    const XlsxFormats f = create_xlsx_formats(workbook);
    // The names given so far, passed to each new choice: a second bill with the same title, or one
    // titled like the summary, would otherwise clash. Every sheet has to be added through `foglio`
    // to be counted here.
    std::vector<std::string> usati;
    // Each sheet's name is valid and unclashing by construction.
    const auto foglio = [&](std::string_view testo) {
        usati.push_back(nome_foglio_xlsx(testo, translate(lingua, "scheda.computo"), usati));
        return aggiungi_foglio_xlsx(workbook, usati.back());
    };

    for (const ComputoStampa& c : dati.computi) {
        lxw_worksheet* sheet = TRY(foglio(c.titolo));
        set_colonne_computo_xlsx(sheet);
        TRY(write_foglio_computo_xlsx(workbook, sheet, c.titolo, c.righe, f, 0, lingua, false));
    }

    lxw_worksheet* sheet = TRY(foglio(translate(lingua, "elab.qe.tit")));
    (void)worksheet_set_column(sheet, 0, 0, 50, nullptr);  // a refused width is ignored
    TRY(write_xlsx_text(sheet, 0, 0, translate(lingua, "elab.qe.tit"), f.bold));
    TRY(write_xlsx_text(sheet, 1, 0, translate(lingua, "scheda.computo"), f.bold));
    TRY(write_xlsx_text(sheet, 1, 1, translate(lingua, "stampa.col.imponibile"), f.bold));
    // Rows count from 0 and the two headings took 0 and 1. After the loop `row` is the first free
    // row: 4 with two bills.
    std::uint32_t row = 2;
    for (const auto& [titolo, imponibile] : riepilogo.computi) {
        TRY(write_xlsx_text(sheet, row, 0, titolo, nullptr));
        TRY(write_xlsx_importo(sheet, row, 1, imponibile, f));
        ++row;
    }
    // The labour and the safety costs under the works, as a single bill's papers print them.
    const bool sicurezza = riepilogo.quote.sicurezza > 0;
    // Only the taxable amount is rounded here, because the summary keeps it unrounded; labour,
    // safety and the total come already rounded to cents.
    const std::tuple<const char*, double, bool> totali[] = {
        {"stampa.tot.imponibileComplessivo", round_importo(riepilogo.imponibile, 2), true},
        {"stampa.tot.diCuiManodopera", riepilogo.quote.manodopera, true},
        {"stampa.tot.diCuiSicurezza", riepilogo.quote.sicurezza, sicurezza},
        {chiave_iva(dati), riepilogo.iva, true},
        {"stampa.tot.totaleProgetto", riepilogo.totale, true}};
    for (const auto& [chiave, valore, stampata] : totali) {
        if (!stampata) continue;
        // Advancing before writing leaves one blank row after the bills: with two of them, row 4
        // stays empty and the totals start at 5. A skipped total does not advance, so VAT lands on
        // row 7 without safety costs and on 8 with them.
        ++row;
        TRY(write_xlsx_text(sheet, row, 0, translate(lingua, chiave), f.bold));
        TRY(write_xlsx_importo(sheet, row, 1, valore, f));
    }
    // Hands the workbook over, so every write through `sheet` or `f` has to come before this.
    return save_xlsx_workbook(std::move(workbook));
}

Status export_project_xlsx(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const std::string bytes = TRY(build_project_xlsx(dati));
    return write_output_file(out_path, bytes);
}

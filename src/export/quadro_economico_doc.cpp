/*
 * Prints one project's cost summary in three formats from a single loaded structure. The loader
 * computes the figures first; the DOCX and XLSX builders then turn them into bytes that their
 * exports write, while the PDF is drawn straight to its pages. All three follow the same order:
 * part A, the award lines if there is a discount, the sums available, the two totals. The same
 * discount test in each decides whether the award lines and the saving appear, and the saving then
 * enters the sums total but not the grand total.
 */
#include "export/quadro_economico_doc.h"

#include <utility>

#include "db/load.h"
#include "export/computo_xlsx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/righe_ribasso.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "xlsx/xlsx.h"

namespace {

// Millimetres on the 210 wide page: labels start at 24, indented by 4 from the part headings at
// 20, and amounts end at 195, which leaves 15 to the right edge.
constexpr double kXEtichetta = 24;
constexpr double kXImporto = 195;

}  // namespace

Result<DatiQuadroEconomicoDoc> load_quadro_economico_doc(sqlite3* conn,
                                                         std::string_view project_id) {
    DatiQuadroEconomicoDoc dati;
    // The computation comes first because it may write back sums; what follows only completes the
    // data to print. The heading needs the loaded project, hence its place after `load_project`.
    dati.qe = TRY(compute_quadro_economico(conn, project_id));
    const Project project = TRY(load_project(conn, project_id));
    dati.nome = project.name;
    dati.intestazione = build_intestazione_documento(conn, project);
    dati.contratto = TRY(load_contratto_progetto(conn, project_id));
    return dati;
}

double totale_somme_aggiudicato(const DatiQuadroEconomicoDoc& dati) {
    // Rounded again because adding two amounts in binary floating point can leave a tail: 0.1 +
    // 0.2 gives 0.30000000000000004, brought back to 0.3. The grand total needs no such
    // correction: works of 100000 and sums of 20000 make 120000, and with a saving of 10000 they
    // become 90000 and 30000, again 120000.
    return round_importo(dati.qe.totale_somme + dati.contratto.importi.ribasso, 2);
}

DocxRow make_riga_qe_docx(std::string_view codice, std::string_view etichetta, double importo,
                          bool bold, Lingua lingua) {
    DocxRow row;
    row.cells.push_back(make_cella_docx(codice, bold, false));
    row.cells.push_back(make_cella_docx(etichetta, bold, false));
    row.cells.push_back(make_cella_docx(format_importo(lingua, importo), bold, true));
    return row;
}

DocxTable make_tabella_qe_docx(std::vector<DocxRow> rows) {
    DocxTable table;
    // The columns add up to the table width, 700 + 6300 + 1700 = 8700, so a change to one column
    // must be balanced in the others or in `width`. Every table of the document uses this grid,
    // which keeps the amounts in line.
    table.grid = {700, 6300, 1700};
    table.width = 8700;
    table.rows = std::move(rows);
    return table;
}

// Appends the blocks in reading order, since the document has no later step that places them, and
// packs them into bytes at the end. It reads only `dati` and needs no connection.
Result<std::string> build_quadro_economico_docx(const DatiQuadroEconomicoDoc& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const QuadroEconomico& qe = dati.qe;
    const auto t = [&](const char* key) { return translate(lingua, key); };

    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome, t("doc.qe"), lingua);
    append_paragraph(doc, docx_paragraph(docx_run(std::string(t("stampa.qe.premessa")), 16)));
    append_paragraph(doc, docx_paragraph());
    append_paragraph(doc, docx_paragraph(docx_run(std::string(t("stampa.qe.a")), 20, true)));
    append_table(doc,
                 make_tabella_qe_docx({
                     make_riga_qe_docx("a1", t("stampa.qe.a1Voce"), qe.lavori, false, lingua),
                     make_riga_qe_docx("a2", t("stampa.qe.a2Voce"), qe.sicurezza, false, lingua),
                     make_riga_qe_docx("a3", t("stampa.qe.a3Voce"), qe.manodopera, false, lingua),
                     make_riga_qe_docx("a4", t("stampa.qe.a4Voce"), qe.base_gara, true, lingua),
                 }));
    // Rules three places below: the award table, the row with the saving, and whether an empty
    // list of sums gets its placeholder.
    const bool aggiudicato = con_ribasso(dati.contratto.ribasso);
    if (aggiudicato) {
        append_paragraph(doc, docx_paragraph());
        append_paragraph(
            doc, docx_paragraph(docx_run(std::string(t("stampa.qe.aggiudicazione")), 20, true)));
        std::vector<DocxRow> righe;
        for (const RigaImportoSal& r : righe_ribasso(dati.contratto.importi, dati.contratto.ribasso,
                                                     lingua, get_separatori(lingua))) {
            // The code cell stays empty, as these lines have no a1 to a4 code, but it must be
            // there to fill the three-column grid. The minus sign comes from `r.meno`, not from
            // the amount, and the no-break space after it keeps sign and figure on one line.
            DocxRow row;
            row.cells = {
                make_cella_docx("", r.grassetto, false),
                make_cella_docx(r.etichetta, r.grassetto, false),
                make_cella_docx((r.meno ? "\u2212\u00A0" : "") + format_importo(lingua, *r.importo),
                                r.grassetto, true)};
            righe.push_back(std::move(row));
        }
        append_table(doc, make_tabella_qe_docx(std::move(righe)));
    }
    append_paragraph(doc, docx_paragraph());
    append_paragraph(doc, docx_paragraph(docx_run(std::string(t("stampa.qe.b")), 20, true)));

    std::vector<DocxRow> somme;
    // The heading row goes in first, so `somme` is never empty; the placeholder test further down
    // looks at `qe.somme` for that reason.
    DocxRow heading;
    heading.cells = {make_cella_docx("", true, false),
                     make_cella_docx(t("doc.col.descrizione"), true, false),
                     make_cella_docx(t("doc.col.importo"), true, true)};
    somme.push_back(std::move(heading));
    for (const QeSomma& s : qe.somme) {
        DocxRow row;
        row.cells = {make_cella_docx("", false, false),
                     make_cella_docx(s.descrizione, false, false),
                     make_cella_docx(format_importo(lingua, s.importo), false, true)};
        somme.push_back(std::move(row));
    }
    // The saving is shown as one more sum, so that the rows agree with the total below, which
    // includes it.
    if (aggiudicato) {
        DocxRow row;
        row.cells = {
            make_cella_docx("", false, false),
            make_cella_docx(t("stampa.qe.economie"), false, false),
            make_cella_docx(format_importo(lingua, dati.contratto.importi.ribasso), false, true)};
        somme.push_back(std::move(row));
    }
    // After an award the saving already fills the table, so the placeholder is only for a project
    // with neither sums nor discount.
    if (qe.somme.empty() && !aggiudicato) {
        DocxRow row;
        row.cells = {make_cella_docx("", false, false),
                     make_cella_docx(t("stampa.qe.nessunaSomma"), false, false),
                     make_cella_docx("", false, true)};
        somme.push_back(std::move(row));
    }
    append_table(doc, make_tabella_qe_docx(std::move(somme)));
    append_paragraph(doc, docx_paragraph());
    append_paragraph(doc,
                     add_docx_campo(t("stampa.qe.totaleSomme"),
                                    format_importo(lingua, totale_somme_aggiudicato(dati)), false));
    // Taken unchanged from the computation, with or without an award: the discount moves money
    // from the works to the sums and leaves their total as it was.
    append_paragraph(doc, add_docx_campo(t("stampa.qe.totaleGenerale"),
                                         format_importo(lingua, qe.totale), true));
    add_firme_docx(doc, dati.intestazione, lingua);

    return pack_documento_docx(doc, "generazione quadro economico: ");
}

// Lays the figures out on one sheet, with labels in column 0 and amounts in column 1. Rows are
// counted from 0, so row 3 here is row 4 in the spreadsheet program. An empty list of sums gets no
// placeholder: the totals follow the heading directly.
Result<std::string> build_quadro_economico_xlsx(const DatiQuadroEconomicoDoc& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const QuadroEconomico& qe = dati.qe;
    const auto t = [&](const char* key) { return translate(lingua, key); };

    XlsxWorkbook workbook = TRY(new_xlsx_workbook());
    // The formats belong to the workbook they are created from, so they are valid only while it is
    // open.
    const XlsxFormats f = create_xlsx_formats(workbook);
    // A name the format refuses is ignored: the sheet keeps the writer's own name.
    const std::string nome_foglio = testo_xlsx(t("elab.qe.tit"));
    // The name is a translated text, so it can break the format's rules, for instance by exceeding
    // 31 characters. With a null name the library numbers the sheet itself.
    lxw_worksheet* sheet =
        workbook_validate_sheet_name(workbook.wb, nome_foglio.c_str()) == LXW_NO_ERROR
            ? workbook_add_worksheet(workbook.wb, nome_foglio.c_str())
            : workbook_add_worksheet(workbook.wb, nullptr);
    if (!sheet) return std::unexpected(AppError::other("generazione xlsx: foglio non creato"));
    (void)worksheet_set_column(sheet, 0, 0, 60, nullptr);  // a refused width is ignored
    (void)worksheet_set_column(sheet, 1, 1, 16, nullptr);

    TRY(write_xlsx_text(sheet, 0, 0, dati.nome, f.bold));
    TRY(write_xlsx_text(sheet, 2, 0, t("doc.qe"), f.bold));
    const std::pair<const char*, double> righe_a[] = {{"stampa.qe.xls.a1", qe.lavori},
                                                      {"stampa.qe.xls.a2", qe.sicurezza},
                                                      {"stampa.qe.xls.a3", qe.manodopera},
                                                      {"stampa.qe.xls.a4", qe.base_gara}};
    // The four lines take rows 3 to 6 and row 7 stays empty before the next part at row 8. A line
    // added to `righe_a` would also require changing the bold test on row 6 and the fixed 8.
    std::uint32_t row = 3;
    for (const auto& [key, importo] : righe_a) {
        const bool bold = row == 3 || row == 6;  // a1 and a4
        TRY(write_xlsx_text(sheet, row, 0, t(key), bold ? f.bold : nullptr));
        TRY(write_xlsx_importo(sheet, row, 1, importo, f));
        ++row;
    }
    const bool aggiudicato = con_ribasso(dati.contratto.ribasso);
    // After the award its lines come between the two parts, which move down by as many rows.
    row = 8;
    if (aggiudicato) {
        TRY(write_xlsx_text(sheet, row, 0, t("stampa.qe.aggiudicazione"), f.bold));
        // The discount lines start at row 9, right under their heading, and the row handed back by
        // the call sets where the sums begin.
        row = TRY(write_righe_ribasso_xlsx(sheet, row + 1, 0, f, dati.contratto.importi,
                                           dati.contratto.ribasso, lingua)) +
              1;
    }
    TRY(write_xlsx_text(sheet, row, 0, t("qe.somme.tit"), f.bold));
    ++row;
    for (const QeSomma& s : qe.somme) {
        TRY(write_xlsx_text(sheet, row, 0, s.descrizione, nullptr));
        TRY(write_xlsx_importo(sheet, row, 1, s.importo, f));
        ++row;
    }
    if (aggiudicato) {
        TRY(write_xlsx_text(sheet, row, 0, t("stampa.qe.economie"), nullptr));
        TRY(write_xlsx_importo(sheet, row, 1, dati.contratto.importi.ribasso, f));
        ++row;
    }
    // `row` is now the first free one. Without an award and with two sums, the heading is at 8,
    // the sums at 9 and 10, and the totals at 11 and 12.
    TRY(write_xlsx_text(sheet, row, 0, t("qe.tot.somme"), f.bold));
    TRY(write_xlsx_importo(sheet, row, 1, totale_somme_aggiudicato(dati), f));
    TRY(write_xlsx_text(sheet, row + 1, 0, t("stampa.qe.totaleGeneraleBreve"), f.bold));
    TRY(write_xlsx_importo(sheet, row + 1, 1, qe.totale, f));
    // The workbook is given up here, so every cell must be written before this call.
    return save_xlsx_workbook(std::move(workbook));
}

// Draws from the top of the page down with `y` as the current baseline. `y` is measured from the
// bottom edge, so moving down means subtracting.
Status write_quadro_economico_pdf(sqlite3* conn, std::string_view project_id,
                                  const std::filesystem::path& out_path) {
    const DatiQuadroEconomicoDoc dati = TRY(load_quadro_economico_doc(conn, project_id));
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const QuadroEconomico& qe = dati.qe;
    const auto t = [&](const char* key) { return translate(lingua, key); };
    const std::string_view titolo = t("doc.qe");

    // The document's own title is the same Italian literal in every language.
    NuovoDocumentoPdf nd = new_pdf_document("Quadro economico", 210, 297);
    PdfDocument& doc = nd.doc;
    const FontiPdf fonti = TRY(load_pdf_fonts(doc));
    PdfLayer layer = get_pdf_layer(doc, nd.pagina, nd.livello);
    // Begins with the first page's layer and goes to every page break and to `finish_pdf`, so the
    // same object must be used throughout.
    PaginePdf pages{layer};

    double y = draw_intestazione_pdf(layer, fonti.regolare, fonti.grassetto, dati.intestazione,
                                     dati.nome, titolo, std::nullopt, lingua);
    // Returns the height reached, from which the drawing goes on, so a longer translation pushes
    // down all that follows. The text starts at 20 and its 175 of width end at 195, the right edge
    // of the amounts.
    y = draw_paragrafo_pdf(layer, t("stampa.qe.premessa"), 8, 20, y - 0.72, fonti.regolare, 175,
                           3.96);
    y -= 3.6;
    draw_text_pdf(layer, t("stampa.qe.a"), 9, 20, y, fonti.grassetto);

    // Captures `layer` and `y` by reference: it draws at the height set just before the call and,
    // after a page break has replaced both, on the new page. It does not move `y` itself.
    const auto riga = [&](std::string_view label, double importo, PdfFont font, double size) {
        draw_text_pdf(layer, label, size, kXEtichetta, y, font);
        draw_text_right(layer, format_importo(lingua, importo), size, kXImporto, y, font);
    };
    y -= 6.12;
    riga(t("stampa.qe.a1"), qe.lavori, fonti.regolare, 8);
    y -= 5.04;
    riga(t("stampa.qe.a2"), qe.sicurezza, fonti.regolare, 8);
    y -= 5.04;
    riga(t("stampa.qe.a3"), qe.manodopera, fonti.regolare, 8);
    y -= 5.04;
    riga(t("stampa.qe.a4"), qe.base_gara, fonti.grassetto, 8);
    const bool aggiudicato = con_ribasso(dati.contratto.ribasso);
    if (aggiudicato) {
        y -= 7.92;
        draw_text_pdf(layer, t("stampa.qe.aggiudicazione"), 9, 20, y, fonti.grassetto);
        y -= 1.08;
        for (const RigaImportoSal& r : righe_ribasso(dati.contratto.importi, dati.contratto.ribasso,
                                                     lingua, get_separatori(lingua))) {
            y -= 5.04;
            const PdfFont font = r.grassetto ? fonti.grassetto : fonti.regolare;
            draw_text_pdf(layer, r.etichetta, 8, kXEtichetta, y, font);
            draw_text_right(layer, (r.meno ? "\u2212\u00A0" : "") + format_importo(lingua, *r.importo),
                            8, kXImporto, y, font);
        }
    }
    // `y` rests on the baseline of the last line drawn, whether that is a4 or the last discount
    // line, so the gap before part B is the same in both cases.
    y -= 7.92;
    draw_text_pdf(layer, t("stampa.qe.b"), 9, 20, y, fonti.grassetto);
    y -= 6.12;

    if (qe.somme.empty() && !aggiudicato) {
        draw_text_pdf(layer, t("stampa.qe.nessunaSomma"), 8, kXEtichetta, y, fonti.regolare);
        y -= 5.04;
    }
    for (const QeSomma& s : qe.somme) {
        // The description wraps left of its amount.
        const std::string importo = format_importo(lingua, s.importo);
        // The amount is measured first because it decides the room left: 195 - 24 = 171, so an
        // amount 20 wide leaves 171 - 20 - 3 = 148 for the description, the 3 being the gap
        // between them.
        const std::vector<std::string> lines = wrap_text_pdf(
            layer, s.descrizione, 8, fonti.regolare,
            kXImporto - kXEtichetta - text_width_pdf(layer, importo, 8, fonti.regolare) - 3);
        // Up to three lines the first test below decides, since (3 - 1) * 3.6 is just 7.2. From
        // four lines on the last line lies at least 10.8 under the first, and the second test
        // takes over.
        const double n = static_cast<double>(lines.size());
        // A sum moves whole to the next page when it starts, or its last line would fall, below
        // the bottom limit.
        if (y - 7.2 < kFondoPagina || y - (n - 1) * 3.6 < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lingua, pages);
        for (std::size_t i = 0; i < lines.size(); ++i)
            draw_text_pdf(layer, lines[i], 8, kXEtichetta, y - 3.6 * static_cast<double>(i),
                          fonti.regolare);
        // The amount sits beside the first line of the description; `y` has not moved while the
        // lines were drawn.
        draw_text_right(layer, importo, 8, kXImporto, y, fonti.regolare);
        // Each line takes 3.6 and each sum 1.08 more as spacing: 4.68 for one line, 11.88 for
        // three.
        y -= 1.08 + 3.6 * n;
    }

    if (aggiudicato) {
        // The saving has a fixed one-line label, so the first of the two tests used for the sums
        // is enough; the step of 4.68 after it is that of a one-line sum.
        if (y - 7.2 < kFondoPagina)
            std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lingua, pages);
        riga(t("stampa.qe.economie"), dati.contratto.importi.ribasso, fonti.regolare, 8);
        y -= 4.68;
    }

    // The two totals stay together, and above the footer.
    if (y - 8.64 < kFondoPagina)
        std::tie(layer, y) = new_pdf_page(doc, fonti.regolare, lingua, pages);
    // This step and the one between the totals add up to the 8.64 tested above, 2.16 + 6.48, so
    // the grand total's baseline stays at or above the limit. The three numbers must change
    // together.
    y -= 2.16;
    riga(t("stampa.qe.totaleSomme"), totale_somme_aggiudicato(dati), fonti.regolare, 8);
    y -= 6.48;
    riga(t("stampa.qe.totaleGenerale"), qe.totale, fonti.grassetto, 9);
    // The document is moved away here, so nothing can be drawn afterwards. The title passed is the
    // translated one, unlike the literal given when the document was created.
    return finish_pdf(std::move(doc), out_path, pages, fonti.regolare, titolo, lingua);
}

Status export_quadro_economico_docx(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path) {
    const DatiQuadroEconomicoDoc dati = TRY(load_quadro_economico_doc(conn, project_id));
    // The bytes are complete before the output path is used, so a failed load or build returns
    // without touching the file.
    const std::string bytes = TRY(build_quadro_economico_docx(dati));
    return write_output_file(out_path, bytes);
}

Status export_quadro_economico_xlsx(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path) {
    // Each export loads for itself, so exporting several formats in a row repeats the computation,
    // and a change to the project in between shows up in the later file.
    const DatiQuadroEconomicoDoc dati = TRY(load_quadro_economico_doc(conn, project_id));
    const std::string bytes = TRY(build_quadro_economico_xlsx(dati));
    return write_output_file(out_path, bytes);
}

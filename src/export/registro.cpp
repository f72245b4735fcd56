/*
 * One loaded register is laid out in three forms: Word bytes, workbook bytes and a single-table
 * report for the PDF. All three go through the same material: issued statements, accounted rows,
 * their total, the discount lines and, where there is any, the day-work with the net amount that
 * includes it. The helpers at the top decide how the quantity and price columns read, so that
 * ordinary and lump-sum rows are treated alike in each form. The builders work only on the data
 * they are given; the database is used by the last two functions, which load the register and
 * record the finished file. Recording must come after writing, because it reads the file back to
 * take its fingerprint.
 */
#include "export/registro.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "db/load.h"
#include "export/computo_xlsx.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "export/righe_ribasso.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "xlsx/xlsx.h"

// The first text goes in the quantity column and the second in the price column. Callers choose
// the separators, which is how the PDF keeps Italian numbers while the Word document follows its
// language.
std::pair<std::string, std::string> celle_qta_prezzo(const Separatori& separatori,
                                                     const RigaContabile& r) {
    if (r.a_corpo)
        return {
            // With 1 unit done out of 3 at a price of 300, the cells show a third as a percentage
            // and 900, the amount of all 3 units, not the 300 of one.
            format_cifra(separatori, Cifra::eseguito, percentuale_corpo(qta_di(r), r.qta_totale)) +
                " %",
            format_importo(separatori, calc_importo_quantita(r.qta_totale, prezzo_di(r)))};
    return {format_cifra(separatori, Cifra::quantita, qta_di(r)),
            format_cifra(separatori, Cifra::prezzo, prezzo_di(r))};
}

std::pair<std::string, std::string> testate_qta_prezzo(Lingua lang,
                                                       const std::vector<RigaContabile>& righe,
                                                       const char* chiave_quantita) {
    // An empty list counts as not lump-sum and gets the plain headings; the check also keeps
    // `front()` from being called on it.
    const bool a_corpo = !righe.empty() && righe.front().a_corpo;
    // Comparing each row with the first is enough: if none differs, the whole list is of one kind.
    const bool misti = std::any_of(righe.begin(), righe.end(),
                                   [&](const RigaContabile& r) { return r.a_corpo != a_corpo; });
    // Rows of both kinds in one statement of the contract: each column names both readings.
    if (misti)
        return {std::string(translate(lang, chiave_quantita)) + " / " +
                    std::string(translate(lang, "stampa.sal.col.eseguito")),
                std::string(translate(lang, "doc.col.prezzo")) + " / " +
                    std::string(translate(lang, "stampa.sal.col.importoVoce"))};
    // Here the rows are all of one kind, or there are none, so a single flag chooses both
    // headings.
    return {
        std::string(translate(lang, a_corpo ? "stampa.sal.col.eseguito" : chiave_quantita)),
        std::string(translate(lang, a_corpo ? "stampa.sal.col.importoVoce" : "doc.col.prezzo"))};
}

DocxTable tabella_stati_docx(Lingua lang, const std::vector<StatoEmesso>& stati,
                             const char* chiave_importo) {
    std::vector<std::vector<std::string>> body;
    body.reserve(stati.size());
    // A statement without a date keeps its row, with an empty cell in the date column.
    for (const StatoEmesso& s : stati)
        body.push_back(
            {std::to_string(s.numero), s.data.value_or(""), format_importo(lang, s.importo)});
    // Widths, headings, alignments and cells are matched by position, so all four lists must keep
    // the same three columns.
    return make_tabella_docx({1200, 3000, 3000},
                             translate_all(lang, {"stampa.col.salN", "doc.data", chiave_importo}),
                             {false, false, true}, body);
}

DocxTable tabella_righe_contabili_docx(Lingua lang, const std::vector<RigaContabile>& righe,
                                       const char* chiave_quantita) {
    std::vector<std::vector<std::string>> body;
    body.reserve(righe.size());
    std::size_t n = 0;
    const Separatori sep = get_separatori(lang);
    for (const RigaContabile& r : righe) {
        // These are new strings for each row, so they can be moved into the table below without a
        // copy.
        auto [qta, prezzo] = celle_qta_prezzo(sep, r);
        // The number is raised before it is printed, so the rows count from 1.
        body.push_back({std::to_string(++n), r.codice.value_or(""), r.descrizione,
                        r.um.value_or(""), std::move(qta), std::move(prezzo),
                        format_importo(lang, importo_riga_contabile(r))});
    }
    // The quantity and price headings here only hold places 4 and 5; the next statement replaces
    // them with the ones that suit the rows.
    std::vector<std::string> testate =
        translate_all(lang, {"stampa.col.n", "doc.col.codice", "doc.col.descrizione", "doc.col.um",
                             chiave_quantita, "doc.col.prezzo", "doc.col.importo"});
    std::tie(testate[4], testate[5]) = testate_qta_prezzo(lang, righe, chiave_quantita);
    return make_tabella_docx({600, 1100, 3900, 700, 1300, 1300, 1500}, std::move(testate),
                             {true, false, false, false, true, true, true}, body);
}

// Sections are appended in reading order and the document is packed only at the end, so the order
// of these calls is the order on the page.
Result<std::string> build_registro_docx(const DatiRegistro& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.progetto_nome,
                          translate(lang, "stampa.registro.titolo"), lang);
    add_riga_docx(doc, translate_fmt(lang, "stampa.computo", {d.computo_titolo}), k10pt);
    // The date text brings its own leading space, so the sentence has no stray gap when the
    // register has no date.
    const std::string data =
        d.data ? " " + translate_fmt(lang, "stampa.delData", {*d.data}) : std::string();
    add_riga_docx(
        doc, translate_fmt(lang, "stampa.registro.aggiornato", {std::to_string(d.numero), data}),
        k9pt);

    // Without issued statements the section is left out whole, blank line and title included; the
    // chapter summary below follows the same rule.
    if (!d.stati.empty()) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lang, "stampa.registro.andamento"));
        append_table(doc, tabella_stati_docx(lang, d.stati, "stampa.col.importoProgressivoLavori"));
    }

    if (!d.riepilogo.empty()) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lang, "stampa.registro.sommario"));
        std::vector<std::vector<std::string>> body;
        for (const RiepilogoCapitolo& c : d.riepilogo)
            body.push_back({c.capitolo, std::to_string(c.righe), format_importo(lang, c.importo)});
        append_table(doc,
                     make_tabella_docx({5200, 900, 2100},
                                       translate_all(lang, {"alleg.categoria", "prog.prz.col.voci",
                                                            "stampa.col.importoContabilizzato"}),
                                       {false, true, true}, body));
    }

    add_vuota_docx(doc);
    add_paragrafo_docx(doc, translate(lang, "stampa.registro.registrazione"));
    // Unlike the sections above, this table is added even with no rows, and then shows only its
    // headings.
    append_table(doc, tabella_righe_contabili_docx(lang, d.righe, "stampa.col.qtaContab"));

    add_vuota_docx(doc);
    add_riga_docx(doc,
                  translate_fmt(lang, "stampa.registro.importoTotale",
                                {format_importo(lang, somma_importi_righe(d.righe))}),
                  k11pt, true, DocxJc::Right);
    // The discount lines start from the executed amounts held in `d.importi`, not from the total
    // printed just above.
    add_righe_ribasso_docx(doc, d.importi.eseguito, d.importi.ribasso, lang, k11pt);
    // The lists are flattened into one table: each line is a row and repeats the title of its
    // list, with the date if there is one. The test is on the lists, so a list without lines still
    // prints the section and its two amounts.
    if (!d.economie.empty()) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lang, "stampa.sal.sezEconomia"));
        std::vector<std::vector<std::string>> body;
        for (const ListaEconomiaStampata& l : d.economie)
            for (const ListaEconomiaStampata::Riga& r : l.righe)
                body.push_back({l.titolo + (l.data ? " " + format_data_it(*l.data) : ""),
                                r.descrizione, r.um.value_or(""), format_quantita(lang, r.qty),
                                format_cifra(lang, Cifra::prezzo, r.prezzo),
                                format_importo(lang, r.importo)});
        append_table(
            doc, make_tabella_docx(
                     {1800, 3300, 700, 1200, 1300, 1500},
                     translate_all(lang, {"eco.panel.tit", "doc.col.descrizione", "doc.col.um",
                                          "doc.col.quantita", "doc.col.prezzo", "doc.col.importo"}),
                     {false, false, false, true, true, true}, body));
        // The day-work amount is taken as loaded; it is not added up again from the rows of the
        // table.
        add_riga_docx(doc,
                      std::string(translate(lang, "stampa.sal.economiaNetta")) + ": " +
                          format_importo(lang, d.economia),
                      k11pt, true, DocxJc::Right);
        // Adding two amounts in floating point can leave a trace beyond the cents (0.1 + 0.2 is
        // not exactly 0.3), so the sum is rounded to two decimals before it is formatted.
        add_riga_docx(
            doc,
            std::string(translate(lang, "stampa.sal.nettoLavori")) + ": " +
                format_importo(lang, round_importo(d.importi.eseguito.netto + d.economia, 2)),
            k11pt, true, DocxJc::Right);
    }
    add_firme_docx(doc, d.intestazione, lang);
    auto bytes = pack_docx(doc);
    // Only the cause of the packing error is kept, under a prefix that says which document failed.
    if (!bytes) return fail(AppError::other("generazione registro: " + bytes.error().cause));
    // `*bytes` is reached through the result and is not itself a local variable, so without the
    // explicit move the whole document would be copied.
    return std::move(*bytes);
}

// A single cursor, `row`, runs down the sheet, and each block starts from where the one before
// left it. The first cell that cannot be written ends the function with its error, and no bytes
// are returned.
Result<std::string> build_registro_xlsx(const DatiRegistro& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    XlsxWorkbook workbook = TRY(new_xlsx_workbook());
    const XlsxFormats f = create_xlsx_formats(workbook);
    const std::string nome = testo_xlsx(translate(lang, "stampa.registro.foglio"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.wb, nome.c_str());
    // A name the writer refuses leaves the sheet its default name.
    if (!sheet) sheet = workbook_add_worksheet(workbook.wb, nullptr);
    // Reached only when the translated name and the default name have both been refused.
    if (!sheet) return fail(AppError::other("generazione xlsx: foglio non creato"));
    (void)worksheet_set_column(sheet, 2, 2, 45, nullptr);  // a refused width is ignored

    TRY(write_xlsx_text(sheet, 0, 0, translate(lang, "stampa.registro.andamento"), f.bold));
    const std::vector<std::string> testa_stati =
        translate_all(lang, {"stampa.col.salN", "doc.data", "stampa.col.importoProgressivo"});
    for (lxw_col_t c = 0; c < 3; ++c) TRY(write_xlsx_text(sheet, 1, c, testa_stati[c], f.bold));
    // Rows count from 0, with the title on 0 and the headings on 1. Three statements fill rows 2
    // to 4 and leave the cursor on 5, which stays empty; the next title is on 6, its headings on 7
    // and the first item on 8.
    std::uint32_t row = 2;
    for (const StatoEmesso& s : d.stati) {
        TRY(write_xlsx_number(sheet, row, 0, static_cast<double>(s.numero), nullptr));
        TRY(write_xlsx_text(sheet, row, 1, s.data.value_or(""), nullptr));
        TRY(write_xlsx_importo(sheet, row, 2, s.importo, f));
        ++row;
    }

    ++row;  // one empty row
    TRY(write_xlsx_text(sheet, row, 0, translate(lang, "stampa.registro.registrazione"), f.bold));
    ++row;
    std::vector<std::string> testa_righe =
        translate_all(lang, {"stampa.col.n", "doc.col.codice", "doc.col.descrizione", "doc.col.um",
                             "doc.col.quantita", "doc.col.prezzo", "doc.col.importo"});
    // As in the Word table, the headings in places 4 and 5 are replaced by the ones that suit the
    // rows.
    std::tie(testa_righe[4], testa_righe[5]) =
        testate_qta_prezzo(lang, d.righe, "doc.col.quantita");
    for (lxw_col_t c = 0; c < 7; ++c) TRY(write_xlsx_text(sheet, row, c, testa_righe[c], f.bold));
    double totale = 0.0;
    // A row counter kept as a double, the type in which a worksheet stores its numbers.
    double k = 0;
    for (const RigaContabile& r : d.righe) {
        // The cursor moves before the row is written, so after the loop it rests on the last item,
        // or on the headings if there are none.
        ++row;
        // Worked out once and used both for the cell and for the running total, so the two cannot
        // differ.
        const double importo = importo_riga_contabile(r);
        TRY(write_xlsx_number(sheet, row, 0, ++k, nullptr));
        TRY(write_xlsx_text(sheet, row, 1, r.codice.value_or(""), nullptr));
        TRY(write_xlsx_text(sheet, row, 2, r.descrizione, nullptr));
        TRY(write_xlsx_text(sheet, row, 3, r.um.value_or(""), nullptr));
        // A lump-sum row stores its percentage as a number, without the " %" text that the Word
        // cell carries. A third is therefore about 33.3 in the cell, not 0.333.
        if (r.a_corpo) {
            // The executed percentage and the contract amount it is billed on.
            TRY(write_xlsx_number(sheet, row, 4, percentuale_corpo(qta_di(r), r.qta_totale),
                                  f.eseguito));
            TRY(write_xlsx_importo(sheet, row, 5, calc_importo_quantita(r.qta_totale, prezzo_di(r)),
                                   f));
        } else {
            TRY(write_xlsx_quantita(sheet, row, 4, qta_di(r), f));
            TRY(write_xlsx_number(sheet, row, 5, prezzo_di(r), f.prezzo));
        }
        TRY(write_xlsx_importo(sheet, row, 6, importo, f));
        totale += importo;
    }
    // Moves past one empty row: with the last item on row 9, the total is on row 11.
    row += 2;
    TRY(write_xlsx_text(sheet, row, 5, translate(lang, "doc.col.totale"), f.bold));
    TRY(write_xlsx_importo(sheet, row, 6, totale, f));
    // The discount lines begin right under the total, with their labels in the same column 5.
    // `row` still points at the total afterwards, so what follows must start from the returned
    // row.
    const std::uint32_t dopo_ribasso = TRY(write_righe_ribasso_xlsx(
        sheet, row + 1, 5, f, d.importi.eseguito, d.importi.ribasso, lang));
    if (!d.economie.empty()) {
        // The day-work the statement pays, its lines at their net prices, then the works' net
        // amount with it.
        row = dopo_ribasso + 1;
        TRY(write_xlsx_text(sheet, row, 0, translate(lang, "stampa.sal.sezEconomia"), f.bold));
        ++row;
        const std::vector<std::string> testa =
            translate_all(lang, {"eco.panel.tit", "doc.col.descrizione", "doc.col.um",
                                 "doc.col.quantita", "doc.col.prezzo", "doc.col.importo"});
        // The table is shifted one column to the right. Its description then falls in the wide
        // column 2, and quantity, price and amount fall in columns 4 to 6, under those of the
        // works.
        for (lxw_col_t c = 0; c < 6; ++c)
            TRY(write_xlsx_text(sheet, row, static_cast<lxw_col_t>(c + 1), testa[c], f.bold));
        for (const ListaEconomiaStampata& l : d.economie)
            for (const ListaEconomiaStampata::Riga& r : l.righe) {
                // Same rule as for the items: move first, then write, so that the cursor ends on
                // the last line.
                ++row;
                TRY(write_xlsx_text(sheet, row, 1,
                                    l.titolo + (l.data ? " " + format_data_it(*l.data) : ""),
                                    nullptr));
                TRY(write_xlsx_text(sheet, row, 2, r.descrizione, nullptr));
                TRY(write_xlsx_text(sheet, row, 3, r.um.value_or(""), nullptr));
                TRY(write_xlsx_quantita(sheet, row, 4, r.qty, f));
                TRY(write_xlsx_number(sheet, row, 5, r.prezzo, f.prezzo));
                TRY(write_xlsx_importo(sheet, row, 6, r.importo, f));
            }
        // One empty row again separates the lines from their two amounts.
        row += 2;
        TRY(write_xlsx_text(sheet, row, 5, translate(lang, "stampa.sal.economiaNetta"), f.bold));
        TRY(write_xlsx_importo(sheet, row, 6, d.economia, f));
        ++row;
        TRY(write_xlsx_text(sheet, row, 5, translate(lang, "stampa.sal.nettoLavori"), f.bold));
        // Same sum and same rounding as in the Word document and the PDF report, so the three
        // forms give one net amount.
        TRY(write_xlsx_importo(sheet, row, 6,
                               round_importo(d.importi.eseguito.netto + d.economia, 2), f));
    }
    // The workbook is handed over here, so neither it nor `sheet` may be used after this call.
    return save_xlsx_workbook(std::move(workbook));
}

// Everything is gathered into one table and one list of closing lines, since the report has no
// separate sections. Titles, headings and labels follow the document language, while the numbers
// do not.
TabellaReport build_report_registro(const DatiRegistro& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    // A missing date becomes empty text, so the same sentence serves dated and undated statements.
    const auto del = [&](const std::optional<std::string>& data) {
        return data ? translate_fmt(lang, "stampa.cmd.delData", {*data}) : std::string();
    };
    TabellaReport report;
    report.title = translate(lang, "stampa.cmd.registro");
    report.subtitle = translate_fmt(lang, "stampa.cmd.sottoRegistro",
                                    {d.computo_titolo, std::to_string(d.numero), del(d.data)});
    report.intestazione = d.intestazione;
    report.fallback = d.progetto_nome;
    report.headers = translate_all(
        lang, {"stampa.reg.h.n", "doc.col.codice", "doc.col.descrizione", "doc.col.um",
               "stampa.reg.h.qtaContab", "doc.col.prezzo", "doc.col.importo"});
    std::tie(report.headers[4], report.headers[5]) =
        testate_qta_prezzo(lang, d.righe, "stampa.reg.h.qtaContab");
    report.widths = {8, 20, 69, 12, 20, 22, 24};
    report.right_aligned = {true, false, false, false, true, true, true};
    // Counted from 0: the description, which is also the widest column.
    report.wrap_column = 2;
    report.rows.reserve(d.righe.size());
    // Declared outside the loop because the day-work lines further down go on with the same
    // numbering: after 4 rows of works, the first day-work line is number 5.
    std::size_t n = 0;
    for (const RigaContabile& r : d.righe) {
        // Italian numbers whatever the language.
        auto [qta, prezzo] = celle_qta_prezzo(Separatori{".", ","}, r);
        report.rows.push_back({std::to_string(++n), r.codice.value_or(""), r.descrizione,
                               r.um.value_or(""), std::move(qta), std::move(prezzo),
                               format_importo_it(importo_riga_contabile(r))});
    }
    // The order of these blocks is the order of the closing lines: chapters, statements, total,
    // discount, day-work. Empty lists simply add nothing, so no test is needed.
    for (const RiepilogoCapitolo& c : d.riepilogo)
        report.totali.push_back(
            {translate_plural(lang, "stampa.cmd.sommario", c.righe, {c.capitolo}),
             format_importo_it(c.importo), false});
    for (const StatoEmesso& s : d.stati)
        report.totali.push_back(
            {translate_fmt(lang, "stampa.cmd.andamento", {std::to_string(s.numero), del(s.data)}),
             format_importo_it(s.importo), false});
    // This total covers the rows of the works only. The day-work lines join the same table below
    // but are not part of it.
    report.totali.push_back({std::string(translate(lang, "stampa.cmd.importoRegistro")),
                             format_importo_it(round_importo(somma_importi_righe(d.righe), 2)),
                             true});
    // The lines belong to a temporary list that lives as long as the loop, so each one can be
    // moved out of it.
    for (RigaTotale& r : righe_ribasso_report(d.importi.eseguito, d.importi.ribasso, lang))
        report.totali.push_back(std::move(r));
    // The day-work the statement pays, its lines after the works' rows, net of the discount.
    for (const ListaEconomiaStampata& l : d.economie)
        for (const ListaEconomiaStampata::Riga& r : l.righe)
            report.rows.push_back({std::to_string(++n),
                                   l.titolo + (l.data ? " " + format_data_it(*l.data) : ""),
                                   r.descrizione, r.um.value_or(""),
                                   format_cifra(Separatori{".", ","}, Cifra::quantita, r.qty),
                                   format_cifra(Separatori{".", ","}, Cifra::prezzo, r.prezzo),
                                   format_importo_it(r.importo)});
    // The day-work rows stand in the table with the works, but their amounts come here, after the
    // discount lines, because the last one adds them to the net amount.
    if (!d.economie.empty()) {
        report.totali.push_back({std::string(translate(lang, "stampa.sal.economiaNetta")),
                                 format_importo_it(d.economia), false});
        report.totali.push_back(
            {std::string(translate(lang, "stampa.sal.nettoLavori")),
             format_importo_it(round_importo(d.importi.eseguito.netto + d.economia, 2)), true});
    }
    report.firme = true;
    return report;
}

// The file must already exist, since its fingerprint and length are read from disk. If this thread
// has a scope of deferred registrations open on the same connection, the entry is kept there and
// not inserted at once.
void registra_registro(sqlite3* conn, std::string_view sal_id,
                       const std::filesystem::path& out_path) {
    const Result<std::optional<SalIds>> ids = load_sal_ids(conn, sal_id);
    // Two tests in one: the query must have succeeded, and it must have found the statement. In
    // either other case the function ends without an entry and without an error.
    if (ids && *ids)
        register_documento_emesso(conn, (*ids)->project_id, (*ids)->computo_id, kTipoRegistro,
                                  out_path);
}

Status write_registro_pdf(sqlite3* conn, std::string_view sal_id,
                          const std::filesystem::path& out_path) {
    const DatiRegistro dati = TRY(load_dati_registro(conn, sal_id));
    // A failed rendering returns here, so no entry is made for a file that was not written.
    TRY(render_tabella_pdf(build_report_registro(dati), out_path));
    // Returns nothing to check: once the PDF is written the export counts as done, whether or not
    // the entry could be made.
    registra_registro(conn, sal_id, out_path);
    return {};
}

/*
 * Computes how much of a project's works total is labour or safety cost, and lays the result out
 * as a Word document or a table report for the PDF. An export loads the project's data, then hands
 * it to a builder that calls one of the two compute functions. Both output formats of an estimate
 * therefore start from the same row amounts and unrounded totals, and the opening and closing
 * helpers keep the two estimates alike. The computed rows point into the loaded data, which has to
 * outlive them.
 */
#include "export/incidenze.h"

#include <utility>

#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

namespace {

// The incidence of `parte` on `totale`, both taken to the cent first: the Word file and the PDF
// print one figure.
double percentuale(double parte, double totale) {
    // Rounding comes before the zero test below, so a total of 0.004 becomes 0 and yields 0
    // instead of a huge percentage.
    const double lavori = round_importo(totale, 2);
    // The result is on a scale of 100 and is not rounded here: a part of 333.333 on a total of
    // 1000 becomes 333.33 / 1000 * 100 = 33.333, and the formatting call decides the printed
    // decimals.
    return lavori > 0 ? round_importo(parte, 2) / lavori * 100 : 0;
}

// The Italian separators the PDF estimates print their numbers with, whatever the language.
const Separatori kSeparatoriIt{".", ","};

// Builds one table row; `prima_a_destra` is the index of the first right-aligned column, and all
// columns after it are right-aligned too. With five cells and the value 2, the first two hold text
// and the last three hold figures. The caller has to pass as many cells as the table's grid has
// widths, because nothing here compares the two.
DocxRow riga_docx(const std::vector<std::string>& celle, bool bold, std::size_t prima_a_destra) {
    DocxRow row;
    for (std::size_t i = 0; i < celle.size(); ++i)
        row.cells.push_back(make_cella_docx(celle[i], bold, i >= prima_a_destra));
    return row;
}

// The opening of an estimate: the header with `titolo`, the 9 pt `premessa`, an empty paragraph.
DocxDocument apri_stima_docx(const DatiProgetto& dati, Lingua lingua, const char* titolo,
                             const char* premessa) {
    // Content is appended in reading order, so whatever a builder adds to the returned document
    // lands below this opening.
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome, translate(lingua, titolo), lingua);
    append_paragraph(doc, docx_paragraph(docx_run(std::string(translate(lingua, premessa)), 18)));
    append_paragraph(doc, docx_paragraph());
    return doc;
}

// The closing of an estimate: the works total, the part's total and the incidence (the label
// keys given, `bold` says which of the three lines is bold), the signatures, the packing.
Result<std::string> chiudi_stima_docx(DocxDocument& doc, const DatiProgetto& dati, Lingua lingua,
                                      double lavori, const char* chiave_parte, double parte,
                                      const char* chiave_incidenza, std::size_t bold,
                                      std::string_view errore) {
    // `bold` counts the three lines from 0: the labour estimate passes 2 to stress the incidence,
    // the safety estimate passes 1 to stress its cost.
    append_paragraph(doc, add_docx_campo(translate(lingua, "stampa.tot.importoComplessivoLavori"),
                                         format_importo(lingua, lavori), bold == 0));
    append_paragraph(doc, add_docx_campo(translate(lingua, chiave_parte),
                                         format_importo(lingua, parte), bold == 1));
    // `percentuale` rounds both totals itself, so the raw sums can be passed here as they are.
    append_paragraph(
        doc,
        add_docx_campo(translate(lingua, chiave_incidenza),
                       format_percentuale(lingua, percentuale(parte, lavori)) + " %", bold == 2));
    add_firme_docx(doc, dati.intestazione, lingua);
    // Packing turns the finished document into bytes, so it has to follow the last append;
    // `errore` is the prefix that tells which estimate failed.
    return pack_documento_docx(doc, errore);
}

// The table report of an estimate: title, header block, columns; the description wraps.
TabellaReport apri_report(const DatiProgetto& dati, Lingua lingua, const char* titolo,
                          std::initializer_list<std::string_view> colonne,
                          std::vector<double> widths, std::vector<bool> right_aligned) {
    // `colonne`, `widths` and `right_aligned` describe the same columns by position and must stay
    // equally long, as must each row the caller adds later. Rows and totals are left empty for the
    // caller to fill.
    TabellaReport report;
    report.title = std::string(translate(lingua, titolo));
    report.intestazione = dati.intestazione;
    report.fallback = dati.nome;
    report.headers = translate_all(lingua, colonne);
    report.widths = std::move(widths);
    report.right_aligned = std::move(right_aligned);
    // Column 1 is the description in both reports; a new column placed before it would have to
    // move this index as well.
    report.wrap_column = 1;
    return report;
}

// The closing lines of an estimate's report: the works total, the part's total (both rounded to
// the cent) and the incidence of the one on the other, in bold.
void chiudi_report(TabellaReport& report, Lingua lingua, double totale_lavori,
                   const char* chiave_parte, double totale_parte, const char* chiave_incidenza) {
    // The rounded values serve both the printed amounts and the percentage; `percentuale` rounds
    // them once more, which changes nothing.
    const double lavori = round_importo(totale_lavori, 2);
    const double parte = round_importo(totale_parte, 2);
    report.totali.push_back(
        {std::string(translate(lingua, "stampa.cmd.totLavori")), format_importo_it(lavori)});
    report.totali.push_back(
        {std::string(translate(lingua, chiave_parte)), format_importo_it(parte)});
    report.totali.push_back({std::string(translate(lingua, chiave_incidenza)),
                             format_percentuale(kSeparatoriIt, percentuale(parte, lavori)) + "%",
                             true});
}

using Costruttore = Result<std::string> (*)(const DatiProgetto&);
using Report = TabellaReport (*)(const DatiProgetto&);

// Each step runs only if the one before succeeded, so a failed load or build returns its error
// before `out_path` is touched. `dati` lives until the function ends, which keeps the row pointers
// used inside the builder valid.
Status esporta_docx(sqlite3* conn, std::string_view project_id,
                    const std::filesystem::path& out_path, Costruttore costruisci) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const std::string bytes = TRY(costruisci(dati));
    return write_output_file(out_path, bytes);
}

// The counterpart of `esporta_docx`, except that making the report cannot return an error: only
// the load and the rendering can.
Status esporta_pdf(sqlite3* conn, std::string_view project_id,
                   const std::filesystem::path& out_path, Report report) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    return render_tabella_pdf(report(dati), out_path);
}

}  // namespace

IncidenzaMdo compute_incidenza_mdo(const DatiProgetto& dati) {
    IncidenzaMdo out;
    for (const ComputoStampa& computo : dati.computi) {
        for (const RigaStampa& r : computo.righe) {
            const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
            // The labour cost is taken from the amount already rounded to cents, not from quantity
            // times price, so it agrees with the amount printed beside it.
            const double costo = calc_importo_pct(importo, r.incidenza_mdo);
            // The address is that of the element inside `dati`, because both loops iterate by
            // reference; iterating by value would leave dangling pointers in the result.
            out.righe.push_back({&r, importo, costo});
            out.totale_lavori += importo;
            out.totale_manodopera += costo;
        }
    }
    return out;
}

// Splits the rows in one pass: each amount enters the works total, and the amount of a safety row
// also enters the safety total and exactly one of the eight breakdown sums, a category or the
// uncategorised one.
IncidenzaSicurezza compute_incidenza_sicurezza(const DatiProgetto& dati) {
    IncidenzaSicurezza out;
    std::array<double, 7> categorie{};
    double senza = 0;
    for (const ComputoStampa& computo : dati.computi) {
        for (const RigaStampa& r : computo.righe) {
            const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
            out.totale_lavori += importo;
            // This check has to stay below the works total, which is the base of the incidence and
            // includes ordinary rows. A category letter on a row not marked as safety has no
            // effect.
            if (!r.sicurezza) continue;
            out.costi_sicurezza += importo;
            out.righe.emplace_back(&r, importo);
            // Only a single lower-case letter a..g names a category: no trimming, no folding.
            const std::string& voce = r.sic_voce ? *r.sic_voce : std::string();
            // The size is tested first, so an empty string is never indexed. "c" goes to index 2,
            // while "C", "c ", "h" and a missing letter all go to the uncategorised sum.
            if (voce.size() == 1 && voce[0] >= 'a' && voce[0] <= 'g')
                categorie[static_cast<std::size_t>(voce[0] - 'a')] += importo;
            else
                senza += importo;
        }
    }
    // Rounding the finished sums clears binary residue, on which the later comparison with 0
    // depends: 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which becomes 0 here.
    for (std::size_t i = 0; i < categorie.size(); ++i)
        out.categorie[i] = round_importo(categorie[i], 2);
    out.senza_categoria = round_importo(senza, 2);
    return out;
}

// Turns the eight sums into pairs of label and amount, shared by the Word and PDF versions so that
// both show the same breakdown.
std::vector<std::pair<std::string, double>> righe_ripartizione_sicurezza(
    const IncidenzaSicurezza& incidenza, Lingua lingua) {
    std::vector<std::pair<std::string, double>> out;
    for (std::size_t i = 0; i < incidenza.categorie.size(); ++i) {
        // An exact comparison works because the sums were already rounded to cents; a negative sum
        // is kept.
        if (incidenza.categorie[i] == 0) continue;
        const char lettera = static_cast<char>('a' + i);
        // The index gives back the letter: 2 becomes 'c', the key "sic.voce.c" and a label
        // starting with "c) ". The translations need a key for each of the seven letters.
        const std::string key = std::string("sic.voce.") + lettera;
        out.emplace_back(std::string(1, lettera) + ") " + std::string(translate(lingua, key)),
                         incidenza.categorie[i]);
    }
    if (incidenza.senza_categoria != 0)
        out.emplace_back(std::string(translate(lingua, "stampa.sic.senzaVoce")),
                         incidenza.senza_categoria);
    return out;
}

// Lists just the rows with a labour cost above zero, but closes with totals taken from the
// computation over all rows, so the printed amounts need not add up to the works total.
Result<std::string> build_incidenza_mdo_docx(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const IncidenzaMdo inc = compute_incidenza_mdo(dati);
    DocxDocument doc = apri_stima_docx(dati, lingua, "stampa.mdo.titolo", "stampa.mdo.premessa");
    DocxTable table;
    // The widths, the header keys and the cells of each row match by position, so a column has to
    // be added or removed in all three, and the alignment index 2 checked again.
    table.grid = {1300, 4900, 1400, 900, 1700};
    table.rows.push_back(
        riga_docx(translate_all(lingua, {"doc.col.codice", "doc.col.descrizione", "doc.col.importo",
                                         "stampa.col.mdoPct", "stampa.col.costoManodopera"}),
                  true, 2));
    for (const RigaIncidenzaMdo& r : inc.righe) {
        if (!(r.costo > 0)) continue;  // no labour inside: counted in the totals only
        table.rows.push_back(riga_docx(
            {r.riga->codice.value_or(""), r.riga->descrizione, format_importo(lingua, r.importo),
             format_percentuale(lingua, r.riga->incidenza_mdo), format_importo(lingua, r.costo)},
            false, 2));
    }
    append_table(doc, std::move(table));
    append_paragraph(doc, docx_paragraph());
    return chiudi_stima_docx(doc, dati, lingua, inc.totale_lavori, "stampa.mdo.costoComplessivo",
                             inc.totale_manodopera, "stampa.mdo.incidenza", 2,
                             "generazione incidenza manodopera: ");
}

// Unlike the Word table, this one prints each row, including those whose labour cost is 0.
TabellaReport make_incidenza_mdo_report(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const IncidenzaMdo inc = compute_incidenza_mdo(dati);
    TabellaReport report = apri_report(dati, lingua, "stampa.cmd.mdo",
                                       {"doc.col.codice", "doc.col.descrizione", "doc.col.importo",
                                        "stampa.cmd.h.pctMdo", "stampa.cmd.h.manodopera"},
                                       {24, 73, 26, 22, 30}, {false, false, true, true, true});
    for (const RigaIncidenzaMdo& r : inc.righe)
        report.rows.push_back({r.riga->codice.value_or(""), r.riga->descrizione,
                               format_importo_it(r.importo),
                               format_percentuale(kSeparatoriIt, r.riga->incidenza_mdo) + "%",
                               format_importo_it(r.costo)});
    chiudi_report(report, lingua, inc.totale_lavori, "stampa.cmd.diCuiMdo", inc.totale_manodopera,
                  "stampa.cmd.incMdo");
    return report;
}

// Puts the safety rows, the breakdown by category and the closing totals one below the other; the
// breakdown section depends on the data, while the table is printed in any case.
Result<std::string> build_incidenza_sicurezza_docx(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const IncidenzaSicurezza inc = compute_incidenza_sicurezza(dati);
    DocxDocument doc = apri_stima_docx(dati, lingua, "stampa.sic.titolo", "stampa.sic.premessa");
    DocxTable table;
    table.grid = {1200, 3500, 500, 600, 900, 1200, 1300};
    table.rows.push_back(riga_docx(
        translate_all(lingua,
                      {"doc.col.codice", "doc.col.descrizione", "stampa.sic.colVoce", "doc.col.um",
                       "doc.col.quantita", "doc.col.prezzo", "doc.col.importo"}),
        true, 4));
    // The dash replaces just an absent category. A stored value is printed as it is, so a row
    // marked "h" shows "h" although its amount is counted as uncategorised.
    for (const auto& [r, importo] : inc.righe)
        table.rows.push_back(
            riga_docx({r->codice.value_or(""), r->descrizione, r->sic_voce.value_or("\u2014"),
                       r->um.value_or(""), format_quantita(lingua, r->qty),
                       format_cifra(lingua, Cifra::prezzo, r->prezzo_unitario),
                       format_importo(lingua, importo)},
                      false, 4));
    // Without safety rows the table would hold nothing but its header, so a line with a message in
    // the description column takes their place. It needs all seven cells to fit the grid.
    if (inc.righe.empty())
        table.rows.push_back(riga_docx(
            {"", std::string(translate(lingua, "stampa.sic.nessunaVoce")), "", "", "", "", ""},
            false, 4));
    append_table(doc, std::move(table));
    append_paragraph(doc, docx_paragraph());

    const auto ripartizione = righe_ripartizione_sicurezza(inc, lingua);
    // With no breakdown lines, the heading and the trailing empty paragraph are dropped too, so no
    // empty section is left.
    if (!ripartizione.empty()) {
        append_paragraph(doc, docx_paragraph(docx_run(
                                  std::string(translate(lingua, "stampa.sic.perVoce")), 18, true)));
        for (const auto& [etichetta, importo] : ripartizione)
            append_paragraph(doc,
                             add_docx_campo(etichetta, format_importo(lingua, importo), false));
        append_paragraph(doc, docx_paragraph());
    }
    return chiudi_stima_docx(doc, dati, lingua, inc.totale_lavori, "stampa.sic.costi",
                             inc.costi_sicurezza, "stampa.sic.incidenza", 1,
                             "generazione costi sicurezza: ");
}

// The table leaves out unit, quantity and price, and gets no placeholder row when there are no
// safety rows.
TabellaReport make_incidenza_sicurezza_report(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const IncidenzaSicurezza inc = compute_incidenza_sicurezza(dati);
    TabellaReport report = apri_report(
        dati, lingua, "stampa.cmd.sicurezza",
        {"doc.col.codice", "doc.col.descrizione", "stampa.sic.colVoce", "stampa.cmd.h.importoSic"},
        {24, 103, 12, 36}, {false, false, false, true});
    for (const auto& [r, importo] : inc.righe)
        report.rows.push_back({r->codice.value_or(""), r->descrizione,
                               r->sic_voce.value_or("\u2014"), format_importo_it(importo)});
    // The breakdown is pushed before the closing lines, so the category amounts come ahead of the
    // works total, the safety total and the incidence in `totali`.
    for (const auto& [etichetta, importo] : righe_ripartizione_sicurezza(inc, lingua))
        report.totali.push_back({etichetta, format_importo_it(importo)});
    chiudi_report(report, lingua, inc.totale_lavori, "stampa.cmd.diCuiSic", inc.costi_sicurezza,
                  "stampa.cmd.incSic");
    return report;
}

// The four exports below differ just in the builder they pass on; it has to match the
// `Costruttore` or `Report` signature, which lets the shared helpers handle loading and writing.
Status export_incidenza_mdo_docx(sqlite3* conn, std::string_view project_id,
                                 const std::filesystem::path& out_path) {
    return esporta_docx(conn, project_id, out_path, build_incidenza_mdo_docx);
}

Status export_incidenza_mdo_pdf(sqlite3* conn, std::string_view project_id,
                                const std::filesystem::path& out_path) {
    return esporta_pdf(conn, project_id, out_path, make_incidenza_mdo_report);
}

Status export_incidenza_sicurezza_docx(sqlite3* conn, std::string_view project_id,
                                       const std::filesystem::path& out_path) {
    return esporta_docx(conn, project_id, out_path, build_incidenza_sicurezza_docx);
}

Status export_incidenza_sicurezza_pdf(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path) {
    return esporta_pdf(conn, project_id, out_path, make_incidenza_sicurezza_report);
}

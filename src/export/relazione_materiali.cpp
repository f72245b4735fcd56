/*
 * Lists a project's materials and prints that one list twice, as the bytes of a Word document and
 * as a table report for the PDF renderer. Both builders take their rows from `collect_materiali`
 * and their column titles from `intestazioni`, so the two papers show the same cells under the
 * same heads. Labels follow the language stored in the project's header. The exports load, build,
 * write and register in this order, and `TRY` leaves at the first failure, so registration has to
 * stay last.
 */
#include "export/relazione_materiali.h"

#include <algorithm>
#include <optional>

#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"

namespace {

constexpr std::string_view kTipo = "Relazione sui materiali impiegati";

// An empty text counts as blank too, because `all_of` is true on an empty range: "" and " \t" both
// give true, "m" gives false.
bool solo_spazi(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

// The order here is the order of the cells in both builders: code, description, unit, quantity. A
// new column must also enter the widths and the alignment flags there.
std::vector<std::string> intestazioni(Lingua lingua) {
    return translate_all(
        lingua, {"doc.col.codice", "stampa.mat.h.materiale", "doc.col.um", "doc.col.quantita"});
}

}  // namespace

std::vector<MaterialeImpiegato> collect_materiali(const DatiProgetto& dati) {
    std::vector<MaterialeImpiegato> out;
    for (const ComputoStampa& computo : dati.computi) {
        for (const RigaStampa& r : computo.righe) {
            // The test for a missing unit must precede the one that dereferences it. Just an exact
            // 0 is dropped, so a row of quantity -2 is still listed.
            if (r.sicurezza || !r.um || solo_spazi(*r.um) || r.qty == 0) continue;
            out.push_back({r.codice.value_or(""), r.descrizione, *r.um, format_numero_it(r.qty)});
        }
    }
    return out;
}

Result<std::string> build_relazione_materiali_docx(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome, translate(lingua, "stampa.mat.titolo"),
                          lingua);
    add_riga_docx(doc, std::string(translate(lingua, "stampa.mat.premessa")), 18);
    std::vector<std::vector<std::string>> righe;
    for (MaterialeImpiegato& m : collect_materiali(dati))
        righe.push_back(
            {std::move(m.codice), std::move(m.materiale), std::move(m.um), std::move(m.quantita)});
    // An empty list still prints a table, with the notice in the description column. The PDF
    // report adds no such row: its closing count then reads 0.
    if (righe.empty())
        righe.push_back({"", std::string(translate(lingua, "stampa.mat.nessunaVoce")), "", ""});
    append_table(doc, make_tabella_docx({1200, 5400, 900, 1500}, intestazioni(lingua),
                                        {false, false, false, true}, righe));
    add_riga_docx(doc, std::string(translate(lingua, "stampa.mat.chiusura")), 16);
    add_firme_docx(doc, dati.intestazione, lingua);
    return pack_documento_docx(doc, "generazione relazione materiali: ");
}

TabellaReport make_relazione_materiali_report(const DatiProgetto& dati) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    TabellaReport report;
    report.title = std::string(translate(lingua, "stampa.mat.titolo"));
    report.subtitle = std::string(translate(lingua, "stampa.mat.premessa"));
    report.intestazione = dati.intestazione;
    report.fallback = dati.nome;
    report.headers = intestazioni(lingua);
    // Millimetres, 175 in all (24 + 103 + 18 + 30). Column 1, counted from 0, is the description,
    // the widest one and the one that wraps.
    report.widths = {24, 103, 18, 30};
    report.right_aligned = {false, false, false, true};
    report.wrap_column = 1;
    for (MaterialeImpiegato& m : collect_materiali(dati))
        report.rows.push_back(
            {std::move(m.codice), std::move(m.materiale), std::move(m.um), std::move(m.quantita)});
    // Must follow the loop, since it counts the rows just added: three materials print "3", in
    // bold.
    report.totali.push_back({std::string(translate(lingua, "stampa.mat.totVoci")),
                             std::to_string(report.rows.size()), true});
    report.firme = true;
    return report;
}

Status export_relazione_materiali_docx(sqlite3* conn, std::string_view project_id,
                                       const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const std::string bytes = TRY(build_relazione_materiali_docx(dati));
    TRY(write_output_file(out_path, bytes));
    register_documento_emesso(conn, project_id, std::nullopt, kTipo, out_path);
    return {};
}

Status export_relazione_materiali_pdf(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    TRY(render_tabella_pdf(make_relazione_materiali_report(dati), out_path));
    register_documento_emesso(conn, project_id, std::nullopt, kTipo, out_path);
    return {};
}

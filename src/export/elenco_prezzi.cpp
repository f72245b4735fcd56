/*
 * Reduces the priced rows of the project's bills to one row per distinct item and prints them as a
 * four-column table, in PDF or in Word. Both documents take their rows from the same selection, so
 * they agree on content and order. The selection hands out pointers into the loaded project data,
 * which has to outlive the filling of the table. The Word document is built in memory first and
 * then written.
 */
#include "export/elenco_prezzi.h"

#include <charconv>
#include <string>
#include <unordered_set>

#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/tabella.h"

namespace {

// Without a precision, to_chars writes the fewest digits that read back to the same double, so
// different prices never share a text: 12.50 becomes "12.5". A failed conversion yields an empty
// text.
std::string shortest(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

std::vector<const RigaStampa*> select_voci_elenco(const DatiProgetto& dati) {
    std::vector<const RigaStampa*> voci;
    std::unordered_set<std::string> seen;
    for (const ComputoStampa& computo : dati.computi) {
        for (const RigaStampa& riga : computo.righe) {
            // Code A1, description Scavo, unit m3 and price 12.5 give "A1|Scavo|m3|12.5"; the same
            // item at 13 gets its own key and stays a separate entry.
            std::string key = riga.codice.value_or("");
            key += '|';
            key += riga.descrizione;
            key += '|';
            key += riga.um.value_or("");
            key += '|';
            key += shortest(riga.prezzo_unitario);
            // insert reports true just for a key not yet in the set, so the first occurrence is
            // kept. The pointer refers to the row inside dati, not to a copy, and dangles once
            // dati is gone.
            if (seen.insert(std::move(key)).second) voci.push_back(&riga);
        }
    }
    return voci;
}

Status export_elenco_prezzi_pdf(sqlite3* conn, std::string_view project_id,
                                const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const Lingua lang = parse_lingua(dati.intestazione.lingua);
    TabellaReport report;
    report.title = std::string(translate(lang, "stampa.cmd.elencoPrezzi"));
    report.intestazione = dati.intestazione;
    report.fallback = dati.nome;
    report.headers = {std::string(translate(lang, "doc.col.codice")),
                      std::string(translate(lang, "doc.col.descrizione")),
                      std::string(translate(lang, "doc.col.um")),
                      std::string(translate(lang, "stampa.cmd.h.prezzoUnit"))};
    // Widths, alignment flags and row cells follow the order of the headers, so a new column has
    // to be added to all four.
    report.widths = {24, 105, 16, 30};
    report.right_aligned = {false, false, false, true};
    report.wrap_column = 1;
    for (const RigaStampa* r : select_voci_elenco(dati))
        report.rows.push_back({r->codice.value_or(""), r->descrizione, r->um.value_or(""),
                               format_cifra(Lingua::It, Cifra::prezzo, r->prezzo_unitario)});
    return render_tabella_pdf(report, out_path);
}

Result<std::string> build_elenco_prezzi_docx(const DatiProgetto& dati) {
    const Lingua lang = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome, translate(lang, "doc.elencoPrezzi"),
                          lang);
    DocxTable table;
    table.grid = {1400, 5600, 800, 1700};
    DocxRow heading;
    heading.cells = {make_cella_docx(translate(lang, "doc.col.codice"), true, false),
                     make_cella_docx(translate(lang, "doc.col.descrizione"), true, false),
                     make_cella_docx(translate(lang, "doc.col.um"), true, false),
                     make_cella_docx(translate(lang, "ana.tot.prezzo"), true, true)};
    table.rows.push_back(std::move(heading));
    for (const RigaStampa* r : select_voci_elenco(dati)) {
        DocxRow row;
        row.cells = {
            make_cella_docx(r->codice.value_or(""), false, false),
            make_cella_docx(r->descrizione, false, false),
            make_cella_docx(r->um.value_or(""), false, false),
            make_cella_docx(format_cifra(lang, Cifra::prezzo, r->prezzo_unitario), false, true)};
        table.rows.push_back(std::move(row));
    }
    append_table(doc, std::move(table));
    return pack_documento_docx(doc, "generazione elenco prezzi: ");
}

Status export_elenco_prezzi_docx(sqlite3* conn, std::string_view project_id,
                                 const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    // A failure to load or build returns before the write, so out_path is not touched.
    const std::string bytes = TRY(build_elenco_prezzi_docx(dati));
    return write_output_file(out_path, bytes);
}

/*
 * Turns the computed sharing of one expense into a table report for the PDF or into a Word file.
 * `load_riparto_doc` gathers the calculation, the resolution and the project's header into one
 * `DatiRipartoDoc`, and the two builders work from that alone, without the database. Both take
 * their cells, criterion line and notes from the same helpers, so the two formats differ in layout
 * and not in content. Each export loads, builds, writes and then records, and a failure before the
 * recording ends it there.
 */
#include "export/riparto.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "db/rows.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "text/white_space.h"

namespace {

// The issued document's kind in the register: fixed, never translated.
constexpr std::string_view kTipoRiparto = "Riparto della spesa";

// Text made of white space alone counts as missing, so a title or resolution of a few blanks
// leaves no empty label in the documents.
bool blank(std::string_view text) {
    return trim_white_space(text).empty();
}

std::string tr(Lingua lingua, std::string_view key) {
    return std::string(translate(lingua, key));
}

// The rounding note when a share took a leftover cent, each warning, the closing note.
std::vector<std::string> note_riparto(const CalcoloRiparto& c, Lingua lingua) {
    std::vector<std::string> note;
    // This tests the same flag that puts the star on a base in `celle_quota`, so the note
    // explaining the star appears exactly when a starred row does.
    if (std::any_of(c.quote.begin(), c.quote.end(),
                    [](const QuotaRiparto& q) { return q.arrotondata; }))
        note.push_back(tr(lingua, "stampa.rip.arrotondamento"));
    // The warnings arrive as translation keys, not as finished sentences.
    for (const std::string& avviso : c.avvisi) note.push_back(tr(lingua, avviso));
    note.push_back(tr(lingua, "stampa.rip.chiusa"));
    return note;
}

// The four cells of a share: name, owner, base (starred when it took a leftover cent), amount.
std::vector<std::string> celle_quota(const QuotaRiparto& q, Lingua lingua) {
    return {q.nome, q.proprietario, format_quantita(lingua, q.base) + (q.arrotondata ? " *" : ""),
            format_importo(lingua, q.importo)};
}

std::string etichetta_criterio(const CalcoloRiparto& c, Lingua lingua) {
    return tr(lingua, "stampa.rip.criterio") + ": " + tr(lingua, c.criterio_chiave) + " (" +
           c.norma + ")";
}

// Reads by position: column 0 is the project and column 1 the resolution, so the SELECT in
// `load_riparto_doc` must keep that order.
Result<std::pair<std::string, std::string>> progetto_e_delibera(const db::Row& row) {
    std::string project_id = TRY(db::get_text(row, 0));
    return std::pair{std::move(project_id), TRY(db::get_text(row, 1))};
}

}  // namespace

Result<DatiRipartoDoc> load_riparto_doc(sqlite3* conn, std::string_view riparto_id) {
    DatiRipartoDoc d;
    // One document computes one riparto: its statements are prepared for it alone, and its units
    // read afresh.
    db::StatementCache statements;
    db::ReadMemo memo;
    // The calculation comes first, so an id it refuses ends the load before the query below.
    d.calcolo = TRY(compute_riparto(conn, statements, memo, riparto_id));
    db::Statement select =
        TRY(db::Statement::prepare(conn, "SELECT project_id, delibera FROM riparti WHERE id=?1"));
    std::tie(d.project_id, d.delibera) =
        TRY(db::query_first(select, {riparto_id}, progetto_e_delibera));
    // Needs the `project_id` that the query just stored, so it cannot move above it.
    DatiProgetto progetto = TRY(load_computi_qe(conn, d.project_id));
    d.progetto = std::move(progetto.nome);
    d.intestazione = std::move(progetto.intestazione);
    return d;
}

TabellaReport make_riparto_report(const DatiRipartoDoc& d) {
    const Lingua lingua = parse_lingua(d.intestazione.lingua);
    const CalcoloRiparto& c = d.calcolo;
    std::string paragrafo = etichetta_criterio(c, lingua) + ".";
    if (!blank(d.delibera))
        paragrafo += " " + tr(lingua, "stampa.rip.delibera") + ": " + d.delibera + ".";
    paragrafo +=
        " " + tr(lingua, "stampa.rip.spesa") + ": " + format_importo(lingua, c.spesa) + ".";
    // The title goes in front last, once the rest is complete, giving "Title — criterion
    // (article). Resolution. Expense."; without a title the paragraph starts at the criterion.
    if (!blank(c.titolo)) paragrafo = c.titolo + " \u2014 " + paragrafo;

    TabellaReport report;
    report.title = tr(lingua, "stampa.rip.titolo");
    report.subtitle = std::move(paragrafo);
    report.intestazione = d.intestazione;
    report.fallback = d.progetto;
    // Headers, widths, alignments and the cells of `celle_quota` match by position, so a new
    // column has to be added to all four, and to the Word table as well.
    report.headers = translate_all(lingua, {"stampa.rip.colUnita", "stampa.rip.colProprietario",
                                            "stampa.rip.colBase", "doc.col.importo"});
    report.widths = {40, 55, 30, 32};
    report.right_aligned = {false, false, true, true};
    // Counted from zero, this is the owner's column, the widest of the four.
    report.wrap_column = 1;
    for (const QuotaRiparto& q : c.quote) report.rows.push_back(celle_quota(q, lingua));
    // The total is the calculation's own `totale`; it is neither summed again from the printed
    // shares nor replaced by `spesa`.
    report.totali.push_back(
        {tr(lingua, "stampa.tot.totale"), format_importo(lingua, c.totale), true});
    report.note = note_riparto(c, lingua);
    return report;
}

Result<std::string> build_riparto_docx(const DatiRipartoDoc& d) {
    const Lingua lingua = parse_lingua(d.intestazione.lingua);
    const CalcoloRiparto& c = d.calcolo;
    DocxDocument doc;
    add_intestazione_docx(doc, d.intestazione, d.progetto, tr(lingua, "stampa.rip.titolo"), lingua);
    if (!blank(c.titolo)) add_riga_docx(doc, c.titolo, 22, true);
    add_riga_docx(doc, etichetta_criterio(c, lingua), 18);
    if (!blank(d.delibera))
        add_riga_docx(doc, tr(lingua, "stampa.rip.delibera") + ": " + d.delibera, 18);
    add_riga_docx(doc, tr(lingua, "stampa.rip.spesa") + ": " + format_importo(lingua, c.spesa), 18);
    add_vuota_docx(doc);

    std::vector<std::vector<std::string>> righe;
    for (const QuotaRiparto& q : c.quote) righe.push_back(celle_quota(q, lingua));
    DocxTable table = make_tabella_docx(
        {2400, 3400, 1600, 1800},
        translate_all(lingua, {"stampa.rip.colUnita", "stampa.rip.colProprietario",
                               "stampa.rip.colBase", "doc.col.importo"}),
        {false, false, true, true}, righe);
    // The totals row is added by hand after the table is made. It needs four cells like the rows
    // above it, so two empty ones fill the owner and base columns.
    DocxRow totale;
    totale.cells = {make_cella_docx(tr(lingua, "stampa.tot.totale"), true, false),
                    make_cella_docx("", true, false), make_cella_docx("", true, true),
                    make_cella_docx(format_importo(lingua, c.totale), true, true)};
    table.rows.push_back(std::move(totale));
    append_table(doc, std::move(table));
    add_vuota_docx(doc);

    for (const std::string& nota : note_riparto(c, lingua)) add_docx_testo_righe(doc, nota, 16);
    add_firme_docx(doc, d.intestazione, lingua);
    return pack_documento_docx(doc, "generazione riparto: ");
}

Status export_riparto_pdf(sqlite3* conn, std::string_view riparto_id,
                          const std::filesystem::path& out_path) {
    const DatiRipartoDoc d = TRY(load_riparto_doc(conn, riparto_id));
    TRY(render_tabella_pdf(make_riparto_report(d), out_path));
    register_documento_emesso(conn, d.project_id, std::nullopt, kTipoRiparto, out_path);
    return {};
}

Status export_riparto_docx(sqlite3* conn, std::string_view riparto_id,
                           const std::filesystem::path& out_path) {
    const DatiRipartoDoc d = TRY(load_riparto_doc(conn, riparto_id));
    // The bytes are complete before the output path is touched, so a failed build writes nothing
    // there.
    const std::string bytes = TRY(build_riparto_docx(d));
    TRY(write_output_file(out_path, bytes));
    register_documento_emesso(conn, d.project_id, std::nullopt, kTipoRiparto, out_path);
    return {};
}

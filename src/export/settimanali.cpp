/*
 * Reads one weekly list from the database and prints it as a PDF/A table or as a Word document.
 * Both writers start from `load_lista_settimanale`, take the language from the header it builds,
 * and fill their rows through the same cell helpers, so kinds, day values and totals read alike in
 * the two files. The layouts differ: the PDF joins kind and name in its first column, while Word
 * gives the kind its own column and also carries the note. A failed load returns before any output
 * starts.
 */
#include "export/settimanali.h"

#include <array>
#include <utility>

#include "db/load.h"
#include "db/readers.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/tabella.h"
#include "text/white_space.h"

namespace {

constexpr std::array<const char*, 7> kGiorni = {
    "stampa.giorno.lun", "stampa.giorno.mar", "stampa.giorno.mer", "stampa.giorno.gio",
    "stampa.giorno.ven", "stampa.giorno.sab", "stampa.giorno.dom"};

// The PDF widths in mm (175 in all; a day holds "1.234,50" whole at 6 pt) and the Word grid in
// twentieths of a point.
const std::vector<double> kLarghezzePdf = {28, 19, 33, 11, 11, 11, 11, 11, 11, 11, 18};
// One flag for each width above: three texts, seven days and the total make 11, the count
// `intestazioni` gives without a kind. A new column has to be added to widths, flags, headings and
// row cells together, since they are matched by position alone.
const std::vector<bool> kDestraPdf = {false, false, false, true, true, true,
                                      true,  true,  true,  true, true};
// Twelve entries, because the kind stands alone in front: 1100 for it, 2100, 1300 and 2100 for the
// texts, 7 × 620 for the days, 1000 for the total.
const std::vector<unsigned> kGrigliaDocx = {1100, 2100, 1300, 2100, 620, 620,
                                            620,  620,  620,  620,  620, 1000};
const std::vector<bool> kDestraDocx = {false, false, false, false, true, true,
                                       true,  true,  true,  true,  true, true};

// Run sizes count half points.
constexpr unsigned kRiferimento = 18;  // 9 pt
constexpr unsigned kSettimana = 22;    // 11 pt
constexpr unsigned kNota = 20;         // 10 pt

// The order of this array decides which day column a quantity lands in, so it must stay in step
// with `kGiorni`.
std::array<double, 7> valori(const RigaSettimanale& r) {
    return {r.g1, r.g2, r.g3, r.g4, r.g5, r.g6, r.g7};
}

// A day cell: empty for a day without hours or quantity, else the quantity with its own
// decimals, the same in the PDF and the Word file.
std::string cella_giorno(double v, Lingua lingua) {
    return v == 0 ? std::string() : format_quantita(lingua, v);
}

// A null `tipo` leaves the kind heading out: 3 texts + 7 days + total = 11 for the PDF. With a key
// the kind goes first and makes 12 for Word.
std::vector<std::string> intestazioni(Lingua lingua, const char* tipo) {
    std::vector<std::string> out;
    if (tipo != nullptr) out.emplace_back(translate(lingua, tipo));
    for (const char* key : {"stampa.lista.col.nominativo", "stampa.lista.col.qualifica",
                            "stampa.lista.col.lavorazione"})
        out.emplace_back(translate(lingua, key));
    for (const char* key : kGiorni) out.emplace_back(translate(lingua, key));
    out.emplace_back(translate(lingua, "doc.col.totale"));
    return out;
}

// One paragraph at `size` holding `text` with its line feeds kept as line breaks.
DocxParagraph paragrafo_righe(std::string_view text, unsigned size) {
    DocxRun run;
    run.size = size;
    // Two line feeds in a row give two breaks, so blank lines inside the text survive. On the last
    // piece `lf` is npos and substr takes all that is left; the exit must come before
    // remove_prefix, because npos + 1 wraps to 0 and the loop would never end.
    for (;;) {
        const std::size_t lf = text.find('\n');
        append_text(run, std::string(text.substr(0, lf)));
        if (lf == std::string_view::npos) break;
        append_break(run);
        text.remove_prefix(lf + 1);
    }
    return docx_paragraph(std::move(run));
}

}  // namespace

Result<std::vector<RigaSettimanale>> load_righe_settimanali(sqlite3* conn,
                                                            std::string_view lista_id) {
    // Built once, on the first call. The column list and the reader passed below belong together:
    // a change to one needs the other.
    static const std::string sql = "SELECT " + std::string(db::RIGA_SETTIMANALE_COLUMNS) +
                                   " FROM liste_settimanali_righe WHERE lista_id=?1 ORDER BY "
                                   "posizione";
    return db::query_all(conn, sql, {lista_id}, db::read_riga_settimanale);
}

Result<DatiListaSettimanale> load_lista_settimanale(sqlite3* conn, std::string_view lista_id) {
    db::Statement lista_stmt = TRY(db::Statement::prepare(
        conn, "SELECT id, project_id, data_inizio, note FROM liste_settimanali WHERE id=?1"));
    const db::Param id(lista_id);
    const ListaSettimanale lista = TRY(db::query_lista_settimanale(lista_stmt, {&id, 1}));
    DatiListaSettimanale dati;
    dati.project = TRY(load_project(conn, lista.project_id));
    dati.data_inizio = lista.data_inizio;
    dati.note = lista.note;
    dati.righe = TRY(load_righe_settimanali(conn, lista_id));
    // Needs the project loaded above. It is the one step here without TRY, so it hands no error
    // back to the caller.
    dati.intestazione = build_intestazione_documento(conn, dati.project);
    return dati;
}

std::string label_tipo_settimanale(std::string_view tipo, Lingua lingua) {
    if (tipo == "provvista") return std::string(translate(lingua, "sett.tipo.provvista"));
    if (tipo == "nolo") return std::string(translate(lingua, "sett.tipo.nolo"));
    return std::string(translate(lingua, "sett.tipo.operaio"));
}

std::string format_totale_riga_settimanale(const RigaSettimanale& riga, Lingua lingua) {
    double somma = 0;
    // The stored values are summed unrounded and only the sum is rounded: three days of 0.3334
    // hours make 1.0002, which rounds to 1 and takes the singular, where adding rounded days would
    // give 0.999.
    for (const double v : valori(riga)) somma += v;
    const std::string testo = format_quantita(lingua, somma);
    // A supply returns before the hours wording, with its unit as stored, untranslated. The
    // literal must match the one in `label_tipo_settimanale`, or a line could be labelled as a
    // supply and totalled in hours.
    if (riga.tipo == "provvista") return testo + " " + std::string(trim_white_space(riga.um));
    // The hours as printed (three decimals at most) choose the form: "1 ora", "7,5 ore".
    return translate_plural_cifra(lingua, "stampa.lista.ore", arrotonda_quantita(somma), testo);
}

Status write_lista_settimanale_pdf(sqlite3* conn, std::string_view lista_id,
                                   const std::filesystem::path& out_path) {
    DatiListaSettimanale dati = TRY(load_lista_settimanale(conn, lista_id));
    // Taken before the header is moved into the report; `dati.intestazione` must not be read after
    // that move.
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    TabellaReport report;
    report.title = translate(lingua, "stampa.lista.titolo");
    report.subtitle = translate_fmt(lingua, "stampa.lista.sottotitolo",
                                    {format_data_it(std::string_view(dati.data_inizio))});
    report.intestazione = std::move(dati.intestazione);
    report.fallback = dati.project.name;
    report.headers = intestazioni(lingua, nullptr);
    report.widths = kLarghezzePdf;
    report.right_aligned = kDestraPdf;
    // Column 0 is the one holding kind and name joined.
    report.wrap_column = 0;
    report.firme = true;
    for (const RigaSettimanale& r : dati.righe) {
        // The reference is good for this pass only: the next emplace_back may reallocate the rows.
        std::vector<std::string>& cells = report.rows.emplace_back();
        cells.push_back(label_tipo_settimanale(r.tipo, lingua) + " \u2014 " + r.nominativo);
        cells.push_back(r.qualifica);
        cells.push_back(r.lavorazione);
        for (const double v : valori(r)) cells.push_back(cella_giorno(v, lingua));
        cells.push_back(format_totale_riga_settimanale(r, lingua));
    }
    return render_tabella_pdf(report, out_path);
}

Status export_lista_settimanale_docx(sqlite3* conn, std::string_view lista_id,
                                     const std::filesystem::path& out_path) {
    const DatiListaSettimanale dati = TRY(load_lista_settimanale(conn, lista_id));
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.project.name,
                          translate(lingua, "stampa.lista.titolo"), lingua);
    DocxRun riferimento =
        docx_run(std::string(translate(lingua, "stampa.lista.riferimento")), kRiferimento);
    riferimento.italic = true;
    append_paragraph(doc, docx_paragraph(std::move(riferimento)));
    add_riga_docx(doc,
                  translate_fmt(lingua, "elab.settimana",
                                {format_data_it(std::string_view(dati.data_inizio))}),
                  kSettimana, true);
    add_vuota_docx(doc);

    std::vector<std::vector<std::string>> righe;
    for (const RigaSettimanale& r : dati.righe) {
        std::vector<std::string>& cells = righe.emplace_back();
        cells.push_back(label_tipo_settimanale(r.tipo, lingua));
        cells.push_back(r.nominativo);
        cells.push_back(r.qualifica);
        cells.push_back(r.lavorazione);
        for (const double v : valori(r)) cells.push_back(cella_giorno(v, lingua));
        cells.push_back(format_totale_riga_settimanale(r, lingua));
    }
    // A week without lines still gets one row, with a single cell saying so. From here `righe` is
    // never empty, which is why the bold step below tests `dati.righe` instead.
    if (righe.empty())
        righe.push_back({std::string(translate(lingua, "stampa.lista.nessunaAnnotazione"))});
    // Row 0 of the finished table is the headings, so line n of `righe` sits at row n + 1; the
    // loop below starts at 1 and reads `righe[i - 1]` for that reason.
    DocxTable tabella = make_tabella_docx(kGrigliaDocx, intestazioni(lingua, "stampa.col.tipo"),
                                          kDestraDocx, righe);
    // The total is the figure the contractor signs for: bold, unlike the day cells.
    if (!dati.righe.empty())
        for (std::size_t i = 1; i < tabella.rows.size(); ++i)
            tabella.rows[i].cells.back() = make_cella_docx(righe[i - 1].back(), true, true);
    append_table(doc, std::move(tabella));

    // A note of white space alone adds neither the paragraph nor the blank line before it.
    const std::string_view nota = trim_white_space(dati.note);
    if (!nota.empty()) {
        add_vuota_docx(doc);
        append_paragraph(doc, paragrafo_righe(nota, kNota));
    }
    add_vuota_docx(doc);
    add_firme_docx(doc, dati.intestazione, lingua);
    // The whole document is packed in memory first, so a packing error leaves before the target is
    // touched.
    const std::string bytes = TRY(pack_documento_docx(doc, "generazione lista settimanale: "));
    return write_output_file(out_path, bytes);
}

/*
 * Works out which of the documents listed in `ELABORATI_ART22` a project has, and exports the
 * answer as a Word or PDF table. `compute_elenco_elaborati` judges each entry by counting rows in
 * the database and yields dictionary keys; `translate_elenco_elaborati` replaces those keys with
 * text in the wanted language. The two exports share these steps and the row layout, then record
 * the written file under the same kind, `kTipo`. Builders print the entries as they receive them,
 * so translation has to come first.
 */
#include "export/elenco_elaborati.h"

#include <optional>

#include "db/rows.h"
#include "db/sqlite.h"
#include "export/docx_blocchi.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/tabella.h"

namespace {

constexpr std::string_view kTipo = "Elenco degli elaborati";

// Every counted table exists in every database the program opens: a failing count means a
// broken database and is reported, never read as "nothing there".
Result<std::int64_t> conta(sqlite3* conn, std::string_view sql, std::string_view project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    // A COUNT yields one row even when nothing matches, so the fallback to 0 is only for an empty
    // answer.
    const std::optional<std::int64_t> n = TRY(db::query_opt_int(stmt, project_id));
    return n.value_or(0);
}

// Joins the titles in report order, as in "Relazione generale · Relazione tecnica". The limit of
// 12 shortens this note only; the number of reports is counted separately. No reports give an
// empty text.
Result<std::string> titoli_relazioni(sqlite3* conn, std::string_view project_id) {
    const std::vector<std::string> titoli = TRY(db::query_all(
        conn, "SELECT titolo FROM relazioni WHERE project_id=?1 ORDER BY posizione LIMIT 12",
        {project_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    std::string out;
    for (const std::string& t : titoli) {
        if (!out.empty()) out += " \u00b7 ";
        out += t;
    }
    return out;
}

// Answers a dictionary key, or nothing when both kinds of report exist. The keys start with
// "elab22.", which is how `translate_elenco_elaborati` tells them from report titles. The views
// point at literals, so they outlive the call.
std::string_view nota_m(std::int64_t contratti, std::int64_t capitolati) {
    if (contratti > 0 && capitolati > 0) return "";
    if (contratti > 0) return "elab22.m.senzaCapitolato";
    if (capitolati > 0) return "elab22.m.senzaContratto";
    return "elab22.m.nessuno";
}

std::string testo_lettera(const std::string& lettera) {
    return lettera + ")";
}

// These four headings must stay in the order of the cells that both exports push: letter, name,
// state, note.
std::vector<std::string> intestazioni(Lingua lingua) {
    return translate_all(lingua, {"stampa.elab22.colLettera", "stampa.elab22.colNome",
                                  "stampa.elab22.colStato", "stampa.elab22.colNota"});
}

}  // namespace

Result<std::vector<VoceElencoElaborati>> compute_elenco_elaborati(sqlite3* conn,
                                                                  std::string_view project_id) {
    const std::int64_t relazioni =
        TRY(conta(conn, "SELECT COUNT(*) FROM relazioni WHERE project_id=?1", project_id));
    // There is no separate table for these: a report counts when its title contains the word, in
    // upper or lower case. One titled "Contratto e capitolato" counts here and in the next query,
    // and so satisfies letter m alone.
    const std::int64_t capitolati =
        TRY(conta(conn,
                  "SELECT COUNT(*) FROM relazioni WHERE project_id=?1 AND lower(titolo) LIKE "
                  "'%capitolato%'",
                  project_id));
    const std::int64_t contratti =
        TRY(conta(conn,
                  "SELECT COUNT(*) FROM relazioni WHERE project_id=?1 AND lower(titolo) LIKE "
                  "'%contratto%'",
                  project_id));
    const std::int64_t schede = TRY(
        conta(conn, "SELECT COUNT(*) FROM manutenzione_schede WHERE project_id=?1", project_id));
    const std::int64_t righe =
        TRY(conta(conn,
                  "SELECT COUNT(*) FROM righe_computo r JOIN computi c ON c.id=r.computo_id "
                  "WHERE c.project_id=?1",
                  project_id));
    // Rows whose `incidenza_mdo` is NULL or zero fall out, because NULL > 0 is not true in SQL.
    const std::int64_t righe_mdo =
        TRY(conta(conn,
                  "SELECT COUNT(*) FROM righe_computo r JOIN computi c ON c.id=r.computo_id "
                  "WHERE c.project_id=?1 AND r.incidenza_mdo > 0",
                  project_id));
    const std::int64_t somme =
        TRY(conta(conn, "SELECT COUNT(*) FROM qe_somme WHERE project_id=?1", project_id));
    // A schedule row without a duration is not counted, so rows that have yet to be given one do
    // not make the entry present.
    const std::int64_t crono =
        TRY(conta(conn,
                  "SELECT COUNT(*) FROM crono_righe cr JOIN computi c ON c.id=cr.computo_id "
                  "WHERE c.project_id=?1 AND cr.durata_gg IS NOT NULL",
                  project_id));
    const std::string titoli = TRY(titoli_relazioni(conn, project_id));

    std::vector<VoceElencoElaborati> out;
    out.reserve(ELABORATI_ART22.size());
    for (const ElaboratoArt22& e : ELABORATI_ART22) {
        const std::string_view l = e.lettera;
        // Starts at 0 for every entry: a letter that no branch below handles is reported as
        // missing if it is producible.
        std::int64_t misura = 0;
        std::string nota;
        if (l == "a" || l == "b") {
            misura = relazioni;
            nota = titoli;
        } else if (l == "e") {
            misura = schede;
        } else if (l == "g") {
            misura = righe_mdo;
        } else if (l == "h") {
            misura = crono;
        } else if (l == "i" || l == "l") {
            // Either source is enough: no estimate rows and one `qe_somme` row give 1, hence
            // present.
            misura = righe + somme;
        } else if (l == "m") {
            // Both are required. Two contracts without a specification give 0, not 2, and the note
            // names what is lacking.
            misura = contratti > 0 && capitolati > 0 ? 1 : 0;
            nota = nota_m(contratti, capitolati);
        } else if (l == "p") {
            // Measured by the same maintenance records as letter e, but with a note explaining the
            // gap when there are none.
            misura = schede;
            if (schede == 0) nota = "elab22.p.senzaManutenzione";
        }
        // Not being producible wins over the count: such an entry is marked as outside the scope
        // even if `misura` is above zero.
        const char* stato = !e.producibile ? "stampa.elab22.fuori"
                            : misura > 0   ? "stampa.elab22.presente"
                                           : "stampa.elab22.manca";
        out.push_back({e.lettera, e.chiave, stato, std::move(nota)});
    }
    return out;
}

Result<std::vector<VoceElencoElaborati>> translate_elenco_elaborati(sqlite3* conn,
                                                                    std::string_view project_id,
                                                                    Lingua lingua) {
    std::vector<VoceElencoElaborati> voci = TRY(compute_elenco_elaborati(conn, project_id));
    for (VoceElencoElaborati& v : voci) {
        // Overwrites the key with its text, so an entry can be translated only once; another
        // language needs a fresh computation.
        v.chiave = std::string(translate(lingua, v.chiave));
        v.stato = std::string(translate(lingua, v.stato));
        // Only the note keys are translated: report titles stay as the user wrote them.
        if (v.nota.size() >= 7 && v.nota.starts_with("elab22."))
            v.nota = std::string(translate(lingua, v.nota));
    }
    return voci;
}

// Expects entries already translated into the language of `dati`; only the headings and fixed
// texts are looked up here.
Result<std::string> build_elenco_elaborati_docx(const DatiProgetto& dati,
                                                const std::vector<VoceElencoElaborati>& voci) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome,
                          translate(lingua, "stampa.elab22.titolo"), lingua);
    // Sizes are in half-points: 18 is 9 pt, and the closing text's 16 is 8 pt.
    add_riga_docx(doc, std::string(translate(lingua, "stampa.elab22.premessa")), 18);
    add_vuota_docx(doc);
    std::vector<std::vector<std::string>> righe;
    for (const VoceElencoElaborati& v : voci)
        righe.push_back({testo_lettera(v.lettera), v.chiave, v.stato, v.nota});
    // No flags are passed, so all columns are left-justified. Row 0 of the table is the heading,
    // which is why the loop below starts at 1 and takes the letter from `righe[i - 1]`.
    DocxTable table = make_tabella_docx({700, 3800, 1500, 3200}, intestazioni(lingua), {}, righe);
    // The letter is what the reader looks the item up by: bold like the headings.
    for (std::size_t i = 1; i < table.rows.size(); ++i)
        table.rows[i].cells[0] = make_cella_docx(righe[i - 1][0], true, false);
    append_table(doc, std::move(table));
    add_vuota_docx(doc);
    add_docx_testo_righe(doc, translate(lingua, "stampa.elab22.chiusa"), 16);
    add_firme_docx(doc, dati.intestazione, lingua);
    return pack_documento_docx(doc, "generazione elenco elaborati: ");
}

Status export_elenco_elaborati_docx(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    // The language comes from the same header that the builder reads, so entries and headings
    // agree.
    const auto voci = TRY(translate_elenco_elaborati(conn, project_id, lingua));
    const std::string bytes = TRY(build_elenco_elaborati_docx(dati, voci));
    TRY(write_output_file(out_path, bytes));
    // Registered only after the write has succeeded: an export that fails earlier leaves no entry
    // for a file that was not produced.
    register_documento_emesso(conn, project_id, std::nullopt, kTipo, out_path);
    return {};
}

Status export_elenco_elaborati_pdf(sqlite3* conn, std::string_view project_id,
                                   const std::filesystem::path& out_path) {
    const DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    const auto voci = TRY(translate_elenco_elaborati(conn, project_id, lingua));
    TabellaReport report;
    report.title = std::string(translate(lingua, "stampa.elab22.titolo"));
    report.subtitle = std::string(translate(lingua, "stampa.elab22.premessa"));
    report.intestazione = dati.intestazione;
    report.fallback = dati.nome;
    report.headers = intestazioni(lingua);
    // One width per heading, 175 in all; the name gets the largest share and is also the column
    // chosen for wrapping.
    report.widths = {14, 76, 26, 59};
    report.right_aligned = {false, false, false, false};
    report.wrap_column = 1;
    for (const VoceElencoElaborati& v : voci)
        report.rows.push_back({testo_lettera(v.lettera), v.chiave, v.stato, v.nota});
    TRY(render_tabella_pdf(report, out_path));
    // As in the Word export, this comes after the file is written, and a rendering failure returns
    // before it.
    register_documento_emesso(conn, project_id, std::nullopt, kTipo, out_path);
    return {};
}

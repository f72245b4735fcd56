/*
 * Produces the justification of an offer as Word or PDF, from the project's bills of quantities
 * and the price analyses they use. Both exports load the same data, build the content, write the
 * file and then register it as issued. The two builders give the same parts in the same order:
 * introduction, fixed text, composition of the amount, explanations to fill in, list of analyses.
 * They share the helpers that compute and label the amounts and number the analyses, so a change
 * there reaches both formats.
 */
#include "export/giustificativi.h"

#include <optional>
#include <utility>

#include "db/rows.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

namespace {

// The kind under which both formats are registered; it stays Italian whatever the document
// language.
constexpr std::string_view kTipo = "Giustificazioni dell'offerta";
// The keys of the explanations left to fill in by hand, in print order. Both builders loop over
// this array, so a key added here appears in both documents.
constexpr const char* kSpiegazioni[] = {"stampa.giu.c3.a", "stampa.giu.c3.b", "stampa.giu.c3.c"};

std::string testo(Lingua lingua, std::string_view key) {
    return std::string(translate(lingua, key));
}

// The four labelled amounts, in print order: works, safety, subject to discount, labour.
std::vector<std::pair<std::string, std::string>> righe_composizione(const DatiProgetto& dati,
                                                                    Lingua lingua) {
    // The amounts are computed afresh on each call and not kept in `dati`. The order of the pairs
    // matters: the Word builder picks out the third one by its index.
    const ComposizioneOfferta c = compute_composizione_offerta(dati);
    return {
        {testo(lingua, "stampa.tot.importoComplessivoLavori"), format_importo(lingua, c.lavori)},
        {testo(lingua, "stampa.giu.comp.sicurezza"), format_importo(lingua, c.sicurezza)},
        {testo(lingua, "stampa.giu.comp.soggetto"), format_importo(lingua, c.soggetto_a_ribasso)},
        {testo(lingua, "stampa.giu.comp.manodopera"), format_importo(lingua, c.manodopera)},
    };
}

// Turns the zero-based index into a number starting at 1: index 0 and "Scavo" give "1. Scavo".
std::string voce_analisi(std::size_t i, const std::string& nome) {
    return std::to_string(i + 1) + ". " + nome;
}

// Loads what both exports need; the first load that fails returns its error, so no document is
// built from half the data.
Result<std::pair<DatiProgetto, std::vector<std::string>>> carica(sqlite3* conn,
                                                                 std::string_view project_id) {
    DatiProgetto dati = TRY(load_computi_qe(conn, project_id));
    std::vector<std::string> analisi = TRY(load_analisi_collegate(conn, project_id));
    return std::pair{std::move(dati), std::move(analisi)};
}

}  // namespace

// Adds up the rows of all the project's bills. A safety row of 200 and a works row of 1000 whose
// labour share comes to 300 give works 1200, safety 200, labour 300 and 1000 subject to discount.
// A project without rows gives four zeros.
ComposizioneOfferta compute_composizione_offerta(const DatiProgetto& dati) {
    double lavori = 0;
    double sicurezza = 0;
    double manodopera = 0;
    for (const ComputoStampa& computo : dati.computi) {
        for (const RigaStampa& r : computo.righe) {
            const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
            // Safety rows are part of the works total too; that is why they are subtracted again
            // below to get the amount subject to discount.
            lavori += importo;
            // Labour is taken from the other rows alone, so the labour share stored on a safety
            // row has no effect.
            if (r.sicurezza)
                sicurezza += importo;
            else
                manodopera += calc_importo_pct(importo, r.incidenza_mdo);
        }
    }
    ComposizioneOfferta c;
    // Rounding happens once, on the finished sums, so no rounding of partial sums builds up over
    // many rows.
    c.lavori = round_importo(lavori, 2);
    c.sicurezza = round_importo(sicurezza, 2);
    c.manodopera = round_importo(manodopera, 2);
    // Subtracts the amounts already rounded, so the printed figures agree with each other: 1200.10
    // less 200.05 is 1000.05. The second rounding removes the binary residue a subtraction of
    // doubles can leave.
    c.soggetto_a_ribasso = round_importo(c.lavori - c.sicurezza, 2);
    return c;
}

// Lists an analysis when a row of the project's bills uses a price item linked to it. Items with a
// null or empty analysis id are left out, and analyses that share a name give one entry. The
// result is empty when none is linked, which both builders answer with a sentence of their own.
Result<std::vector<std::string>> load_analisi_collegate(sqlite3* conn,
                                                        std::string_view project_id) {
    // The distinct analysis ids first, then their names: one lookup per analysis, not per row.
    return db::query_all(conn,
                         "SELECT DISTINCT a.nome FROM analisi a WHERE a.id IN ("
                         "SELECT vp.analisi_id FROM righe_computo r "
                         "JOIN computi c ON c.id=r.computo_id "
                         "JOIN voci_prezzo vp ON vp.id=r.voce_prezzo_id "
                         "WHERE c.project_id=?1 AND vp.analisi_id IS NOT NULL "
                         "AND vp.analisi_id <> '') ORDER BY a.nome COLLATE NOCASE",
                         {project_id}, [](const db::Row& row) { return db::get_text(row, 0); });
}

Result<std::string> build_giustificativi_docx(const DatiProgetto& dati,
                                              const std::vector<std::string>& analisi) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, dati.intestazione, dati.nome, translate(lingua, "stampa.giu.titolo"),
                          lingua);
    add_riga_docx(doc, testo(lingua, "stampa.giu.premessa"), 18);
    add_vuota_docx(doc);

    add_paragrafo_docx(doc, translate(lingua, "stampa.giu.c4.tit"));
    add_docx_testo_righe(doc, translate(lingua, "stampa.giu.c4.testo"), 18);
    add_vuota_docx(doc);

    add_paragrafo_docx(doc, translate(lingua, "stampa.giu.comp.tit"));
    const auto importi = righe_composizione(dati, lingua);
    // Index 2 is the amount subject to discount, the one field given a different flag. Reordering
    // `righe_composizione` would move that flag to another amount without any error.
    for (std::size_t i = 0; i < importi.size(); ++i)
        append_paragraph(doc, add_docx_campo(importi[i].first, importi[i].second, i == 2));
    add_vuota_docx(doc);
    add_docx_testo_righe(doc, translate(lingua, "stampa.giu.comp.nota"), 16);
    add_vuota_docx(doc);

    add_paragrafo_docx(doc, translate(lingua, "stampa.giu.c3.tit"));
    for (const char* key : kSpiegazioni) {
        add_riga_docx(doc, testo(lingua, key), 18, true);
        // A line of 60 underscores leaves room to write the explanation by hand; the PDF sections
        // use two lines of 44 instead.
        add_riga_docx(doc, std::string(60, '_'), 18);
        add_vuota_docx(doc);
    }

    add_paragrafo_docx(doc, translate(lingua, "stampa.giu.analisi.tit"));
    if (analisi.empty()) {
        add_docx_testo_righe(doc, translate(lingua, "stampa.giu.analisi.nessuna"), 18);
    } else {
        add_docx_testo_righe(doc, translate(lingua, "stampa.giu.analisi.nota"), 18);
        for (std::size_t i = 0; i < analisi.size(); ++i)
            add_riga_docx(doc, voce_analisi(i, analisi[i]), 18);
    }
    add_firme_docx(doc, dati.intestazione, lingua);
    return pack_documento_docx(doc, "generazione giustificativi: ");
}

// The PDF counterpart of `build_giustificativi_docx`: each part becomes a heading and one text, in
// which line feeds separate the lines. Wording or order changed in one builder must be changed in
// the other as well.
std::vector<SezioneTesto> make_giustificativi_sezioni(const DatiProgetto& dati,
                                                      const std::vector<std::string>& analisi) {
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    std::vector<SezioneTesto> sezioni;
    // The introduction has no heading of its own, hence the empty title.
    sezioni.push_back({"", testo(lingua, "stampa.giu.premessa")});
    sezioni.push_back({testo(lingua, "stampa.giu.c4.tit"), testo(lingua, "stampa.giu.c4.testo")});

    std::string composizione;
    for (const auto& [etichetta, importo] : righe_composizione(dati, lingua))
        composizione += etichetta + ": " + importo + "\n";
    // Each amount already ends with a line feed, so this one leaves a blank line before the note.
    composizione += "\n" + testo(lingua, "stampa.giu.comp.nota");
    sezioni.push_back({testo(lingua, "stampa.giu.comp.tit"), std::move(composizione)});

    const std::string linea(44, '_');
    std::string spiegazioni;
    for (const char* key : kSpiegazioni)
        spiegazioni += testo(lingua, key) + "\n" + linea + "\n" + linea + "\n\n";
    sezioni.push_back({testo(lingua, "stampa.giu.c3.tit"), std::move(spiegazioni)});

    std::string elenco;
    if (analisi.empty()) {
        elenco = testo(lingua, "stampa.giu.analisi.nessuna");
    } else {
        elenco = testo(lingua, "stampa.giu.analisi.nota") + "\n\n";
        for (std::size_t i = 0; i < analisi.size(); ++i)
            elenco += voce_analisi(i, analisi[i]) + "\n";
    }
    sezioni.push_back({testo(lingua, "stampa.giu.analisi.tit"), std::move(elenco)});
    return sezioni;
}

Status export_giustificativi_docx(sqlite3* conn, std::string_view project_id,
                                  const std::filesystem::path& out_path) {
    const auto [dati, analisi] = TRY(carica(conn, project_id));
    const std::string bytes = TRY(build_giustificativi_docx(dati, analisi));
    // Writing comes before registering: if the write fails, TRY returns here and no document is
    // registered for a file that was not produced.
    TRY(write_output_file(out_path, bytes));
    register_documento_emesso(conn, project_id, std::nullopt, kTipo, out_path);
    return {};
}

Status export_giustificativi_pdf(sqlite3* conn, std::string_view project_id,
                                 const std::filesystem::path& out_path) {
    const auto [dati, analisi] = TRY(carica(conn, project_id));
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    // The sections are built from the same `dati` that supplies the header and name, so headings,
    // amounts and title share one language. As in the Word export, a failed write returns before
    // the registration.
    TRY(write_text_sections_pdf(translate(lingua, "stampa.giu.titolo"), dati.intestazione,
                                dati.nome, make_giustificativi_sezioni(dati, analisi), out_path));
    register_documento_emesso(conn, project_id, std::nullopt, kTipo, out_path);
    return {};
}

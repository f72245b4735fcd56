/*
 * Two bills of quantities are read row by row and merged into one map of items, which holds the
 * sums of bill A and bill B side by side. The map is then turned into ready text cells, with a
 * difference for each item and for the totals. Both documents start from the same prepared data,
 * so the PDF and the Word file show the same figures and differ only in how the table is drawn.
 * Nothing is written to the output path until the loading has succeeded.
 */
#include "export/raffronto.h"

#include <map>

#include "db/load.h"
#include "db/ordering.h"
#include "db/rows.h"
#include "export/documento.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/tabella.h"
#include "text/white_space.h"

namespace {

// The PDF widths in mm (170 in all) and the Word widths in twentieths of a point (9,200).
const std::vector<double> kLarghezzePdf = {20, 46, 16, 16, 24, 24, 24};
const std::vector<unsigned> kLarghezzeDocx = {1100, 2600, 800, 800, 1300, 1300, 1300};
// One entry per column, in the order of `colonne` and of the cells pushed by
// `load_dati_raffronto`. A column added in one place must be added in all of them and in both
// width lists.
const std::vector<bool> kDestra = {false, false, true, true, true, true, true};
constexpr std::size_t kColonnaDescrizione = 1;

struct RigaBill {
    std::string codice;
    std::string descrizione;
    double qty = 0;
    double prezzo = 0;
};

// Columns are read by position, so this order must follow the SELECT in `righe_di`. The first
// value that cannot be read ends the whole query with its error.
Result<RigaBill> read_riga(const db::Row& row) {
    RigaBill r;
    r.codice = TRY(db::get_text(row, 0));
    r.descrizione = TRY(db::get_text(row, 1));
    r.qty = TRY(db::get_f64(row, 2));
    r.prezzo = TRY(db::get_f64(row, 3));
    return r;
}

// A null code comes back as empty text, which `voce_di` takes as "no code". The order by position
// matters too: the first row of an item gives it its description.
Result<std::vector<RigaBill>> righe_di(sqlite3* conn, std::string_view computo_id) {
    return db::query_all(conn,
                         "SELECT COALESCE(codice,''), descrizione, qty, prezzo_unitario FROM "
                         "righe_computo WHERE computo_id=?1 ORDER BY posizione",
                         {computo_id}, read_riga);
}

// Items in the order of codes, as every list sorted by code (an item without a code by its
// description, in the same order).
struct PrimaNeiCodici {
    // This order also decides identity: two keys that compare as 0 are one entry of the map, and
    // their rows are added together.
    bool operator()(const std::string& a, const std::string& b) const {
        return db::compare_codici(a, b) < 0;
    }
};
using Voci = std::map<std::string, VoceRaffronto, PrimaNeiCodici>;

// The reference stays valid while other items are added, because a `std::map` does not move its
// entries.
VoceRaffronto& voce_di(Voci& voci, const RigaBill& r) {
    const std::string& chiave = r.codice.empty() ? r.descrizione : r.codice;
    auto [it, nuova] = voci.try_emplace(chiave);
    // Only the row that creates the item sets its description. Bill A is read first, so its
    // wording wins over that of bill B.
    if (nuova) it->second.descrizione = r.descrizione;
    return it->second;
}

std::vector<std::string> colonne(Lingua lang) {
    std::vector<std::string> out;
    for (const char* key :
         {"doc.col.codice", "doc.col.descrizione", "stampa.cmd.h.qtaA", "stampa.cmd.h.qtaB",
          "stampa.cmd.h.importoA", "stampa.cmd.h.importoB", "stampa.cmd.h.differenza"})
        out.emplace_back(translate(lang, key));
    return out;
}

struct Intestato {
    DatiRaffronto dati;
    IntestazioneDocumento intestazione;
    Lingua lang;
};

Result<Intestato> prepara(sqlite3* conn, std::string_view computo_a, std::string_view computo_b) {
    DatiRaffronto dati = TRY(load_dati_raffronto(conn, computo_a, computo_b));
    IntestazioneDocumento h = build_intestazione_documento(conn, dati.project);
    // The language is taken before `h` is moved into the result on the next line.
    const Lingua lang = parse_lingua(h.lingua);
    return Intestato{std::move(dati), std::move(h), lang};
}

}  // namespace

Result<DatiRaffronto> load_dati_raffronto(sqlite3* conn, std::string_view computo_a,
                                          std::string_view computo_b) {
    // Both bills are loaded before their rows, so an unknown id is an error and not an empty side
    // of the comparison.
    const Computo a = TRY(load_computo(conn, computo_a));
    const Computo b = TRY(load_computo(conn, computo_b));
    DatiRaffronto dati;
    dati.project = TRY(load_project(conn, a.project_id));

    Voci voci;
    const std::vector<RigaBill> righe_a = TRY(righe_di(conn, computo_a));
    const std::vector<RigaBill> righe_b = TRY(righe_di(conn, computo_b));
    for (const RigaBill& r : righe_a) {
        VoceRaffronto& v = voce_di(voci, r);
        v.qta_a = somma_quantita(v.qta_a, r.qty);
        // Each row is priced on its own before it is added, so one code may appear at several
        // prices: 2 at 10 and 3 at 12 give quantity 5 and amount 56.
        v.importo_a += calc_importo_quantita(r.qty, r.prezzo);
    }
    for (const RigaBill& r : righe_b) {
        VoceRaffronto& v = voce_di(voci, r);
        v.qta_b = somma_quantita(v.qta_b, r.qty);
        v.importo_b += calc_importo_quantita(r.qty, r.prezzo);
        // An item whose description is still blank takes the one of this row of bill B; a
        // description already there is kept.
        if (trim_white_space(v.descrizione).empty()) v.descrizione = r.descrizione;
    }

    // Sums of cent amounts carry floating-point dust: each is rounded to cents before a
    // difference is taken, so an unchanged item never prints "-0,00".
    double totale_a = 0;
    double totale_b = 0;
    for (const auto& [chiave, v] : voci) {
        const double imp_a = round_importo(v.importo_a, 2);
        const double imp_b = round_importo(v.importo_b, 2);
        // An item found in one bill only has zeros on the other side. The difference is B minus A:
        // 100 in A and nothing in B gives -100.
        dati.righe.push_back({chiave, v.descrizione, format_numero_it(v.qta_a),
                              format_numero_it(v.qta_b), format_importo_it(imp_a),
                              format_importo_it(imp_b), format_importo_it(imp_b - imp_a)});
        // The totals add the rounded amounts, the same ones the rows print, so each column adds up
        // to its total.
        totale_a += imp_a;
        totale_b += imp_b;
    }
    totale_a = round_importo(totale_a, 2);
    totale_b = round_importo(totale_b, 2);
    dati.totali = {{"Totale A", format_importo_it(totale_a), false},
                   {"Totale B", format_importo_it(totale_b), false},
                   {"Differenza", format_importo_it(totale_b - totale_a), true}};
    dati.sottotitolo = a.titolo + " / " + b.titolo;
    return dati;
}

Status write_raffronti_pdf(sqlite3* conn, std::string_view computo_a, std::string_view computo_b,
                           const std::filesystem::path& out_path) {
    // Not const, because the rows, totals and heading are moved into the report. The project name
    // is copied and the language only read.
    Intestato i = TRY(prepara(conn, computo_a, computo_b));
    TabellaReport report;
    report.title = translate(i.lang, "stampa.cmd.raffronto");
    report.subtitle = std::move(i.dati.sottotitolo);
    report.intestazione = std::move(i.intestazione);
    report.fallback = i.dati.project.name;
    report.headers = colonne(i.lang);
    report.widths = kLarghezzePdf;
    report.right_aligned = kDestra;
    report.wrap_column = kColonnaDescrizione;
    report.rows = std::move(i.dati.righe);
    report.totali = std::move(i.dati.totali);
    return render_tabella_pdf(report, out_path);
}

Status export_raffronti_docx(sqlite3* conn, std::string_view computo_a, std::string_view computo_b,
                             const std::filesystem::path& out_path) {
    const Intestato i = TRY(prepara(conn, computo_a, computo_b));
    // The document is complete in memory before the file is touched, so a failed rendering returns
    // here and `out_path` is not reached.
    const std::string bytes =
        TRY(render_tabella_docx(translate(i.lang, "stampa.cmd.raffronto"), i.dati.sottotitolo,
                                i.intestazione, i.dati.project.name, colonne(i.lang),
                                kLarghezzeDocx, kDestra, i.dati.righe, i.dati.totali));
    return write_output_file(out_path, bytes);
}

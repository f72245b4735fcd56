/*
 * Prints one list of reinforcement bars and volumes as a PDF or a Word table. Both writers load
 * the list into ready-made text cells, build the project's header to learn the document language,
 * then pass the same rows, totals and headings to their renderer. Weights and volumes are worked
 * out once, while loading, so the two formats show the same figures. Cells, column widths,
 * alignments and headings are matched by position, so a column added or moved in one must change
 * in all of them.
 */
#include "export/ferri.h"

#include "importi/importi.h"

#include "db/load.h"
#include "db/readers.h"
#include "export/documento.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/tabella.h"

namespace {

// The PDF widths in mm (175 in all) and the Word widths in twentieths of a point.
const std::vector<double> kLarghezzePdf = {22, 57, 16, 20, 34, 26};
const std::vector<unsigned> kLarghezzeDocx = {1200, 3600, 700, 900, 1900, 1400};
// Count, diameter and result align right; the dimensions stay left because a volume puts three
// numbers joined by "×" in that cell.
const std::vector<bool> kDestra = {false, false, true, true, false, true};
constexpr std::size_t kColonnaDescrizione = 1;

// The steel weight of bars of diameter `d` mm: d² / 162.19 kg per metre, in this order.
double peso_ferro(const FerroVoceInput& r) {
    // A zero or negative diameter weighs nothing; squaring would otherwise turn a negative one
    // into a positive weight.
    if (r.diametro < 1) return 0;
    const double d = static_cast<double>(r.diametro);
    return (d * d / 162.19) * (r.numero * r.dim1);
}

struct Intestato {
    IntestazioneDocumento intestazione;
    Lingua lang;
};

Intestato intestazione_di(sqlite3* conn, const DatiFerri& dati) {
    IntestazioneDocumento h = build_intestazione_documento(conn, dati.project);
    // The language is parsed before the return moves `h`: a braced list is evaluated left to
    // right, so parsing it there would read a header already moved from.
    const Lingua lang = parse_lingua(h.lingua);
    return {std::move(h), lang};
}

}  // namespace

// Fields are read by position, so the order here must follow the column list of the SELECT in
// `load_dati_ferri`. The first column that fails ends the read with its error.
Result<FerroVoceInput> read_riga_ferri(const db::Row& row) {
    FerroVoceInput r;
    r.tipo = TRY(db::get_text(row, 0));
    r.descrizione = TRY(db::get_text(row, 1));
    r.numero = TRY(db::get_f64(row, 2));
    r.diametro = TRY(db::get_i64(row, 3));
    r.dim1 = TRY(db::get_f64(row, 4));
    r.dim2 = TRY(db::get_f64(row, 5));
    r.dim3 = TRY(db::get_f64(row, 6));
    return r;
}

Result<DatiFerri> load_dati_ferri(sqlite3* conn, std::string_view lista_id) {
    db::Statement lista_stmt =
        TRY(db::Statement::prepare(conn, "SELECT * FROM ferri_liste WHERE id=?1"));
    const FerriLista lista = TRY(db::query_ferri_lista(lista_stmt, lista_id));
    DatiFerri dati;
    dati.project = TRY(load_project(conn, lista.project_id));
    dati.titolo = lista.titolo;
    const std::vector<FerroVoceInput> righe =
        TRY(db::query_all(conn,
                          "SELECT tipo, descrizione, numero, diametro, dim1, dim2, dim3 FROM "
                          "ferri_voci WHERE lista_id=?1 ORDER BY posizione",
                          {lista_id}, read_riga_ferri));
    // The counts and dimensions print as typed; the weights and volumes worked out from them
    // to the cent of a kilogram or cubic metre, halves away from zero.
    const auto risultato = [](double x) { return format_numero_it(round_importo(x, 2)); };
    double peso = 0;
    double volume = 0;
    for (const FerroVoceInput& r : righe) {
        if (r.tipo == "ferro") {
            const double kg = peso_ferro(r);
            // The sum takes the unrounded weight, so a total can differ from the sum of the
            // printed rows: two bars of 0.614 kg print 0.61 each and 1.23 in total.
            peso += kg;
            dati.righe.push_back({"Ferro", r.descrizione, format_numero_it(r.numero),
                                  std::to_string(r.diametro), format_numero_it(r.dim1),
                                  risultato(kg) + " kg"});
        } else {
            // All three dimensions count here: 2 pieces of 3 × 0.5 × 0.2 m make 0.6 m³. A
            // dimension left at 0 makes the whole volume 0.
            const double m3 = ((r.numero * r.dim1) * r.dim2) * r.dim3;
            volume += m3;
            dati.righe.push_back({"Volume", r.descrizione, format_numero_it(r.numero), "",
                                  format_numero_it(r.dim1) + "\u00d7" + format_numero_it(r.dim2) +
                                      "\u00d7" + format_numero_it(r.dim3),
                                  risultato(m3) + " m\u00b3"});
        }
    }
    // Both totals are set even when the list has no rows or rows of one kind, and the missing kind
    // then totals zero.
    dati.totali = {{"Totale ferri", risultato(peso) + " kg", true},
                   {"Totale volumi", risultato(volume) + " m\u00b3", true}};
    return dati;
}

std::vector<std::string> build_colonne_ferri(Lingua lang) {
    std::vector<std::string> out;
    for (const char* key :
         {"stampa.cmd.h.tipo", "doc.col.descrizione", "stampa.cmd.h.numero",
          "stampa.cmd.h.diametro", "stampa.cmd.h.dimensioni", "stampa.cmd.h.risultato"})
        out.emplace_back(translate(lang, key));
    return out;
}

Status write_ferri_pdf(sqlite3* conn, std::string_view lista_id,
                       const std::filesystem::path& out_path) {
    // Not const, because its rows and totals are moved into the report below. The language is a
    // field of its own in `h`, so it stays readable after the header has been moved out.
    DatiFerri dati = TRY(load_dati_ferri(conn, lista_id));
    Intestato h = intestazione_di(conn, dati);
    TabellaReport report;
    report.title = translate(h.lang, "stampa.cmd.ferri");
    report.subtitle = dati.titolo;
    report.intestazione = std::move(h.intestazione);
    report.fallback = dati.project.name;
    report.headers = build_colonne_ferri(h.lang);
    report.widths = kLarghezzePdf;
    report.right_aligned = kDestra;
    report.wrap_column = kColonnaDescrizione;
    report.rows = std::move(dati.righe);
    report.totali = std::move(dati.totali);
    return render_tabella_pdf(report, out_path);
}

Status export_ferri_docx(sqlite3* conn, std::string_view lista_id,
                         const std::filesystem::path& out_path) {
    const DatiFerri dati = TRY(load_dati_ferri(conn, lista_id));
    const Intestato h = intestazione_di(conn, dati);
    // The whole document is rendered in memory first; if that fails, the function returns before
    // the target path is touched.
    const std::string bytes = TRY(render_tabella_docx(
        translate(h.lang, "stampa.cmd.ferri"), dati.titolo, h.intestazione, dati.project.name,
        build_colonne_ferri(h.lang), kLarghezzeDocx, kDestra, dati.righe, dati.totali));
    return write_output_file(out_path, bytes);
}

/*
 * Lays out the summary of a progress statement's register as one table report, from which both the
 * PDF and the Word file are made. `build_report_sommario` first computes the summary, then picks
 * the columns from the kinds of work present, and fills rows by column name rather than position,
 * so the same row code serves each layout. The two outputs differ in their number separators and
 * in their ending: the PDF is written and registered, while the Word function only returns its
 * bytes.
 */
#include "export/sommario_registro.h"

#include <cmath>
#include <utility>
#include <vector>

#include "conti/sommario_registro.h"
#include "export/docx_blocchi.h"
#include "export/registro_emessi.h"
#include "export/righe_importi_sal.h"
#include "i18n/i18n.h"

namespace {

// The columns a summary may print, in their order.
enum class Colonna { Codice, Descrizione, Um, Quantita, Aliquota, Eseguito, Importo };

// `chiave` is the translation key of the heading, `mm` the width on paper and `destra` right
// alignment.
struct ColonnaSommario {
    Colonna colonna;
    const char* chiave;
    double mm;
    bool destra;
};

// The columns of a summary holding measured works (`misura`), lump-sum ones (`corpo`) or both.
std::vector<ColonnaSommario> colonne(bool misura, bool corpo) {
    // The push order is the printed order. Description and amount are in each layout; they shrink
    // when both kinds share the page, so that the extra columns fit: 22 + 85 + 12 + 28 + 28 = 175
    // mm for measured works alone, 22 + 61 + 12 + 20 + 18 + 18 + 24 = 175 mm for both.
    std::vector<ColonnaSommario> c;
    const bool entrambi = misura && corpo;
    if (misura) c.push_back({Colonna::Codice, "doc.col.codice", 22, false});
    c.push_back({Colonna::Descrizione, "doc.col.descrizione", entrambi ? 61.0 : 85.0, false});
    if (misura) {
        c.push_back({Colonna::Um, "doc.col.um", 12, false});
        c.push_back({Colonna::Quantita, "doc.col.quantita", entrambi ? 20.0 : 28.0, true});
    }
    if (corpo) {
        c.push_back({Colonna::Aliquota, "stampa.sal.col.aliquota", entrambi ? 18.0 : 30.0, true});
        c.push_back({Colonna::Eseguito, "stampa.sal.col.eseguito", entrambi ? 18.0 : 30.0, true});
    }
    c.push_back({Colonna::Importo, "doc.col.importo", entrambi ? 24.0 : 28.0, true});
    return c;
}

// A table row with `testi` in its columns, the others empty.
std::vector<std::string> riga(const std::vector<ColonnaSommario>& cols,
                              std::vector<std::pair<Colonna, std::string>> testi) {
    // With both kinds there are 7 columns, and a row given only description and amount fills cells
    // 1 and 6. A text whose column is not in `cols` is dropped without an error.
    std::vector<std::string> out(cols.size());
    for (auto& [colonna, testo] : testi)
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].colonna == colonna) out[i] = std::move(testo);
    return out;
}

std::string percento(const Separatori& sep, double x) {
    return format_percentuale(sep, x) + " %";
}

}  // namespace

TabellaReport build_report_sommario(const DatiSal& d, const Separatori& sep) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    const SommarioRegistro s = calc_sommario_registro(d);
    // With no works at all this is still true, so an empty summary prints the measured headings
    // and `colonne` never gets two false flags.
    const bool misura = !s.misura.empty() || s.corpo.empty();
    const bool corpo = !s.corpo.empty();
    const bool entrambi = misura && corpo;
    const std::vector<ColonnaSommario> cols = colonne(misura, corpo);

    TabellaReport report;
    report.title = translate(lang, "stampa.somm.titolo");
    report.subtitle =
        translate_fmt(lang, "stampa.cmd.sottoRegistro",
                      {d.titolo_computo, std::to_string(d.numero),
                       d.data ? translate_fmt(lang, "stampa.cmd.delData", {format_data_it(*d.data)})
                              : std::string()});
    report.intestazione = d.intestazione;
    report.fallback = d.nome_progetto;
    // Headings, widths and alignments grow together, one entry a column. The wrapped column is
    // found here because its index moves: 1 after the code, 0 when only lump-sum works are
    // present.
    for (const ColonnaSommario& c : cols) {
        report.headers.emplace_back(translate(lang, c.chiave));
        report.widths.push_back(c.mm);
        report.right_aligned.push_back(c.destra);
        if (c.colonna == Colonna::Descrizione) report.wrap_column = report.headers.size() - 1;
    }
    const auto importo = [&](double x) { return format_importo(sep, x); };
    const auto testo = [&](const char* chiave) { return std::string(translate(lang, chiave)); };

    // Tests the list itself, since `misura` is also true for an empty summary. The section title
    // and subtotal appear only when both kinds are printed and need telling apart.
    if (!s.misura.empty()) {
        if (entrambi)
            report.rows.push_back(
                riga(cols, {{Colonna::Descrizione, testo("stampa.somm.misura")}}));
        for (const VoceSommario& v : s.misura)
            report.rows.push_back(
                riga(cols, {{Colonna::Codice, v.codice.value_or("")},
                            {Colonna::Descrizione, v.descrizione},
                            {Colonna::Um, v.um.value_or("")},
                            {Colonna::Quantita, format_cifra(sep, Cifra::quantita, v.quantita)},
                            {Colonna::Importo, importo(v.importo)}}));
        if (entrambi)
            report.rows.push_back(
                riga(cols, {{Colonna::Descrizione, testo("stampa.somm.totMisura")},
                            {Colonna::Importo, importo(s.totale_misura)}}));
    }
    if (corpo) {
        if (entrambi)
            report.rows.push_back(riga(cols, {{Colonna::Descrizione, testo("stampa.somm.corpo")}}));
        for (const CategoriaSommario& c : s.corpo)
            report.rows.push_back(
                riga(cols, {{Colonna::Descrizione,
                             c.capitolo.empty() ? testo("stampa.somm.senzaCategoria") : c.capitolo},
                            {Colonna::Aliquota, percento(sep, c.aliquota)},
                            {Colonna::Eseguito, percento(sep, c.eseguito)},
                            {Colonna::Importo, importo(c.importo)}}));
        if (entrambi)
            report.rows.push_back(riga(cols, {{Colonna::Descrizione, testo("stampa.somm.totCorpo")},
                                              {Colonna::Importo, importo(s.totale_corpo)}}));
    }

    // The day-work the statement pays, a list a row, net of the discount by its own rule.
    if (!d.economie.empty()) {
        // Unlike the two sections above, this one has its title whatever kinds are present.
        report.rows.push_back(
            riga(cols, {{Colonna::Descrizione, testo("stampa.sal.sezEconomia")}}));
        for (const ListaEconomiaStampata& l : d.economie)
            report.rows.push_back(riga(
                cols,
                {{Colonna::Descrizione,
                  l.titolo + (l.data ? " — " + format_data_it(*l.data) : std::string()) + " — " +
                      translate_fmt(lang, "stampa.sal.economiaDelSal",
                                    {std::to_string(l.sal_numero)})},
                 {Colonna::Importo, importo(l.importo)}}));
    }

    // The last value of each entry is the bold flag. The order reads as a calculation: register
    // amount, discount rows, then, only if there are day-work lists, their net amount and the sum
    // of both nets.
    report.totali.push_back({testo("stampa.cmd.importoRegistro"), importo(s.lavori.lavori), true});
    for (const RigaImportoSal& r : righe_ribasso(s.lavori, d.ribasso, lang, sep))
        report.totali.push_back(
            {r.etichetta, r.importo ? testo_importo_riga(r, importo) : std::string(), r.grassetto});
    if (!d.economie.empty()) {
        report.totali.push_back({testo("stampa.sal.economiaNetta"), importo(d.economia), false});
        // Rounded again after adding, because the sum of two amounts held as doubles can carry a
        // tiny binary remainder.
        report.totali.push_back({testo("stampa.sal.nettoLavori"),
                                 importo(round_importo(s.lavori.netto + d.economia, 2)), true});
    }
    report.firme = true;
    return report;
}

Status write_sommario_registro_pdf(sqlite3* conn, std::string_view sal_id,
                                   const std::filesystem::path& out_path) {
    const DatiSal d = TRY(load_dati_sal(conn, sal_id));
    // Italian numbers whatever the language, as the register's PDF.
    TRY(render_tabella_pdf(build_report_sommario(d, Separatori{".", ","}), out_path));
    // Comes after the rendering, whose failure returns above, so no entry is made for a PDF that
    // was not produced.
    register_documento_emesso(conn, d.project_id, d.computo_id, kTipoSommarioRegistro, out_path);
    return {};
}

Result<std::string> build_sommario_registro_docx(const DatiSal& d) {
    const Lingua lang = parse_lingua(d.intestazione.lingua);
    // Here the separators follow the document language, so the same figures may be punctuated
    // differently from the PDF.
    const TabellaReport r = build_report_sommario(d, get_separatori(lang));
    // Twentieths of a point from millimetres, as the other one-table documents size their grid.
    std::vector<unsigned> larghezze;
    // 22 mm become 1232. A millimetre is nearer 56.7 twentieths of a point, so the grid comes out
    // about 1% narrower than the PDF's: 175 mm give 9800 instead of some 9921.
    for (double mm : r.widths) larghezze.push_back(static_cast<unsigned>(std::trunc(mm * 56)));
    return render_tabella_docx(r.title, r.subtitle.value_or(""), r.intestazione, r.fallback,
                               r.headers, larghezze, r.right_aligned, r.rows, r.totali);
}

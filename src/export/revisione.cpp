/*
 * Runs the price revision of a progress statement again and turns its figures into texts for a PDF
 * or Word table. `build_prospetto_revisione` does the computation and the formatting once, and
 * both exports start from its result, so they print the same rows, summary and subtitle.
 * `colonne_prospetto_revisione` gives them the same seven columns. The exports differ just in how
 * they hand these parts to their writer and in the unit of the widths.
 */
#include "export/revisione.h"

#include <cmath>

#include "db/load.h"
#include "export/dati_computo.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/tabella.h"
#include "revisione/calcolo.h"

namespace {

// A category without an index reads as 0, which the caller takes as "no ratio can be made" when it
// is the base index.
double indice_di(const IndiciPerTol& indici, std::uint8_t tol) {
    auto it = indici.find(tol);
    return it == indici.end() ? 0 : it->second;
}

// The category's name in the document language (Italian, or English for any other); the
// number itself when the table has none.
std::string nome_tipologia(std::uint8_t tol, Lingua lingua) {
    // The table is keyed by the number as text. `to_string` widens the 8-bit value to an integer,
    // so 7 becomes "7" and not a control character.
    const std::string numero = std::to_string(tol);
    const TolTable& tabella = tol_table();
    auto voce = tabella.find(numero);
    if (voce == tabella.end()) return numero;
    auto nome = voce->second.find(lingua == Lingua::It ? "it" : "en");
    return nome == voce->second.end() ? numero : nome->second;
}

// The separator goes before each text but the first, so one text stands alone and an empty list
// gives "".
std::string unisci(const std::vector<std::string>& testi, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < testi.size(); ++i) {
        if (i) out += sep;
        out += testi[i];
    }
    return out;
}

// The order of the pushes is the printed order: indices, coefficient, threshold, excess, then the
// amounts, with the revised amount last and in bold.
std::vector<RigaTotale> riepilogo(const RevisioneSal& r, const CalcoloRevisione& c, Lingua lingua) {
    auto etichetta = [lingua](std::string_view key) { return std::string(translate(lingua, key)); };
    std::vector<RigaTotale> out;
    // The line of excluded categories appears just when there are some: 4 and 21 print as "4, 21".
    if (!r.tol_espunte.empty()) {
        std::vector<std::string> numeri;
        for (std::uint8_t tol : r.tol_espunte) numeri.push_back(std::to_string(tol));
        out.push_back({etichetta("stampa.rev.espunte"), unisci(numeri, ", ")});
    }
    out.push_back({etichetta("stampa.rev.ismo"), format_virgola(c.is_mo, 4)});
    out.push_back({etichetta("stampa.rev.ispx"), format_virgola(c.is_px, 4)});
    out.push_back({etichetta("stampa.rev.coefficiente"), format_percentuale(c.coefficiente)});
    out.push_back({etichetta("stampa.rev.soglia"),
                   etichetta(c.oltre_soglia ? "stampa.rev.soglia.si" : "stampa.rev.soglia.no")});
    out.push_back({etichetta("stampa.rev.eccedenza"), format_percentuale(c.eccedenza)});
    out.push_back({etichetta("stampa.rev.salContrattuale"), format_importo_it(c.sal_contrattuale)});
    out.push_back({etichetta("stampa.rev.importo"), format_importo_it(c.sal_revisionale), true});
    return out;
}

Lingua lingua_di(const ProspettoRevisione& p) {
    return parse_lingua(p.intestazione.lingua);
}

}  // namespace

// Checks run before any text is made: the statement must belong to the bill, and the computation
// must have produced figures. The project is loaded after that, for its name and header, which
// also sets the language of the labels.
Result<ProspettoRevisione> build_prospetto_revisione(sqlite3* conn, const ArgomentiRevisione& a) {
    std::optional<Sal> sal;
    if (a.sal_id) {
        sal = TRY(load_sal(conn, *a.sal_id));
        // A statement of another bill is reported as not found, so the paper can't name one
        // statement while revising a different bill.
        if (sal->computo_id != a.computo_id)
            return fail(AppError::not_found("stato di avanzamento", *a.sal_id));
    }
    const RevisioneSal r = TRY(calcola_revisione_sal(conn, a.project_id, a.computo_id, a.mesi,
                                                     a.sal_contrattuale, a.sicurezza, a.espungi4));
    // `r.calcolo` is dereferenced further down for the summary, so this exit must stay before it.
    if (!r.calcolo)
        return fail(AppError::other(r.ostacolo.value_or("la revisione non è calcolabile")));
    const DatiProgetto dati = TRY(load_computi_qe(conn, a.project_id));

    ProspettoRevisione p;
    p.nome_progetto = dati.nome;
    p.intestazione = dati.intestazione;
    const Lingua lingua = lingua_di(p);
    for (const PesoUsato& u : r.pesi_usati) {
        const double base = indice_di(r.indici_base, u.tol);
        const double periodo = indice_di(r.indici_periodo, u.tol);
        // The period index on a base of 100: base 104 and period 109.2 give 105. With a weight of
        // 0.2 the row shows 20 % and a contribution of 0.2 * 105 = 21. A base of 0 gives 0 here
        // instead of a division by zero, and so a contribution of 0.
        const double base100 = base != 0 ? periodo / base * 100 : 0;
        p.righe.push_back({std::to_string(u.tol), nome_tipologia(u.tol, lingua),
                           format_virgola(u.peso * 100, 2) + "%", format_virgola(base, 2),
                           format_virgola(periodo, 2), format_virgola(base100, 4),
                           format_virgola(u.peso * base100, 4)});
    }
    p.riepilogo = riepilogo(r, *r.calcolo, lingua);
    // The statement and the bill come first: the statements of two SALs are told apart on paper.
    std::string quale;
    // Without a statement the subtitle starts at the bill. With one, its number comes first, then
    // its date if it has one, and a dot parts it from the bill's title.
    if (sal) {
        quale = translate_fmt(lingua, "elab.sal.n", {std::to_string(sal->numero)});
        if (sal->data)
            quale += translate_fmt(lingua, "sal.stampa.data", {format_data_it(*sal->data)});
        quale += " · ";
    }
    const Computo computo = TRY(load_computo(conn, a.computo_id));
    quale += translate_fmt(lingua, "sal.stampa.computo", {computo.titolo});
    p.sottotitolo = quale + " · " +
                    translate_fmt(lingua, "stampa.rev.sottotitolo",
                                  {r.mese_base, unisci(r.mesi_rilevazione, ", "), r.metodologia});
    return p;
}

// The three lists run in step with the seven texts pushed per row in `build_prospetto_revisione`:
// a column added or moved there must change in all of them. The widths add up to 175 mm.
ColonneProspetto colonne_prospetto_revisione(Lingua lingua) {
    return {
        translate_all(lingua, {"stampa.rev.h.tol", "stampa.rev.h.tipologia", "stampa.rev.h.peso",
                               "stampa.rev.h.indiceBase", "stampa.rev.h.indicePeriodo",
                               "stampa.rev.h.base100", "stampa.rev.h.contributo"}),
        {10, 69, 18, 22, 22, 18, 16},
        {false, false, true, true, true, true, true}};
}

Status export_revisione_pdf(sqlite3* conn, const ArgomentiRevisione& argomenti,
                            const std::filesystem::path& out_path) {
    // Not const, so that its parts can be moved into the report. The language is read from the
    // header, so it must be taken before `p.intestazione` is moved away.
    ProspettoRevisione p = TRY(build_prospetto_revisione(conn, argomenti));
    const Lingua lingua = lingua_di(p);
    ColonneProspetto colonne = colonne_prospetto_revisione(lingua);
    TabellaReport report;
    report.title = std::string(translate(lingua, "stampa.rev.titolo"));
    report.subtitle = std::move(p.sottotitolo);
    report.intestazione = std::move(p.intestazione);
    report.fallback = std::move(p.nome_progetto);
    report.headers = std::move(colonne.intestazioni);
    report.widths = std::move(colonne.larghezze_mm);
    report.right_aligned = std::move(colonne.allineati_destra);
    // Counted from 0: the category's name, the one long text of a row.
    report.wrap_column = 1;
    report.rows = std::move(p.righe);
    report.totali = std::move(p.riepilogo);
    report.firme = true;
    return render_tabella_pdf(report, out_path);
}

Status export_revisione_docx(sqlite3* conn, const ArgomentiRevisione& argomenti,
                             const std::filesystem::path& out_path) {
    const ProspettoRevisione p = TRY(build_prospetto_revisione(conn, argomenti));
    const Lingua lingua = lingua_di(p);
    const ColonneProspetto colonne = colonne_prospetto_revisione(lingua);
    // Twentieths of a point from millimetres, truncated as the grid has always been sized.
    std::vector<unsigned> larghezze;
    // A millimetre is about 56.69 of these units, so 56 keeps the grid slightly narrower than on
    // the PDF: 10 mm give 560, 69 mm give 3864, the whole table 9800.
    for (double mm : colonne.larghezze_mm)
        larghezze.push_back(static_cast<unsigned>(std::trunc(mm * 56)));
    const std::string bytes = TRY(render_tabella_docx(
        translate(lingua, "stampa.rev.titolo"), p.sottotitolo, p.intestazione, p.nome_progetto,
        colonne.intestazioni, larghezze, colonne.allineati_destra, p.righe, p.riepilogo));
    return write_output_file(out_path, bytes);
}

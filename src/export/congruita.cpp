/*
 * Builds the text of a sworn statement on the fairness of a project's costs and gives it out as
 * sections, DOCX or PDF. One loader reads the project, the deduction data and the computed
 * summary, then composes the sections from translated texts and figures; the three public
 * functions go through it, so they carry the same content. Nothing is calculated here: amounts
 * come from the summary and are only formatted in the document's language. The database reads are
 * separate calls, so the caller must hold the lock across them.
 */
#include "export/congruita.h"

#include <optional>
#include <string>
#include <utility>

#include "conti/detrazione.h"
#include "export/bianco.h"
#include "export/dati_computo.h"
#include "export/detrazione.h"
#include "export/numeri.h"
#include "export/sezioni_testo.h"
#include "i18n/i18n.h"
#include "text/white_space.h"

namespace {

// Passed by both exports, so DOCX and PDF bear the same type; it is not translated with the
// document.
constexpr std::string_view kTipoRegistro = "Asseverazione della congruità delle spese";

// Lines "label: value" joined by line feeds, built one at a time.
struct Righe {
    Lingua lingua;
    std::string testo;

    // `etichetta` is a translation key, while `valore` is printed as it is. The line feed goes
    // before each line except the first, so the text never ends with an empty line.
    void riga(std::string_view etichetta, std::string_view valore) {
        if (!testo.empty()) testo += '\n';
        testo += translate(lingua, etichetta);
        testo += ": ";
        testo += valore;
    }
};

// An empty text becomes the blank to be filled in. Callers trim first, so a field holding only
// spaces counts as empty too.
std::string o_bianco(std::string_view valore) {
    return std::string(valore.empty() ? BIANCO_TRACCIA : valore);
}

// Here absence decides: a value that is present is printed unchanged.
std::string o_bianco(const std::optional<std::string>& valore) {
    return valore ? *valore : std::string(BIANCO_TRACCIA);
}

std::string fonti(Lingua lingua, const QuadroDetrazione& q) {
    std::string out;
    if (!q.prezzari.empty()) {
        out += translate(lingua, "stampa.cong.fonti.elenco");
        out += "\n\n";
        for (const std::string& p : q.prezzari) out += "• " + p + '\n';
    } else {
        out += translate(lingua, "stampa.cong.fonti.nessuna");
    }
    // Rows without a source are declared with their number and total amount, whether or not price
    // lists were named above.
    if (q.righe_senza_fonte > 0) {
        out += '\n';
        out += translate_plural(lingua, "stampa.cong.fonti.aMano",
                                static_cast<long long>(q.righe_senza_fonte),
                                {format_importo(lingua, q.importo_senza_fonte)});
        out += '\n';
    }
    // The list entries and the sentence on rows without a source already end in a line feed, so
    // after them this one makes an empty line.
    out += '\n';
    out += translate(lingua, "stampa.cong.fonti.gerarchia");
    return out;
}

std::string conto(Lingua lingua, const DatiDetrazione& d, const QuadroDetrazione& q) {
    const auto eur = [&](double x) { return format_importo(lingua, x); };
    Righe r{lingua, {}};
    // The bills counted as works, by name: an offer left in the quadro economico shows here.
    for (const ComputoDetratto& c : q.computi) {
        // These lines are whole translated sentences with no label, so they bypass `riga` and must
        // add their own separator. The first `riga` call below then finds text and starts on a new
        // line.
        if (!r.testo.empty()) r.testo += '\n';
        r.testo += translate_fmt(lingua, "stampa.cong.computo", {c.titolo, eur(c.importo)});
    }
    r.riga("stampa.cong.imponibile", eur(q.imponibile));
    r.riga("stampa.cong.iva", eur(q.iva));
    r.riga("stampa.cong.spesa", eur(q.spesa));
    r.riga("stampa.cong.conIva",
           translate(lingua, d.con_iva ? "stampa.cong.conIva.si" : "stampa.cong.conIva.no"));
    // Cap and excess are printed only when above zero, so a project without a cap shows no line
    // with a zero limit.
    if (q.massimale > 0) r.riga("stampa.cong.massimale", eur(q.massimale));
    r.riga("stampa.cong.ammissibile", eur(q.ammissibile));
    if (q.eccedenza > 0) r.riga("stampa.cong.eccedenza", eur(q.eccedenza));
    r.riga("stampa.cong.aliquota", format_quantita(lingua, q.aliquota) + " %");
    r.riga("stampa.cong.detrazione", eur(q.detrazione));
    // The number of instalments picks the singular or plural wording; the last instalment is given
    // apart from the others.
    r.riga("stampa.cong.rate",
           translate_plural(lingua, "stampa.cong.rate.testo", static_cast<long long>(q.rate),
                            {eur(q.rata), eur(q.ultima_rata)}));
    r.testo += "\n\n";
    // `std::to_string` gives the years as bare digits, where an amount format could group them
    // like a number.
    r.testo += translate_fmt(lingua, "stampa.cong.anno",
                             {std::to_string(d.anno), std::to_string(q.anno_dei_valori)});
    return r.testo;
}

// The order of the calls is the order in the document. The opening and closing sections have an
// empty title, and the notes section exists only when there are notes.
std::vector<SezioneTesto> sezioni_congruita(const DatiProgetto& progetto, const DatiDetrazione& d,
                                            const QuadroDetrazione& q) {
    const Lingua lingua = parse_lingua(progetto.intestazione.lingua);
    const IntestazioneDocumento& h = progetto.intestazione;
    const auto t = [&](std::string_view chiave) { return std::string(translate(lingua, chiave)); };

    Righe chi{lingua, {}};
    chi.riga("stampa.cong.tecnico", o_bianco(trim_white_space(d.tecnico)));
    chi.riga("stampa.cong.albo", o_bianco(trim_white_space(d.albo)));
    chi.riga("stampa.cong.committente", o_bianco(h.committente));
    chi.riga("stampa.cong.immobile", o_bianco(h.luogo));
    chi.riga("stampa.cong.intervento", o_bianco(h.oggetto));

    std::vector<SezioneTesto> sezioni;
    sezioni.push_back({"", t("stampa.cong.premessa")});
    sezioni.push_back({t("stampa.cong.chi"), std::move(chi.testo)});
    sezioni.push_back({t("stampa.cong.fonti"), fonti(lingua, q)});
    sezioni.push_back({t("stampa.cong.conto"), conto(lingua, d, q)});
    sezioni.push_back({t("stampa.cong.dichiara"), t("stampa.cong.dichiara.testo")});
    // `nota` is a view into `d.note`, so it is copied into a string before it goes into the
    // result, which outlives `d`.
    if (const std::string_view nota = trim_white_space(d.note); !nota.empty())
        sezioni.push_back({t("stampa.cong.note"), std::string(nota)});
    sezioni.push_back({t("stampa.cong.limiti"), t("stampa.cong.limiti.testo")});
    sezioni.push_back({"", t("stampa.cong.chiusa")});
    return sezioni;
}

std::string titolo_congruita(const DatiProgetto& progetto) {
    return std::string(translate(parse_lingua(progetto.intestazione.lingua), "stampa.cong.titolo"));
}

// The project, its deduction data and summary, read under the caller's lock for one document.
Result<DocumentoSezioni> carica_documento(sqlite3* conn, std::string_view project_id) {
    DatiProgetto progetto = TRY(load_computi_qe(conn, project_id));
    const DatiDetrazione dati = TRY(load_dati_detrazione(conn, project_id));
    const QuadroDetrazione quadro = TRY(compute_quadro_detrazione(conn, project_id));
    // Sections and title both read `progetto`, so they are built before it is moved into the
    // result.
    std::vector<SezioneTesto> sezioni = sezioni_congruita(progetto, dati, quadro);
    std::string titolo = titolo_congruita(progetto);
    return DocumentoSezioni{std::move(progetto), std::move(titolo), std::move(sezioni)};
}

}  // namespace

Result<std::vector<SezioneTesto>> build_congruita_testo(sqlite3* conn,
                                                        std::string_view project_id) {
    // Only the sections are kept; nothing is written to disk or registered on this path.
    return TRY(carica_documento(conn, project_id)).sezioni;
}

Status export_congruita_docx(sqlite3* conn, std::string_view project_id,
                             const std::filesystem::path& out_path) {
    // The document is complete before the writer is called, so a failed read returns without
    // touching `out_path`.
    const DocumentoSezioni documento = TRY(carica_documento(conn, project_id));
    return esporta_sezioni_docx(conn, project_id, out_path, documento, kTipoRegistro);
}

Status export_congruita_pdf(sqlite3* conn, std::string_view project_id,
                            const std::filesystem::path& out_path) {
    const DocumentoSezioni documento = TRY(carica_documento(conn, project_id));
    return esporta_sezioni_pdf(conn, project_id, out_path, documento, kTipoRegistro);
}

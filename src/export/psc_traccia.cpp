/*
 * Composes the safety plan outline as a list of headed texts and hands it to the shared section
 * exporters. One loader reads the project, its computed summary and the plan's own data, then a
 * fixed table of letters is walked in order. A switch on the letter takes each text from the
 * stored data, from the report on overlapping works, or from a help text followed by blanks. The
 * plain section builder and both file exports go through that loader, so all three give the same
 * sections for the same stored data.
 */
#include "export/psc_traccia.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "db/psc.h"
#include "export/bianco.h"
#include "export/dati_computo.h"
#include "export/numeri.h"
#include "export/quadro_psc.h"
#include "export/sezioni_testo.h"
#include "i18n/i18n.h"

namespace {

constexpr std::string_view kTipoRegistro = "Piano di sicurezza e coordinamento (traccia)";

// The items in the order of the outline: letter and whether the program fills it.
struct Voce {
    char lettera;
    bool compilata;
};
// Table order is print order. The letter also completes the translation keys, so 'c' needs both
// "psc.c.c" for its heading and "psc.aiuto.c" for its help text; a letter without its own case in
// `testo_voce` falls to the help text.
constexpr std::array<Voce, 10> kVoci = {{{'a', true},
                                         {'b', true},
                                         {'c', false},
                                         {'d', false},
                                         {'e', true},
                                         {'f', false},
                                         {'g', false},
                                         {'h', false},
                                         {'i', true},
                                         {'l', true}}};

// `etichetta` is a translation key, not the printed label, and only a view: the key must outlive
// the row, as the string literals used here do. `valore` is owned because some values are
// formatted on the spot.
struct Riga {
    std::string_view etichetta;
    std::string valore;
};

// Only a missing value becomes the blank to fill in; a value that is present but empty is returned
// as it is.
std::string o_bianco(const std::optional<std::string>& valore) {
    return valore ? *valore : std::string(BIANCO_TRACCIA);
}

// "Label: value" lines joined by line feeds.
std::string righe(Lingua lingua, const std::vector<Riga>& voci) {
    std::string out;
    for (const Riga& r : voci) {
        // The line feed goes before every line but the first, so the text ends without one and
        // callers add their own spacing.
        if (!out.empty()) out += '\n';
        out += translate(lingua, r.etichetta);
        out += ": ";
        out += r.valore;
    }
    return out;
}

// Builds a key at run time: "psc.c." and 'a' give "psc.c.a". A search for the whole key therefore
// does not find its use here.
std::string chiave(std::string_view prefisso, char lettera) {
    return std::string(prefisso) + lettera;
}

// Lists the overlapping pairs or says there are none, then adds the busiest day when the summary
// has one, and closes with the note on limits in either case.
std::string testo_interferenze(Lingua lingua, const QuadroPsc& q) {
    std::string out;
    if (!q.interferenze.empty()) {
        out += translate_plural(lingua, "stampa.psc.e.trovate",
                                static_cast<long long>(q.interferenze.size()));
        out += "\n\n";
        // Each pair becomes a block of its own: the two works, the common days, a blank to fill in
        // and an empty line. With n works all overlapping there are n(n-1)/2 blocks, so 100 works
        // give 4950.
        for (const InterferenzaPsc& i : q.interferenze) {
            // `i.a` and `i.b` are positions in `q.lavorazioni`, so pairs and works must come from
            // the same summary, with the works in unchanged order.
            const LavorazioneDatata& a = q.lavorazioni.at(i.a);
            const LavorazioneDatata& b = q.lavorazioni.at(i.b);
            out += "• " + a.numero + ' ' + a.descrizione + " × " + b.numero + ' ' + b.descrizione +
                   '\n';
            // Dates stay in ISO form and "gg" stays as written in every language; only the texts
            // fetched by key are translated.
            out += "  " + data_iso_psc(i.dal) + " — " + data_iso_psc(i.al) + " (" +
                   std::to_string(i.giorni()) + " gg)\n";
            out += "  ";
            out += BIANCO_TRACCIA;
            out += "\n\n";
        }
    } else {
        out += translate(lingua, "stampa.psc.e.nessuna");
        out += '\n';
    }
    if (q.giorno_peggiore) {
        out += translate_plural(lingua, "stampa.psc.e.affollato",
                                static_cast<long long>(q.lavorazioni_quel_giorno),
                                {*q.giorno_peggiore});
        out += '\n';
    }
    out += translate(lingua, "stampa.psc.e.limite");
    return out;
}

// Gives the body of one item; the heading is added by `sezioni_psc`. Fields for which the project
// holds no data get the blank directly, the others pass through `o_bianco`.
std::string testo_voce(Voce voce, Lingua lingua, const DatiProgetto& progetto, const QuadroPsc& q,
                       const DatiPsc& dati) {
    const IntestazioneDocumento& h = progetto.intestazione;
    const std::string bianco(BIANCO_TRACCIA);
    switch (voce.lettera) {
        case 'a':
            return righe(lingua, {{"stampa.psc.a.opera", o_bianco(h.oggetto)},
                                  {"stampa.psc.a.indirizzo", o_bianco(h.luogo)},
                                  {"stampa.psc.a.committente", o_bianco(h.committente)},
                                  {"stampa.psc.a.contesto", bianco},
                                  {"stampa.psc.a.sintesi", bianco}});
        case 'b':
            return righe(lingua, {{"stampa.psc.b.responsabile", o_bianco(h.rup)},
                                  {"stampa.psc.b.csp", bianco},
                                  {"stampa.psc.b.cse", bianco},
                                  {"stampa.psc.b.progettista", o_bianco(h.dl)},
                                  {"stampa.psc.b.impresa", o_bianco(h.esecutore)},
                                  {"stampa.psc.b.autonomi", bianco}});
        case 'e':
            return testo_interferenze(lingua, q);
        // An hourly cost of zero or less prints as a blank, and so do the man-days, which the
        // summary leaves unset unless labour cost, hourly cost and daily hours are all positive.
        // For example 48000 / 30 / 8 gives 200.0 man-days. `q.notifica` holds a translation key,
        // not a text.
        case 'i':
            return righe(lingua,
                         {{"stampa.psc.i.crono",
                           std::string(translate(lingua, "stampa.psc.i.cronoNota"))},
                          {"stampa.psc.i.manodopera", format_importo(lingua, q.manodopera)},
                          {"stampa.psc.i.costoOrario",
                           dati.costo_orario > 0 ? format_importo(lingua, dati.costo_orario)
                                                 : bianco},
                          {"stampa.psc.i.uominiGiorno",
                           q.uomini_giorno ? format_quantita(lingua, *q.uomini_giorno) : bianco}}) +
                   "\n\n" + std::string(translate(lingua, q.notifica));
        // The lines flagged as safety make up this amount and are left out of the labour cost of
        // item i. A zero is printed as an amount, not as a blank.
        case 'l':
            return righe(lingua,
                         {{"stampa.psc.l.costi", format_importo(lingua, q.costi_sicurezza)}}) +
                   '\n' + std::string(translate(lingua, "stampa.psc.l.nota"));
        default:
            return std::string(translate(lingua, chiave("psc.aiuto.", voce.lettera))) + "\n\n" +
                   bianco + '\n' + bianco + '\n' + bianco;
    }
}

std::vector<SezioneTesto> sezioni_psc(const DatiProgetto& progetto, const QuadroPsc& quadro,
                                      const DatiPsc& dati) {
    const Lingua lingua = parse_lingua(progetto.intestazione.lingua);
    std::vector<SezioneTesto> sezioni;
    sezioni.push_back({"", std::string(translate(lingua, "stampa.psc.premessa"))});
    for (const Voce& voce : kVoci) {
        std::string titolo(1, voce.lettera);
        titolo += ") ";
        titolo += translate(lingua, chiave("psc.c.", voce.lettera));
        sezioni.push_back({std::move(titolo), testo_voce(voce, lingua, progetto, quadro, dati)});
    }
    sezioni.push_back({"", std::string(translate(lingua, "stampa.psc.chiusa"))});
    return sezioni;
}

std::string titolo_psc(const DatiProgetto& progetto) {
    return std::string(translate(parse_lingua(progetto.intestazione.lingua), "stampa.psc.titolo"));
}

// The project, its summary and its data, read under the caller's lock for one document.
Result<DocumentoSezioni> carica_documento(sqlite3* conn, std::string_view project_id) {
    // Each read returns its error at once. The summary reads the bills and the plan data again by
    // itself, so the caller's lock must cover all three calls for the figures to agree.
    DatiProgetto progetto = TRY(load_computi_qe(conn, project_id));
    const QuadroPsc quadro = TRY(compute_quadro_psc(conn, project_id));
    const DatiPsc dati = TRY(load_dati_psc(conn, project_id));
    // Sections and title both read `progetto`, so they must be built before it is moved into the
    // result.
    std::vector<SezioneTesto> sezioni = sezioni_psc(progetto, quadro, dati);
    std::string titolo = titolo_psc(progetto);
    return DocumentoSezioni{std::move(progetto), std::move(titolo), std::move(sezioni)};
}

}  // namespace

Result<std::vector<SezioneTesto>> build_psc_sections(sqlite3* conn, std::string_view project_id) {
    return TRY(carica_documento(conn, project_id)).sezioni;
}

Status export_psc_docx(sqlite3* conn, std::string_view project_id,
                       const std::filesystem::path& out_path) {
    const DocumentoSezioni documento = TRY(carica_documento(conn, project_id));
    return esporta_sezioni_docx(conn, project_id, out_path, documento, kTipoRegistro);
}

Status export_psc_pdf(sqlite3* conn, std::string_view project_id,
                      const std::filesystem::path& out_path) {
    const DocumentoSezioni documento = TRY(carica_documento(conn, project_id));
    return esporta_sezioni_pdf(conn, project_id, out_path, documento, kTipoRegistro);
}

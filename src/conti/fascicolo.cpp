/*
 * Builds the index of one of two document bundles, the final account's or the tester's, from the
 * records of a project and one of its bills. Each source is given a letter for the chosen bundle
 * and filed under it in a shared `Raccolta`; at the end the bundle's table of entries is walked in
 * order and each entry takes the list of its letter. Entries without documents stay in the index,
 * empty. The acts must be read before the summary is written, because the summary uses the counts
 * gathered with them. A failed read passed through `TRY` ends the whole build, so no partial index
 * comes back.
 */
#include "conti/fascicolo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "conti/libretto_misure.h"
#include "conti/ribasso.h"
#include "conti/tipo_atto.h"
#include "db/load.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "export/numeri.h"
#include "text/white_space.h"

// These letters are also the ones an attachment may carry in its `voce`, whichever bundle is
// built. Changing one therefore affects the stored attachments and the mapping in
// `kLettereAllegati`, besides the printed entry. The sequence goes from "i" to "l", without "j"
// and "k".
const std::array<VoceTabella, 12> VOCI_CONTO_FINALE = {{
    {"a", "Verbale o verbali di consegna dei lavori"},
    {"b",
     "Atti di consegna e riconsegna di mezzi d'opera, aree o cave di prestito concessi in uso "
     "all'esecutore"},
    {"c", "Perizie di variante, con gli estremi dell'intervenuta approvazione"},
    {"d",
     "Nuovi prezzi e relativi verbali di concordamento, atti di sottomissione e atti aggiuntivi, "
     "con gli estremi di approvazione e di registrazione"},
    {"e", "Ordini di servizio impartiti"},
    {"f",
     "Sintesi dell'andamento e dello sviluppo dei lavori, con le eventuali riserve, transazioni e "
     "accordi bonari"},
    {"g",
     "Verbali di sospensione e ripresa dei lavori e certificato di ultimazione, con i ritardi e "
     "le relative cause"},
    {"h",
     "Sinistri o danni a persone, animali o cose, con le presumibili cause e le relative "
     "conseguenze"},
    {"i", "Processi verbali di accertamento di fatti o di esperimento di prove"},
    {"l", "Richieste di proroga e relative determinazioni del RUP (art. 121 comma 8 del codice)"},
    {"m", "Atti contabili: libretti delle misure e registro di contabilità"},
    {"n",
     "Tutto ciò che interessa la storia cronologica dell'esecuzione, con le notizie tecniche ed "
     "economiche che agevolano il collaudo"},
}};

// The third value marks an entry whose title gets `kSuffissoAltri`. It changes only the title:
// entry "n" has the mark and still receives the acts of kind "rup_relazione_conto_finale".
const std::array<VoceTabella, 15> VOCI_COLLAUDO = {{
    {"a",
     "Copia conforme del contratto d'appalto e dei documenti allegati, con il provvedimento di "
     "approvazione del progetto",
     true},
    {"b",
     "Perizie di variante e suppletive, con le approvazioni intervenute e copia degli atti di "
     "sottomissione o aggiuntivi"},
    {"c",
     "Programma di esecuzione dei lavori redatto dall'esecutore, con gli aggiornamenti approvati "
     "dalla direzione dei lavori",
     true},
    {"d", "Verbale di consegna dei lavori"},
    {"e",
     "Disposizioni del RUP, ordini di servizio e rapporti periodici emessi dalla direzione dei "
     "lavori"},
    {"f", "Verbali di sospensione e di ripresa dei lavori"},
    {"g", "Certificato di ultimazione dei lavori"},
    {"h", "Originali dei documenti contabili e dei giustificativi prescritti dall'Allegato II.14"},
    {"i", "Verbali di prova sui materiali e relative certificazioni di qualità"},
    {"l", "Conto finale dei lavori"},
    {"m",
     "Relazione della direzione dei lavori in accompagnamento al conto finale, con la "
     "documentazione allegata e l'esito dell'avviso ai creditori"},
    {"n", "Relazione del RUP sul conto finale", true},
    {"o",
     "Relazioni riservate della direzione dei lavori e del RUP sulle riserve dell'esecutore non "
     "ancora definite"},
    {"p",
     "Certificati previsti dall'articolo 18, comma 22, dell'Allegato II.12, per i lavori della "
     "categoria OS 12-A",
     true},
    {"q",
     "Capitolato informativo, piano di gestione informativa, relazione specialistica sulla "
     "modellazione e modelli informativi aggiornati",
     true},
}};

namespace {

// Where an act of a known kind goes: the final-account letter (empty: not listed) and the
// tester's letter.
struct LetteraAtto {
    std::string_view tipo;
    std::string_view conto_finale;
    std::string_view collaudo;
};

// The same act can sit under different letters: a "riserva" goes to "f" in the final account and
// to "o" for the tester. Each letter must exist in its bundle's table, since the final walk looks
// up only the letters of that table and a document under another one would drop out without an
// error.
constexpr LetteraAtto kLettereAtti[] = {
    {"verbale_consegna", "a", "d"},
    {"consegna_mezzi", "b", "d"},
    {"perizia_variante", "c", "b"},
    {"nuovi_prezzi", "d", "b"},
    {"atto_sottomissione", "d", "b"},
    {"atto_aggiuntivo", "d", "b"},
    {"ordine_servizio", "e", "e"},
    {"riserva", "f", "o"},
    {"accordo_bonario", "f", "o"},
    {"sospensione", "g", "f"},
    {"ripresa", "g", "f"},
    {"sinistro", "h", "e"},
    {"verbale_accertamento", "i", "i"},
    {"proroga", "l", "e"},
    {"relazione_risoluzione", "", "e"},
    {"rup_avviso_creditori", "", "m"},
    {"rup_relazione_conto_finale", "", "n"},
    {"rup_riservata", "", "o"},
};

// The tester's letter of each final-account letter of an attachment, in table order.
constexpr std::pair<std::string_view, std::string_view> kLettereAllegati[] = {
    {"a", "d"}, {"b", "d"}, {"c", "b"}, {"d", "b"}, {"e", "e"}, {"f", "o"},
    {"g", "f"}, {"h", "e"}, {"i", "i"}, {"l", "e"}, {"m", "h"}, {"n", "e"},
};

// The letters of the other sources in one bundle.
struct LettereFonti {
    // Certificates whose `tipo` is exactly "regolare_esecuzione"; every other certificate uses the
    // next field.
    std::string_view regolare_esecuzione;
    std::string_view altro_certificato;
    std::string_view contabilita;
    std::string_view giornale;
    std::string_view sintesi;
};

// Values in the field order of `LettereFonti`. The works journal, for example, is the fourth: "n"
// in the final account, "e" in the tester's bundle.
constexpr LettereFonti kFontiContoFinale{"n", "g", "m", "n", "f"};
constexpr LettereFonti kFontiCollaudo{"m", "g", "h", "e", "e"};

constexpr std::string_view kProdottoElaborati =
    "Documento prodotto da Tarvomelin dalla scheda Elaborati: va stampato e unito al fascicolo.";
constexpr std::string_view kProdottoContabilita =
    "Documento prodotto da Tarvomelin dalla scheda Contabilità: va stampato, firmato e unito al "
    "fascicolo.";
constexpr std::string_view kProdottoDirezione =
    "Documento prodotto da Tarvomelin dalla scheda Direzione lavori: va stampato e unito al "
    "fascicolo.";

// The documents collected so far, by letter, each list in the order of its appends.
using Raccolta = std::map<std::string, std::vector<DocumentoFascicolo>, std::less<>>;

// The first document of a letter creates its list. Later ones go to the end, so the order in which
// the sources are read is the order of the documents inside an entry.
void aggiungi(Raccolta& r, std::string_view lettera, DocumentoFascicolo d) {
    r[std::string(lettera)].push_back(std::move(d));
}

// What the summary counts while the acts are filed.
struct Conteggi {
    std::int64_t sospensioni = 0;
    std::int64_t riserve = 0;
    std::int64_t accordi = 0;
};

Status raccogli_atti(sqlite3* conn, const std::string& project_id, TipoFascicolo tipo, Raccolta& r,
                     Conteggi& c) {
    // Dates are compared as stored text, and a missing one counts as an empty text, so undated
    // acts come first. `posizione` settles acts with equal dates.
    db::Statement stmt = TRY(
        db::Statement::prepare(conn,
                               "SELECT tipo, data, oggetto, corpo FROM dl_atti WHERE project_id=?1 "
                               "ORDER BY COALESCE(data,''), posizione"));
    db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
    while (std::optional<db::Row> row = TRY(rows.next())) {
        const std::string kind = TRY(db::get_text(*row, 0));
        // Counting comes before the letter is looked up, so the figures of the summary do not
        // depend on whether the bundle lists the act.
        if (kind == "sospensione") ++c.sospensioni;
        if (kind == "riserva") ++c.riserve;
        if (kind == "accordo_bonario") ++c.accordi;
        const std::optional<std::string_view> lettera = lettera_atto(kind, tipo);
        // No letter means that the bundle leaves this act out, as the final account does with the
        // RUP's acts.
        if (!lettera) continue;
        DocumentoFascicolo d;
        d.fonte = "Atto di direzione lavori";
        d.titolo = titolo_tipo_atto(kind);
        d.data = TRY(db::get_opt_text(*row, 1));
        d.oggetto = TRY(db::get_text(*row, 2));
        d.descrizione = TRY(db::get_text(*row, 3));
        aggiungi(r, *lettera, std::move(d));
    }
    return {};
}

Status raccogli_certificati(sqlite3* conn, const std::string& project_id,
                            const LettereFonti& lettere, Raccolta& r) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT tipo, data, data_ultimazione, note FROM certificati WHERE project_id=?1 "
        "ORDER BY COALESCE(data,'')"));
    db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
    while (std::optional<db::Row> row = TRY(rows.next())) {
        const std::string kind = TRY(db::get_text(*row, 0));
        DocumentoFascicolo d;
        d.fonte = "Certificato";
        d.data = TRY(db::get_opt_text(*row, 1));
        const std::optional<std::string> ultimazione = TRY(db::get_opt_text(*row, 2));
        const std::string note_stored = TRY(db::get_text(*row, 3));
        // `note` is a view into `note_stored`, which has to stay alive until the text is copied
        // into the description.
        const std::string_view note = trim_white_space(note_stored);
        // Any kind other than "regolare_esecuzione" is taken as a completion certificate. The
        // query for the completion date in `build_indice_fascicolo` makes the same split, and the
        // two must stay in step.
        if (kind == "regolare_esecuzione") {
            d.titolo = "Certificato di regolare esecuzione";
            d.descrizione = std::string(note);
            aggiungi(r, lettere.regolare_esecuzione, std::move(d));
        } else {
            d.titolo = "Certificato di ultimazione dei lavori";
            d.descrizione =
                "Ultimazione dei lavori accertata il " + format_data_it(ultimazione) + ".";
            // A note made only of blanks is empty after trimming and adds no second line.
            if (!note.empty()) {
                d.descrizione += '\n';
                d.descrizione += note;
            }
            aggiungi(r, lettere.altro_certificato, std::move(d));
        }
    }
    return {};
}

Status raccogli_allegati(sqlite3* conn, const std::string& project_id, TipoFascicolo tipo,
                         Raccolta& r) {
    // An attachment with an empty `voce` is not assigned to any entry and stays out of both
    // bundles.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT nome, categoria, note, voce FROM allegati WHERE project_id=?1 AND voce<>'' "
        "ORDER BY posizione, created_at"));
    db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
    while (std::optional<db::Row> row = TRY(rows.next())) {
        const std::string voce = TRY(db::get_text(*row, 3));
        // The stored letter is checked against the final-account table even when the tester's
        // bundle is built. A letter unknown there skips the attachment instead of failing the
        // build.
        const std::optional<std::string_view> lettera = voce_allegato_valida(voce);
        if (!lettera) continue;
        DocumentoFascicolo d;
        d.fonte = "Allegato del progetto";
        d.oggetto = TRY(db::get_text(*row, 0));
        const std::string categoria = TRY(db::get_text(*row, 1));
        // The trimmed text only decides whether the category is blank; otherwise the title keeps
        // the category as stored.
        d.titolo = trim_white_space(categoria).empty() ? "Documento" : categoria;
        d.descrizione = TRY(db::get_text(*row, 2));
        d.esterno = true;
        // For the tester the final-account letter is translated: an attachment stored under "m" is
        // filed under "h".
        aggiungi(r, tipo == TipoFascicolo::ContoFinale ? *lettera : lettera_collaudo(*lettera),
                 std::move(d));
    }
    return {};
}

Result<std::vector<StatoEmesso>> carica_stati(sqlite3* conn, const std::string& computo_id) {
    // The limit is the largest 64-bit integer, so no statement number can lie above it.
    return load_stati_netti(conn, computo_id, std::numeric_limits<std::int64_t>::max());
}

// Whether the book of the works that `computo_id` goes on with holds any line.
Result<bool> libro_con_misure(sqlite3* conn, std::string_view computo_id) {
    // Two reads in sequence: first the book the bill belongs to, then the lines of that book. An
    // error in either is returned, never taken as an empty book.
    return !TRY(load_misure_libro(conn, TRY(libro_del_computo(conn, computo_id)))).empty();
}

// Makes an accounting entry without filing it; the caller chooses the letter. Only the progress
// statements pass a date, the other entries leave it empty.
DocumentoFascicolo contabile(std::string titolo, std::string oggetto, std::string descrizione,
                             std::optional<std::string> data = std::nullopt) {
    DocumentoFascicolo d;
    d.fonte = "Contabilità";
    d.titolo = std::move(titolo);
    d.oggetto = std::move(oggetto);
    d.descrizione = std::move(descrizione);
    d.data = std::move(data);
    return d;
}

// `sql` must take the project id as `?1` and give an integer in column 0. With `COUNT(*)` there is
// a row even when nothing matches, so zero arrives as a value and not as a missing row.
Result<std::int64_t> conta(sqlite3* conn, std::string_view sql, const std::string& project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    return db::query_first(stmt, {project_id},
                           [](const db::Row& row) { return db::get_i64(row, 0); });
}

// Column 0 of the first row of `sql`: none when there is no row or the value is NULL.
Result<std::optional<std::string>> prima_data(sqlite3* conn, std::string_view sql,
                                              const std::string& project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_one_param(stmt, project_id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return std::optional<std::string>();
    return db::get_opt_text(*row, 0);
}

Status raccogli_giornale(sqlite3* conn, const std::string& project_id, const LettereFonti& lettere,
                         Raccolta& r) {
    struct Giornale {
        std::int64_t giorni = 0;
        std::optional<std::string> primo;
        std::optional<std::string> ultimo;
    };
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, "SELECT COUNT(*), MIN(data), MAX(data) FROM giornale_giorni WHERE project_id=?1"));
    // An aggregate without GROUP BY gives one row even for a project with no journal days, with a
    // count of 0 and NULL for both dates. The test on `giorni` below is what keeps an empty
    // journal out of the index.
    const Giornale g =
        TRY(db::query_first(stmt, {project_id}, [](const db::Row& row) -> Result<Giornale> {
            return Giornale{TRY(db::get_i64(row, 0)), TRY(db::get_opt_text(row, 1)),
                            TRY(db::get_opt_text(row, 2))};
        }));
    if (g.giorni <= 0) return {};
    DocumentoFascicolo d;
    d.fonte = "Direzione lavori";
    d.titolo = "Giornale dei lavori";
    d.oggetto = std::to_string(g.giorni) + " giornate annotate, dal " + format_data_it(g.primo) +
                " al " + format_data_it(g.ultimo);
    d.descrizione = std::string(kProdottoDirezione);
    aggiungi(r, lettere.giornale, std::move(d));
    return {};
}

// Zero has a sentence of its own because the summary includes this line in every case, even when
// no suspension was recorded.
std::string riga_sospensioni(std::int64_t n) {
    if (n == 0) return "Non risultano sospensioni dei lavori.";
    if (n == 1) return "Risulta una sospensione dei lavori, con il relativo verbale di ripresa.";
    return "Risultano " + std::to_string(n) +
           " sospensioni dei lavori, con i relativi verbali di ripresa.";
}

std::string riga_riserve(std::int64_t n) {
    if (n == 0) return "L'esecutore non ha iscritto riserve.";
    return "L'esecutore ha iscritto " + std::to_string(n) +
           " riserve: per quelle non ancora definite il direttore dei lavori redige la relazione "
           "riservata prevista dall'articolo 12, comma 5, lettera f).";
}

}  // namespace

// The match is exact, so "A" or an empty text gives none. The view returned points into the
// constant table and not into `voce`, so it stays valid after the caller's string is gone.
std::optional<std::string_view> voce_allegato_valida(std::string_view voce) {
    for (const VoceTabella& v : VOCI_CONTO_FINALE)
        if (v.lettera == voce) return v.lettera;
    return std::nullopt;
}

// All twelve final-account letters are in the mapping, for example "g" becomes "f". The final "e"
// therefore answers only for a text that is not one of those letters.
std::string_view lettera_collaudo(std::string_view lettera) {
    for (const auto& [conto_finale, collaudo] : kLettereAllegati)
        if (conto_finale == lettera) return collaudo;
    return "e";
}

// The table of known kinds is tried first, then the "rup_" prefix, then the general entry. So
// "rup_riservata" gives "o" for the tester through its row, while a "rup_" kind without a row
// gives "e"; the final account gets none for both. Any other unknown kind goes to "n" in the final
// account and to "e" for the tester, so it is still listed.
std::optional<std::string_view> lettera_atto(std::string_view tipo, TipoFascicolo tipo_fascicolo) {
    const bool conto_finale = tipo_fascicolo == TipoFascicolo::ContoFinale;
    for (const LetteraAtto& a : kLettereAtti) {
        if (a.tipo != tipo) continue;
        const std::string_view lettera = conto_finale ? a.conto_finale : a.collaudo;
        // An empty letter in the table becomes none, so that callers have a single way to
        // recognise an act that is not listed.
        if (lettera.empty()) return std::nullopt;
        return lettera;
    }
    // The RUP's own acts are not the works director's annexes, but the tester reads them.
    if (tipo.starts_with("rup_")) {
        if (conto_finale) return std::nullopt;
        return "e";
    }
    return conto_finale ? "n" : "e";
}

Result<Fascicolo> build_indice_fascicolo(sqlite3* conn, std::string_view computo_id,
                                         TipoFascicolo tipo) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project progetto = TRY(load_project(conn, computo.project_id));
    // A reference into `progetto`, which must stay alive and unchanged while `pid` is used.
    const std::string& pid = progetto.id;
    const LettereFonti& lettere =
        tipo == TipoFascicolo::ContoFinale ? kFontiContoFinale : kFontiCollaudo;

    Raccolta raccolta;
    Conteggi conteggi;
    // The order of these calls shows in the result. Within one letter the acts come first, then
    // certificates, attachments, accounting papers and the journal. Under "n" of the final
    // account, for example, an act of unknown kind precedes a "regolare_esecuzione" certificate,
    // and the journal closes the list.
    TRY(raccogli_atti(conn, pid, tipo, raccolta, conteggi));
    TRY(raccogli_certificati(conn, pid, lettere, raccolta));
    TRY(raccogli_allegati(conn, pid, tipo, raccolta));

    const std::vector<StatoEmesso> stati = TRY(carica_stati(conn, computo.id));
    // Without any statement the bill contributes no accounting papers at all, not even its
    // measurements or the register.
    if (!stati.empty()) {
        // The book of the works holds what was measured on site; the estimate's measurements
        // are the project's, under a title no one takes for the book.
        if (TRY(libro_con_misure(conn, computo.id)))
            aggiungi(raccolta, lettere.contabilita,
                     contabile("Libretto delle misure dei lavori",
                               "Libretto del computo «" + computo.titolo + "»",
                               std::string(kProdottoContabilita)));
        aggiungi(raccolta, lettere.contabilita,
                 contabile("Misure del computo di progetto", "Computo «" + computo.titolo + "»",
                           std::string(kProdottoElaborati)));
        aggiungi(
            raccolta, lettere.contabilita,
            contabile("Registro di contabilità", "Registro del computo «" + computo.titolo + "»",
                      std::string(kProdottoElaborati)));
        // Each statement is an entry of its own with its progressive amount, so the amounts are
        // not to be added together.
        for (const StatoEmesso& s : stati)
            aggiungi(
                raccolta, lettere.contabilita,
                contabile("Stato di avanzamento n. " + std::to_string(s.numero),
                          "Importo progressivo € " + format_importo_it(s.importo), "", s.data));
    }

    // The weekly lists and the day-work lists belong to the project and not to the bill. They are
    // counted outside the test on the statements and appear even when none was issued.
    const std::int64_t settimanali =
        TRY(conta(conn, "SELECT COUNT(*) FROM liste_settimanali WHERE project_id=?1", pid));
    if (settimanali > 0)
        aggiungi(raccolta, lettere.contabilita,
                 contabile("Liste settimanali",
                           std::to_string(settimanali) +
                               " liste di operai, noli e provviste (art. 12 c. 3)",
                           ""));
    const std::int64_t economia =
        TRY(conta(conn, "SELECT COUNT(*) FROM liste_economia WHERE project_id=?1", pid));
    if (economia > 0)
        aggiungi(raccolta, lettere.contabilita,
                 contabile("Liste in economia",
                           std::to_string(economia) + " liste di lavori in economia", ""));
    TRY(raccogli_giornale(conn, pid, lettere, raccolta));

    // A missing row or date is no date; a failed read is an error like any other read.
    const std::optional<std::string> consegna =
        TRY(prima_data(conn,
                       "SELECT data FROM dl_atti WHERE project_id=?1 AND tipo='verbale_consegna' "
                       "ORDER BY COALESCE(data,'') LIMIT 1",
                       pid));
    // The certificate with the latest `data` is chosen, undated ones last, but the value taken is
    // its `data_ultimazione`.
    const std::optional<std::string> ultimazione =
        TRY(prima_data(conn,
                       "SELECT data_ultimazione FROM certificati WHERE project_id=?1 AND "
                       "tipo<>'regolare_esecuzione' ORDER BY COALESCE(data,'') DESC LIMIT 1",
                       pid));

    std::vector<std::string> sintesi;
    if (consegna) sintesi.push_back("Lavori consegnati il " + format_data_it(consegna) + ".");
    if (ultimazione)
        sintesi.push_back("Ultimazione accertata il " + format_data_it(ultimazione) + ".");
    // The amount of the last statement stands for the whole works because the amounts are
    // progressive. This relies on `stati` being in ascending order, as does the closing date
    // further down.
    if (!stati.empty())
        sintesi.push_back("Stati di avanzamento emessi: " + std::to_string(stati.size()) +
                          ". Importo progressivo dei lavori: € " +
                          format_importo_it(stati.back().importo) + ".");
    // These two lines are added without a condition, so the summary's description is never empty.
    sintesi.push_back(riga_sospensioni(conteggi.sospensioni));
    sintesi.push_back(riga_riserve(conteggi.riserve));
    if (conteggi.accordi > 0)
        sintesi.push_back("Sono intervenute " + std::to_string(conteggi.accordi) +
                          " definizioni in via bonaria o transattiva, documentate negli atti.");
    DocumentoFascicolo summary;
    summary.fonte = "Tarvomelin";
    summary.titolo = "Sintesi dell'andamento e dello sviluppo dei lavori";
    summary.oggetto = computo.titolo;
    // The line break goes before each sentence except the first, which leaves none at the end.
    for (std::size_t i = 0; i < sintesi.size(); ++i) {
        if (i > 0) summary.descrizione += '\n';
        summary.descrizione += sintesi[i];
    }
    // The summary goes to the head of its list, so it is inserted after all the sources have been
    // filed. Indexing with `[]` creates the list when no document has that letter yet.
    std::vector<DocumentoFascicolo>& lista_sintesi = raccolta[std::string(lettere.sintesi)];
    lista_sintesi.insert(lista_sintesi.begin(), std::move(summary));

    Fascicolo f;
    // A generic lambda, because the two tables are arrays of different sizes, 12 and 15, and so of
    // different types.
    auto riempi = [&](const auto& tabella) {
        for (const VoceTabella& v : tabella) {
            VoceFascicolo voce;
            voce.lettera = std::string(v.lettera);
            voce.titolo = std::string(v.titolo);
            if (v.fornita_da_altri) voce.titolo += kSuffissoAltri;
            // `std::less<>` in the map lets the search use the `string_view` without building a
            // string. The list is moved out, so a letter must occur only once in a table: a second
            // entry with it would find the list already emptied.
            if (auto it = raccolta.find(v.lettera); it != raccolta.end())
                voce.documenti = std::move(it->second);
            f.voci.push_back(std::move(voce));
        }
    };
    if (tipo == TipoFascicolo::ContoFinale)
        riempi(VOCI_CONTO_FINALE);
    else
        riempi(VOCI_COLLAUDO);
    // The closing date is the last statement's. Without statements, or when that one has no date
    // or an empty one, `data_chiusura` keeps its initial value, and no earlier statement is used
    // in its place.
    if (!stati.empty() && stati.back().data && !stati.back().data->empty())
        f.data_chiusura = stati.back().data;
    f.intestazione = build_intestazione_documento(conn, progetto);
    f.progetto_nome = progetto.name;
    f.computo_titolo = computo.titolo;
    return f;
}

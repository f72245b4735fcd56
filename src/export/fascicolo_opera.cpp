/*
 * Produces the building's file from a maintenance plan in two forms: a Word document made of
 * tables, and a list of titled text sections that becomes the PDF. Both forms draw on the same
 * identity rows, work points, sheet keys and programme filter, so a change to one of these reaches
 * both, while the layout of each sheet is written twice and has to be kept in step by hand. Each
 * export loads the plan, produces the file and registers it last.
 */
#include "export/fascicolo_opera.h"

#include <array>
#include <optional>
#include <utility>

#include "export/docx_blocchi.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "text/white_space.h"

namespace {

// Word counts these sizes in half-points.
constexpr unsigned kTesto = 18;   // 9 pt
constexpr unsigned kChiusa = 16;  // 8 pt
// Both exports register under this one name, whatever the format of the file.
constexpr std::string_view kTipoRegistro = "Fascicolo dell'opera";

// The key is a view, which works because the keys are string literals; the value is an owned copy.
struct DatoIdentita {
    std::string_view chiave;
    std::string valore;
};

std::string o_bianco(const std::optional<std::string>& testo) {
    return testo ? *testo : std::string(BIANCO_FASCICOLO);
}

// The eleven rows of sheet I: label key and value.
std::array<DatoIdentita, 11> dati_identita(const IntestazioneDocumento& i) {
    // Five rows get this mark unconditionally: duration, structures, systems, csp and cse. The
    // other six get it just when their header field is absent. The array size has to follow the
    // rows: with fewer rows than 11 the rest would be entries with an empty key.
    const std::string bianco(BIANCO_FASCICOLO);
    return {{{"stampa.fasc.i.opera", o_bianco(i.oggetto)},
             {"stampa.fasc.i.luogo", o_bianco(i.luogo)},
             {"stampa.fasc.i.durata", bianco},
             {"stampa.fasc.i.committente", o_bianco(i.committente)},
             {"stampa.fasc.i.responsabile", o_bianco(i.rup)},
             {"stampa.fasc.i.progettista", o_bianco(i.dl)},
             {"stampa.fasc.i.strutturista", bianco},
             {"stampa.fasc.i.impianti", bianco},
             {"stampa.fasc.i.csp", bianco},
             {"stampa.fasc.i.cse", bianco},
             {"stampa.fasc.i.impresa", o_bianco(i.esecutore)}}};
}

// The position of a key decides its printed letter, so inserting or reordering keys reletters the
// points.
constexpr std::array<std::string_view, 7> kPunti = {
    "stampa.fasc.p.a", "stampa.fasc.p.b", "stampa.fasc.p.c", "stampa.fasc.p.d",
    "stampa.fasc.p.e", "stampa.fasc.p.f", "stampa.fasc.p.g"};

constexpr std::array<std::string_view, 3> kSchedeElaborati = {
    "stampa.fasc.sch31", "stampa.fasc.sch32", "stampa.fasc.sch33"};

// "a) Accessi ai luoghi di lavoro" …
std::string punto(Lingua lingua, std::size_t i) {
    // Index 0 gives "a) " and index 6 gives "g) ". The cast is there because adding a size_t to a
    // char yields an integer, not a character. An index past the table makes at() throw.
    std::string testo(1, static_cast<char>('a' + i));
    testo += ") ";
    testo += translate(lingua, kPunti.at(i));
    return testo;
}

std::string trimmed(std::string_view text) {
    return std::string(trim_white_space(text));
}

void add_testo(DocxDocument& doc, Lingua lingua, std::string_view chiave) {
    add_riga_docx(doc, std::string(translate(lingua, chiave)), kTesto);
}

// Gives a table with its heading and no data rows; the caller appends them before the table goes
// into the document.
DocxTable tabella_intestata(std::vector<unsigned> grid, Lingua lingua,
                            std::initializer_list<std::string_view> intestazioni) {
    return make_tabella_docx(std::move(grid), translate_all(lingua, intestazioni), {}, {});
}

}  // namespace

Result<std::string> build_fascicolo_opera_docx(const PianoManutenzione& piano) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, piano.intestazione, piano.nome,
                          translate(lingua, "stampa.fasc.titolo"), lingua);
    add_testo(doc, lingua, "stampa.fasc.premessa");
    add_vuota_docx(doc);

    add_paragrafo_docx(doc, translate(lingua, "stampa.fasc.cap1"));
    add_testo(doc, lingua, "stampa.fasc.sch1");
    // The rows are added to the table in place, and it is then moved into the document, so it must
    // not be used after append_table.
    DocxTable identita =
        tabella_intestata({3400, 6800}, lingua, {"stampa.fasc.colDato", "stampa.fasc.colValore"});
    for (const DatoIdentita& d : dati_identita(piano.intestazione))
        add_riga_dato_docx(identita.rows, lingua, d.chiave, d.valore);
    append_table(doc, std::move(identita));
    add_vuota_docx(doc);

    add_paragrafo_docx(doc, translate(lingua, "stampa.fasc.cap2"));
    add_testo(doc, lingua, "stampa.fasc.sch21");
    std::vector<std::vector<std::string>> punti;
    // Just the first cell is filled; the three empty ones keep the row as wide as the four-column
    // heading and leave room for entries.
    for (std::size_t i = 0; i < kPunti.size(); ++i) punti.push_back({punto(lingua, i), "", "", ""});
    append_table(
        doc, make_tabella_docx(
                 {3000, 2400, 2400, 2400},
                 translate_all(lingua, {"stampa.fasc.colPunto", "stampa.fasc.colRischi",
                                        "stampa.fasc.colDotazione", "stampa.fasc.colAusiliarie"}),
                 {}, punti));
    add_vuota_docx(doc);
    add_testo(doc, lingua, "stampa.fasc.sch22");
    add_vuota_docx(doc);

    add_testo(doc, lingua, "stampa.fasc.sch23");
    std::vector<std::vector<std::string>> misure;
    // Sheets without a programme are left out. If none remains, misure stays empty and a sentence
    // is printed instead of a table with headings alone.
    for (const SchedaManutenzioneTesti& s : piano.schede)
        if (ha_programma(s))
            misure.push_back({s.elemento, trimmed(s.controlli), trimmed(s.freq_controlli),
                              trimmed(s.interventi), trimmed(s.freq_interventi)});
    if (misure.empty())
        add_testo(doc, lingua, "stampa.fasc.sch23.vuota");
    else
        append_table(doc,
                     make_tabella_docx(
                         {2600, 2600, 1300, 2600, 1300},
                         translate_all(lingua, {"stampa.fasc.colMisura", "stampa.fasc.colControlli",
                                                "stampa.col.frequenza", "stampa.fasc.colInterventi",
                                                "stampa.col.frequenza"}),
                         {}, misure));
    add_vuota_docx(doc);

    add_paragrafo_docx(doc, translate(lingua, "stampa.fasc.cap3"));
    // Three rows of two empty cells, shared by the three sheets below. The PDF sections print
    // three blanks per sheet to match, so change both together.
    const std::vector<std::vector<std::string>> vuote(3, std::vector<std::string>(2));
    for (std::string_view scheda : kSchedeElaborati) {
        add_vuota_docx(doc);
        add_testo(doc, lingua, scheda);
        append_table(doc, make_tabella_docx({6000, 4200},
                                            translate_all(lingua, {"stampa.fasc.colElaborato",
                                                                   "stampa.fasc.colCollocazione"}),
                                            {}, vuote));
    }
    add_vuota_docx(doc);
    add_docx_testo_righe(doc, translate(lingua, "stampa.fasc.chiusa"), kChiusa);
    add_firme_docx(doc, piano.intestazione, lingua);
    return pack_documento_docx(doc, "generazione fascicolo dell'opera: ");
}

// Mirrors the Word document's sheets in the same order, with line breaks in place of tables. Every
// section is added even when it has no data, so the number of sections does not depend on the
// plan.
std::vector<SezioneTesto> sezioni_fascicolo_opera(const PianoManutenzione& piano) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    const auto titolo = [&](std::string_view chiave) {
        return std::string(translate(lingua, chiave));
    };
    std::vector<SezioneTesto> sezioni;

    std::string identita;
    for (const DatoIdentita& d : dati_identita(piano.intestazione)) {
        // The break goes before each line but the first, so the text has no blank line at either
        // end.
        if (!identita.empty()) identita += '\n';
        identita += translate(lingua, d.chiave);
        identita += ": ";
        identita += d.valore;
    }
    sezioni.push_back({titolo("stampa.fasc.sch1"), std::move(identita)});

    std::string punti;
    // Each point takes its lettered title, a line with the blank mark and an empty line, as in "a)
    // ...", the underscores, then a gap before "b) ...".
    for (std::size_t i = 0; i < kPunti.size(); ++i) {
        punti += punto(lingua, i);
        punti += '\n';
        punti += BIANCO_FASCICOLO;
        punti += "\n\n";
    }
    sezioni.push_back({titolo("stampa.fasc.sch21"), std::move(punti)});

    const std::string bianco(BIANCO_FASCICOLO);
    sezioni.push_back({titolo("stampa.fasc.sch22"), bianco + '\n' + bianco});

    std::string misure;
    // Appends an indented line of the form "label: text (frequency)" to misure. Nothing is added
    // when the text is blank, even if a frequency is given. It begins with its own line break, so
    // it has to be called after the element's bullet line is in place.
    const auto riga = [&](std::string_view etichetta, std::string_view testo,
                          std::string_view frequenza) {
        if (trim_white_space(testo).empty()) return;
        misure += "\n  ";
        misure += translate(lingua, etichetta);
        misure += ": ";
        misure += trim_white_space(testo);
        misure += " (";
        misure += trim_white_space(frequenza);
        misure += ')';
    };
    for (const SchedaManutenzioneTesti& s : piano.schede) {
        if (!ha_programma(s)) continue;
        // misure is empty just before the first sheet printed, so the gap falls between sheets and
        // never at the top. The test counts printed sheets, not the skipped ones.
        if (!misure.empty()) misure += "\n\n";
        misure += "\u2022 ";
        misure += s.elemento;
        riga("stampa.fasc.colControlli", s.controlli, s.freq_controlli);
        riga("stampa.fasc.colInterventi", s.interventi, s.freq_interventi);
    }
    // An empty misure means that no sheet had a programme, and the same sentence as in the Word
    // document takes its place. Otherwise the text is moved out, so misure must not be read after
    // this.
    sezioni.push_back({titolo("stampa.fasc.sch23"),
                       misure.empty() ? titolo("stampa.fasc.sch23.vuota") : std::move(misure)});

    const std::string tre_bianchi = bianco + '\n' + bianco + '\n' + bianco;
    for (std::string_view scheda : kSchedeElaborati)
        sezioni.push_back({titolo(scheda), tre_bianchi});
    // The closing text belongs to no sheet, so its title is empty.
    sezioni.push_back({"", titolo("stampa.fasc.chiusa")});
    return sezioni;
}

Status export_fascicolo_opera_docx(sqlite3* conn, std::string_view project_id,
                                   const std::filesystem::path& out_path) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const std::string bytes = TRY(build_fascicolo_opera_docx(piano));
    // The order matters: a failed load, build or write returns early, so the register never gets
    // an entry for a file that was not written. The nullopt passed to the register stands for the
    // bill, since this document belongs to the project as a whole.
    TRY(write_output_file(out_path, bytes));
    register_documento_emesso(conn, project_id, std::nullopt, kTipoRegistro, out_path);
    return {};
}

Status export_fascicolo_opera_pdf(sqlite3* conn, std::string_view project_id,
                                  const std::filesystem::path& out_path) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    // This call both lays out and writes the file, so there is no separate write step as in the
    // Word export. The entry below is reached just when it succeeds.
    TRY(write_text_sections_pdf(translate(lingua, "stampa.fasc.titolo"), piano.intestazione,
                                piano.nome, sezioni_fascicolo_opera(piano), out_path));
    register_documento_emesso(conn, project_id, std::nullopt, kTipoRegistro, out_path);
    return {};
}

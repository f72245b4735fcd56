#include "export/piano_manutenzione.h"

#include <utility>

#include "db/load.h"
#include "db/manutenzione.h"
#include "export/docx_blocchi.h"
#include "export/html_testo.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "text/white_space.h"

namespace {

constexpr unsigned kTesto = 18;   // 9 pt
constexpr unsigned kScheda = 22;  // 11 pt

bool pieno(std::string_view text) {
    return !trim_white_space(text).empty();
}

// A labelled field of a sheet: the bold label, then the text line by line; nothing when blank.
void add_campo(DocxDocument& doc, std::string_view etichetta, std::string_view testo) {
    if (!pieno(testo)) return;
    add_paragrafo_docx(doc, etichetta);
    add_docx_testo_righe(doc, testo, kTesto);
}

// " (frequenza: 12 mesi)" after a label; nothing for a blank frequency.
std::string suffisso_frequenza(Lingua lingua, std::string_view frequenza) {
    const std::string_view f = trim_white_space(frequenza);
    return f.empty() ? std::string() : translate_fmt(lingua, "stampa.man.frequenza", {f});
}

void add_scheda(DocxDocument& doc, Lingua lingua, std::size_t numero,
                const SchedaManutenzioneTesti& s) {
    add_vuota_docx(doc);
    add_riga_docx(doc,
                  translate_fmt(lingua, "stampa.man.scheda", {std::to_string(numero), s.elemento}),
                  kScheda, true);
    if (pieno(s.descrizione)) add_docx_testo_righe(doc, s.descrizione, kTesto);
    add_campo(doc, translate(lingua, "man.campo.uso"), s.modalita_uso);
    add_campo(doc, translate(lingua, "man.campo.anomalie"), s.anomalie);
    add_campo(doc,
              std::string(translate(lingua, "man.campo.controlli")) +
                  suffisso_frequenza(lingua, s.freq_controlli),
              s.controlli);
    add_campo(doc,
              std::string(translate(lingua, "man.campo.interventi")) +
                  suffisso_frequenza(lingua, s.freq_interventi),
              s.interventi);
}

// The programme: a checks row, then a works row, for each sheet that has them.
void add_programma(DocxDocument& doc, Lingua lingua,
                   const std::vector<SchedaManutenzioneTesti>& schede) {
    std::vector<std::vector<std::string>> righe;
    for (const SchedaManutenzioneTesti& s : schede) {
        if (pieno(s.controlli))
            righe.push_back({s.elemento, std::string(translate(lingua, "stampa.man.controllo")),
                             std::string(trim_white_space(s.freq_controlli))});
        if (pieno(s.interventi))
            righe.push_back({s.elemento, std::string(translate(lingua, "stampa.man.intervento")),
                             std::string(trim_white_space(s.freq_interventi))});
    }
    if (righe.empty()) return;
    add_vuota_docx(doc);
    add_paragrafo_docx(doc, translate(lingua, "stampa.man.programma"));
    append_table(doc, make_tabella_docx(
                          {4600, 3000, 2600},
                          translate_all(lingua, {"man.elemento.senzaNome", "stampa.col.attivita",
                                                 "stampa.col.frequenza"}),
                          {}, righe));
}

}  // namespace

std::vector<SchedaManutenzioneTesti> schede_manutenzione_testi(
    std::vector<SchedaManutenzione>&& schede) {
    std::vector<SchedaManutenzioneTesti> testi;
    testi.reserve(schede.size());
    for (SchedaManutenzione& s : schede)
        testi.push_back({std::move(s.elemento), std::move(s.descrizione), std::move(s.modalita_uso),
                         std::move(s.anomalie), std::move(s.controlli), std::move(s.freq_controlli),
                         std::move(s.interventi), std::move(s.freq_interventi)});
    return testi;
}

Result<PianoManutenzione> load_piano_manutenzione(sqlite3* conn, std::string_view project_id) {
    const Project progetto = TRY(load_project(conn, project_id));
    PianoManutenzione piano;
    piano.premessa = TRY(db::read_premessa_manutenzione(conn, project_id));
    piano.schede = schede_manutenzione_testi(TRY(db::load_schede_manutenzione(conn, project_id)));
    piano.nome = progetto.name;
    piano.intestazione = build_intestazione_documento(conn, progetto);
    return piano;
}

bool ha_programma(const SchedaManutenzioneTesti& scheda) {
    return pieno(scheda.controlli) || pieno(scheda.interventi);
}

Result<std::string> build_piano_manutenzione_docx(const PianoManutenzione& piano) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, piano.intestazione, piano.nome,
                          translate(lingua, "doc.manutenzione"), lingua);
    add_riga_docx(doc, std::string(translate(lingua, "stampa.man.premessa")), kTesto);

    // An introduction typed without markup reaches the document as it was written.
    const std::string premessa = piano.premessa.find('<') != std::string::npos
                                     ? html_to_righe(piano.premessa)
                                     : piano.premessa;
    if (pieno(premessa)) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lingua, "man.premessa.tit"));
        add_docx_testo_righe(doc, premessa, kTesto);
    }
    for (std::size_t i = 0; i < piano.schede.size(); ++i)
        add_scheda(doc, lingua, i + 1, piano.schede[i]);
    add_programma(doc, lingua, piano.schede);
    add_firme_docx(doc, piano.intestazione, lingua);
    return pack_documento_docx(doc, "generazione piano di manutenzione: ");
}

std::vector<SezioneTesto> sezioni_piano_manutenzione(const PianoManutenzione& piano) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    std::vector<SezioneTesto> sezioni;
    sezioni.reserve(piano.schede.size() + 1);
    if (pieno(piano.premessa))
        sezioni.push_back(
            {std::string(translate(lingua, "stampa.cmd.premessa")), html_to_text(piano.premessa)});
    for (const SchedaManutenzioneTesti& s : piano.schede)
        sezioni.push_back(
            {s.elemento, translate_fmt(lingua, "stampa.cmd.scheda",
                                       {s.descrizione, s.modalita_uso, s.anomalie, s.controlli,
                                        s.freq_controlli, s.interventi, s.freq_interventi})});
    return sezioni;
}

Status export_piano_manutenzione_docx(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const std::string bytes = TRY(build_piano_manutenzione_docx(piano));
    return write_output_file(out_path, bytes);
}

Status write_piano_manutenzione_pdf(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    return write_text_sections_pdf(translate(lingua, "stampa.cmd.manutenzione"), piano.intestazione,
                                   piano.nome, sezioni_piano_manutenzione(piano), out_path);
}

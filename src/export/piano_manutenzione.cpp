#include "export/piano_manutenzione.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "backup/content_folders.h"
#include "db/load.h"
#include "db/manutenzione.h"
#include "export/docx_blocchi.h"
#include "export/figura_docx.h"
#include "export/html_testo.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "text/base64.h"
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

constexpr std::string_view kRiferimento = "tmel-img://";

// The bytes of a picture of the introduction: its file in the image store, or its data URL's
// payload when it was never stored; empty when neither can be read.
std::string bytes_immagine(std::string_view src, const std::filesystem::path& immagini) {
    if (src.starts_with(kRiferimento)) {
        const std::string_view nome = src.substr(kRiferimento.size());
        if (!is_safe_file_name(nome)) return {};
        Result<std::string> bytes = read_content_file(immagini / nome, kMaxContentFileBytes);
        return bytes ? std::move(*bytes) : std::string();
    }
    const std::size_t base64 = src.find(";base64,");
    if (!src.starts_with("data:") || base64 == std::string_view::npos) return {};
    Result<std::string> bytes = base64_decode(src.substr(base64 + 8));
    return bytes ? std::move(*bytes) : std::string();
}

}  // namespace

std::vector<PezzoPremessa> pezzi_premessa(std::string_view premessa,
                                          const std::filesystem::path& immagini) {
    std::vector<PezzoPremessa> pezzi;
    if (premessa.find('<') == std::string_view::npos) {
        if (pieno(premessa)) pezzi.emplace_back(std::string(premessa));
        return pezzi;
    }
    for (PezzoHtml& pezzo : html_to_pezzi(premessa)) {
        if (auto* testo = std::get_if<std::string>(&pezzo)) {
            pezzi.emplace_back(std::move(*testo));
            continue;
        }
        ImmagineHtml& img = std::get<ImmagineHtml>(pezzo);
        pezzi.emplace_back(
            Figura{bytes_immagine(img.src, immagini), img.pct, std::move(img.align)});
    }
    return pezzi;
}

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

Result<std::string> build_piano_manutenzione_docx(const PianoManutenzione& piano,
                                                  const std::vector<PezzoPremessa>& premessa) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, piano.intestazione, piano.nome,
                          translate(lingua, "doc.manutenzione"), lingua);
    add_riga_docx(doc, std::string(translate(lingua, "stampa.man.premessa")), kTesto);
    if (!premessa.empty()) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lingua, "man.premessa.tit"));
        for (const PezzoPremessa& pezzo : premessa) {
            if (const auto* testo = std::get_if<std::string>(&pezzo))
                add_docx_testo_righe(doc, *testo, kTesto);
            else
                add_figura_docx(doc, std::get<Figura>(pezzo), lingua);
        }
    }
    for (std::size_t i = 0; i < piano.schede.size(); ++i)
        add_scheda(doc, lingua, i + 1, piano.schede[i]);
    add_programma(doc, lingua, piano.schede);
    add_firme_docx(doc, piano.intestazione, lingua);
    return pack_documento_docx(doc, "generazione piano di manutenzione: ");
}

SezioniPiano sezioni_piano_manutenzione(const PianoManutenzione& piano,
                                        const std::vector<PezzoPremessa>& premessa) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    SezioniPiano out;
    out.sezioni.reserve(piano.schede.size() + 1);
    if (!premessa.empty()) {
        SezioneTesto& s = out.sezioni.emplace_back();
        s.titolo = translate(lingua, "stampa.cmd.premessa");
        std::size_t righe = 0;  // the body's lines so far, as the writer splits them
        for (const PezzoPremessa& pezzo : premessa) {
            if (const auto* figura = std::get_if<Figura>(&pezzo)) {
                out.figure.push_back({0, righe, *figura});
                continue;
            }
            const std::string& testo = std::get<std::string>(pezzo);
            if (!s.testo.empty()) s.testo += '\n';
            s.testo += testo;
            righe += static_cast<std::size_t>(std::count(testo.begin(), testo.end(), '\n')) + 1;
        }
    }
    for (const SchedaManutenzioneTesti& s : piano.schede)
        out.sezioni.push_back(
            {s.elemento, translate_fmt(lingua, "stampa.cmd.scheda",
                                       {s.descrizione, s.modalita_uso, s.anomalie, s.controlli,
                                        s.freq_controlli, s.interventi, s.freq_interventi})});
    return out;
}

Status export_piano_manutenzione_docx(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path,
                                      const std::filesystem::path& immagini) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const std::string bytes =
        TRY(build_piano_manutenzione_docx(piano, pezzi_premessa(piano.premessa, immagini)));
    return write_output_file(out_path, bytes);
}

Status write_piano_manutenzione_pdf(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path,
                                    const std::filesystem::path& immagini) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    const SezioniPiano sezioni =
        sezioni_piano_manutenzione(piano, pezzi_premessa(piano.premessa, immagini));
    return write_text_sections_pdf(translate(lingua, "stampa.cmd.manutenzione"), piano.intestazione,
                                   piano.nome, sezioni.sezioni, sezioni.figure, out_path);
}

/*
 * Turns a project's stored maintenance plan into a Word document and a PDF. Both exports load the
 * same data with `load_piano_manutenzione` and convert the introduction with `blocchi_premessa`;
 * from there the Word side appends parts to one `DocxDocument` in printing order and packs it,
 * while the PDF side draws on a `FoglioPdf` whose `y` falls as the page fills. A field counts as
 * present when `pieno` finds more than white space in it, and that test decides which labels, rows
 * and headings the Word document gets. The output path is handed on only in the last step of
 * either export, so a failure while loading leaves it untouched.
 */
#include "export/piano_manutenzione.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "db/load.h"
#include "db/manutenzione.h"
#include "export/blocchi_docx.h"
#include "export/blocchi_pdf.h"
#include "export/docx_blocchi.h"
#include "export/figura_docx.h"
#include "export/html_testo.h"
#include "files/content_file.h"
#include "files/output_file.h"
#include "i18n/i18n.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/sezioni_figure.h"
#include "pdf/testo.h"
#include "text/base64.h"
#include "text/white_space.h"

namespace {

// Word measures font sizes in half-points, hence twice the size in points.
constexpr unsigned kTesto = 18;   // 9 pt
constexpr unsigned kScheda = 22;  // 11 pt

bool pieno(std::string_view text) {
    return !trim_white_space(text).empty();
}

// A labelled field of a sheet: the bold label, then the text line by line; nothing when blank.
void add_campo(DocxDocument& doc, std::string_view etichetta, std::string_view testo) {
    // Tested before the label is written, so a blank field leaves no label standing alone.
    if (!pieno(testo)) return;
    add_paragrafo_docx(doc, etichetta);
    add_docx_testo_righe(doc, testo, kTesto);
}

// " (frequenza: 12 mesi)" after a label; nothing for a blank frequency.
std::string suffisso_frequenza(Lingua lingua, std::string_view frequenza) {
    const std::string_view f = trim_white_space(frequenza);
    return f.empty() ? std::string() : translate_fmt(lingua, "stampa.man.frequenza", {f});
}

// The heading is printed even when all the fields below it are blank; `numero` is the number
// shown, which the caller counts from 1.
void add_scheda(DocxDocument& doc, Lingua lingua, std::size_t numero,
                const SchedaManutenzioneTesti& s) {
    add_vuota_docx(doc);
    add_riga_docx(doc,
                  translate_fmt(lingua, "stampa.man.scheda", {std::to_string(numero), s.elemento}),
                  kScheda, true);
    if (pieno(s.descrizione)) add_docx_testo_righe(doc, s.descrizione, kTesto);
    add_campo(doc, translate(lingua, "man.campo.uso"), s.modalita_uso);
    add_campo(doc, translate(lingua, "man.campo.anomalie"), s.anomalie);
    // The frequency travels inside the label, so it disappears with it when the checks themselves
    // are blank. The works below follow the same rule.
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
        // The two tests are independent: a sheet with checks and works gives two rows, one with
        // neither gives none, and a frequency alone adds nothing. `ha_programma` repeats these two
        // conditions and must change together with them.
        if (pieno(s.controlli))
            righe.push_back({s.elemento, std::string(translate(lingua, "stampa.man.controllo")),
                             std::string(trim_white_space(s.freq_controlli))});
        if (pieno(s.interventi))
            righe.push_back({s.elemento, std::string(translate(lingua, "stampa.man.intervento")),
                             std::string(trim_white_space(s.freq_interventi))});
    }
    // Leaves before the title, so a plan without checks or works shows no empty table.
    if (righe.empty()) return;
    add_vuota_docx(doc);
    add_paragrafo_docx(doc, translate(lingua, "stampa.man.programma"));
    // Three widths, three headings and three cells per row: a new column has to be added in all of
    // them, including both `push_back` calls above.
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
        // The name comes out of the stored introduction and is about to be joined to a directory,
        // so it is checked first. A refused name ends like an unreadable file, with empty bytes.
        if (!is_safe_file_name(nome)) return {};
        Result<std::string> bytes = read_content_file(immagini / nome, kMaxContentFileBytes);
        return bytes ? std::move(*bytes) : std::string();
    }
    const std::size_t base64 = src.find(";base64,");
    if (!src.starts_with("data:") || base64 == std::string_view::npos) return {};
    // 8 is the length of ";base64,": in "data:image/png;base64,AAAA" the mark is found at 14 and
    // the payload starts at 22.
    Result<std::string> bytes = base64_decode(src.substr(base64 + 8));
    return bytes ? std::move(*bytes) : std::string();
}

}  // namespace

std::vector<RelBlock> blocchi_premessa(std::string_view premessa,
                                       const std::filesystem::path& immagini) {
    std::vector<RelBlock> blocchi;
    if (premessa.find('<') == std::string_view::npos) {
        if (!pieno(premessa)) return blocchi;
        // Plain text: a paragraph a line, a blank line a gap, as it was typed.
        std::string_view resto = premessa;
        // Each line is stored before the test for the end, so the last one needs no line feed.
        // "a\n\nb" gives three paragraphs, the middle one empty; a final line feed gives one empty
        // paragraph more.
        while (true) {
            const std::size_t lf = resto.find('\n');
            std::string_view riga = resto.substr(0, lf);
            // Drops the carriage return that a CRLF line ending leaves at the end of the line.
            if (riga.ends_with('\r')) riga.remove_suffix(1);
            RelRun run;
            run.text = std::string(riga);
            blocchi.emplace_back(RelParagrafo{"normal", "left", "", {std::move(run)}});
            if (lf == std::string_view::npos) break;
            resto.remove_prefix(lf + 1);
        }
        return blocchi;
    }
    blocchi = html_to_rel_blocks(premessa);
    // An introduction of empty paragraphs only (an editor's "<p><br></p>") is no introduction.
    const bool vuota = std::all_of(blocchi.begin(), blocchi.end(), [](const RelBlock& b) {
        // A block of another kind, such as a picture, makes the pointer null and so keeps the
        // introduction. A paragraph without runs counts as empty, and so does an empty list of
        // blocks.
        const auto* p = std::get_if<RelParagrafo>(&b);
        return p && std::all_of(p->runs.begin(), p->runs.end(),
                                [](const RelRun& r) { return !pieno(r.text); });
    });
    if (vuota) return {};
    // Until here `data` holds the picture's source; from here on it holds Base64 content. The
    // replacement must run once: a second pass would take the content for a source, recognise
    // neither form and leave the picture empty.
    for (RelBlock& block : blocchi)
        if (auto* img = std::get_if<RelImmagine>(&block))
            img->data = base64_encode(bytes_immagine(img->data, immagini));
    return blocchi;
}

std::vector<SchedaManutenzioneTesti> schede_manutenzione_testi(
    std::vector<SchedaManutenzione>&& schede) {
    std::vector<SchedaManutenzioneTesti> testi;
    testi.reserve(schede.size());
    // The initialiser goes by position and its values are all texts, so swapping two of them would
    // still compile and print under the wrong label.
    for (SchedaManutenzione& s : schede)
        testi.push_back({std::move(s.elemento), std::move(s.descrizione), std::move(s.modalita_uso),
                         std::move(s.anomalie), std::move(s.controlli), std::move(s.freq_controlli),
                         std::move(s.interventi), std::move(s.freq_interventi)});
    return testi;
}

Result<PianoManutenzione> load_piano_manutenzione(sqlite3* conn, std::string_view project_id) {
    // The project comes first because the name and the header are both built from it, and an
    // unknown project ends the load before the sheets are read.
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
                                                  const std::vector<RelBlock>& premessa) {
    const Lingua lingua = parse_lingua(piano.intestazione.lingua);
    DocxDocument doc;
    // The calls from here to the signatures append to `doc`, so their order is the order on paper.
    add_intestazione_docx(doc, piano.intestazione, piano.nome,
                          translate(lingua, "doc.manutenzione"), lingua);
    add_riga_docx(doc, std::string(translate(lingua, "stampa.man.premessa")), kTesto);
    // The heading depends on the converted blocks, not on the stored text, so an introduction of
    // empty paragraphs gets no heading either.
    if (!premessa.empty()) {
        add_vuota_docx(doc);
        add_paragrafo_docx(doc, translate(lingua, "man.premessa.tit"));
        add_rel_blocks_docx(doc, premessa, lingua);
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
    sezioni.reserve(piano.schede.size());
    // Unlike the Word sheet, no field is tested for blankness. The seven values are passed by
    // position, so their order must agree with the places in the translated text.
    for (const SchedaManutenzioneTesti& s : piano.schede)
        sezioni.push_back(
            {s.elemento, translate_fmt(lingua, "stampa.cmd.scheda",
                                       {s.descrizione, s.modalita_uso, s.anomalie, s.controlli,
                                        s.freq_controlli, s.interventi, s.freq_interventi})});
    return sezioni;
}

Status export_piano_manutenzione_docx(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path,
                                      const std::filesystem::path& immagini) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const std::string bytes =
        TRY(build_piano_manutenzione_docx(piano, blocchi_premessa(piano.premessa, immagini)));
    // Reached only with the complete bytes in hand: a failed load or packing has already returned.
    return write_output_file(out_path, bytes);
}

Status write_piano_manutenzione_pdf(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path,
                                    const std::filesystem::path& immagini) {
    const PianoManutenzione piano = TRY(load_piano_manutenzione(conn, project_id));
    const Lingua lang = parse_lingua(piano.intestazione.lingua);
    const std::vector<RelBlock> premessa = blocchi_premessa(piano.premessa, immagini);
    const std::vector<SezioneTesto> sezioni = sezioni_piano_manutenzione(piano);
    const std::string titolo(translate(lang, "stampa.cmd.manutenzione"));
    NuovoDocumentoPdf nd = new_pdf_document(titolo, 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nd.doc));
    FoglioPdf f{nd.doc, fonti, lang, {}, get_pdf_layer(nd.doc, nd.pagina, nd.livello)};
    // The first page comes from `new_pdf_document`, so its layer is entered by hand in the list
    // that `finish_pdf` receives.
    f.pages.push_back(f.layer);
    // The header answers the height it reached, and what follows is placed from there downwards.
    f.y = draw_intestazione_pdf(f.layer, fonti.regolare, fonti.grassetto, piano.intestazione,
                                piano.nome, titolo, std::nullopt, lang);
    // Looks at the converted blocks, so an introduction with nothing to print and no sheets gives
    // this notice instead of a bare header.
    if (premessa.empty() && sezioni.empty())
        draw_paragrafo_pdf(f.layer, translate(lang, "stampa.vuoto.testo"), 8, 20, f.y - 3.6,
                           fonti.regolare, 175, 4.32);
    if (!premessa.empty()) {
        // The introduction is printed as the technical report prints the same blocks.
        draw_titolo_sezione_pdf(f, translate(lang, "stampa.cmd.premessa"));
        draw_rel_blocks_pdf(f, premessa);
        f.y -= 2.16;
    }
    draw_text_sections_pdf(f, sezioni, {});
    // The document is moved away here, so nothing can be drawn after this call.
    return finish_pdf(std::move(nd.doc), out_path, f.pages, fonti.regolare, titolo, lang);
}

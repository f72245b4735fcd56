/*
 * Builds Word documents from small blocks: letterhead and header, titles, tables, text and
 * signatures. The blocks append to the DocxDocument they are given, so the order of the calls is
 * the order on the page. The two complete documents at the end follow the same path: header first,
 * then table or text sections, then signatures, and last the packing into bytes, which is where a
 * failure can be reported. Fixed wording is looked up by key in the language passed along, while
 * the project's own texts are printed as stored.
 */
#include "export/docx_blocchi.h"

#include <optional>
#include <utility>

#include "export/dati_computo.h"
#include "export/print_header.h"
#include "i18n/i18n.h"
#include "text/white_space.h"

namespace {

// Sizes are in half-points, the unit Word uses, so 18 stands for 9 pt.
constexpr unsigned kTesto = 18;      // 9 pt: header lines, cells, signatures
constexpr unsigned kParagrafo = 20;  // 10 pt
constexpr unsigned kEnte = 22;       // 11 pt
constexpr unsigned kCampoBold = 24;  // 12 pt
constexpr unsigned kTitolo = 28;     // 14 pt

// A text given and not empty; blanks count as given.
const std::string* dato(const std::optional<std::string>& text) {
    // The pointer leads into the caller's optional and is valid only as long as that is.
    return text && !text->empty() ? &*text : nullptr;
}

void riga(DocxDocument& doc, std::string text, DocxJc jc = DocxJc::Left, unsigned size = kTesto,
          bool bold = false) {
    append_paragraph(doc, docx_paragraph(docx_run(std::move(text), size, bold), jc));
}

void vuota(DocxDocument& doc) {
    append_paragraph(doc, docx_paragraph());
}

// Each line of the letterhead, trimmed, skipping the blank ones; nothing when the setting is
// off or blank. Read under the print-header lock so a document never mixes two settings.
void add_carta_intestata(DocxDocument& doc) {
    // The guard must live to the end of the function: `rest` and `line` are views into the text it
    // protects. Each line is copied into a string before it goes into the document, so nothing
    // refers to the setting afterwards.
    auto header = lock_print_header();
    if (!header->enabled || !header->text || trim_white_space(*header->text).empty()) return;
    std::string_view rest = *header->text;
    for (;;) {
        // On the last line `lf` is npos, so substr takes all that is left and the loop ends just
        // below.
        const std::size_t lf = rest.find('\n');
        const std::string_view line = trim_white_space(rest.substr(0, lf));
        if (!line.empty()) riga(doc, std::string(line), DocxJc::Center);
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    vuota(doc);
}

}  // namespace

DocxDocument& add_intestazione_docx(DocxDocument& doc, const IntestazioneDocumento& intestazione,
                                    std::string_view oggetto_fallback, std::string_view titolo,
                                    Lingua lingua) {
    add_carta_intestata(doc);
    if (const std::string* ente = dato(intestazione.ente))
        riga(doc, *ente, DocxJc::Center, kEnte, true);
    const std::string* oggetto = dato(intestazione.oggetto);
    // The subject line is printed in any case, with the fallback when the project has no subject;
    // the lines for body and client are left out when their value is missing.
    riga(doc, translate_fmt(lingua, "doc.oggetto",
                            {oggetto ? std::string_view(*oggetto) : oggetto_fallback}));
    if (const std::string* committente = dato(intestazione.committente))
        riga(doc, translate_fmt(lingua, "doc.committente", {*committente}));
    std::string codici;
    if (const std::string* cup = dato(intestazione.cup))
        codici = translate_fmt(lingua, "stampa.cup", {*cup});
    if (const std::string* cig = dato(intestazione.cig)) {
        // The gap goes in only after a first code, so a CIG alone does not start with blanks.
        if (!codici.empty()) codici += "   ";
        codici += translate_fmt(lingua, "stampa.cig", {*cig});
    }
    if (dato(intestazione.cup) || dato(intestazione.cig)) riga(doc, std::move(codici));
    vuota(doc);
    riga(doc, std::string(titolo), DocxJc::Center, kTitolo, true);
    vuota(doc);
    return doc;
}

DocxDocument& add_paragrafo_docx(DocxDocument& doc, std::string_view text) {
    riga(doc, std::string(text), DocxJc::Left, kParagrafo, true);
    return doc;
}

DocxCell make_cella_docx(std::string_view text, bool bold, bool right) {
    DocxRun run;
    run.size = kTesto;
    run.bold = bold;
    // A break goes before every line but the first, so "a\nb" becomes text, break, text within one
    // run. Empty text still yields one empty text, and the cell keeps the paragraph that Word
    // requires in every table cell.
    for (bool first = true;; first = false) {
        if (!first) append_break(run);
        const std::size_t lf = text.find('\n');
        append_text(run, std::string(text.substr(0, lf)));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    DocxCell cell;
    cell.paragraphs.push_back(docx_paragraph(std::move(run), right ? DocxJc::Right : DocxJc::Left));
    return cell;
}

DocxDocument& add_firme_docx(DocxDocument& doc, const IntestazioneDocumento& intestazione,
                             Lingua lingua) {
    vuota(doc);
    if (const std::string* rup = dato(intestazione.rup))
        riga(doc, translate_fmt(lingua, "stampa.firma.rup", {*rup}));
    const std::string* luogo = dato(intestazione.luogo);
    // The line is printed even without a place, which leaves room for the date; a given place is
    // followed by a comma and a blank.
    riga(doc, translate_fmt(lingua, "doc.luogoData", {luogo ? *luogo + ", " : std::string()}),
         DocxJc::Right);
    if (const std::string* dl = dato(intestazione.dl))
        riga(doc, translate_fmt(lingua, "stampa.firma.tecnico", {*dl}), DocxJc::Right);
    vuota(doc);
    // A name made only of blanks counts as missing here, unlike the fields read through `dato`, so
    // the generic signature line is used instead of one with an empty name.
    const std::string_view esecutore =
        intestazione.esecutore ? trim_white_space(*intestazione.esecutore) : std::string_view();
    riga(doc, esecutore.empty() ? std::string(translate(lingua, "stampa.firma.esecutore"))
                                : translate_fmt(lingua, "stampa.firma.esecutoreNome", {esecutore}));
    return doc;
}

// Returns the paragraph without appending it, so the caller places it. `bold` also raises the size
// from 10 to 12 pt.
DocxParagraph add_docx_campo(std::string_view label, std::string_view value, bool bold) {
    std::string text(label);
    text += ": ";
    text += value;
    return docx_paragraph(docx_run(std::move(text), bold ? kCampoBold : kParagrafo, bold),
                          DocxJc::Right);
}

DocxDocument& add_docx_testo_righe(DocxDocument& doc, std::string_view text, unsigned size) {
    // Text that is empty, or ends with a line feed, adds no empty paragraph at its end: "a\n"
    // gives one paragraph. The section loop of write_text_sections_docx would give two.
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Only a carriage return that belongs to a line ending is dropped; one at the very end of
        // the text, with no line feed after it, is kept.
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        riga(doc, std::string(line), DocxJc::Left, size);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return doc;
}

DocxTable make_tabella_docx(std::vector<unsigned> grid,
                            const std::vector<std::string>& intestazioni,
                            const std::vector<bool>& destra,
                            const std::vector<std::vector<std::string>>& righe) {
    // `destra` may be shorter than a row: columns beyond its end are aligned left instead of being
    // read out of range.
    const auto a_destra = [&](std::size_t i) { return i < destra.size() && destra[i]; };
    DocxTable table;
    table.grid = std::move(grid);
    // Room for the heading row plus all data rows, so the table does not reallocate while it is
    // being filled.
    table.rows.reserve(righe.size() + 1);
    DocxRow& testa = table.rows.emplace_back();
    for (std::size_t i = 0; i < intestazioni.size(); ++i)
        testa.cells.push_back(make_cella_docx(intestazioni[i], true, a_destra(i)));
    for (const std::vector<std::string>& r : righe) {
        DocxRow& row = table.rows.emplace_back();
        row.cells.reserve(r.size());
        for (std::size_t j = 0; j < r.size(); ++j)
            row.cells.push_back(make_cella_docx(r[j], false, a_destra(j)));
    }
    return table;
}

// `chiave` is a translation key, looked up in `lingua`; `valore` is printed as it stands.
void add_riga_dato_docx(std::vector<DocxRow>& rows, Lingua lingua, std::string_view chiave,
                        std::string_view valore) {
    DocxRow& row = rows.emplace_back();
    row.cells.push_back(make_cella_docx(translate(lingua, chiave), false, false));
    row.cells.push_back(make_cella_docx(valore, false, false));
}

// Gives other files access to the local `riga`; note that alignment comes last here but before the
// size there.
DocxDocument& add_riga_docx(DocxDocument& doc, std::string text, unsigned size, bool bold,
                            DocxJc jc) {
    riga(doc, std::move(text), jc, size, bold);
    return doc;
}

DocxDocument& add_vuota_docx(DocxDocument& doc) {
    vuota(doc);
    return doc;
}

Result<std::string> render_tabella_docx(std::string_view titolo, std::string_view sottotitolo,
                                        const IntestazioneDocumento& intestazione,
                                        std::string_view oggetto_fallback,
                                        const std::vector<std::string>& intestazioni_colonne,
                                        const std::vector<unsigned>& larghezze,
                                        const std::vector<bool>& allineati_destra,
                                        const std::vector<std::vector<std::string>>& righe,
                                        const std::vector<RigaTotale>& extra) {
    const Lingua lingua = parse_lingua(intestazione.lingua);
    DocxDocument doc;
    add_intestazione_docx(doc, intestazione, oggetto_fallback, titolo, lingua);
    riga(doc, std::string(sottotitolo), DocxJc::Left, kEnte, true);

    append_table(doc, make_tabella_docx(larghezze, intestazioni_colonne, allineati_destra, righe));

    // The spacer belongs to the totals, so a table without them goes straight on to the
    // signatures.
    if (!extra.empty()) {
        vuota(doc);
        for (const RigaTotale& e : extra)
            append_paragraph(doc, add_docx_campo(e.etichetta, e.valore, e.grassetto));
    }
    add_firme_docx(doc, intestazione, lingua);
    return pack_documento_docx(doc, "generazione documento: ");
}

// Puts `documento` in front of the packer's cause, so the message tells which step failed; on
// success the bytes pass through unchanged.
Result<std::string> pack_documento_docx(const DocxDocument& doc, std::string_view documento) {
    Result<std::string> bytes = pack_docx(doc);
    if (!bytes)
        return std::unexpected(AppError::other(std::string(documento) + bytes.error().cause));
    return bytes;
}

Result<std::string> write_text_sections_docx(const DatiProgetto& progetto, std::string_view titolo,
                                             const std::vector<SezioneTesto>& sezioni) {
    const Lingua lingua = parse_lingua(progetto.intestazione.lingua);
    DocxDocument doc;
    // The project's name stands in as the subject when the header has none.
    add_intestazione_docx(doc, progetto.intestazione, progetto.nome, titolo, lingua);
    for (const SezioneTesto& sezione : sezioni) {
        vuota(doc);
        // A blank title drops only the heading; the section's text and the empty line before it
        // are still written.
        if (!trim_white_space(sezione.titolo).empty()) add_paragrafo_docx(doc, sezione.titolo);
        std::string_view resto = sezione.testo;
        // Runs at least once, so a section without text still adds one empty paragraph. Empty
        // lines inside the text are kept: "a\n\nb" gives three paragraphs.
        while (true) {
            const std::size_t a_capo = resto.find('\n');
            riga(doc, std::string(resto.substr(0, a_capo)));
            if (a_capo == std::string_view::npos) break;
            resto.remove_prefix(a_capo + 1);
        }
    }
    add_firme_docx(doc, progetto.intestazione, lingua);
    return pack_documento_docx(doc, "generazione documento: ");
}

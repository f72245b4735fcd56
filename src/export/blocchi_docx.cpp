/*
 * Walks a list of rich-text blocks and appends each to the Word document in the order given.
 * `add_rel_blocks_docx` picks the writer by block type: paragraphs become runs with direct
 * formatting, tables get an even grid, pictures are decoded and handed on. One list counter lives
 * for the whole call and is passed to each paragraph, so numbering can run across separate blocks.
 */
#include "export/blocchi_docx.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/docx_blocchi.h"
#include "export/figura_docx.h"
#include "i18n/i18n.h"
#include "text/base64.h"

namespace {

// The largest run size Word accepts, in half-points.
constexpr long long kMaxMezziPunti = 3276;

struct StileParagrafo {
    unsigned size = 20;
    bool bold = false;
    bool italic = false;
    std::string color;
};

// Sizes are in half-points, so 40 prints at 20 pt. The exact names must be tested before the bare
// 'h' prefix, which catches deeper headings such as "h4" and gives them bold text at body size.
StileParagrafo stile_di(const std::string& style) {
    if (style == "h1") return {40, true, false, {}};
    if (style == "h2") return {30, true, false, {}};
    if (style == "h3") return {26, true, false, {}};
    if (!style.empty() && style[0] == 'h') return {20, true, false, {}};
    if (style == "note") return {18, false, true, "808080"};
    return {};
}

DocxJc allineamento(const std::string& align) {
    if (align == "center") return DocxJc::Center;
    if (align == "right") return DocxJc::Right;
    if (align == "justify") return DocxJc::Justify;
    return DocxJc::Left;
}

// Points to half-points, halves away from zero, within what the format holds.
unsigned mezzi_punti(double size_pt) {
    // The upper cut comes before rounding because `llround` has no defined result for a value
    // beyond `long long`. 10.25 pt gives 20.5 and rounds to 21; 2000 pt gives 4000 and is cut to
    // 3276; 0.1 pt rounds to 0 and is raised to 1.
    const long long n = std::llround(std::min(size_pt * 2, static_cast<double>(kMaxMezziPunti)));
    return static_cast<unsigned>(std::clamp(n, 1LL, kMaxMezziPunti));
}

void add_paragrafo(DocxDocument& doc, const RelParagrafo& p, NumerazioneElenco& elenco) {
    const StileParagrafo stile = stile_di(p.style);
    std::string marcatore;
    if (p.list == "number" || p.list == "letter") {
        marcatore = marcatore_elenco(p.list, elenco.avanza(p.list), ".  ", ".  ");
    } else {
        // A bullet interrupts the numbering just as plain text does.
        elenco.interrompi();
        if (p.list == "bullet") marcatore = "\u2022  ";
    }
    DocxParagraph par = docx_paragraph(allineamento(p.align));
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
        const RelRun& r = p.runs[i];
        // The marker joins the first run and takes its formatting. It also keeps an empty first
        // run from being skipped, so an empty list item still shows its number.
        std::string text = i == 0 ? marcatore + r.text : r.text;
        if (text.empty()) continue;
        DocxRun run = docx_run(std::move(text), r.size_pt > 0 ? mezzi_punti(r.size_pt) : stile.size,
                               r.bold || stile.bold);
        run.italic = r.italic || stile.italic;
        run.underline = r.underline;
        run.color = stile.color;
        run.font = r.font;
        par.runs.push_back(std::move(run));
    }
    // A paragraph without text is still written, at the size of its style, so blank lines survive.
    if (par.runs.empty()) par.runs.push_back(docx_run(std::move(marcatore), stile.size));
    append_paragraph(doc, std::move(par));
}

void add_tabella(DocxDocument& doc, const RelTabella& t) {
    if (t.rows.empty()) return;
    // Starting from 1 keeps the division below valid when every row is empty.
    std::size_t colonne = 1;
    for (const auto& row : t.rows) colonne = std::max(colonne, row.size());
    DocxTable table;
    // Four columns get 2250 each. From the sixteenth column on the minimum of 600 applies and the
    // table grows wider than 9000.
    table.grid.assign(colonne, std::max(600u, static_cast<unsigned>(9000 / colonne)));
    for (const auto& row : t.rows) {
        DocxRow r;
        for (const std::string& cella : row)
            r.cells.push_back(make_cella_docx(cella, false, false));
        while (r.cells.size() < colonne) r.cells.push_back(make_cella_docx("", false, false));
        table.rows.push_back(std::move(r));
    }
    // Word joins two tables that have no paragraph between them, so each one is fenced by blank
    // paragraphs.
    add_vuota_docx(doc);
    append_table(doc, std::move(table));
    add_vuota_docx(doc);
}

void add_avviso(DocxDocument& doc, Lingua lingua, std::string_view chiave) {
    append_paragraph(doc, docx_paragraph(docx_run(std::string(translate(lingua, chiave)), 18)));
}

void add_immagine(DocxDocument& doc, const RelImmagine& img, Lingua lingua) {
    Result<std::string> bytes = base64_decode(img.data);
    if (!bytes) return add_avviso(doc, lingua, "stampa.img.illeggibile");
    add_figura_docx(doc, {std::move(*bytes), img.pct, img.align}, lingua);
}

}  // namespace

void add_rel_blocks_docx(DocxDocument& doc, const std::vector<RelBlock>& blocks, Lingua lingua) {
    NumerazioneElenco elenco;
    for (const RelBlock& block : blocks) {
        if (const auto* p = std::get_if<RelParagrafo>(&block)) {
            add_paragrafo(doc, *p, elenco);
            continue;
        }
        // Only tables and pictures get here; paragraphs settle the numbering themselves in
        // `add_paragrafo`.
        elenco.interrompi();
        if (const auto* t = std::get_if<RelTabella>(&block))
            add_tabella(doc, *t);
        else
            add_immagine(doc, std::get<RelImmagine>(block), lingua);
    }
}

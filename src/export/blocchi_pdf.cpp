/*
 * Lays rich-text blocks down the pages of a PDF, moving the sheet's `y` downwards as it draws.
 * `draw_rel_blocks_pdf` builds one `Foglio` around the caller's sheet and sends each block to the
 * method for its type, so position and list numbering carry over from block to block. Room is
 * asked with `fa_spazio` before text is drawn, since that call may change the page and `y`; a
 * position worked out earlier would be stale.
 */
#include "export/blocchi_pdf.h"

#include <algorithm>
#include <string>

#include "pdf/figura.h"
#include "pdf/misura.h"
#include "pdf/testo.h"
#include "text/base64.h"
#include "text/white_space.h"

namespace {

constexpr double kPassoCella = 3.6;

// Holds the caller's sheet by reference, so the final `y` and any added pages are seen by the
// caller. The counter is new for each call.
struct Foglio {
    FoglioPdf& f;
    NumerazioneElenco elenco;

    void paragrafo(const RelParagrafo& p);
    void immagine(const RelImmagine& img);
    void tabella(const RelTabella& t);
};

// `titolo` is set for every style that begins with 'h', even one without a size of its own: "h4"
// is bold at 9.5.
double size_di(const std::string& style, bool& titolo) {
    titolo = !style.empty() && style[0] == 'h';
    if (style == "h1") return 16;
    if (style == "h2") return 13;
    if (style == "h3") return 11;
    if (style == "note") return 8;
    return 9.5;
}

void Foglio::paragrafo(const RelParagrafo& p) {
    std::string testo;
    for (const RelRun& r : p.runs) testo += r.text;
    bool titolo = false;
    const double s = size_di(p.style, titolo);
    // Line height in millimetres: the font size converted from points, times 1.32. Text of 9.5 pt
    // gets about 4.4 mm.
    const double l = s / kPuntiPerMm * 1.32;
    // The runs are joined and drawn in a single font, so bold is used only when every run is bold.
    // `all_of` is true on an empty range, hence the separate test.
    const bool tutto_grassetto =
        !p.runs.empty() &&
        std::all_of(p.runs.begin(), p.runs.end(), [](const RelRun& r) { return r.bold; });
    const PdfFont font = titolo || tutto_grassetto ? f.fonti.grassetto : f.fonti.regolare;

    std::string marcatore;
    if (p.list == "number" || p.list == "letter")
        marcatore = marcatore_elenco(p.list, elenco.avanza(p.list), ".  ", ")  ");
    else if (p.list == "bullet")
        marcatore = "\u2022  ";
    else
        elenco.interrompi();

    // A blank paragraph only lowers `y` by 0.6 of a line. A list item without text has a marker
    // and goes on to be drawn.
    if (marcatore.empty() && trim_white_space(testo).empty()) {
        f.y -= 0.6 * l;
        return;
    }
    f.fa_spazio(l);
    // Headings get 0.4 of a line above and 0.2 below. The loop asks for room again after this
    // shift, so the first line is checked at its real position.
    if (titolo) f.y -= 0.4 * l;
    // A right-aligned line ends at 190 mm, so its room is 170 mm.
    const double larghezza = p.align == "right" ? kTestoDestra - kTestoX : kLarghezzaTesto;
    for (const std::string& riga : wrap_text_pdf(f.layer, marcatore + testo, s, font, larghezza)) {
        f.fa_spazio(l);
        if (p.align == "right")
            draw_text_right(f.layer, riga, s, kTestoDestra, f.y, font);
        else if (p.align == "center")
            draw_text_pdf(f.layer, riga, s,
                          kTestoX + (kLarghezzaTesto - text_width_pdf(f.layer, riga, s, font)) / 2,
                          f.y, font);
        else
            draw_text_pdf(f.layer, riga, s, kTestoX, f.y, font);
        f.y -= l;
    }
    if (titolo) f.y -= 0.2 * l;
}

// A picture whose data is no Base64 is not placed either, and leaves the same marker.
void Foglio::immagine(const RelImmagine& img) {
    elenco.interrompi();
    std::string_view data = img.data;
    // Drops the head of a data URI, up to its comma. Base64 has no comma, so bare data passes
    // through whole.
    if (const std::size_t virgola = data.find(','); virgola != std::string_view::npos)
        data.remove_prefix(virgola + 1);
    Result<std::string> bytes = base64_decode(data);
    draw_figura_pdf(f, {bytes ? std::move(*bytes) : std::string(), img.pct, img.align});
}

void Foglio::tabella(const RelTabella& t) {
    elenco.interrompi();
    if (t.rows.empty()) return;
    std::size_t k = 1;
    for (const auto& row : t.rows) k = std::max(k, row.size());
    const double w = kLarghezzaTesto / static_cast<double>(k);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const PdfFont font = i == 0 ? f.fonti.grassetto : f.fonti.regolare;
        // Each cell wraps 1 mm short of the next one.
        std::vector<std::vector<std::string>> colonne(k);
        // At least one line, so a row of empty cells keeps its height. Three lines make 3 x 3.6 +
        // 1.08 = 11.88 mm.
        std::size_t linee = 1;
        for (std::size_t j = 0; j < k; ++j) {
            colonne[j] =
                wrap_text_pdf(f.layer, j < t.rows[i].size() ? t.rows[i][j] : "", 8, font, w - 1);
            linee = std::max(linee, colonne[j].size());
        }
        const double altezza = static_cast<double>(linee) * kPassoCella + 1.08;
        // Draws line `n` of every cell on one baseline, passing over cells that have fewer lines.
        const auto linea = [&](std::size_t n, double base) {
            for (std::size_t j = 0; j < k; ++j)
                if (n < colonne[j].size())
                    draw_text_pdf(f.layer, colonne[j][n], 8, kTestoX + w * static_cast<double>(j),
                                  base, font);
        };
        // A row that fits a page is kept whole: its full height is asked for once, its lines are
        // placed from a fixed `y`, and `y` moves only after the row. In the other branch `y` moves
        // with each line, so `continue` must skip that final step.
        if (altezza <= kAltezzaPaginaUtile) {
            f.fa_spazio(altezza);
            for (std::size_t n = 0; n < linee; ++n)
                linea(n, f.y - kPassoCella * static_cast<double>(n));
        } else {
            // Taller than a page: line by line, each on the page that still has room for it.
            for (std::size_t n = 0; n < linee; ++n) {
                f.fa_spazio(kPassoCella);
                linea(n, f.y);
                f.y -= kPassoCella;
            }
            f.y -= 1.08;
            continue;
        }
        f.y -= altezza;
    }
    f.y -= 1.8;
}

}  // namespace

void draw_rel_blocks_pdf(FoglioPdf& f, const std::vector<RelBlock>& blocks) {
    Foglio foglio{f, {}};
    for (const RelBlock& block : blocks) {
        if (const auto* p = std::get_if<RelParagrafo>(&block))
            foglio.paragrafo(*p);
        else if (const auto* img = std::get_if<RelImmagine>(&block))
            foglio.immagine(*img);
        else
            foglio.tabella(std::get<RelTabella>(block));
    }
}

/*
 * Draws the time schedule in two passes. The first goes down the pages: `draw_voce` decides where
 * a table line breaks, `draw_parte_voce` draws it, and `Stampa` holds the y reached and one
 * `CornicePagina` for each page. The second, after the totals, goes over those frames to add
 * rules, contract end and footer, which need each page's final bottom and the page count. Bars and
 * contract end share one day-to-x mapping, `x_del_giorno`, so they line up with the period
 * headings.
 */
#include "export/cronoprogramma_pdf.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "export/numeri.h"
#include "i18n/i18n.h"
#include "pdf/codice.h"
#include "pdf/misura.h"
#include "pdf/pdfa.h"
#include "pdf/testo.h"
#include "pdf/writer.h"
#include "text/iso_date.h"
#include "text/white_space.h"

namespace {

constexpr double kSinistra = 20;
constexpr double kDestra = 282;
// 166 + 116 = 282, the right edge `kDestra`: the three constants must change together.
constexpr double kInizioPeriodi = 166;
constexpr double kLarghezzaPeriodi = 116;
constexpr double kPasso = 3.6;  // one text line of the table
// Added once to each drawn part of a table line: one text line takes 3.6 + 2.16 = 5.76 mm.
constexpr double kMargineRiga = 2.16;
constexpr double kRiservaTotali = 36;  // kept under the last line for the totals
constexpr double kAltezzaPagina = 210;
constexpr double kLarghezzaPagina = 297;
constexpr double kTestataSegue = 189.24;
constexpr double kGrigioFiletto = 0.62;
constexpr std::string_view kSeparatore = "   \u00B7   ";
// The table's texts start 0.8 mm right of these rules (28.8, 44.8, 115.8, 130.8) or end 0.8 mm
// left of them (114.2, 165.2), so moving a rule means moving those figures too.
constexpr double kFilettiInterni[] = {28, 44, 107, 115, 130, 145, 166};

// One page's frame: its top (the header's rule), its bottom and its chapter bands, each
// (top, bottom), in drawing order.
struct CornicePagina {
    PdfLayer layer;
    // y grows upwards, so `alto` is the larger. Both stay 0 until set: `alto` by `testata`,
    // `basso` by `nuova_pagina` or, on the last page, by `draw_totali`.
    double alto = 0;
    double basso = 0;
    std::vector<std::pair<double, double>> bande;
};

// Absent, empty and blank texts all count as missing; a true answer also makes it valid to
// dereference the optional.
bool presente(const std::optional<std::string>& testo) {
    return testo && !trim_white_space(*testo).empty();
}

std::string data_del_giorno(std::int64_t giorno) {
    // `giorno` counts days, and 86400 turns it into seconds: day 2 becomes 172800.
    return format_data_it(format_data_iso(giorno * 86400));
}

double larghezza_periodo(const Cronoprogramma& crono) {
    // Without periods the whole band is the width, which avoids a division by zero; four periods
    // get 29 mm each.
    return crono.periodi.empty() ? kLarghezzaPeriodi
                                 : kLarghezzaPeriodi / static_cast<double>(crono.periodi.size());
}

// The right edge of period i less 0.5 mm: where its figures end.
double destra_periodo(double w, std::size_t i) {
    // With four periods of 29 mm, the figures of period 0 end at 166 + 29 − 0.5 = 194.5.
    return kInizioPeriodi + static_cast<double>(i + 1) * w - 0.5;
}

void filetto(const PdfLayer& layer, double x1, double y1, double x2, double y2) {
    // Set again for each rule, because the bars drawn on the same layer leave their own grey and
    // thickness behind.
    set_stile_linea_pdf(layer);
    draw_line_pdf(layer, x1, y1, x2, y2);
}

// The document being drawn: the page in use, the frames of the pages done and the y reached.
struct Stampa {
    PdfDocument& doc;
    const Cronoprogramma& crono;
    FontiPdf fonti;
    Lingua lang;
    PaginePdf pagine;
    std::vector<CornicePagina> cornici;
    double y = 0;
    double w = 0;
    // A continuation page on which no line is drawn yet: moving a line from it gains nothing.
    bool pagina_nuova = false;

    // The reference points into `cornici`, and a push may move its elements: never keep it across
    // `nuova_pagina`. At least one frame must exist before the first call.
    const PdfLayer& layer() const { return cornici.back().layer; }

    // The header on the page in use; opens its frame and moves y to the first line.
    void testata(double y0) {
        y = draw_testata_tabella_crono(layer(), fonti, crono, lang, y0);
        // The header answers a y already 2.16 mm below its rule; adding the margin back gives the
        // rule itself, where the vertical rules start.
        cornici.back().alto = y + kMargineRiga;
    }

    // Closes the page in use at y and continues on a new one below "(segue)" and the header.
    void nuova_pagina() {
        // Must come before the push below, after which `back()` is the new page's frame.
        cornici.back().basso = y;
        const PdfLayer nuova =
            new_pdf_page_livello(doc, kLarghezzaPagina, kAltezzaPagina, "Pagina", pagine);
        cornici.push_back(CornicePagina{nuova, 0, 0, {}});
        draw_text_pdf(nuova, translate(lang, "stampa.segue"), 8, kSinistra, 195, fonti.regolare);
        testata(kTestataSegue);
        pagina_nuova = true;
    }
};

double draw_intestazione_crono(const Stampa& s) {
    const PdfLayer& layer = s.layer();
    const IntestazioneDocumento& h = s.crono.intestazione;
    const Lingua lang = s.lang;
    // The body's name heads the page; when it is missing or blank, the project's name takes its
    // place.
    double y = draw_paragrafo_pdf(layer, presente(h.ente) ? *h.ente : s.crono.progetto, 13,
                                  kSinistra, 195, s.fonti.grassetto, 262, 5.4);
    y -= 1.08;
    y = draw_paragrafo_pdf(layer, translate(lang, "stampa.crono.titoloNorma"), 10, kSinistra, y,
                           s.fonti.grassetto, 262, 4.5);
    auto riga = [&](const std::string& testo) {
        y = draw_paragrafo_pdf(layer, testo, 8.5, kSinistra, y, s.fonti.regolare, 262, 4.32);
    };
    if (presente(h.oggetto)) riga(translate_fmt(lang, "doc.oggetto", {*h.oggetto}));

    std::string parti;
    // The separator goes in only between parts, so a missing field leaves no double or leading
    // dot.
    auto aggiungi = [&](std::string& a, const std::string& parte) {
        if (!a.empty()) a += kSeparatore;
        a += parte;
    };
    // Pointers to the optionals, so one loop can test and print each; `**campo` is reached only
    // after `presente` has found a text.
    for (const auto& [chiave, campo] :
         {std::pair{"doc.committente", &h.committente}, std::pair{"stampa.cup", &h.cup},
          std::pair{"stampa.cig", &h.cig}})
        if (presente(*campo)) aggiungi(parti, translate_fmt(lang, chiave, {**campo}));
    if (!parti.empty()) riga(parti);

    std::string tempi = s.crono.titolo;
    if (s.crono.consegna)
        aggiungi(tempi, translate_fmt(lang, "stampa.crono.consegna",
                                      {data_del_giorno(*s.crono.consegna)}));
    // A contract time below one day is treated as not given.
    if (s.crono.tempo_utile_gg >= 1)
        aggiungi(tempi, translate_plural(lang, "stampa.crono.tempoUtile", s.crono.tempo_utile_gg));
    if (s.crono.termine)
        aggiungi(tempi, translate_fmt(lang, "stampa.crono.ultimazione",
                                      {data_del_giorno(*s.crono.termine)}));
    y = draw_paragrafo_pdf(layer, tempi, 9.5, kSinistra, y, s.fonti.grassetto, 262, 5.04);
    return y - 2.88;
}

// The bar of a row with its suspended stretches, whitened and hatched.
void draw_barra_riga(const Stampa& s, const VoceCrono& v, double yb) {
    // Both dates must be set: `draw_parte_voce` checks them before calling.
    const PdfLayer& layer = s.layer();
    const std::int64_t inizio = *v.inizio;
    const std::int64_t fine = *v.fine;
    // `fine` is the last day worked, so the bar runs to the start of the day after; a row of a
    // single day still has a width.
    draw_barra_pdf(layer, x_del_giorno(s.crono, inizio), x_del_giorno(s.crono, fine + 1), yb, 2.2,
                   0.55);
    for (const IntervalloSospensione& sosp : s.crono.sospensioni) {
        // The suspension is cut to the row's own days: 5 to 12 against a row from 10 to 20 leaves
        // 10 to 12. When `da` passes `a` the two do not overlap.
        const std::int64_t da = std::max(sosp.dal, inizio);
        const std::int64_t a = std::min(sosp.al, fine);
        if (da > a) continue;
        const double x1 = x_del_giorno(s.crono, da);
        const double x2 = x_del_giorno(s.crono, a + 1);
        // Nearly white and as thick as the bar, it covers that stretch; it must follow the bar and
        // precede the strokes.
        draw_barra_pdf(layer, x1, x2, yb, 2.2, 0.97);
        pdf_set_stroke_rgb(layer, 0.4, 0.4, 0.4);
        pdf_set_line_width(layer, 0.4);
        // Counted in steps, not accumulated, so no stroke is lost to rounding.
        for (int k = 0;; ++k) {
            // From x1 = 200 to x2 = 202 the strokes fall at 200.3 and 201.2; the next, 202.1, ends
            // the loop.
            const double x = x1 + 0.3 + 0.9 * k;
            if (!(x < x2)) break;
            draw_line_pdf(layer, x, yb - 1, x, yb + 1);
        }
    }
}

// The part of a table line holding its text lines [da, a) at y; the first part carries the
// number, the figures and the bar.
void draw_parte_voce(Stampa& s, const VoceCrono& v, const std::vector<std::string>& codice,
                     const std::vector<std::string>& descrizione, std::size_t da, std::size_t a) {
    const PdfLayer& layer = s.layer();
    // An empty part still takes one text line; a part of two lines is 2 × 3.6 + 2.16 = 9.36 mm
    // high.
    const double h = kPasso * static_cast<double>(std::max<std::size_t>(a - da, 1)) + kMargineRiga;
    const double t = s.y - kPasso;
    const bool prima = da == 0;
    auto linee = [&](const std::vector<std::string>& testi, double size, double x, PdfFont font) {
        // `k - da` restarts the lines at the top of each part. The check on the size is needed
        // because code and description may wrap to different numbers of lines.
        for (std::size_t k = da; k < a && k < testi.size(); ++k)
            draw_text_pdf(layer, testi[k], size, x, t - kPasso * static_cast<double>(k - da), font);
    };
    if (v.capitolo) {
        // The chapter's background is one thick grey line centred on the part's half height, drawn
        // first so that the texts lie over it.
        draw_barra_pdf(layer, kSinistra, kDestra, s.y - h / 2, h, 0.9);
        // Recorded for `draw_cornice`, which interrupts the inner rules across this stretch.
        s.cornici.back().bande.emplace_back(s.y, s.y - h);
        linee(descrizione, 8, 28.8, s.fonti.grassetto);
        if (prima) {
            draw_text_pdf(layer, v.numero, 8, 20.8, t, s.fonti.grassetto);
            // A chapter with a zero amount leaves the cell blank, while a row below prints its
            // zero.
            if (v.importo != 0)
                draw_text_right(layer, format_importo(s.lang, v.importo), 8, 165.2, t,
                                s.fonti.grassetto);
            // The chapter's bar is black, thinner than a row's, and shows no suspensions.
            if (v.inizio && v.fine)
                draw_barra_pdf(layer, x_del_giorno(s.crono, *v.inizio),
                               x_del_giorno(s.crono, *v.fine + 1), t + 1.08, 1.4, 0);
        }
    } else {
        linee(codice, 7, 28.8, s.fonti.regolare);
        linee(descrizione, 8, 44.8, s.fonti.regolare);
        if (prima) {
            draw_text_pdf(layer, v.numero, 8, 20.8, t, s.fonti.regolare);
            if (v.durata >= 1)
                draw_text_right(layer, std::to_string(v.durata), 8, 114.2, t, s.fonti.regolare);
            if (v.inizio)
                draw_text_pdf(layer, data_del_giorno(*v.inizio), 7.5, 115.8, t, s.fonti.regolare);
            if (v.fine)
                draw_text_pdf(layer, data_del_giorno(*v.fine), 7.5, 130.8, t, s.fonti.regolare);
            draw_text_right(layer, format_importo(s.lang, v.importo), 8, 165.2, t,
                            s.fonti.regolare);
            if (v.inizio && v.fine) draw_barra_riga(s, v, t + 1.08);
        }
    }
    filetto(layer, kSinistra, s.y - h, kDestra, s.y - h);
    s.y -= h;
    s.pagina_nuova = false;
}

// One table line: moved to a new page when it would end below the limit (the last one also
// keeping the totals' room); a line taller than a whole page goes on over the following ones.
void draw_voce(Stampa& s, const VoceCrono& v, bool ultima) {
    // Each text ends 0.8 mm before the next column's rule: a chapter's title, from 28.8 mm,
    // before the rule at 107; a code, at 7 pt, before 44; a description before 107.
    const std::vector<std::string> descrizione =
        v.capitolo ? wrap_text_pdf(s.layer(), v.descrizione, 8, s.fonti.grassetto, 107 - 0.8 - 28.8)
                   : wrap_text_pdf(s.layer(), v.descrizione, 8, s.fonti.regolare, 107 - 0.8 - 44.8);
    const std::vector<std::string> codice =
        v.capitolo ? std::vector<std::string>{}
                   : wrap_codice_pdf(s.layer(), v.codice, 7, s.fonti.regolare, 44 - 0.8 - 28.8);
    // At least 1, so a line with neither code nor description still gets its place in the table.
    const std::size_t righe = std::max<std::size_t>({descrizione.size(), codice.size(), 1});
    // Only the last table line keeps this room, as `draw_totali` starts right below it and never
    // opens a page itself.
    const double riserva = ultima ? kRiservaTotali : 0;
    std::size_t da = 0;
    for (;;) {
        const std::size_t resto = righe - da;
        const double h = kPasso * static_cast<double>(resto) + kMargineRiga;
        // With the limit at 18 mm, a last line of one text line stays only if y is at least 18 +
        // 5.76 + 36 = 59.76.
        if (s.y - (h + riserva) >= kFondoPagina) {
            draw_parte_voce(s, v, codice, descrizione, da, righe);
            return;
        }
        // A fresh page is tried before the line is split. After `nuova_pagina` the flag is true,
        // so the next round either draws or splits and the loop cannot keep opening empty pages.
        if (!s.pagina_nuova) {
            s.nuova_pagina();
            continue;
        }
        // Not even a fresh page holds the rest: as many lines as fit, the others further on;
        // the last line keeps at least one text line to go with the totals.
        const auto entrano = static_cast<std::size_t>(
            std::max(1.0, std::floor((s.y - kFondoPagina - kMargineRiga) / kPasso + 1e-9)));
        // Below a continuation header the first line starts at 180.60, so (180.60 − 18 − 2.16) /
        // 3.6 = 44.6 gives 44 text lines. The tiny addend keeps rounding from losing a line when
        // the quotient is whole, and the minimum of 1 makes each round advance.
        std::size_t n = std::min(entrano, resto);
        // A last line of 40 text lines would fit by itself but not with the 36 mm: 39 are drawn
        // here and one moves on with the totals.
        if (n == resto && resto > 1) n = resto - 1;  // only the totals' room was missing
        draw_parte_voce(s, v, codice, descrizione, da, da + n);
        da += n;
        s.nuova_pagina();
    }
}

// Works down from `s.y` on the page in use, without asking for room: it relies on what `draw_voce`
// kept free. It uses its own y, so `s.y` is not updated.
void draw_totali(Stampa& s) {
    const PdfLayer& layer = s.layer();
    const Cronoprogramma& c = s.crono;
    const FontiPdf& f = s.fonti;
    double y = s.y;
    pdf_set_stroke_rgb(layer, 0, 0, 0);
    pdf_set_line_width(layer, 1.13);
    draw_line_pdf(layer, kSinistra, y, kDestra, y);

    y -= 4.32;
    draw_text_pdf(layer, translate(s.lang, "stampa.crono.totLavori"), 8, 44.8, y, f.grassetto);
    draw_text_right(layer, format_importo(s.lang, c.totale_lavori), 8, 165.2, y, f.grassetto);
    // Shown only when there is a safety amount; without it the lines below move up by 3.6 mm.
    if (c.totale_sicurezza != 0) {
        y -= 3.6;
        draw_text_pdf(layer, translate(s.lang, "stampa.crono.diCuiSic"), 8, 44.8, y, f.regolare);
        draw_text_right(layer, format_importo(s.lang, c.totale_sicurezza), 8, 165.2, y, f.regolare);
    }

    const RipartizioneImporti& r = c.ripartizione;
    y -= 4.68;
    draw_text_pdf(layer, translate(s.lang, "stampa.crono.importoPeriodo"), 7, 44.8, y, f.regolare);
    // Stops at the shorter of the two lists. Only an amount of exactly zero leaves the cell blank:
    // 49,999 cents is not zero and prints as "0".
    for (std::size_t i = 0; i < r.per_periodo.size() && i < c.periodi.size(); ++i)
        if (r.per_periodo[i] != 0)
            draw_text_right(layer, std::to_string(migliaia_di_euro(r.per_periodo[i])), 6.5,
                            destra_periodo(s.w, i), y, f.regolare);

    y -= 3.6;
    draw_text_pdf(layer, translate(s.lang, "stampa.crono.progressivo"), 7, 44.8, y, f.grassetto);
    draw_text_right(layer, std::to_string(migliaia_di_euro(r.totale_ripartito)), 7, 165.2, y,
                    f.grassetto);
    for (std::size_t i = 0; i < r.progressivi.size() && i < c.periodi.size(); ++i)
        if (r.progressivi[i] != 0)
            draw_text_right(layer, std::to_string(migliaia_di_euro(r.progressivi[i])), 6.5,
                            destra_periodo(s.w, i), y, f.grassetto);

    y -= 3.6;
    draw_text_pdf(layer, translate(s.lang, "stampa.crono.avanzamento"), 7, 44.8, y, f.regolare);
    // `percentuale_arrotondata` divides by this total, so with nothing distributed the label
    // stands alone.
    if (r.totale_ripartito >= 1)
        for (std::size_t i = 0; i < r.progressivi.size() && i < c.periodi.size(); ++i)
            if (r.progressivi[i] != 0)
                draw_text_right(
                    layer,
                    std::to_string(percentuale_arrotondata(r.progressivi[i], r.totale_ripartito)),
                    6.5, destra_periodo(s.w, i), y, f.regolare);

    if (c.senza_durata != 0) {
        y -= 5.04;
        draw_text_pdf(layer,
                      translate_plural(s.lang, "stampa.crono.senzaDurata",
                                       static_cast<long long>(c.senza_durata)),
                      7, 44.8, y, f.regolare);
    }

    y -= 8.64;
    const char* firme[] = {"stampa.crono.firmaProgettista", "stampa.crono.firmaEsecutore",
                           "stampa.crono.firmaRup"};
    for (int k = 0; k < 3; ++k) {
        // Three signature lines of 79.33 mm, one every 91.33, leave gaps of 12 mm; the last ends
        // at 282, on the table's right edge.
        const double x = kSinistra + k * 274.0 / 3;
        filetto(layer, x, y, x + 238.0 / 3, y);
        draw_text_pdf(layer, translate(s.lang, firme[k]), 7.5, x, y - 3.6, f.regolare);
    }
    // No `nuova_pagina` follows to close the last page's frame, so its bottom is set here, before
    // `draw_cornice` and `draw_termine` read it.
    s.cornici.back().basso = y + 14.4;
}

// The two outer rules run the whole height, while the inner ones skip the chapter bands, whose
// titles run across the columns.
void draw_cornice(const CornicePagina& c) {
    set_stile_linea_pdf(c.layer);
    draw_line_pdf(c.layer, kSinistra, c.alto, kSinistra, c.basso);
    draw_line_pdf(c.layer, kDestra, c.alto, kDestra, c.basso);
    for (double x : kFilettiInterni) {
        // y is the bottom of the last band passed. From 182.76 to 100 with a band from 170 to 160,
        // the rule is drawn from 182.76 to 170 and from 160 to 100; between adjacent bands nothing
        // is drawn. This needs the bands in order from the top.
        double y = c.alto;
        for (const auto& [alto, basso] : c.bande) {
            if (y > alto) draw_line_pdf(c.layer, x, y, x, alto);
            y = basso;
        }
        if (y > c.basso) draw_line_pdf(c.layer, x, y, x, c.basso);
    }
}

// The contract end: 1.6 mm dashes every 3.2 mm from the frame's top, the last cut at its bottom.
void draw_termine(const CornicePagina& c, double x) {
    pdf_set_stroke_rgb(c.layer, 0, 0, 0);
    pdf_set_line_width(c.layer, 0.99);
    for (int k = 0;; ++k) {
        // Computed from k each time, so rounding does not build up. From 100 to 95.5 the dashes
        // are 100 to 98.4 and 96.8 to 95.5, the second cut short.
        const double y = c.alto - 3.2 * k;
        if (!(y > c.basso)) break;
        draw_line_pdf(c.layer, x, y, x, std::max(y - 1.6, c.basso));
    }
}

void draw_piede(const PdfLayer& layer, PdfFont font, Lingua lang, const std::string& stampato,
                std::size_t pagina, std::size_t pagine) {
    filetto(layer, kSinistra, 11, kDestra, 11);
    pdf_set_fill_rgb(layer, 0.2, 0.2, 0.2);
    draw_text_pdf(layer, translate(lang, "stampa.crono.titolo"), 7, kSinistra, 7.5, font);
    draw_text_pdf(layer, stampato, 7, 128.5, 7.5, font);
    draw_text_right(layer,
                    translate_fmt(lang, "stampa.piede.pagina",
                                  {std::to_string(pagina), std::to_string(pagine)}),
                    7, kDestra, 7.5, font);
    // Back to black, so the footer's dark grey does not stay on the layer.
    pdf_set_fill_rgb(layer, 0, 0, 0);
}

}  // namespace

// Relies on the periods being sorted by `dal`, as the binary search needs. Callers pass the day
// after the last one to get an end: past the final period this gives 282, so a bar reaching the
// schedule's last day touches the frame.
double x_del_giorno(const Cronoprogramma& crono, std::int64_t giorno) {
    const std::vector<PeriodoCrono>& periodi = crono.periodi;
    // Every day falls on the same x, so each bar has no length and `draw_barra_pdf` leaves it out.
    if (periodi.empty()) return kDestra;
    const double w = larghezza_periodo(crono);
    // The periods follow one another: the one holding the day is the last that starts by it.
    const auto dopo =
        std::upper_bound(periodi.begin(), periodi.end(), giorno,
                         [](std::int64_t g, const PeriodoCrono& p) { return g < p.dal; });
    if (dopo == periodi.begin()) return kInizioPeriodi;
    const auto i = static_cast<std::size_t>(dopo - periodi.begin() - 1);
    const PeriodoCrono& p = periodi[i];
    if (giorno > p.al) return kDestra;
    const std::int64_t lunghezza = std::max<std::int64_t>(p.al - p.dal + 1, 1);
    // Period 1 running from day 31 to 58 is 28 days long; with w = 29, day 45 is at 166 + (1 + 14
    // / 28) × 29 = 209.5.
    return kInizioPeriodi + (static_cast<double>(i) +
                             static_cast<double>(giorno - p.dal) / static_cast<double>(lunghezza)) *
                                w;
}

// The bar is a single thick line, so y is its middle, not an edge. The grey and the thickness stay
// set on the layer afterwards.
void draw_barra_pdf(const PdfLayer& layer, double x1, double x2, double y, double spessore_mm,
                    double grigio) {
    if (x1 >= x2) return;
    pdf_set_stroke_rgb(layer, grigio, grigio, grigio);
    pdf_set_line_width(layer, spessore_mm * kPuntiPerMm);
    draw_line_pdf(layer, x1, y, x2, y);
}

double draw_testata_tabella_crono(const PdfLayer& layer, const FontiPdf& fonti,
                                  const Cronoprogramma& crono, Lingua lang, double y0) {
    const double w = larghezza_periodo(crono);
    const std::vector<PeriodoCrono>& periodi = crono.periodi;
    // Each run of neighbouring periods of one year gets a single centred label. With three periods
    // of one year and two of the next, w is 23.2 and the labels are centred at 200.8 and 258.8.
    // `d` starts at 1, so each round advances.
    for (std::size_t b = 0; b < periodi.size();) {
        std::size_t d = 1;
        while (b + d < periodi.size() && periodi[b + d].anno == periodi[b].anno) ++d;
        draw_text_centered(
            layer, std::to_string(periodi[b].anno), 7,
            kInizioPeriodi + (static_cast<double>(b) + static_cast<double>(d) / 2) * w, y0,
            fonti.grassetto);
        b += d;
    }
    const double y1 = y0 - 3.6;
    for (std::size_t i = 0; i < periodi.size(); ++i)
        draw_text_centered(layer, periodi[i].etichetta, 6.5,
                           kInizioPeriodi + (static_cast<double>(i) + 0.5) * w, y1, fonti.regolare);
    const PdfFont g = fonti.grassetto;
    draw_text_pdf(layer, translate(lang, "stampa.crono.h.n"), 8, 20.8, y1, g);
    draw_text_pdf(layer, translate(lang, "doc.col.codice"), 8, 28.8, y1, g);
    draw_text_pdf(layer, translate(lang, "stampa.crono.h.lavorazione"), 8, 44.8, y1, g);
    draw_text_right(layer, translate(lang, "stampa.crono.h.gg"), 8, 114.2, y1, g);
    draw_text_pdf(layer, translate(lang, "stampa.crono.h.inizio"), 8, 115.8, y1, g);
    draw_text_pdf(layer, translate(lang, "stampa.crono.h.fine"), 8, 130.8, y1, g);
    draw_text_right(layer, translate(lang, "doc.col.importo"), 8, 165.2, y1, g);
    const double regola = y1 - 2.88;
    filetto(layer, kSinistra, regola, kDestra, regola);
    // For a continuation page, y0 = 189.24 puts the rule at 182.76 and the first table line at
    // 180.60.
    return regola - kMargineRiga;
}

std::int64_t migliaia_di_euro(std::int64_t centesimi) {
    // In 128 bits neither the added half nor the change of sign can overflow, even for the lowest
    // 64-bit value.
    const __int128 c = centesimi;
    // Rounds the size and puts the sign back afterwards, so −50,000 gives −1 just as 50,000 gives
    // 1.
    const __int128 q = (c >= 0 ? c + 50000 : -c + 50000) / 100000;
    return static_cast<std::int64_t>(c >= 0 ? q : -q);
}

std::int64_t percentuale_arrotondata(std::int64_t valore, std::int64_t totale) {
    const __int128 num = static_cast<__int128>(valore) * 100;
    const __int128 den = totale;
    const __int128 a = num < 0 ? -num : num;
    // Adds one half in whole numbers: 1 of 8 is 12.5 %, and (200 + 8) / 16 gives 13.
    const __int128 q = (2 * a + den) / (2 * den);
    return static_cast<std::int64_t>(num < 0 ? -q : q);
}

Status draw_cronoprogramma_pdf(const Cronoprogramma& crono, const std::filesystem::path& out_path) {
    const Lingua lang = parse_lingua(crono.intestazione.lingua);
    const std::string titolo(translate(lang, "stampa.crono.titolo"));
    NuovoDocumentoPdf nuovo = new_pdf_document(titolo, kLarghezzaPagina, kAltezzaPagina);
    PdfDocument& doc = nuovo.doc;
    const FontiPdf fonti = TRY(load_pdf_fonts(doc));

    Stampa s{doc, crono, fonti, lang, {}, {}, 0, larghezza_periodo(crono)};
    s.pagine.push_back(get_pdf_layer(doc, nuovo.pagina, nuovo.livello));
    s.cornici.push_back(CornicePagina{s.pagine.back(), 0, 0, {}});
    // The page and its frame are pushed just above because both the heading and `testata` draw
    // through `layer()`. The heading's y is then where the year row goes.
    s.testata(draw_intestazione_crono(s));
    for (std::size_t i = 0; i < crono.voci.size(); ++i)
        draw_voce(s, crono.voci[i], i + 1 == crono.voci.size());
    draw_totali(s);

    const std::string stampato =
        translate_fmt(lang, "stampa.crono.stampatoIl", {format_data_oggi(local_today())});
    // The end date is a working day too, so the line stands where the following day begins;
    // without a date no line is drawn.
    const std::optional<double> x_termine =
        crono.termine ? std::optional(x_del_giorno(crono, *crono.termine + 1)) : std::nullopt;
    // Runs after all the content, so the rules lie over the chapters' grey, and `cornici.size()`
    // is the final page count.
    for (std::size_t p = 0; p < s.cornici.size(); ++p) {
        const CornicePagina& c = s.cornici[p];
        draw_cornice(c);
        if (x_termine) draw_termine(c, *x_termine);
        draw_piede(c.layer, fonti.regolare, lang, stampato, p + 1, s.cornici.size());
    }
    return save_pdfa(std::move(doc), out_path);
}

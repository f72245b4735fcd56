/*
 * Draws the bill on A4 pages from top to bottom, with a cursor `y` in millimetres that falls
 * towards `kFondoPagina`. `export_computo_pdf` passes one `Corpo` through the rows, the chapter
 * summary and the totals; it holds the current layer, the cursor, the open table and the running
 * total. A page break replaces the layer and the cursor, and inside the rows the table too, so
 * they must be read from the `Corpo` again after any step that can break. The drawing of a row
 * receives its page break as a callback, which keeps the carry-forward out of it.
 */
#include "export/computo_pdf.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "export/capitoli_computo.h"
#include "export/dati_computo.h"
#include "export/numeri.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "pdf/codice.h"
#include "pdf/misura.h"
#include "pdf/testo.h"
#include "text/white_space.h"

namespace {

constexpr double kPasso = 3.6;     // line pitch inside a row
constexpr double kSizeRiga = 8.0;  // row text size
constexpr double kSizeNote = 5.8;  // the grey price-list lines under a code
// Horizontal positions in millimetres. Code, description and unit are left edges where text
// starts; quantity, price and amount are right edges where the figures end.
constexpr double kXCodice = 20.0;
constexpr double kXDescrizione = 41.0;
constexpr double kXUm = 119.0;
constexpr double kXQuantita = 150.0;
constexpr double kXPrezzo = 174.0;
constexpr double kXImporto = 195.0;
constexpr double kLarghezzaDescrizione = kLarghezzaDescrizioneRiga;
constexpr double kLarghezzaUm = kLarghezzaUmRiga;

// A text of white space alone counts as absent, so a field holding only blanks prints no empty
// label.
bool non_vuoto(const std::optional<std::string>& s) {
    return s && !trim_white_space(*s).empty();
}

// The state of the body while it draws the rows, with the carry-forward amount.
struct Corpo : CorpoComputoPdf {
    double riporto = 0;  // the running total of the rows printed so far

    // Ends the page with the carry-forward amount and continues on a new one.
    void salto_con_riporto(double amount) {
        // The table is closed and the amount drawn while `layer` and `y` still belong to the old
        // page; once they are replaced that page can no longer be reached from here.
        end_tabella_pdf(tabella, y + 1.8);
        draw_riporto_giu_pdf(layer, fonti.grassetto, y - 2.16, amount, lingua);
        auto [nuovo, top] =
            new_page_computo_pdf(doc, fonti.grassetto, fonti.regolare, lingua, pages);
        layer = nuovo;
        // The carried amount takes the first line under the column headings, and the new table
        // begins below it, at the `y` this call returns.
        y = draw_riporto_su_pdf(layer, fonti.grassetto, top, amount, lingua);
        tabella = begin_tabella_computo_pdf(layer, y);
    }
};

double draw_testata(const PdfLayer& layer, const FontiPdf& fonti, const DatiComputoDoc& dati,
                    Lingua lingua) {
    const IntestazioneDocumento& h = dati.intestazione;
    // A blank `ente` gives way to the project name. Each paragraph returns the `y` below its last
    // line, so a heading that wraps pushes down what follows.
    double y = draw_paragrafo_pdf(layer, non_vuoto(h.ente) ? *h.ente : dati.progetto, 13, 20, 282,
                                  fonti.grassetto, 175, 5.4);
    draw_text_pdf(layer, translate(lingua, "doc.computo"), 10, 20, y - 1.08, fonti.grassetto);
    y = y - 1.08 - 5.04;
    if (non_vuoto(h.oggetto))
        y = draw_paragrafo_pdf(layer, translate_fmt(lingua, "doc.oggetto", {*h.oggetto}), 8.5, 20,
                               y, fonti.regolare, 175, 4.32);
    std::vector<std::string> parti;
    if (non_vuoto(h.committente))
        parti.push_back(translate_fmt(lingua, "doc.committente", {*h.committente}));
    if (non_vuoto(h.luogo)) parti.push_back(translate_fmt(lingua, "stampa.luogo", {*h.luogo}));
    // Client and place share one line, and the separator is added only when both are present. With
    // neither, no line is drawn and no space is used.
    if (!parti.empty()) {
        std::string riga = parti[0];
        if (parti.size() > 1) riga += "   ·   " + parti[1];
        y = draw_paragrafo_pdf(layer, riga, 8.5, 20, y, fonti.regolare, 175, 4.32);
    }
    y = draw_paragrafo_pdf(layer, dati.titolo, 11, 20, y, fonti.grassetto, 175, 5.4);
    return draw_colonne_computo_pdf(layer, fonti.grassetto, y - 2.52, lingua);
}

// A chapter's heading across the table; a heading with no room under it starts a new page
// without carry-forward lines.
void draw_testa_capitolo(Corpo& c, const std::string& nome) {
    // A chapter title too long for the line wraps, 4.32 mm a line.
    const double extra =
        static_cast<double>(
            wrap_text_pdf(c.layer, nome, 8.5, c.fonti.grassetto, kLarghezzaTesto).size() - 1) *
        4.32;
    // The 7.2 is the 2.16 and 5.04 taken from the cursor below. A title of two lines has an
    // `extra` of 4.32 and so needs 11.52 mm. The test must come before drawing, because the break
    // changes both layer and cursor.
    if (c.y - 7.2 - extra < kFondoPagina) salto_semplice_computo_pdf(c);
    draw_paragrafo_pdf(c.layer, nome, 8.5, kXCodice, c.y - 2.16, c.fonti.grassetto, kLarghezzaTesto,
                       4.32);
    c.y = c.y - 2.16 - 5.04 - extra;
    const double rule = c.y + 3.132;
    draw_linea_riga(c.tabella, rule);
    // The recorded band runs from the last rule drawn to this one, which is the space the heading
    // fills across the columns. `y_testata` then moves to the new rule, so that the next band
    // starts there.
    c.tabella.interruzioni.emplace_back(c.tabella.y_testata, rule);
    c.tabella.y_testata = rule;
}

// A chapter's closing line across the table: "Totale capitolo «…»" from the description's edge
// and the subtotal in the amount column, bold. A line that does not fit carries forward.
void draw_totale_capitolo(Corpo& c, const std::string& nome, double importo) {
    const std::string valore = format_importo(c.lingua, importo);
    // The label may fill what the amount leaves free: from 41 to 195 are 154 mm, less the width of
    // the amount and a gap of 3. An amount 20 mm wide leaves 131 mm.
    const double spazio = kXImporto - kXDescrizione -
                          text_width_pdf(c.layer, valore, kSizeRiga, c.fonti.grassetto) - 3;
    const std::vector<std::string> righe =
        wrap_text_pdf(c.layer, translate_fmt(c.lingua, "stampa.capitolo.totale", {nome}), kSizeRiga,
                      c.fonti.grassetto, spazio);
    const double altezza = static_cast<double>(righe.size()) * kPasso + 1.8;
    // What is carried is the running total of the whole bill, not the chapter's subtotal. The
    // closing line adds nothing to it, since its rows have already been counted.
    if (c.y - altezza < kFondoPagina) c.salto_con_riporto(c.riporto);
    draw_text_right(c.layer, valore, kSizeRiga, kXImporto, c.y, c.fonti.grassetto);
    for (std::size_t i = 0; i < righe.size(); ++i)
        draw_text_pdf(c.layer, righe[i], kSizeRiga, kXDescrizione,
                      c.y - static_cast<double>(i) * kPasso, c.fonti.grassetto);
    c.y -= altezza;
    const double rule = c.y + 3.42;
    draw_linea_riga(c.tabella, rule);
    // The same bookkeeping as for a chapter heading: the band between the previous rule and this
    // one belongs to the closing line, and `y_testata` must follow.
    c.tabella.interruzioni.emplace_back(c.tabella.y_testata, rule);
    c.tabella.y_testata = rule;
}

void draw_righe(Corpo& c, const DatiComputoDoc& dati,
                const std::vector<CapitoloComputo>& capitoli) {
    // The row; a page break carries the amount printed so far.
    const auto riga = [&](const RigaStampa& r) {
        const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
        // The break callback reads `c.riporto` when it runs, not when it is created. With 100.00
        // printed so far and a row of 50.00, a row that moves whole to the next page carries
        // 100.00. One that splits after its amount is printed carries 150.00. Rounding at each
        // addition keeps the total in step with the printed cents.
        draw_riga_computo_pdf(
            c, r, [&](CorpoComputoPdf&) { c.salto_con_riporto(c.riporto); },
            [&] { c.riporto = round_importo(c.riporto + importo, 2); });
    };
    if (capitoli.empty())
        for (const RigaStampa& r : dati.righe) riga(r);
    for (const CapitoloComputo& capitolo : capitoli) {
        const std::string nome = nome_capitolo(capitolo, c.lingua);
        draw_testa_capitolo(c, nome);
        for (const RigaStampa* r : capitolo.righe) riga(*r);
        draw_totale_capitolo(c, nome, capitolo.importo);
    }
    // Closes the last open table at its final rule. From here on a new page must not go through
    // the two `salto` functions, which would end this table a second time.
    end_tabella_pdf(c.tabella, c.y + 3.42);
}

// The summary by chapter under the table: a heading, then each chapter's name, subtotal and
// share of the works; a line without room goes to a new page under the headings again.
void draw_riepilogo_capitoli(Corpo& c, const std::vector<CapitoloComputo>& capitoli,
                             double lavori) {
    if (capitoli.empty()) return;
    constexpr double kXQuota = kXImporto;
    constexpr double kXImportoRiepilogo = 160.0;
    // The name may take 110 mm: from 20 to 160, less 30 kept for the right-aligned amount.
    const double larghezza_nome = kXImportoRiepilogo - 30 - kXCodice;
    const auto testate = [&] {
        draw_text_pdf(c.layer, translate(c.lingua, "imp.map.capitolo"), kSizeRiga, kXCodice, c.y,
                      c.fonti.grassetto);
        draw_text_right(c.layer, translate(c.lingua, "doc.col.importo"), kSizeRiga,
                        kXImportoRiepilogo, c.y, c.fonti.grassetto);
        draw_text_right(c.layer, translate(c.lingua, "stampa.capitoli.quota"), kSizeRiga, kXQuota,
                        c.y, c.fonti.grassetto);
        c.y -= 5.04;
    };
    // Opens a page without the bill's column headings, since the summary has its own. It does not
    // touch `c.tabella`, which is already closed by now.
    const auto nuova_pagina = [&] {
        auto [nuovo, top] = new_pdf_page(c.doc, c.fonti.regolare, c.lingua, c.pages);
        c.layer = nuovo;
        c.y = top;
    };
    c.y -= 7.2;
    // Asks for 13.68 mm: the title, the headings and one line of a chapter. This keeps the title
    // from standing alone at the foot of a page.
    if (c.y - 5.04 - 5.04 - kPasso < kFondoPagina) nuova_pagina();
    draw_text_pdf(c.layer, translate(c.lingua, "stampa.capitoli.riepilogo"), 8.5, kXCodice, c.y,
                  c.fonti.grassetto);
    c.y -= 5.04;
    testate();
    for (const CapitoloComputo& capitolo : capitoli) {
        const std::vector<std::string> nome =
            wrap_text_pdf(c.layer, nome_capitolo(capitolo, c.lingua), kSizeRiga, c.fonti.regolare,
                          larghezza_nome);
        // A name is kept whole: two lines take 7.92 mm, and if they do not fit, both go to the
        // next page together with the amount and the share.
        const double altezza = static_cast<double>(nome.size()) * kPasso + 0.72;
        if (c.y - altezza < kFondoPagina) {
            nuova_pagina();
            testate();
        }
        draw_text_right(c.layer, format_importo(c.lingua, capitolo.importo), kSizeRiga,
                        kXImportoRiepilogo, c.y, c.fonti.regolare);
        draw_text_right(c.layer,
                        format_percentuale(c.lingua, quota_capitolo(capitolo.importo, lavori)),
                        kSizeRiga, kXQuota, c.y, c.fonti.regolare);
        for (std::size_t i = 0; i < nome.size(); ++i)
            draw_text_pdf(c.layer, nome[i], kSizeRiga, kXCodice,
                          c.y - static_cast<double>(i) * kPasso, c.fonti.regolare);
        c.y -= altezza;
    }
}

void draw_totali(Corpo& c, const DatiComputoDoc& dati) {
    const double lavori = totale_lavori_righe(dati.righe);
    // The two values are bound by position, so changing the order of the fields in `QuoteLavori`
    // would swap labour and safety here without an error.
    const auto [manodopera, sicurezza] = quote_lavori_righe(dati.righe);
    const std::vector<GruppoIva> gruppi = group_iva_per_aliquota(dati);
    const double iva = sum_iva_computo(dati);
    const double totale = dati.split_payment ? lavori : round_importo(lavori + iva, 2);

    // Makes room for the block in advance, because no line below tests for it again. Two VAT rates
    // ask for 11 lines of 3.6, which is 39.6 mm; a line added to the totals has to be counted here
    // as well.
    if (c.y - static_cast<double>(gruppi.size() + 9) * kPasso < kFondoPagina) {
        auto [nuovo, top] =
            new_page_computo_pdf(c.doc, c.fonti.grassetto, c.fonti.regolare, c.lingua, c.pages);
        c.layer = nuovo;
        c.y = top;
    }
    // Labels end at the right edge of the price column and values at that of the amount. The
    // cursor is not moved, so each caller steps down itself and a missing step would print two
    // lines on top of each other.
    const auto riga = [&](std::string_view label, double valore, bool grassetto) {
        const PdfFont font = grassetto ? c.fonti.grassetto : c.fonti.regolare;
        draw_text_right(c.layer, label, kSizeRiga, kXPrezzo, c.y, font);
        draw_text_right(c.layer, format_importo(c.lingua, valore), kSizeRiga, kXImporto, c.y, font);
    };
    c.y -= 5.4;
    riga(translate(c.lingua, "stampa.tot.lavoriImponibile"), lavori, true);
    c.y -= 4.68;
    riga(translate(c.lingua, "stampa.tot.diCuiManodopera"), manodopera, false);
    c.y -= 4.68;
    // The step down belongs to the condition, so a bill without safety costs shows no gap.
    if (sicurezza > 0) {
        riga(translate(c.lingua, "stampa.tot.diCuiSicurezza"), sicurezza, false);
        c.y -= 4.68;
    }
    // Covers one rate and none; without groups the default rate is printed. Split payment is told
    // by the wording of the label, where the Word document adds a line of its own.
    if (gruppi.size() < 2) {
        const double aliquota = gruppi.empty() ? dati.iva_default : gruppi[0].aliquota;
        riga(translate_fmt(c.lingua, dati.split_payment ? "stampa.tot.ivaScissa" : "stampa.tot.iva",
                           {format_numero_breve(c.lingua, aliquota)}),
             iva, false);
    } else {
        for (const GruppoIva& g : gruppi) {
            riga(translate_fmt(c.lingua, "stampa.tot.ivaSu",
                               {format_numero_breve(c.lingua, g.aliquota),
                                format_importo(c.lingua, g.imponibile)}),
                 g.iva, false);
            // The step follows each rate, which leaves the cursor ready for the VAT total under
            // the last of them.
            c.y -= 4.68;
        }
        riga(translate(c.lingua,
                       dati.split_payment ? "stampa.tot.ivaTotaleScissa" : "stampa.tot.ivaTotale"),
             iva, false);
    }
    c.y -= 5.04;
    riga(translate(c.lingua,
                   dati.split_payment ? "stampa.tot.totaleImponibile" : "stampa.tot.totale"),
         totale, true);
}

}  // namespace

void draw_riga_computo_pdf(CorpoComputoPdf& c, const RigaStampa& r,
                           const std::function<void(CorpoComputoPdf&)>& salto,
                           const std::function<void()>& posta) {
    // The row's column texts and its height in lines.
    const PdfFont font = c.fonti.regolare;
    const std::vector<std::string> codice = wrap_codice_pdf(c.layer, r.codice, kSizeRiga, font);
    const std::vector<std::string> descrizione =
        wrap_text_pdf(c.layer, r.descrizione, kSizeRiga, font, kLarghezzaDescrizione);
    const TestoAdattato um = fit_codice_text(c.layer, font, r.um.value_or(""));
    const std::vector<std::string> prezzario = wrap_short_text(c.layer, font, r.prezzario);
    // The price-list notes stand under the code in the same column, so their lines add up, while
    // the other columns run alongside. Three lines of description, one of unit, one of code and
    // three of notes make a row of 4 lines, 16.2 mm high with its margin.
    const std::size_t n =
        std::max({descrizione.size(), um.righe.size(), codice.size() + prezzario.size()});

    // A row that does not fit moves whole to the next page.
    if (c.y - (static_cast<double>(n) * kPasso + 1.8) < kFondoPagina) salto(c);
    const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
    // Runs after the break that moves the row whole and before those that can split it, so a
    // running total kept by the caller includes this row exactly when its amount is already on the
    // page. `posta` may be empty; `salto` is called without a test and must be callable.
    if (posta) posta();

    // The price-list notes under the code, the numbers on the first line.
    const double ultima_codice =
        c.y - kPasso * static_cast<double>(codice.empty() ? 0 : codice.size() - 1);
    // With a code of two lines the notes start from the second, at `y - 3.6`; without a code they
    // start from the row's first line.
    draw_note_grigie_pdf(c.layer, prezzario, ultima_codice, c.fonti.regolare);
    draw_text_right(c.layer, format_quantita(c.lingua, r.qty), kSizeRiga, kXQuantita, c.y,
                    c.fonti.regolare);
    draw_text_right(c.layer, format_cifra(c.lingua, Cifra::prezzo, r.prezzo_unitario), kSizeRiga,
                    kXPrezzo, c.y, c.fonti.regolare);
    draw_text_right(c.layer, format_importo(c.lingua, importo), kSizeRiga, kXImporto, c.y,
                    c.fonti.regolare);

    // The lines; a row taller than the page breaks between two of them.
    for (std::size_t i = 0; i < n; ++i) {
        // The break replaces `c.layer` and `c.y`, and the loop goes on with the same line `i`, so
        // no line is lost or printed twice.
        if (c.y - kPasso < kFondoPagina) salto(c);
        if (i < codice.size())
            draw_text_pdf(c.layer, codice[i], kSizeRiga, kXCodice, c.y, c.fonti.regolare);
        if (i < descrizione.size())
            draw_text_pdf(c.layer, descrizione[i], kSizeRiga, kXDescrizione, c.y, c.fonti.regolare);
        if (i < um.righe.size())
            draw_text_pdf(c.layer, um.righe[i], um.size, kXUm, c.y, c.fonti.regolare);
        c.y -= kPasso;
    }
    c.y -= 1.8;
    // The cursor is already on the baseline of the next row, and the rule lies 3.42 mm above it.
    // `y_testata` must record the same height, because a following chapter band starts from it.
    draw_linea_riga(c.tabella, c.y + 3.42);
    c.tabella.y_testata = c.y + 3.42;
}

void salto_semplice_computo_pdf(CorpoComputoPdf& c) {
    // The old table is closed with the old cursor, before the page changes; the new one can only
    // begin once layer and cursor point to the new page.
    end_tabella_pdf(c.tabella, c.y + 1.8);
    auto [nuovo, top] =
        new_page_computo_pdf(c.doc, c.fonti.grassetto, c.fonti.regolare, c.lingua, c.pages);
    c.layer = nuovo;
    c.y = top;
    c.tabella = begin_tabella_computo_pdf(c.layer, c.y);
}

double draw_colonne_computo_pdf(const PdfLayer& layer, PdfFont font, double y, Lingua lingua) {
    draw_text_pdf(layer, translate(lingua, "doc.col.codice"), kSizeRiga, kXCodice, y, font);
    draw_text_pdf(layer, translate(lingua, "doc.col.descrizione"), kSizeRiga, kXDescrizione, y,
                  font);
    draw_text_pdf(layer, translate(lingua, "doc.col.um"), kSizeRiga, kXUm, y, font);
    draw_text_right(layer, translate(lingua, "doc.col.quantita"), kSizeRiga, kXQuantita, y, font);
    draw_text_right(layer, translate(lingua, "doc.col.prezzo"), kSizeRiga, kXPrezzo, y, font);
    draw_text_right(layer, translate(lingua, "doc.col.importo"), kSizeRiga, kXImporto, y, font);
    // The value returned is the baseline of the first line under the headings.
    return y - 5.76;
}

TabellaPdf begin_tabella_computo_pdf(const PdfLayer& layer, double y) {
    // Seven edges bound six columns, each a little outside the text it holds: code starts at 20
    // inside 19, and amounts end at 195 inside 197. Moving a `kX` position means moving its edges
    // here too.
    return begin_tabella_pdf(layer, {19, 39.5, 118, 134.5, 152.5, 176.5, 197}, y);
}

std::pair<PdfLayer, double> new_page_computo_pdf(PdfDocument& doc, PdfFont heading, PdfFont text,
                                                 Lingua lingua, PaginePdf& pages) {
    auto [layer, top] = new_pdf_page(doc, text, lingua, pages);
    return {layer, draw_colonne_computo_pdf(layer, heading, top, lingua)};
}

TestoAdattato fit_codice_text(const PdfLayer& layer, PdfFont font, std::string_view text) {
    // Widths are measured at size 1 and scaled, so each word is measured just once. A longest word
    // of 2.0 needs 16 at size 8, 14 at size 7 and 12 at size 6.
    double longest = 0;
    for (std::string_view word : split_white_space(text))
        longest = std::max(longest, text_width_pdf(layer, word, 1, font));
    TestoAdattato out;
    out.size = 6;
    // Sizes are tried from the largest, and the first at which the longest word fits wins. An
    // empty text has length 0 and takes 8; if no size fits, the 6 set above stays and the wrapping
    // deals with the word.
    for (double s : {8.0, 7.0, 6.5, 6.0}) {
        if (longest * s <= kLarghezzaUm) {
            out.size = s;
            break;
        }
    }
    out.righe = wrap_text_pdf(layer, text, out.size, font, kLarghezzaUm);
    return out;
}

std::vector<std::string> wrap_short_text(const PdfLayer& layer, PdfFont font,
                                         const std::optional<std::string>& text) {
    // A missing text and a blank one both give no lines, so they add nothing to the height of the
    // row.
    if (!text) return {};
    const std::string_view trimmed = trim_white_space(*text);
    if (trimmed.empty()) return {};
    return wrap_text_pdf(layer, trimmed, kSizeNote, font, kLarghezzaCodice);
}

void draw_note_grigie_pdf(const PdfLayer& layer, const std::vector<std::string>& lines, double y,
                          PdfFont font) {
    if (lines.empty()) return;
    // The fill colour stays in force on the layer for whatever is drawn next, hence the return to
    // black after the loop; without it the row's figures would come out grey.
    pdf_set_fill_rgb(layer, 0.42, 0.42, 0.42);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text_pdf(layer, lines[i], kSizeNote, kXCodice,
                      y - (static_cast<double>(i) + 0.85) * kPasso, font);
    pdf_set_fill_rgb(layer, 0, 0, 0);
}

void draw_riporto_giu_pdf(const PdfLayer& layer, PdfFont font, double y, double amount,
                          Lingua lingua) {
    // The label stands in the description column and the amount in its own column, in line with
    // the rows above. Nothing is returned, as this line ends the page.
    draw_text_pdf(layer, translate(lingua, "stampa.riporto.giu"), kSizeRiga, kXDescrizione, y,
                  font);
    draw_text_right(layer, format_importo(lingua, amount), kSizeRiga, kXImporto, y, font);
}

double draw_riporto_su_pdf(const PdfLayer& layer, PdfFont font, double y, double amount,
                           Lingua lingua) {
    draw_text_pdf(layer, translate(lingua, "stampa.riporto.su"), kSizeRiga, kXDescrizione, y, font);
    draw_text_right(layer, format_importo(lingua, amount), kSizeRiga, kXImporto, y, font);
    // Rows continue 5.76 mm lower, the same distance as below the column headings.
    return y - 5.76;
}

Status export_computo_pdf(sqlite3* conn, std::string_view computo_id,
                          const std::filesystem::path& out_path) {
    const DatiComputoDoc dati = TRY(load_righe_computo_doc(conn, computo_id));
    const Lingua lingua = parse_lingua(dati.intestazione.lingua);
    NuovoDocumentoPdf nd = new_pdf_document(dati.titolo, 210, 297);
    PdfDocument& doc = nd.doc;
    const FontiPdf fonti = TRY(load_pdf_fonts(doc));
    const PdfLayer first = get_pdf_layer(doc, nd.pagina, nd.livello);
    PaginePdf pages{first};
    // The inner braces fill the base in the order of its fields, with 0 and an empty table for the
    // moment. Cursor and table get their values just below, because the table can begin only where
    // the document heading ends.
    Corpo corpo{{doc, fonti, lingua, pages, first, 0, {}}, 0};
    corpo.y = draw_testata(first, fonti, dati, lingua);
    corpo.tabella = begin_tabella_computo_pdf(first, corpo.y);
    // Worked out once for both the table and the summary. Chapters refer to their rows by pointer,
    // so `dati` has to stay alive and unchanged until the drawing is done.
    const std::vector<CapitoloComputo> capitoli = capitoli_computo(dati.righe);
    draw_righe(corpo, dati, capitoli);
    draw_riepilogo_capitoli(corpo, capitoli, totale_lavori_righe(dati.righe));
    draw_totali(corpo, dati);
    // The document is moved away here, so nothing may be drawn after this call.
    return finish_pdf(std::move(doc), out_path, pages, fonti.regolare,
                      translate(lingua, "doc.computo"), lingua);
}

/*
 * Draws an estimate as an A4 PDF: letterhead, title and recipient, item rows, totals, closing
 * texts, then the clauses on pages of their own. The drawing functions share one `Stampa`, through
 * which they read the estimate and update the current layer and `f.y`, the height in millimetres
 * above the bottom of the page. Each part starts where the one before left `f.y`, so the calls in
 * `draw_preventivo_pdf` must keep the order of the paper. `draw_voci` also answers the sum from
 * which `draw_totali` derives discount, tax and total.
 */
#include "export/preventivo_pdf.h"

#include <algorithm>

#include "export/computo_pdf.h"
#include "export/numeri.h"
#include "files/content_file.h"
#include "i18n/i18n.h"
#include "i18n/lingua.h"
#include "importi/importi.h"
#include "pdf/codice.h"
#include "pdf/misura.h"
#include "pdf/pagina.h"
#include "pdf/testo.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

constexpr double kLogoLato = 26.0;   // the logo's longer side, mm
constexpr double kLogoCima = 282.0;  // the logo's top edge
constexpr double kDestra = 195.0;    // the right edge of the text
// The clause pages have limits of their own: lines start at 282 mm and a new page is opened once
// `y` is below 24 mm.
constexpr double kFondoClausole = 24.0;
constexpr double kCimaClausole = 282.0;
// The distance between the wrapped lines of one item row, in mm.
constexpr double kPassoRiga = 3.6;

bool vuoto(std::string_view text) {
    return trim_white_space(text).empty();
}

// Whether `bytes` start as a file of the kind named by the lower-case `estensione`.
bool formato_corrisponde(std::string_view estensione, std::string_view bytes) {
    if (estensione == "png") return bytes.starts_with("\x89PNG\r\n\x1a\n");
    if (estensione == "jpg" || estensione == "jpeg") return bytes.starts_with("\xFF\xD8\xFF");
    // RIFF is a container shared with other formats, so the tag at offset 8, after the four size
    // bytes, must match too. The length test comes first because `substr` throws when its start
    // lies past the end.
    if (estensione == "webp")
        return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
    return false;
}

// The layout state: the document, its pages, the page in use and the y reached on it.
struct Stampa {
    // Both members are references: a page change made by one function is seen by the others, and
    // the two objects must outlive this one.
    FoglioPdf& f;
    const PreventivoStampa& s;

    std::string testo(std::string_view key) const { return std::string(translate(f.lang, key)); }
    std::string testo(std::string_view key, const std::string& arg) const {
        return translate_fmt(f.lang, key, {arg});
    }

    // A continuation page with the column headings, for the items and the totals.
    void pagina_con_colonne() {
        // Layer and height change together; keeping the old `y` on the new page would place the
        // next row near its bottom edge.
        std::tie(f.layer, f.y) =
            new_page_computo_pdf(f.doc, f.fonti.grassetto, f.fonti.regolare, f.lang, f.pages);
    }

    // A line of the closing texts at y: a continuation page first when y is below the limit.
    void riga(std::string_view text, PdfFont font) {
        // The page is changed before drawing and `y` is not moved afterwards: stepping down is
        // left to the caller.
        if (f.y < kFondoPagina) f.nuova_pagina();
        draw_text_pdf(f.layer, text, 8.5, 20, f.y, font);
    }

    void pagina_clausole() {
        f.layer = new_pdf_page_livello(f.doc, 210, 297, "Clausole", f.pages);
        f.y = kCimaClausole;
    }
};

void draw_logo(FoglioPdf& f, const std::string& bytes, double& x0) {
    Result<PdfImage> image = pdf_writer_add_image(f.doc, bytes);
    // A picture that cannot be added is skipped and `x0` keeps its value, so the letterhead text
    // then uses the full width.
    if (!image) return;
    // At least 1, so the division below never has a zero divisor.
    const double w = std::max(image->width, 1);
    const double h = std::max(image->height, 0);
    // The longer side is 26 mm: a picture taller than wide would otherwise run off the page.
    const double mm_per_pixel = kLogoLato / std::max(w, h);
    // The picture is placed by its lower edge and its resolution in dots per inch. At 520 × 260
    // pixels a pixel is 0.05 mm, so the logo measures 26 × 13 mm, its lower edge is at 269 and the
    // resolution is 508.
    pdf_draw_image(f.layer, *image, 20, kLogoCima - h * mm_per_pixel, 25.4 / mm_per_pixel);
    // The logo spans 20 to 46 mm at most, which leaves 6 mm before the text.
    x0 = 52;
}

void draw_carta_intestata(Stampa& st, const std::optional<std::string>& logo) {
    FoglioPdf& f = st.f;
    const ImpresaProfilo& s = st.s.impresa;
    double x0 = 20;
    if (logo) draw_logo(f, *logo, x0);
    // 175 mm without a logo, 143 beside one.
    const double larghezza = kDestra - x0;
    f.y = 281;
    if (!vuoto(s.ragione_sociale))
        f.y = draw_paragrafo_pdf(f.layer, s.ragione_sociale, 12.5, x0, f.y, f.fonti.grassetto,
                                 larghezza, 5.4);
    // Gives the label together with its value or nothing at all, so that `join_non_blank` and the
    // loop below can drop missing data without leaving a bare label.
    const auto se_dato = [&](std::string_view key, const std::string& value) {
        return vuoto(value) ? std::string() : st.testo(key, value);
    };
    const std::string fiscale[] = {se_dato("stampa.prev.piva", s.piva),
                                   se_dato("stampa.prev.cf", s.cf)};
    const std::string contatti[] = {se_dato("stampa.prev.tel", s.telefono), s.email};
    const std::string righe[] = {s.indirizzo, join_non_blank(fiscale), join_non_blank(contatti),
                                 se_dato("stampa.prev.pec", s.pec)};
    for (const std::string& r : righe)
        if (!vuoto(r))
            f.y = draw_paragrafo_pdf(f.layer, r, 8.5, x0, f.y, f.fonti.regolare, larghezza, 4.14);
}

// Number and date are each added with their own words or left out. The result is both the printed
// heading and the title given to `finish_pdf`.
std::string titolo_preventivo(const Stampa& st) {
    std::string titolo = st.testo("doc.preventivo");
    if (!vuoto(st.s.numero)) titolo += " " + st.testo("stampa.numeroN", st.s.numero);
    if (!vuoto(st.s.data)) titolo += " " + st.testo("stampa.delData", st.s.data);
    return titolo;
}

void draw_testa(Stampa& st, const std::string& titolo) {
    FoglioPdf& f = st.f;
    const PreventivoStampa& s = st.s;
    // The title starts at 246 or lower, clear of the logo, whose lower edge is at 256 or above. A
    // letterhead ending at 270 gives 246; one ending at 240 gives 236.4.
    f.y = std::min(f.y - 3.6, 246.0);
    f.y =
        draw_paragrafo_pdf(f.layer, titolo, 14, 20, f.y, f.fonti.grassetto, kLarghezzaTesto, 6.48);
    if (!vuoto(s.oggetto))
        f.y = draw_paragrafo_pdf(f.layer, st.testo("doc.oggetto", s.oggetto), 9, 20, f.y,
                                 f.fonti.regolare, 175, 4.68);
    if (!vuoto(s.cliente))
        f.y = draw_paragrafo_pdf(f.layer, st.testo("stampa.prev.spettabile", s.cliente), 9, 20, f.y,
                                 f.fonti.grassetto, 175, 4.68);
    if (!vuoto(s.premessa)) {
        f.y -= 1.08;
        f.y = draw_paragrafo_pdf(f.layer, s.premessa, 8.5, 20, f.y, f.fonti.regolare, 175, 3.96);
    }
    f.y = draw_colonne_computo_pdf(f.layer, f.fonti.grassetto, f.y - 2.16, f.lang);
}

// Draws the items and answers their sum, each amount rounded to cents.
double draw_voci(Stampa& st) {
    FoglioPdf& f = st.f;
    double somma = 0;
    for (const RigaPreventivoStampa& r : st.s.righe) {
        const CelleRigaPdf celle = wrap_celle_riga_pdf(f, r.codice, r.descrizione, r.um);
        const std::size_t linee = celle.n;
        const double altezza = kPassoRiga * static_cast<double>(linee) + 1.8;
        // The whole height is tested before anything of the row is drawn, so a row that fits on
        // one page is not split. Three lines need 3 × 3.6 + 1.8 = 12.6 mm.
        if (f.y - altezza < kFondoPagina) st.pagina_con_colonne();
        const double importo = calc_importo_quantita(r.qty, r.prezzo);
        // Adds the same value that is printed in the row, so the column agrees with the taxable
        // amount below it.
        somma += importo;
        // Quantity, price and amount are drawn once, level with the first line of the texts,
        // before the loop can change page.
        draw_text_right(f.layer, format_quantita(f.lang, r.qty), 8, 150, f.y, f.fonti.regolare);
        draw_text_right(f.layer, format_cifra(f.lang, Cifra::prezzo, r.prezzo), 8, 174, f.y,
                        f.fonti.regolare);
        draw_text_right(f.layer, format_importo(f.lang, importo), 8, 195, f.y, f.fonti.regolare);
        // A row taller than a page goes on with its remaining lines on the next one.
        double y = f.y;
        // Captures `y` and `f` by reference, so after a page change the remaining lines land on
        // the new layer at the new height.
        const auto cella = [&](const std::vector<std::string>& lines, std::size_t i, double x) {
            if (i < lines.size()) draw_text_pdf(f.layer, lines[i], 8, x, y, f.fonti.regolare);
        };
        for (std::size_t i = 0; i < linee; ++i) {
            // The first line has been placed by the test above; from the second on, the step comes
            // first and then the check for the end of the page.
            if (i > 0) {
                y -= kPassoRiga;
                if (y < kFondoPagina) {
                    st.pagina_con_colonne();
                    y = f.y;
                }
            }
            cella(celle.codice, i, 20);
            cella(celle.descrizione, i, 41);
            cella(celle.um, i, 119);
        }
        // `y` is still at the last line drawn, hence one step more. Three lines from 200 stand at
        // 200, 196.4 and 192.8, and the next row starts at 187.4, which is the 12.6 mm reserved.
        f.y = (linee > 0 ? y - kPassoRiga : f.y) - 1.8;
    }
    // Removes the residue of binary addition, as in 0.1 + 0.2 = 0.30000000000000004.
    return round_importo(somma, 2);
}

void draw_totali(Stampa& st, double imponibile) {
    FoglioPdf& f = st.f;
    const PreventivoStampa& s = st.s;
    // With the discount rows the total stands 24.48 mm below the start, so reserving 28.8 keeps
    // the block on one page.
    if (f.y - 28.8 < kFondoPagina) st.pagina_con_colonne();
    const auto linea = [&](const std::string& etichetta, double importo, PdfFont font) {
        draw_text_right(f.layer, etichetta, 8, 174, f.y, font);
        draw_text_right(f.layer, format_importo(f.lang, importo), 8, 195, f.y, font);
    };
    // The tax is taken on the net, after the discount: 1000 less 10% is 900, 22% of that is 198,
    // and the total is 1098.
    const double sconto = calc_importo_pct(imponibile, s.sconto_pct);
    const double netto = round_importo(imponibile - sconto, 2);
    const double iva = calc_importo_pct(netto, s.iva);
    f.y -= 5.04;
    linea(st.testo("stampa.prev.imponibile"), imponibile, f.fonti.regolare);
    f.y -= 4.68;
    // Without a discount the net equals the taxable amount, so both rows are left out.
    if (s.sconto_pct != 0) {
        // Negated to print with a minus sign; a discount that comes out as zero becomes negative
        // zero, which `format_importo` prints without one.
        linea(st.testo("stampa.prev.sconto", format_numero_breve(f.lang, s.sconto_pct)), -sconto,
              f.fonti.regolare);
        f.y -= 4.68;
        linea(st.testo("stampa.prev.netto"), netto, f.fonti.regolare);
        f.y -= 4.68;
    }
    linea(st.testo("stampa.tot.iva", format_numero_breve(f.lang, s.iva)), iva, f.fonti.regolare);
    f.y -= 5.4;
    linea(st.testo("stampa.tot.totale"), round_importo(netto + iva, 2), f.fonti.grassetto);
    f.y -= 8.64;
}

void draw_chiusura(Stampa& st) {
    FoglioPdf& f = st.f;
    const PreventivoStampa& s = st.s;
    if (s.validita_giorni > 0) {
        st.riga(translate_plural(f.lang, "stampa.prev.validita", s.validita_giorni),
                f.fonti.regolare);
        f.y -= 4.68;
    }
    if (!vuoto(s.condizioni_pagamento)) {
        st.riga(st.testo("stampa.prev.condizioni"), f.fonti.grassetto);
        for (const std::string& line : wrap_text_pdf(f.layer, s.condizioni_pagamento, 8.5,
                                                     f.fonti.regolare, kLarghezzaTesto)) {
            // Steps before drawing because the heading still occupies `y`. The notes further down
            // start on a free line and step afterwards.
            f.y -= 3.96;
            st.riga(line, f.fonti.regolare);
        }
        f.y -= 3.96;
    }
    if (!vuoto(s.note)) {
        f.y -= 1.44;
        for (const std::string& line :
             wrap_text_pdf(f.layer, s.note, 8.5, f.fonti.regolare, kLarghezzaTesto)) {
            st.riga(line, f.fonti.regolare);
            f.y -= 3.96;
        }
    }
}

void draw_clausole(Stampa& st) {
    FoglioPdf& f = st.f;
    // Without clauses there is neither an extra page nor the line for date and signature.
    if (st.s.clausole.empty()) return;
    st.pagina_clausole();
    for (const std::string& key : st.s.clausole) {
        const std::string text = st.testo(key);
        // The end of the key decides the style: "stampa.prev.sede.tit" is set as a bold heading,
        // "stampa.prev.sede.corpo" as body text.
        if (key.ends_with(".tit")) {
            f.y -= 2.88;
            for (const std::string& line :
                 wrap_text_pdf(f.layer, text, 9.5, f.fonti.grassetto, kLarghezzaTesto)) {
                // Tested line by line, so a long text runs on to as many pages as it needs.
                if (f.y < kFondoClausole) st.pagina_clausole();
                draw_text_pdf(f.layer, line, 9.5, 20, f.y, f.fonti.grassetto);
                f.y -= 5.4;
            }
            continue;
        }
        for (const std::string& line :
             wrap_text_pdf(f.layer, text, 8.5, f.fonti.regolare, kLarghezzaTesto)) {
            if (f.y < kFondoClausole) st.pagina_clausole();
            draw_text_pdf(f.layer, line, 8.5, 20, f.y, f.fonti.regolare);
            f.y -= 4.14;
        }
        f.y -= 3.24;
    }
    // Tests the height where the line will really stand: from 28 it would fall to 22.24, under the
    // limit, so it moves to a new page and is drawn at 276.24.
    if (f.y - 5.76 < kFondoClausole) st.pagina_clausole();
    draw_text_pdf(f.layer, st.testo("stampa.prev.dataFirma"), 8.5, 20, f.y - 5.76,
                  f.fonti.regolare);
}

}  // namespace

// Answers translation keys in printing order, not texts; `draw_clausole` translates them into the
// document's language. `inizio_anticipato` matters for "fuori" alone, and a place other than the
// two named gives no clauses.
std::vector<std::string> clausole_preventivo(std::string_view sede_conclusione,
                                             bool inizio_anticipato) {
    if (sede_conclusione == "sede")
        return {"stampa.prev.sede.tit", "stampa.prev.sede.corpo", "stampa.prev.recesso.garanzie"};
    if (sede_conclusione == "fuori")
        return {"stampa.prev.recesso.tit", "stampa.prev.recesso.corpo",
                inizio_anticipato ? "stampa.prev.recesso.inizioSi" : "stampa.prev.recesso.inizioNo",
                "stampa.prev.recesso.garanzie", "stampa.prev.recesso.modulo"};
    return {};
}

std::string join_non_blank(std::span<const std::string> texts) {
    std::string out;
    for (const std::string& t : texts) {
        if (vuoto(t)) continue;
        // Looks at what has been written, not at the position, so blanks at either end or in
        // between leave no stray separator: "a", " ", "b" gives "a   ·   b".
        if (!out.empty()) out += "   \u00b7   ";
        out += t;
    }
    return out;
}

Result<std::string> load_logo_image(const std::filesystem::path& path, std::uintmax_t limit) {
    const std::string estensione = minuscole(path.extension().string());
    std::string bytes = TRY(read_content_file(path, limit));
    // `extension()` keeps its dot, so ".PNG" has become ".png" and is compared as "png". Without
    // an extension there is no dot to skip, and starting at 1 would throw; the empty name then
    // matches no format and the image is refused.
    if (!formato_corrisponde(std::string_view(estensione).substr(estensione.empty() ? 0 : 1),
                             bytes))
        return fail(AppError::other("immagine non leggibile: formato diverso dall'estensione"));
    return bytes;
}

Status draw_preventivo_pdf(const PreventivoStampa& stampa, const std::optional<std::string>& logo,
                           const std::filesystem::path& out_path) {
    NuovoDocumentoPdf nuovo = new_pdf_document("Preventivo", 210, 297);
    const FontiPdf fonti = TRY(load_pdf_fonts(nuovo.doc));
    FoglioPdf f{nuovo.doc, fonti, parse_lingua(stampa.lingua), {}, {}, 0};
    // The first layer is set and listed by hand; later pages are added to `f.pages` as they are
    // opened.
    f.layer = get_pdf_layer(nuovo.doc, nuovo.pagina, nuovo.livello);
    f.pages.push_back(f.layer);
    Stampa st{f, stampa};

    draw_carta_intestata(st, logo);
    const std::string titolo = titolo_preventivo(st);
    draw_testa(st, titolo);
    const double imponibile = draw_voci(st);
    draw_totali(st, imponibile);
    draw_chiusura(st);
    draw_clausole(st);
    // Must stay last: it takes the document over, and it needs the complete list of pages.
    return finish_pdf(std::move(nuovo.doc), out_path, f.pages, fonti.regolare, titolo, f.lang);
}

/*
 * Sizes a picture, asks the page for room and draws it, or prints a marker line when it cannot be
 * decoded. The page's y grows upwards, so `f.y` is the top edge and moving down subtracts.
 * `fa_spazio` may start a new page, so `f.y` is read only after it.
 */
#include "pdf/figura.h"

#include <algorithm>

#include "i18n/i18n.h"

namespace {

constexpr double kCorpoAvviso = 8;

}  // namespace

void draw_figura_pdf(FoglioPdf& f, const Figura& figura) {
    Result<PdfImage> immagine = pdf_writer_add_image(f.doc, figura.bytes);
    if (!immagine) {
        const double riga = kCorpoAvviso / kPuntiPerMm * 1.32;
        f.fa_spazio(riga);
        draw_text_pdf(f.layer, translate(f.lang, "stampa.img.nonSupportata"), kCorpoAvviso, kTestoX,
                      f.y, f.fonti.regolare);
        f.y -= riga;
        return;
    }
    const double px_w = std::max(immagine->width, 1);
    const double px_h = std::max(immagine->height, 1);
    // A `pct` of 50 gives 87.5 mm; 0 or 101 falls back to the full 175.
    double w =
        figura.pct > 0 && figura.pct <= 100 ? kLarghezzaTesto * figura.pct / 100 : kLarghezzaTesto;
    double h = w * px_h / px_w;
    if (h > kAltezzaPaginaUtile) {  // never past the bottom limit, even on an empty page
        h = kAltezzaPaginaUtile;
        w = h * px_w / px_h;
    }
    f.fa_spazio(h);
    const double x = figura.align == "right"    ? kTestoDestra - w
                     : figura.align == "center" ? kTestoX + (kLarghezzaTesto - w) / 2
                                                : kTestoX;
    // The last argument is the pixels per inch that give the width `w`: 350 px over 175 mm is
    // 50.8.
    pdf_draw_image(f.layer, *immagine, x, f.y - h, px_w * 25.4 / w);
    f.y -= h + 3.6;
}

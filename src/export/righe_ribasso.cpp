/*
 * Puts the discount's lines on paper in four forms. Each block writer asks `righe_ribasso` for the
 * same lines and changes how they are laid out and how a deduction is shown. The Word writer goes
 * through `testo_riga_importo`, which the certificate's Word file also uses for its own amounts.
 */
#include "export/righe_ribasso.h"

#include "export/computo_xlsx.h"
#include "export/documento.h"
#include "export/docx_blocchi.h"
#include "export/numeri.h"

std::string testo_riga_importo(Lingua lang, const RigaImportoSal& r) {
    std::string s = r.etichetta;
    // A line without an amount is a plain notice, so it gets neither the colon nor a figure.
    if (!r.importo) return s;
    s += ": ";
    s += testo_importo_riga(r, [lang](double x) { return format_importo(lang, x); });
    return s;
}

void add_righe_ribasso_docx(DocxDocument& doc, const ImportiLavori& importi, const Ribasso& ribasso,
                            Lingua lang, unsigned size) {
    for (const RigaImportoSal& r : righe_ribasso(importi, ribasso, lang, get_separatori(lang)))
        add_riga_docx(doc, testo_riga_importo(lang, r), size, r.grassetto, DocxJc::Right);
}

void draw_righe_ribasso_pdf(FoglioPdf& f, const ImportiLavori& importi, const Ribasso& ribasso,
                            double x_testo, double passo) {
    const std::vector<RigaImportoSal> righe =
        righe_ribasso(importi, ribasso, f.lang, get_separatori(f.lang));
    if (righe.empty()) return;
    // Room for the whole block is asked before `f.y` moves: five lines at a step of 3.6 ask for
    // 18.
    f.fa_spazio(passo * static_cast<double>(righe.size()));
    for (const RigaImportoSal& r : righe) {
        // The step comes before the drawing, so the first line stands one `passo` under the
        // caller's height and `f.y` is left at the last line's height, not a step beyond it.
        f.y -= passo;
        const PdfFont font = r.grassetto ? f.fonti.grassetto : f.fonti.regolare;
        draw_text_pdf(f.layer, r.etichetta, 8, x_testo, f.y, font);
        draw_text_right(f.layer, (r.meno ? "\u2212\u00A0" : "") + format_importo(f.lang, *r.importo), 8,
                        195, f.y, font);
    }
}

std::vector<RigaTotale> righe_ribasso_report(const ImportiLavori& importi, const Ribasso& ribasso,
                                             Lingua lang) {
    std::vector<RigaTotale> out;
    for (const RigaImportoSal& r : righe_ribasso(importi, ribasso, lang, Separatori{".", ","}))
        out.push_back(
            {r.etichetta, (r.meno ? "\u2212\u00A0" : "") + format_importo_it(*r.importo), r.grassetto});
    return out;
}

Result<std::uint32_t> write_righe_ribasso_xlsx(lxw_worksheet* sheet, std::uint32_t row,
                                               lxw_col_t col, const XlsxFormats& f,
                                               const ImportiLavori& importi, const Ribasso& ribasso,
                                               Lingua lang) {
    for (const RigaImportoSal& r : righe_ribasso(importi, ribasso, lang, get_separatori(lang))) {
        TRY(write_xlsx_text(sheet, row, col, r.etichetta, r.grassetto ? f.bold : nullptr));
        // The sign goes into the number itself: a deducted 120.50 is written as -120.50.
        TRY(write_xlsx_importo(sheet, row, col + 1, r.meno ? -*r.importo : *r.importo, f));
        ++row;
    }
    return row;
}

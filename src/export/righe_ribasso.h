// The tender discount's lines (`righe_ribasso`) written on each kind of paper: a PDF page, a
// Word file, a PDF table's totals and a workbook's sheet. Every paper of the accounts that shows
// the discount writes it through these, so the five lines read alike on all of them.
//
// Owns: `testo_riga_importo`, `add_righe_ribasso_docx`, `draw_righe_ribasso_pdf`,
// `righe_ribasso_report` and `write_righe_ribasso_xlsx`.
// Guarantees: (1) nothing is written without a discount; (2) a deducted amount is printed after
// a minus sign on every paper but the workbook, where it is a negative number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conti/ribasso.h"
#include "docx/docx.h"
#include "export/riga_totale.h"
#include "export/righe_importi_sal.h"
#include "pdf/pagina.h"
#include "xlsx/xlsx.h"

// "label: amount" (the amount after "− " when deducted); the label alone without an amount.
std::string testo_riga_importo(Lingua lang, const RigaImportoSal& r);

// The lines as right-aligned paragraphs of `size` half-points.
void add_righe_ribasso_docx(DocxDocument& doc, const ImportiLavori& importi, const Ribasso& ribasso,
                            Lingua lang, unsigned size);

// The lines on the page at `f.y`, label at `x_testo` and amount ending at 195 mm, 8 pt; the
// block stays on one page. `f.y` ends below the last line.
void draw_righe_ribasso_pdf(FoglioPdf& f, const ImportiLavori& importi, const Ribasso& ribasso,
                            double x_testo, double passo);

// The lines as a table's totals, numbers in Italian form.
std::vector<RigaTotale> righe_ribasso_report(const ImportiLavori& importi, const Ribasso& ribasso,
                                             Lingua lang);

// The lines from row `row` on, label in column `col` and amount in the next; the row after the
// last comes back.
Result<std::uint32_t> write_righe_ribasso_xlsx(lxw_worksheet* sheet, std::uint32_t row,
                                               lxw_col_t col, const XlsxFormats& f,
                                               const ImportiLavori& importi, const Ribasso& ribasso,
                                               Lingua lang);

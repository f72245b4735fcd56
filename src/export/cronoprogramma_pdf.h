// The printed time schedule of a bill: A4 landscape pages with the schedule's own heading, one
// table line per chapter and per row with its bar over the periods, the totals per period, the
// signatures and the schedule's own footer, finished as PDF/A.
//
// Owns: `draw_cronoprogramma_pdf`, `draw_testata_tabella_crono`, `draw_barra_pdf`,
// `x_del_giorno`, `migliaia_di_euro` and `percentuale_arrotondata`.
// Guarantees: (1) the schedule is only laid out here, never computed: every date, period and
// amount comes from the loaded `Cronoprogramma`; (2) no line is drawn below the bottom limit of
// 18 mm: a line taller than a whole page continues its description on the following pages;
// (3) the frame rules, the contract-end line and the footers are drawn once per page after all
// the content, when the page count and each page's chapter bands are known; (4) the file is
// written whole by the PDF/A pass or not at all.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/app_error.h"
#include "crono/cronoprogramma.h"
#include "i18n/lingua.h"
#include "pdf/pagina.h"

// The x at which day `giorno` begins on the period band (166 to 282 mm): 282 without periods;
// inside period i, 166 + (i + offset / length) × w; before the first period 166, after the last
// 282.
double x_del_giorno(const Cronoprogramma& crono, std::int64_t giorno);

// A horizontal bar from x1 to x2 at y, `spessore_mm` thick, in the grey `grigio` (0 black,
// 1 white); nothing when x1 ≥ x2.
void draw_barra_pdf(const PdfLayer& layer, double x1, double x2, double y, double spessore_mm,
                    double grigio);

// The table header with its top row (the years) at y0: the period labels and the seven column
// headings 3.6 mm lower, then the rule that tops the page's frame. Answers the top of the first
// table line, 2.16 mm below that rule.
double draw_testata_tabella_crono(const PdfLayer& layer, const FontiPdf& fonti,
                                  const Cronoprogramma& crono, Lingua lang, double y0);

// Cents as whole thousands of euro, rounded half away from zero (49,999 → 0, 50,000 → 1).
std::int64_t migliaia_di_euro(std::int64_t centesimi);
// 100 × `valore` / `totale` rounded half away from zero; `totale` at least 1.
std::int64_t percentuale_arrotondata(std::int64_t valore, std::int64_t totale);

// Draws the whole document in the language of the schedule's header and writes it to
// `out_path`. Failures: the fonts' error, or the PDF/A pass's or the writer's; nothing is
// written then.
Status draw_cronoprogramma_pdf(const Cronoprogramma& crono, const std::filesystem::path& out_path);

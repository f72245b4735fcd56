// A picture placed in the flow of a PDF page, as the report and the plan's introduction place
// theirs.
//
// Owns: `draw_figura_pdf`.
// Guarantees: (1) nothing is drawn below the bottom limit: a picture taller than an empty page is
// scaled down with its proportions; (2) a picture is never dropped in silence: one that cannot be
// decoded prints the line "stampa.img.nonSupportata" in its place.
#pragma once

#include "export/figura.h"
#include "pdf/pagina.h"

// The flow page's text area, shared with the report's paragraphs and tables: text from x 20,
// pictures right-aligned on 190, and the free height of an empty continuation page.
inline constexpr double kTestoX = 20;
inline constexpr double kTestoDestra = 190;
inline constexpr double kAltezzaPaginaUtile = kInizioSegue - kFondoPagina;

// Draws `figura` at the y of `f`: 175 × pct / 100 mm wide when 0 < pct ≤ 100, else 175 mm; at
// x 20, right-aligned on 190 for "right", centred on the text width for "center"; then y moves
// below it by its height and 3.6 mm. A picture that does not fit under y starts a new page. One
// that cannot be decoded is the marker line at 8 pt, x 20, laid out as a paragraph's line.
void draw_figura_pdf(FoglioPdf& f, const Figura& figura);

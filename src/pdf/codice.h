// Price codes in the narrow first column of the PDF tables: lines no wider than the column,
// broken preferably after the dots that separate a code's levels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer.h"

// The room of the code column, from x 20 to 1 mm before the rule at 39.5 mm.
inline constexpr double kLarghezzaCodice = 18.5;

// The lines of the trimmed code in `font` at `size`, each within `width_mm` (`text_width_pdf`):
// none for an absent or blank code, the code itself when it fits, else its pieces (each ending
// after a ".") joined greedily while a line fits, and any longer piece cut after its last
// character that fits. Blanks inside the code stay; the lines are through `replace_pdf_symbols`.
std::vector<std::string> wrap_codice_pdf(const PdfLayer& layer,
                                         std::optional<std::string_view> codice, double size,
                                         PdfFont font, double width_mm = kLarghezzaCodice);

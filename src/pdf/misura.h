// Texts measured in the fonts the PDF embeds: the width a text takes on the page, its lines
// wrapped to the width of its space, and a one-line text shortened to its space.
//
// Guarantees: (1) a width is the sum of the advance widths of the glyphs drawn for the text after
// `replace_pdf_symbols` in the given face and size, the very glyphs `draw_text_pdf` writes;
// (2) the lines a wrap or a shortening answers are already through `replace_pdf_symbols`
// (drawing them again through it changes nothing); (3) drawn in the same face and size, no line
// they answer is wider than the width, but a line of one character wider than it alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer.h"

// The width in millimetres of `text` drawn in `font` at `size` points in the document of `layer`.
double text_width_pdf(const PdfLayer& layer, std::string_view text, double size, PdfFont font);

// The lines of `text` within `width_mm` at `size` in `font`: words split at runs of white space
// (line breaks included) and joined by one blank, each line holding the words that fit; a word
// wider than the line is cut after its last character that fits (at least one a line). An empty
// or blank text gives one empty line; a width that is not a positive number counts as 0.
std::vector<std::string> wrap_text_pdf(const PdfLayer& layer, std::string_view text, double size,
                                       PdfFont font, double width_mm);

// `text` on one line within `width_mm`: the text itself when it fits, else its longest start
// that fits with "…" after it (blanks before the "…" dropped; "…" alone when nothing fits).
std::string shorten_text_pdf(const PdfLayer& layer, std::string_view text, double size,
                             PdfFont font, double width_mm);

// Blocks of rich text (paragraphs sized by their style with list markers, pictures scaled to the
// text width, tables as a grid of text) laid out on the pages of a PDF. The technical report and
// the maintenance plan's introduction print their blocks through this one renderer.
//
// Owns: `draw_rel_blocks_pdf`.
// Guarantees: (1) every text is drawn by the engine (so cleaned by `replace_pdf_symbols`);
// (2) nothing is drawn below the bottom limit: a picture taller than an empty page is scaled
// down with its proportions, a table row taller than a page goes on line by line; (3) a picture
// that cannot be decoded prints the line "[immagine non supportata]" in its place and the rest
// follows.
#pragma once

#include <vector>

#include "export/relazione_blocchi.h"
#include "pdf/pagina.h"

// Draws `blocks` from the y of `f` down, adding pages as needed; y ends below the last block.
void draw_rel_blocks_pdf(FoglioPdf& f, const std::vector<RelBlock>& blocks);

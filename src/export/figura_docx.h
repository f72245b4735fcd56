// A picture placed in the flow of a Word document, as the report and the plan's introduction
// place theirs.
//
// Owns: `add_figura_docx`.
// Guarantees: a picture is never dropped in silence: one that cannot be decoded prints the line
// "stampa.img.nonSupportata" in its place.
#pragma once

#include "docx/docx.h"
#include "export/figura.h"
#include "i18n/lingua.h"

// A picture in a paragraph of its own, as a lossless PNG: min(pct, 100) % of the 170 mm text
// width, 85 mm when pct ≤ 0, its height in proportion; left- or right-aligned for "left" or
// "right", else centred. A picture that cannot be decoded is a paragraph of one 9 pt run, the
// text of "stampa.img.nonSupportata" in `lingua`, instead.
DocxDocument& add_figura_docx(DocxDocument& doc, const Figura& figura, Lingua lingua);

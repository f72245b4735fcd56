// Blocks of rich text (headings, lists, pictures and tables) written into a Word document as
// direct formatting of paragraphs and runs. The technical report and the maintenance plan's
// introduction write their blocks through this one renderer.
//
// Owns: `add_rel_blocks_docx`.
// Guarantees: (1) texts and font names reach the document only as escaped XML text; (2) a
// picture that cannot be read or is of a kind not supported leaves a short notice in its place
// and never fails; (3) each picture is decoded once and written once, as PNG.
#pragma once

#include <vector>

#include "docx/docx.h"
#include "export/relazione_blocchi.h"
#include "i18n/lingua.h"

// Appends `blocks` to `doc`; texts of notices in `lingua`.
void add_rel_blocks_docx(DocxDocument& doc, const std::vector<RelBlock>& blocks, Lingua lingua);

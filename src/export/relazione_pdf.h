// The PDF/A document of a technical report laid out from its blocks: paragraphs sized by their
// style with list markers, pictures scaled to the text width, tables as a grid of text, under the
// common header and above the common footer.
//
// Owns: `export_relazione_rich_pdf`.
// Guarantees: (1) every text is drawn by the engine (so cleaned by `replace_pdf_symbols`);
// (2) nothing is drawn below 18 mm: a picture taller than an empty page is scaled down with its
// proportions, a table row taller than a page goes on line by line; (3) a picture that cannot be
// decoded prints the line "[immagine non supportata]" in its place and the rest follows; (4) the
// file is written whole or the target is left as it was; nothing enters the register of issued
// documents.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/relazione_blocchi.h"

// The report `relazione_id` to `out_path`. Failure: the errors of `load_dati_relazione`, the
// fonts' error or the error of `finish_pdf`.
Status export_relazione_rich_pdf(sqlite3* conn, std::string_view relazione_id,
                                 const std::filesystem::path& out_path,
                                 const std::vector<RelBlock>& blocks);

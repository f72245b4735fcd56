// The Word document of a technical report laid out from its blocks: headings, lists, pictures and
// tables as direct formatting of paragraphs and runs, under the header and above the signatures
// of every Word document.
//
// Owns: `build_relazione_rich_docx` and `export_relazione_rich_docx`.
// Guarantees: (1) texts and font names reach the document only as escaped XML text; (2) a picture
// that cannot be read or is of a kind not supported leaves a short notice in its place and never
// fails the export; (3) each picture is decoded once and written once, as PNG; (4) the file is
// written whole or the target is left as it was; nothing enters the register of issued documents.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/relazione_blocchi.h"
#include "export/relazione_docx.h"

// The document's bytes. Failure (Other): "generazione relazione: " and the packing's cause.
Result<std::string> build_relazione_rich_docx(const DatiRelazione& d,
                                              const std::vector<RelBlock>& blocks);

// The report `relazione_id` to `out_path`. Failure: the errors of `load_dati_relazione`, the
// packing's error or the Io error of the writing.
Status export_relazione_rich_docx(sqlite3* conn, std::string_view relazione_id,
                                  const std::filesystem::path& out_path,
                                  const std::vector<RelBlock>& blocks);

// The plain Word document of a technical report: the stored body written line by line as text,
// under the project's header and the report's title in capitals.
//
// Owns: `SEZIONE_RELAZIONE_DOCX`, `DatiRelazione`, `load_dati_relazione`, `build_relazione_docx`
// and `export_relazione_docx`.
// Guarantees: (1) no markup of the body is interpreted: every line reaches the document as text;
// (2) the file is written whole or the target is left as it was; (3) the document is not entered
// in the register of issued documents.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/records_vari.h"
#include "docx/docx.h"
#include "export/documento.h"

// The one A4 section of the report documents: margins of 1,985 twips at the top and 1,701
// elsewhere, header 851, footer 992.
inline constexpr DocxSection SEZIONE_RELAZIONE_DOCX = {11906, 16838, 1985, 1701,
                                                       1701,  1701,  851,  992};

// What every document of a report reads from the database: the report, its project's name (the
// header's subject when the project has none of its own) and the project's header data, whose
// language code is the document language.
struct DatiRelazione {
    Relazione relazione;
    std::string nome;
    IntestazioneDocumento intestazione;
};

// Failure: NotFound "relazione <id>", NotFound "progetto <id>" or the Db error.
Result<DatiRelazione> load_dati_relazione(sqlite3* conn, std::string_view relazione_id);

// The document's bytes: header (the title upper-cased, `nome` standing in for a missing
// subject), one 10 pt paragraph per line of the body, signatures. Failure (Other):
// "generazione relazione: " and the packing's cause.
Result<std::string> build_relazione_docx(const Relazione& relazione, std::string_view nome,
                                         const IntestazioneDocumento& intestazione);

// The report `relazione_id` to `out_path`. Failure: NotFound "relazione <id>", the Db error, the
// packing's error or the Io error of the writing.
Status export_relazione_docx(sqlite3* conn, std::string_view relazione_id,
                             const std::filesystem::path& out_path);

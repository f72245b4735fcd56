// The printed works diary: every day of a project in date order, each with only what was noted
// for it, closed by the signatures, as Word and as PDF/A.
//
// Owns: `DatiGiornale`, `VoceGiornata`, `load_giornale_giorni`, `load_dati_giornale`,
// `build_voci_giornata`,
// `build_giornale_docx`, `write_giornale_docx` and `write_giornale_pdf`.
// Guarantees: (1) both formats print the same days in the same order (date, creation time, then
// rowid) with the same entries, in the project's document language; (2) an entry whose trimmed
// text is empty is never printed; (3) nothing here takes the `Db` lock or writes the database,
// and neither document is registered; (4) each file is written whole, or the target is left as
// it was; (5) the PDF always ends with the works director's signature line.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_contabilita.h"
#include "export/documento.h"
#include "i18n/lingua.h"

struct DatiGiornale {
    std::string progetto_nome;
    std::vector<GiornaleGiorno> giorni;
    IntestazioneDocumento intestazione;
};

// One printed entry of a day: the field's label and its trimmed text.
struct VoceGiornata {
    std::string etichetta;
    std::string testo;
};

// The days of `project_id` in the diary's order: date, creation time, then rowid (creation
// times have whole seconds). An unknown project has none.
Result<std::vector<GiornaleGiorno>> load_giornale_giorni(sqlite3* conn,
                                                         std::string_view project_id);

// The project `project_id` with its days and header. An unknown project is NotFound
// "progetto <id>"; a day that cannot be read is the Db error.
Result<DatiGiornale> load_dati_giornale(sqlite3* conn, std::string_view project_id);

// The day's entries in printing order, labels in `lang`; the workers' entry joins the trimmed
// description and the total (a total of 0 or less is left out).
std::vector<VoceGiornata> build_voci_giornata(const GiornaleGiorno& giorno, Lingua lang);

// The Word file's bytes. Failure: Other "generazione giornale dei lavori: " and the cause.
Result<std::string> build_giornale_docx(const DatiGiornale& d);

// Load the diary of `project_id` and write its Word / PDF/A document to `out_path`.
Status write_giornale_docx(sqlite3* conn, std::string_view project_id,
                           const std::filesystem::path& out_path);
Status write_giornale_pdf(sqlite3* conn, std::string_view project_id,
                          const std::filesystem::path& out_path);

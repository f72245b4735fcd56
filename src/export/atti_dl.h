// The works-direction acts document: every act of a project, the RUP's included, in position
// order, each a heading line and the sections its filled contents call for, as Word and as PDF/A.
//
// Owns: `RigaAttoDl`, `DatiAttiDl`, `SezioneAtto`, `load_dati_atti`, `titolo_stampa_atto`,
// `intestazione_atto`, `sezioni_atto`, `write_atti_dl_docx` and `write_atti_dl_pdf`.
// Guarantees: (1) both formats print the same headings and sections in the same order, in the
// project's document language; (2) act texts are printed as stored, split into lines only: they
// are plain text, so nothing in them is read as markup; (3) the dates of the report, the
// determination and the term, the day counts and every amount are never printed; (4) nothing
// here takes the `Db` lock or writes the database, and neither document is registered; (5) each
// file is written whole, or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_cantiere.h"
#include "export/documento.h"
#include "i18n/lingua.h"

// One act as the document reads it: the stored record (its position, amount and term are not
// printed).
using RigaAttoDl = DlAtto;

struct DatiAttiDl {
    std::string progetto_nome;
    std::vector<RigaAttoDl> atti;
    IntestazioneDocumento intestazione;
};

// One section of an act: its label's dictionary key (none for the bare body) and its text.
struct SezioneAtto {
    std::optional<std::string> etichetta;
    std::string testo;
};

// The project `project_id`, its acts by position and its header. An unknown project is NotFound
// "progetto <id>"; the first act that cannot be read fails the load with its Db error.
Result<DatiAttiDl> load_dati_atti(sqlite3* conn, std::string_view project_id);

// The title printed for an act of kind `tipo`: the four short titles, the translated title of
// the other known kinds, the stored text of an unknown one.
std::string titolo_stampa_atto(std::string_view tipo, Lingua lang);

// The act's heading line: title, " del <date>" when dated (the date as stored), " — ", subject.
std::string intestazione_atto(const RigaAttoDl& atto, Lingua lang);

// The sections of the first group whose contents are filled (suspension, accident, termination,
// extension, reserve, else the bare body), blank ones removed; possibly none.
std::vector<SezioneAtto> sezioni_atto(const RigaAttoDl& atto);

// The non-blank lines of `testo` (split at line feeds, a carriage return before one dropped),
// each with its own blanks.
std::vector<std::string_view> righe_sezione(std::string_view testo);

// Load the acts of `project_id` and write their Word / PDF/A document to `out_path`.
Status write_atti_dl_docx(sqlite3* conn, std::string_view project_id,
                          const std::filesystem::path& out_path);
Status write_atti_dl_pdf(sqlite3* conn, std::string_view project_id,
                         const std::filesystem::path& out_path);

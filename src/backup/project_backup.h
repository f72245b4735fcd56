// Project backup files (".tmelproj"): one project, its rows of 35 tables, its pictures and its
// attached files in one compact JSON document, and the import that makes a new project of one.
//
// Owns: the table list of a backup, `build_project_backup`, `restore_project_backup` and the
// bounded reading of a backup file.
// Guarantees:
// (1) The file is one JSON object whose members stand, at every level, in byte order of their
//     names: "allegati_files", "app_version", "exported_at", "format", "images", "project_id",
//     "project_name", "tables", "version". Pictures and attachments travel as Base64.
// (2) A backup is written whole or not at all: a missing project or an unreadable content file
//     fails before a byte is written.
// (3) An import never touches an existing record: every row gets a new identifier, links
//     between the file's rows follow them, and a row that names a row of the project's own
//     tables outside the file (a project, a bill, a row of another project) refuses the whole
//     import; links to what never travels with a project (price-list items) stay as they are,
//     and a loose link (`BackupTable::loose`) to a row not in the file comes in as NULL.
//     Exactly one project row. Every value is checked against its column's declared type before
//     anything is written. The rows go in as one transaction: on any failure the database holds
//     nothing of the file, and the content files the import wrote are removed again.
// (4) An import writes a content file only under a name `is_safe_file_name` accepts, only when
//     its bytes match the content digest the name carries and decode to at most 200 MiB, only
//     when nothing exists under that name yet, and always through `write_output_file`; any
//     other member is skipped and the rest imports.
// (5) An import reads the text value by value (`walk_backup`): besides the text itself, it holds
//     one row or content file at a time and the map of the file's identifiers.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/db.h"

// One table of a backup: its rows are those of "SELECT * FROM <name> <selection>" with ?1 the
// project's id; `parent` is the column that links a row to its owner (a project, bill, row,
// statement or list), which on import must name a row of the same file.
struct BackupTable {
    std::string_view name;
    std::string_view selection;
    std::string_view parent;
    // Links without a foreign key that may name a row deleted since (a cost sharing keeps its
    // amount when its bill goes): each imported as NULL when that row is not in the file.
    std::array<std::string_view, 2> loose = {};
};

// Whether `column` is one of `table`'s loose links.
constexpr bool is_loose(const BackupTable& table, std::string_view column) {
    for (std::string_view l : table.loose)
        if (!l.empty() && l == column) return true;
    return false;
}

// In import order: every table after the tables its rows refer to.
inline constexpr std::array<BackupTable, 35> kProjectBackupTables = {{
    {"projects", "WHERE id=?1", "id"},
    // A variant's tie to the bill it varies, and each of its rows' to the row it was copied
    // from, may name a bill or a row deleted since.
    {"computi", "WHERE project_id=?1", "project_id", {"computo_variato_id"}},
    {"righe_computo",
     "WHERE computo_id IN (SELECT id FROM computi WHERE project_id=?1)",
     "computo_id",
     {"origine_id"}},
    {"misure",
     "WHERE riga_id IN (SELECT id FROM righe_computo WHERE computo_id IN (SELECT id FROM computi "
     "WHERE project_id=?1))",
     "riga_id"},
    {"libretto_misure",
     "WHERE riga_id IN (SELECT id FROM righe_computo WHERE computo_id IN (SELECT id FROM computi "
     "WHERE project_id=?1))",
     "riga_id"},
    {"qe_somme", "WHERE project_id=?1", "project_id"},
    {"sal", "WHERE computo_id IN (SELECT id FROM computi WHERE project_id=?1)", "computo_id"},
    {"sal_righe",
     "WHERE sal_id IN (SELECT id FROM sal WHERE computo_id IN (SELECT id FROM computi WHERE "
     "project_id=?1))",
     "sal_id"},
    {"relazioni", "WHERE project_id=?1", "project_id"},
    {"manutenzione_piani", "WHERE project_id=?1", "project_id"},
    {"manutenzione_schede", "WHERE project_id=?1", "project_id"},
    {"liste_economia", "WHERE project_id=?1", "project_id"},
    {"voci_economia", "WHERE lista_id IN (SELECT id FROM liste_economia WHERE project_id=?1)",
     "lista_id"},
    {"ferri_liste", "WHERE project_id=?1", "project_id"},
    {"ferri_voci", "WHERE lista_id IN (SELECT id FROM ferri_liste WHERE project_id=?1)",
     "lista_id"},
    {"dl_atti", "WHERE project_id=?1", "project_id"},
    {"giornale_giorni", "WHERE project_id=?1", "project_id"},
    {"certificati", "WHERE project_id=?1", "project_id"},
    {"liste_settimanali", "WHERE project_id=?1", "project_id"},
    {"liste_settimanali_righe",
     "WHERE lista_id IN (SELECT id FROM liste_settimanali WHERE project_id=?1)", "lista_id"},
    {"fatture", "WHERE computo_id IN (SELECT id FROM computi WHERE project_id=?1)", "computo_id"},
    // A paper of the register stays recorded when its bill or statement is deleted since: its
    // link to the one gone comes in empty, and the paper with its fingerprint stays.
    {"documenti_emessi", "WHERE project_id=?1", "project_id", {"computo_id", "sal_id"}},
    // The ledger of what the certificates paid travels with them, tied to its contract bill and
    // statement where those travel too.
    {"pagamenti_emessi", "WHERE project_id=?1", "project_id", {"contratto_id", "sal_id"}},
    {"preventivi", "WHERE project_id=?1", "project_id"},
    {"preventivo_voci", "WHERE preventivo_id IN (SELECT id FROM preventivi WHERE project_id=?1)",
     "preventivo_id"},
    {"allegati", "WHERE project_id=?1", "project_id"},
    {"cronoprogrammi", "WHERE computo_id IN (SELECT id FROM computi WHERE project_id=?1)",
     "computo_id"},
    {"crono_righe", "WHERE computo_id IN (SELECT id FROM computi WHERE project_id=?1)", "riga_id"},
    {"psc", "WHERE project_id=?1", "project_id"},
    {"subappalti", "WHERE project_id=?1", "project_id"},
    {"subappalto_voci", "WHERE subappalto_id IN (SELECT id FROM subappalti WHERE project_id=?1)",
     "subappalto_id"},
    {"condominio_unita", "WHERE project_id=?1", "project_id"},
    {"riparti", "WHERE project_id=?1", "project_id", {"computo_id"}},
    {"riparto_unita", "WHERE riparto_id IN (SELECT id FROM riparti WHERE project_id=?1)",
     "riparto_id"},
    {"detrazione", "WHERE project_id=?1", "project_id"},
}};

inline constexpr std::string_view kProjectBackupFormat = "tarvomelin-project-backup";
inline constexpr std::int64_t kProjectBackupVersion = 1;

// The largest backup file the program writes or reads: 1 GiB. Its JSON text, parsed, takes a
// few times that in memory, and a file the import would refuse is not worth writing.
inline constexpr std::uintmax_t kMaxProjectBackupBytes = 1024ull * 1024 * 1024;

// The bytes of the backup of `project_id`, with the pictures its rows refer to (read from
// `images`) and the files of its attachments (from `allegati`). Reads only; the caller holds
// the `Db` lock. Failures: NotFound "progetto <id>" when no project has the id; the Db error of
// a table query; Other "backup NON creato: N file dell'archivio non si riescono a leggere
// (…). Risolvere e riprovare." listing "foto <name>: <cause>" then "allegato <file>: <cause>";
// Other "backup NON creato: il backup supera i 1024 MiB" when the text would be too large;
// the import's own "backup non valido: tabella T, colonna C, riga N: …" when a stored value
// would not pass the import's check (a number beyond 10^15), so no backup is made that cannot
// be restored.
Result<std::string> build_project_backup(sqlite3* conn, std::string_view project_id,
                                         const std::filesystem::path& images,
                                         const std::filesystem::path& allegati);

// The whole backup file at `path`, a regular file of at most 1 GiB. Failure (Other):
// "lettura backup: " and the system's cause or the limit.
Result<std::string> read_project_backup_file(const std::filesystem::path& path);

// Creates a new project from the backup text `content` and answers its id. Content files are
// written after every row went in, before the commit, and removed when the commit fails.
// Failures (Other unless said), in this order: "lettura backup: il file non è testo UTF-8
// valido"; "backup non valido: " and the reader's message (not JSON, nested too deep, a key
// given twice); "il file non è un backup di progetto Tarvomelin"; "questo backup viene da una
// versione più nuova di Tarvomelin (formato N): aggiorna l'app per importarlo"; "backup:
// tabelle mancanti"; "backup: project_id mancante"; "backup non valido: tabella T, colonna C,
// riga N: " and why the value does not fit the column (or "backup non valido: tabella T, riga
// N: non è un oggetto", "backup non valido: tabella T: non è un elenco di righe"); "backup:
// progetto assente nei dati"; "backup: più di un progetto nei dati"; "backup: <table> rimanda a
// dati che non sono nel file" (guarantee 3); "backup: un collegamento rimanda a dati che non sono
// nel file" (a link to a record of the file under another table, found by the foreign keys at the
// commit); the Db error of the transaction or of a row.
// A value the commands' field rules refuse (a date that is no calendar day or outside
// 1900–2100, a choice not among its values) is never stored: the field is left empty, or the
// record is refused with the rows that belong to it, as the rule's table says
// (`campo_rifiutato`); so is what the rules over whole tables refuse (`giudica_tra_righe`: a
// variant's link, a statement's number, an executed quantity), judged once every row was read;
// each is told in `avvisi`.
struct BackupRipreso {
    std::string id;                   // the new project's
    std::vector<std::string> avvisi;  // the values the fields' rules refused, in file order
};
// `al_suo_posto` (when given) is asked before the first row is written and again before the
// content files and the commit: a data folder moved or replaced meanwhile takes nothing, and its
// refusal is the answer.
Result<BackupRipreso> restore_project_backup(const DbLock& lock, std::string_view content,
                                             const std::filesystem::path& images,
                                             const std::filesystem::path& allegati,
                                             const std::function<Status()>& al_suo_posto = {});

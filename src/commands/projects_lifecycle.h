// The whole-project commands: deleting a project with the files only it used, duplicating it
// with its bills, and writing it to or reading it from a backup file.
//
// Owns: the commands `delete_project`, `duplicate_project`, `export_project_backup` and
// `import_project_backup`.
// Guarantees: (1) each command that changes the database holds the `Db` lock from its first read
// to its answer, the file work included, so no other command sees a project half gone or half
// made; the backup reads one moment of the database, pictures and attached files included, and
// is written without the lock (`esporta_in_disparte`); (2) a deletion
// removes files only after the rows are gone, and only files no remaining project refers to; a
// file-system failure never turns it into an error; (3) a duplication or an import is one
// transaction: on failure nothing of the new project remains; (4) an export for an id that
// names no project is the NotFound error "progetto <id>" and writes no file; a failed write
// leaves whatever was at `outPath` untouched.
#pragma once

#include "ipc/command.h"

// `id`: the project to delete. Answers null, also for an id that names no project.
Result<JsonOut> cmd_delete_project(CommandContext& ctx);
// `id`: the source. Answers the new `Project`, named as the source plus " (copia)" in its
// documents language (`titolo_copia`), active, with copies of the source's bills (rows and
// measurement lines) and nothing else.
Result<JsonOut> cmd_duplicate_project(CommandContext& ctx);
// `projectId`, `outPath`. Answers null once the backup file is in place.
Result<AsyncWork> cmd_export_project_backup(CommandContext& ctx);
// `inPath`. Answers the new `Project` made from the backup, with "avvisi": the values of the
// file the fields' rules refused, each with its table, field and row (see
// `restore_project_backup`).
Result<JsonOut> cmd_import_project_backup(CommandContext& ctx);

// The files a project keeps: attaching, listing, describing, opening a copy, saving a copy and
// removing them.
//
// Owns: the JSON form of `Allegato`, `resolve_allegato_file` and the commands `list_allegati`,
// `add_allegato`, `update_allegato`, `delete_allegato`, `open_allegato` and `export_allegato`.
// Guarantees: (1) a source is read only when it is a regular file of at most 200 MiB, never more
// than that limit + 1 byte, and before the `Db` lock is taken; (2) the stored file is named by
// its content's digest, written whole or not at all, and shared by every row with that content;
// it is removed with the last row that names it; (3) a stored name that is not a plain file name
// (empty, a separator, "..") is never opened, copied or removed; (4) paths from the page pass the
// shared check before anything is read or written; (5) the copy that is opened lands in the
// user's own private folder "tarvomelin-allegati" of the temporary folder, one folder per
// attachment, so two attachments with one name never overwrite each other; (6) only a source
// path is cut to its last component when it names an attachment: a typed name is stored as
// typed, "/" and "\" included, and becomes "_" only where the name is used as a file name.
#pragma once

#include <filesystem>
#include <string>

#include "db/records_vari.h"
#include "ipc/command.h"

struct App;

// Appends the attachment's JSON object: id, projectId, nome, file, dimensione, categoria, note,
// voce, posizione, createdAt.
void append_json(std::string& out, const Allegato& allegato);

// Where the stored file of the attachment `id` is, and its display name. Refusals (Other):
// "allegato non trovato", "riferimento allegato non valido", "il file dell'allegato non è più
// nell'archivio dell'applicazione"; the folder's own errors. The `Db` lock is held only for the
// query.
struct FileAllegato {
    std::filesystem::path path;
    std::string nome;
};
Result<FileAllegato> resolve_allegato_file(App& app, const std::string& id);

// The attachments of `projectId` by position, then time of attaching.
Result<JsonOut> cmd_list_allegati(CommandContext& ctx);
// Copies the file at `srcPath` into the archive and answers the new row (`categoria` optional).
Result<JsonOut> cmd_add_allegato(CommandContext& ctx);
// Rewrites nome (cleaned), categoria, note and voce ("" when absent); an unknown id changes
// nothing and succeeds.
Result<JsonOut> cmd_update_allegato(CommandContext& ctx);
// Deletes the row, then the stored file when no row names it any more (a failed removal is
// ignored); an unknown id succeeds.
Result<JsonOut> cmd_delete_allegato(CommandContext& ctx);
// Copies the stored file into the temporary folder and opens the copy with the system.
Result<JsonOut> cmd_open_allegato(CommandContext& ctx);
// Writes a copy of the stored file at `outPath`.
Result<JsonOut> cmd_export_allegato(CommandContext& ctx);

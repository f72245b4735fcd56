// The shape shared by the commands that write one document of one record.
//
// Owns: `esporta_documento`, `esporta_in_disparte`, `esporta_documento_in_disparte` and
// `esporta_computo_registrato`.
// Guarantees: (1) the record's id is read under `id_key` and the target `outPath` through the
// shared path check before anything is touched; the command answers null. (2) A document written
// in disparte reads the database as it stood when the command came, all of it from that one
// moment (a `db::Istantanea` opened before the command returns to the front, and the date it
// prints read then too), and writes its
// file on the pool without the `Db` lock: other commands, and other documents, go on meanwhile.
// What it adds to the register of issued documents goes in afterwards, in one short transaction
// under the lock. Where the file allows no such view (not in WAL mode, held in memory), the work
// holds the lock as a synchronous export does. (3) `esporta_documento` holds the `Db` lock while
// it reads and writes: kept for the documents whose registration freezes what they printed (a
// statement's certificate), which must register the very state they read.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/command.h"

using EsportaDocumento = Status (*)(sqlite3*, std::string_view, const std::filesystem::path&);

inline Result<JsonOut> esporta_documento(CommandContext& ctx, const char* id_key,
                                         EsportaDocumento esporta) {
    const std::string id = TRY(arg_text(ctx, id_key));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(esporta(lock.conn(), id, out_path));
    return json_null();
}

// Writes a document from the connection it is given: a view of one moment, or the shared
// connection under the lock where no view can be had.
using ScriviDocumento = std::function<Status(sqlite3*)>;

// The asynchronous work of one document: the view is opened now, `scrivi` runs on the pool.
Result<AsyncWork> esporta_in_disparte(CommandContext& ctx, ScriviDocumento scrivi);

// `esporta_documento`'s shape, written in disparte.
Result<AsyncWork> esporta_documento_in_disparte(CommandContext& ctx, const char* id_key,
                                                EsportaDocumento esporta);

// Writes the document of the bill `computoId` at `outPath`.
using ScriviDocumentoComputo =
    std::function<Status(sqlite3*, const std::string&, const std::filesystem::path&)>;

// A document of one bill (`computoId`, `outPath`), written in disparte by `scrivi` and then
// entered in the register of issued documents under `tipo` for the bill's project; a bill whose
// project cannot be looked up leaves the written file unrecorded.
Result<AsyncWork> esporta_computo_registrato(CommandContext& ctx, std::string tipo,
                                             ScriviDocumentoComputo scrivi);

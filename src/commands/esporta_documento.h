// The shape shared by the commands that write one document of one record.
//
// Owns: `esporta_documento`.
// Guarantees: the record's id is read under `id_key` and the target `outPath` through the shared
// path check before anything is touched; the `Db` lock is held while `esporta` reads the record
// and writes the file; the command answers null.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/app.h"
#include "db/db.h"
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

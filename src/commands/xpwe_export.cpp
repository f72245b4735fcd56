#include "commands/xpwe_export.h"

#include "app/app.h"
#include "db/db.h"
#include "files/output_file.h"
#include "ipc/args.h"
#include "xpwe/export_computo.h"

Result<JsonOut> cmd_export_computo_xpwe(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const XpweExport export_data = TRY(load_export_xpwe(lock.conn(), computo_id));
    TRY(write_output_file(out_path, write_xpwe(export_data)));
    return json_null();
}

/*
 * Writes the price list inside the command itself and returns no AsyncWork, so other users of the
 * DbLock wait until the PDF is finished.
 */
#include "commands/documenti_elenco_prezzi.h"

#include "app/app.h"
#include "db/db.h"
#include "export/elenco_prezzi.h"
#include "ipc/args.h"

Result<JsonOut> cmd_export_elenco_prezzi_pdf(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::filesystem::path out_path = TRY(arg_user_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(export_elenco_prezzi_pdf(lock.conn(), project_id, out_path));
    return json_null();
}

#include "commands/documenti_computi_progetto.h"

#include "app/app.h"
#include "db/db.h"
#include "export/progetto.h"
#include "ipc/args.h"

namespace {

using Esporta = Status (*)(sqlite3*, std::string_view, const std::filesystem::path&);

Result<JsonOut> esporta_progetto(CommandContext& ctx, Esporta esporta) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::filesystem::path out_path = TRY(arg_user_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(esporta(lock.conn(), project_id, out_path));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_project_docx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_project_docx);
}

Result<JsonOut> cmd_export_project_xlsx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_project_xlsx);
}

#include "commands/raffronti_documenti.h"

#include <filesystem>
#include <string>

#include "app/app.h"
#include "db/db.h"
#include "export/raffronto.h"
#include "ipc/args.h"

namespace {

using Esporta = Status (*)(sqlite3*, std::string_view, std::string_view,
                           const std::filesystem::path&);

Result<JsonOut> esporta(CommandContext& ctx, Esporta scrivi) {
    const std::string computo_a = TRY(arg_text(ctx, "computoA"));
    const std::string computo_b = TRY(arg_text(ctx, "computoB"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(scrivi(lock.conn(), computo_a, computo_b, out_path));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_raffronti_pdf(CommandContext& ctx) {
    return esporta(ctx, write_raffronti_pdf);
}

Result<JsonOut> cmd_export_raffronti_docx(CommandContext& ctx) {
    return esporta(ctx, export_raffronti_docx);
}

#include "commands/documenti_computo.h"

#include "app/app.h"
#include "db/db.h"
#include "export/analisi_docx.h"
#include "export/computo_docx.h"
#include "export/computo_pdf.h"
#include "export/computo_xlsx.h"
#include "export/libretto.h"
#include "ipc/args.h"

namespace {

using Esporta = Status (*)(sqlite3*, std::string_view, const std::filesystem::path&);

Result<JsonOut> esporta_computo(CommandContext& ctx, Esporta esporta) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::filesystem::path out_path = TRY(arg_user_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(esporta(lock.conn(), computo_id, out_path));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_computo_pdf(CommandContext& ctx) {
    return esporta_computo(ctx, export_computo_pdf);
}

Result<JsonOut> cmd_export_computo_docx(CommandContext& ctx) {
    return esporta_computo(ctx, export_computo_docx);
}

Result<JsonOut> cmd_export_computo_xlsx(CommandContext& ctx) {
    return esporta_computo(ctx, export_computo_xlsx);
}

Result<JsonOut> cmd_export_libretto_docx(CommandContext& ctx) {
    return esporta_computo(ctx, export_libretto_docx);
}

Result<JsonOut> cmd_export_libretto_xlsx(CommandContext& ctx) {
    return esporta_computo(ctx, export_libretto_xlsx);
}

Result<JsonOut> cmd_export_analisi_docx(CommandContext& ctx) {
    const std::string analisi_id = TRY(arg_text(ctx, "analisiId"));
    const std::filesystem::path out_path = TRY(arg_user_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(export_analisi_docx(lock.conn(), analisi_id, out_path));
    return json_null();
}

#include "commands/documenti_stime.h"

#include "app/app.h"
#include "db/db.h"
#include "export/elenco_prezzi.h"
#include "export/incidenze.h"
#include "export/quadro_economico_doc.h"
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

Result<JsonOut> cmd_export_elenco_prezzi_pdf(CommandContext& ctx) {
    return esporta_progetto(ctx, export_elenco_prezzi_pdf);
}

Result<JsonOut> cmd_export_elenco_prezzi_docx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_elenco_prezzi_docx);
}

Result<JsonOut> cmd_export_quadro_economico_docx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_quadro_economico_docx);
}

Result<JsonOut> cmd_export_quadro_economico_xlsx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_quadro_economico_xlsx);
}

Result<JsonOut> cmd_export_quadro_economico_pdf(CommandContext& ctx) {
    return esporta_progetto(ctx, write_quadro_economico_pdf);
}

Result<JsonOut> cmd_export_incidenza_mdo_docx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_incidenza_mdo_docx);
}

Result<JsonOut> cmd_export_incidenza_mdo_pdf(CommandContext& ctx) {
    return esporta_progetto(ctx, export_incidenza_mdo_pdf);
}

Result<JsonOut> cmd_export_incidenza_sicurezza_docx(CommandContext& ctx) {
    return esporta_progetto(ctx, export_incidenza_sicurezza_docx);
}

Result<JsonOut> cmd_export_incidenza_sicurezza_pdf(CommandContext& ctx) {
    return esporta_progetto(ctx, export_incidenza_sicurezza_pdf);
}

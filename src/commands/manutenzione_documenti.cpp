#include "commands/manutenzione_documenti.h"

#include "backup/content_folders.h"
#include "commands/esporta_documento.h"
#include "export/fascicolo_opera.h"
#include "export/piano_manutenzione.h"

namespace {

using EsportaPiano = Status (*)(sqlite3*, std::string_view, const std::filesystem::path&,
                                const std::filesystem::path&);

// A plan's document also reads the introduction's pictures from the image store.
Result<JsonOut> esporta_piano(CommandContext& ctx, EsportaPiano esporta) {
    const std::string id = TRY(arg_text(ctx, "projectId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    const std::filesystem::path immagini = TRY(images_dir(ctx.app));
    DbLock lock(expect_db(ctx.app));
    TRY(esporta(lock.conn(), id, out_path, immagini));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_piano_manutenzione_docx(CommandContext& ctx) {
    return esporta_piano(ctx, export_piano_manutenzione_docx);
}

Result<JsonOut> cmd_export_piano_manutenzione_pdf(CommandContext& ctx) {
    return esporta_piano(ctx, write_piano_manutenzione_pdf);
}

Result<JsonOut> cmd_export_fascicolo_opera_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_fascicolo_opera_docx);
}

Result<JsonOut> cmd_export_fascicolo_opera_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_fascicolo_opera_pdf);
}

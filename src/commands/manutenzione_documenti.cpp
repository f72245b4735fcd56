/*
 * Turns four export commands into work that runs later: each reads its arguments from the context,
 * then hands a writer function to a shared runner, which calls it with a connection. The plan's
 * two pass through `esporta_piano` because their writers take one more argument, the picture
 * folder.
 */
#include "commands/manutenzione_documenti.h"

#include "backup/content_folders.h"
#include "commands/esporta_documento.h"
#include "export/fascicolo_opera.h"
#include "export/piano_manutenzione.h"

namespace {

using EsportaPiano = Status (*)(sqlite3*, std::string_view, const std::filesystem::path&,
                                const std::filesystem::path&);

// A plan's document also reads the introduction's pictures from the image store.
Result<AsyncWork> esporta_piano(CommandContext& ctx, EsportaPiano esporta) {
    std::string id = TRY(arg_text(ctx, "projectId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    std::filesystem::path immagini = TRY(images_dir(ctx.app));
    // The closure holds its own id and paths, moved in, so it needs neither `ctx` nor these locals
    // when it runs. An argument or folder error has already returned by now, before any work
    // exists.
    return esporta_in_disparte(ctx, [esporta, id = std::move(id), out_path = std::move(out_path),
                                     immagini = std::move(immagini)](sqlite3* conn) {
        return esporta(conn, id, out_path, immagini);
    });
}

}  // namespace

Result<AsyncWork> cmd_export_piano_manutenzione_docx(CommandContext& ctx) {
    return esporta_piano(ctx, export_piano_manutenzione_docx);
}

Result<AsyncWork> cmd_export_piano_manutenzione_pdf(CommandContext& ctx) {
    return esporta_piano(ctx, write_piano_manutenzione_pdf);
}

Result<AsyncWork> cmd_export_fascicolo_opera_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_fascicolo_opera_docx);
}

Result<AsyncWork> cmd_export_fascicolo_opera_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_fascicolo_opera_pdf);
}

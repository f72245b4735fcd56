/*
 * Exports a bundle in two kinds and two formats, the kind being a TipoFascicolo value fixed by
 * each command. The Word path goes through the helper that takes a register title and builds the
 * index, then the bytes, then the file. The PDF path reads its own arguments and leaves loading
 * and writing to one renderer. Both hand back AsyncWork whose callback carries the kind with it.
 */
#include "commands/registro_fascicolo.h"

#include <filesystem>
#include <string>

#include "commands/esporta_documento.h"
#include "conti/fascicolo.h"
#include "db/load.h"
#include "export/fascicolo.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "ipc/args.h"

namespace {

Result<AsyncWork> export_docx(CommandContext& ctx, TipoFascicolo tipo) {
    return esporta_computo_registrato(
        ctx, std::string(titolo_registro_fascicolo(tipo)),
        [tipo](sqlite3* conn, const std::string& computo_id,
               const std::filesystem::path& out_path) -> Status {
            // Each step needs the one before it, and TRY stops at the first failure, so the file
            // is written only from a complete document.
            const Fascicolo fascicolo = TRY(build_indice_fascicolo(conn, computo_id, tipo));
            const std::string bytes = TRY(build_fascicolo_docx(fascicolo, tipo));
            return write_output_file(out_path, bytes);
        });
}

Result<AsyncWork> export_pdf(CommandContext& ctx, TipoFascicolo tipo) {
    std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    // The id and the path are moved into the closure, which then depends neither on these locals
    // nor on the context once the function has returned.
    return esporta_in_disparte(
        ctx, [tipo, computo_id = std::move(computo_id), out_path = std::move(out_path)](
                 sqlite3* conn) { return render_fascicolo_pdf(conn, computo_id, out_path, tipo); });
}

}  // namespace

Result<AsyncWork> cmd_export_fascicolo_docx(CommandContext& ctx) {
    return export_docx(ctx, TipoFascicolo::ContoFinale);
}

Result<AsyncWork> cmd_export_fascicolo_pdf(CommandContext& ctx) {
    return export_pdf(ctx, TipoFascicolo::ContoFinale);
}

Result<AsyncWork> cmd_export_fascicolo_collaudo_docx(CommandContext& ctx) {
    return export_docx(ctx, TipoFascicolo::Collaudo);
}

Result<AsyncWork> cmd_export_fascicolo_collaudo_pdf(CommandContext& ctx) {
    return export_pdf(ctx, TipoFascicolo::Collaudo);
}

#include "commands/registro_fascicolo.h"

#include <filesystem>
#include <string>

#include "app/app.h"
#include "conti/fascicolo.h"
#include "db/db.h"
#include "db/load.h"
#include "export/fascicolo.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "ipc/args.h"

namespace {

Result<JsonOut> export_docx(CommandContext& ctx, TipoFascicolo tipo) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const Fascicolo fascicolo = TRY(build_indice_fascicolo(lock.conn(), computo_id, tipo));
    const std::string bytes = TRY(build_fascicolo_docx(fascicolo, tipo));
    TRY(write_output_file(out_path, bytes));
    // The file is written: a bill whose project cannot be looked up only goes unrecorded.
    if (const Result<std::string> project_id = project_id_of_computo(lock.conn(), computo_id))
        register_documento_emesso(lock.conn(), *project_id, computo_id,
                                  titolo_registro_fascicolo(tipo), out_path);
    return json_null();
}

Result<JsonOut> export_pdf(CommandContext& ctx, TipoFascicolo tipo) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(render_fascicolo_pdf(lock.conn(), computo_id, out_path, tipo));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_fascicolo_docx(CommandContext& ctx) {
    return export_docx(ctx, TipoFascicolo::ContoFinale);
}

Result<JsonOut> cmd_export_fascicolo_pdf(CommandContext& ctx) {
    return export_pdf(ctx, TipoFascicolo::ContoFinale);
}

Result<JsonOut> cmd_export_fascicolo_collaudo_docx(CommandContext& ctx) {
    return export_docx(ctx, TipoFascicolo::Collaudo);
}

Result<JsonOut> cmd_export_fascicolo_collaudo_pdf(CommandContext& ctx) {
    return export_pdf(ctx, TipoFascicolo::Collaudo);
}

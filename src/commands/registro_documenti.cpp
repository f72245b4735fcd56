#include "commands/registro_documenti.h"

#include <filesystem>
#include <string>

#include "app/app.h"
#include "commands/esporta_documento.h"
#include "conti/dati_registro.h"
#include "db/db.h"
#include "db/load.h"
#include "export/conto_finale.h"
#include "export/registro.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "ipc/args.h"

namespace {

// Loads the register of `salId`, builds its bytes with `build`, writes and records them.
template <typename Build>
Result<JsonOut> export_registro(CommandContext& ctx, Build build) {
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const DatiRegistro dati = TRY(load_dati_registro(lock.conn(), sal_id));
    const std::string bytes = TRY(build(dati));
    TRY(write_output_file(out_path, bytes));
    registra_registro(lock.conn(), sal_id, out_path);
    return json_null();
}

// Records a final account just written; a bill that can no longer be read leaves it unrecorded.
void registra_conto_finale(sqlite3* conn, const std::string& computo_id,
                           const std::filesystem::path& out_path) {
    const Result<std::string> project_id = project_id_of_computo(conn, computo_id);
    if (project_id)
        register_documento_emesso(conn, *project_id, computo_id, kTipoContoFinale, out_path);
}

}  // namespace

Result<JsonOut> cmd_export_registro_docx(CommandContext& ctx) {
    return export_registro(ctx, build_registro_docx);
}

Result<JsonOut> cmd_export_registro_xlsx(CommandContext& ctx) {
    return export_registro(ctx, build_registro_xlsx);
}

Result<JsonOut> cmd_export_registro_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "salId", write_registro_pdf);
}

Result<JsonOut> cmd_export_conto_finale_pdf(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const DatiContoFinale dati = TRY(load_dati_conto_finale(lock.conn(), computo_id));
    TRY(write_conto_finale_pdf(dati, out_path));
    registra_conto_finale(lock.conn(), computo_id, out_path);
    return json_null();
}

Result<JsonOut> cmd_export_conto_finale_docx(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const DatiContoFinale dati = TRY(load_dati_conto_finale(lock.conn(), computo_id));
    const std::string bytes = TRY(build_conto_finale_docx(dati));
    TRY(write_output_file(out_path, bytes));
    registra_conto_finale(lock.conn(), computo_id, out_path);
    return json_null();
}

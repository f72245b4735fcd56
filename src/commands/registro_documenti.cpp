/*
 * Writes the register of accounts and the final account to files. The Word and workbook registers
 * go through one template that loads, builds, writes and records in a single pass, while the PDF
 * register is left to a shared helper. The final account is only prepared here: its commands hand
 * back AsyncWork, and the loading and writing sit in a callback that receives its connection as a
 * parameter.
 */
#include "commands/registro_documenti.h"

#include <filesystem>
#include <string>

#include "commands/esporta_documento.h"
#include "conti/dati_registro.h"
#include "db/db.h"
#include "db/load.h"
#include "export/conto_finale.h"
#include "export/registro.h"
#include "export/registro_emessi.h"
#include "files/output_file.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// Loads the register of `salId`, builds its bytes with `build`, writes and records them.
template <typename Build>
Result<JsonOut> export_registro(CommandContext& ctx, Build build) {
    // Both arguments are read before the lock is taken, so a bad one is refused without waiting
    // for the database.
    const std::string sal_id = TRY(arg_text(ctx, "salId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    const DatiRegistro dati = TRY(load_dati_registro(lock.conn(), sal_id));
    const std::string bytes = TRY(build(dati));
    // A failed build or write leaves the function here, so the registration below is reached only
    // for a file that was written.
    TRY(write_output_file(out_path, bytes));
    registra_registro(lock.conn(), sal_id, out_path);
    return json_null();
}

using ScriviContoFinale = Status (*)(const DatiContoFinale&, const std::filesystem::path&);

// The final account freezes nothing of what it prints: it is written from a view of one moment.
Result<AsyncWork> esporta_conto_finale(CommandContext& ctx, ScriviContoFinale scrivi) {
    return esporta_computo_registrato(ctx, kTipoContoFinale,
                                      [scrivi](sqlite3* conn, const std::string& computo_id,
                                               const std::filesystem::path& out_path) -> Status {
                                          // The record is loaded inside the callback, from the
                                          // connection it is given; nothing read from the database
                                          // is captured beforehand.
                                          const DatiContoFinale dati =
                                              TRY(load_dati_conto_finale(conn, computo_id));
                                          return scrivi(dati, out_path);
                                      });
}

// The Word builder returns bytes while the PDF writer takes the path itself; this wrapper gives
// both the signature of ScriviContoFinale. The bytes are complete before the file is touched, so a
// failed build leaves the target alone.
Status scrivi_conto_finale_docx(const DatiContoFinale& dati, const std::filesystem::path& out) {
    const std::string bytes = TRY(build_conto_finale_docx(dati));
    return write_output_file(out, bytes);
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

Result<AsyncWork> cmd_export_conto_finale_pdf(CommandContext& ctx) {
    return esporta_conto_finale(ctx, write_conto_finale_pdf);
}

Result<AsyncWork> cmd_export_conto_finale_docx(CommandContext& ctx) {
    return esporta_conto_finale(ctx, scrivi_conto_finale_docx);
}

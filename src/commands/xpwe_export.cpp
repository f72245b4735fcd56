/*
 * Takes both arguments from the context first, then gives esporta_in_disparte a job that loads the
 * bill on the connection it receives and writes it out.
 */
#include "commands/xpwe_export.h"

#include "commands/esporta_documento.h"
#include "files/output_file.h"
#include "ipc/args.h"
#include "xpwe/export_computo.h"

Result<AsyncWork> cmd_export_computo_xpwe(CommandContext& ctx) {
    std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    // The job owns both values by move, so it does not depend on this function's locals.
    return esporta_in_disparte(ctx,
                               [computo_id = std::move(computo_id),
                                out_path = std::move(out_path)](sqlite3* conn) -> Status {
                                   const XpweExport export_data =
                                       TRY(load_export_xpwe(conn, computo_id));
                                   return write_output_file(out_path, write_xpwe(export_data));
                               });
}

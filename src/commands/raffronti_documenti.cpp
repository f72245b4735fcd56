/*
 * Exports the comparison of two bills as PDF or Word. Both commands share `esporta`, which decodes
 * the arguments and defers the work, and differ only in the writer function they pass to it.
 */
#include "commands/raffronti_documenti.h"

#include <filesystem>
#include <string>

#include "commands/esporta_documento.h"
#include "export/raffronto.h"
#include "ipc/args.h"

namespace {

using Esporta = Status (*)(sqlite3*, std::string_view, std::string_view,
                           const std::filesystem::path&);

// The closure owns its copies because it can run after this call returns. Both ids are plain text,
// so swapping them would still compile.
Result<AsyncWork> esporta(CommandContext& ctx, Esporta scrivi) {
    std::string computo_a = TRY(arg_text(ctx, "computoA"));
    std::string computo_b = TRY(arg_text(ctx, "computoB"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    return esporta_in_disparte(
        ctx, [scrivi, computo_a = std::move(computo_a), computo_b = std::move(computo_b),
              out_path = std::move(out_path)](sqlite3* conn) {
            return scrivi(conn, computo_a, computo_b, out_path);
        });
}

}  // namespace

Result<AsyncWork> cmd_export_raffronti_pdf(CommandContext& ctx) {
    return esporta(ctx, write_raffronti_pdf);
}

Result<AsyncWork> cmd_export_raffronti_docx(CommandContext& ctx) {
    return esporta(ctx, export_raffronti_docx);
}

/*
 * Exports a technical report as a plain Word document or as a rich PDF or Word document. The plain
 * export needs only the report id and goes straight to a shared helper. The rich ones also take
 * the layout blocks sent by the page and share one function, which differs only in the exporter it
 * is given.
 */
#include "commands/relazioni_documenti.h"

#include <vector>

#include "commands/esporta_documento.h"
#include "export/relazione_blocchi.h"
#include "export/relazione_docx.h"
#include "export/relazione_docx_ricca.h"
#include "export/relazione_pdf.h"

namespace {

using EsportaRelazione = Status (*)(sqlite3*, std::string_view, const std::filesystem::path&,
                                    const std::vector<RelBlock>&);

Result<AsyncWork> esporta_da_blocchi(CommandContext& ctx, EsportaRelazione esporta) {
    // Read ahead of the id and the path, so when several arguments are bad the error reported is
    // the one about the blocks.
    std::vector<RelBlock> blocks =
        TRY(arg_record<std::vector<RelBlock>>(ctx, "blocks", decode_rel_blocks, RecordShape::Any));
    std::string id = TRY(arg_text(ctx, "relazioneId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    return esporta_in_disparte(ctx, [esporta, blocks = std::move(blocks), id = std::move(id),
                                     out_path = std::move(out_path)](sqlite3* conn) {
        // The exporter receives a view of the id and references to the path and the blocks; all of
        // them live in the closure, so they stay valid for the whole call.
        return esporta(conn, id, out_path, blocks);
    });
}

}  // namespace

Result<AsyncWork> cmd_export_relazione_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "relazioneId", export_relazione_docx);
}

Result<AsyncWork> cmd_export_relazione_rich_pdf(CommandContext& ctx) {
    return esporta_da_blocchi(ctx, export_relazione_rich_pdf);
}

Result<AsyncWork> cmd_export_relazione_rich_docx(CommandContext& ctx) {
    return esporta_da_blocchi(ctx, export_relazione_rich_docx);
}

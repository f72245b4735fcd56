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

Result<JsonOut> esporta_da_blocchi(CommandContext& ctx, EsportaRelazione esporta) {
    const std::vector<RelBlock> blocks =
        TRY(arg_record<std::vector<RelBlock>>(ctx, "blocks", decode_rel_blocks, RecordShape::Any));
    const std::string id = TRY(arg_text(ctx, "relazioneId"));
    const std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    DbLock lock(expect_db(ctx.app));
    TRY(esporta(lock.conn(), id, out_path, blocks));
    return json_null();
}

}  // namespace

Result<JsonOut> cmd_export_relazione_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "relazioneId", export_relazione_docx);
}

Result<JsonOut> cmd_export_relazione_rich_pdf(CommandContext& ctx) {
    return esporta_da_blocchi(ctx, export_relazione_rich_pdf);
}

Result<JsonOut> cmd_export_relazione_rich_docx(CommandContext& ctx) {
    return esporta_da_blocchi(ctx, export_relazione_rich_docx);
}

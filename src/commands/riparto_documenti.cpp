/*
 * Both commands differ only in the exporter they hand to `esporta_documento_in_disparte`, whose
 * `AsyncWork` they return unchanged.
 */
#include "commands/riparto_documenti.h"

#include "commands/esporta_documento.h"
#include "export/riparto.h"

Result<AsyncWork> cmd_export_riparto_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "ripartoId", export_riparto_pdf);
}

Result<AsyncWork> cmd_export_riparto_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "ripartoId", export_riparto_docx);
}

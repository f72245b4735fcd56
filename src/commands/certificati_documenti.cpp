/*
 * Both commands hand `esporta_documento` the key `id` and their own writer, so they differ only in
 * the format written.
 */
#include "commands/certificati_documenti.h"

#include "commands/esporta_documento.h"
#include "export/certificati.h"

Result<JsonOut> cmd_export_certificato_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "id", write_certificato_docx);
}

Result<JsonOut> cmd_export_certificato_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "id", write_certificato_pdf);
}

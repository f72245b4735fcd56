/*
 * Binds the project-level estimates to the writers that produce them; the two shared exports read
 * projectId and outPath and call the writer. The price list and the incidences return work that
 * runs later on a view of the database opened at the request. The quadro economico is written
 * under the lock before its command returns.
 */
#include "commands/documenti_stime.h"

#include "commands/esporta_documento.h"
#include "export/elenco_prezzi.h"
#include "export/incidenze.h"
#include "export/quadro_economico_doc.h"

Result<AsyncWork> cmd_export_elenco_prezzi_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_elenco_prezzi_pdf);
}

Result<AsyncWork> cmd_export_elenco_prezzi_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_elenco_prezzi_docx);
}

// Stays on the synchronous export because the writer also updates the stored VAT sum, which needs
// the shared connection under the lock.
Result<JsonOut> cmd_export_quadro_economico_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_quadro_economico_docx);
}

Result<JsonOut> cmd_export_quadro_economico_xlsx(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_quadro_economico_xlsx);
}

Result<JsonOut> cmd_export_quadro_economico_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", write_quadro_economico_pdf);
}

Result<AsyncWork> cmd_export_incidenza_mdo_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_incidenza_mdo_docx);
}

Result<AsyncWork> cmd_export_incidenza_mdo_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_incidenza_mdo_pdf);
}

Result<AsyncWork> cmd_export_incidenza_sicurezza_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_incidenza_sicurezza_docx);
}

Result<AsyncWork> cmd_export_incidenza_sicurezza_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_incidenza_sicurezza_pdf);
}

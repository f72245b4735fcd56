/*
 * Each command binds one project writer to the shared export helper, naming projectId as the
 * argument to read; the format depends only on the function passed.
 */
#include "commands/documenti_computi_progetto.h"

#include "commands/esporta_documento.h"
#include "export/progetto.h"

Result<AsyncWork> cmd_export_project_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_project_pdf);
}

Result<AsyncWork> cmd_export_project_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_project_docx);
}

Result<AsyncWork> cmd_export_project_xlsx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_project_xlsx);
}

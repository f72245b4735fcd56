#include "commands/manutenzione_documenti.h"

#include "commands/esporta_documento.h"
#include "export/fascicolo_opera.h"
#include "export/piano_manutenzione.h"

Result<JsonOut> cmd_export_piano_manutenzione_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_piano_manutenzione_docx);
}

Result<JsonOut> cmd_export_piano_manutenzione_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", write_piano_manutenzione_pdf);
}

Result<JsonOut> cmd_export_fascicolo_opera_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_fascicolo_opera_docx);
}

Result<JsonOut> cmd_export_fascicolo_opera_pdf(CommandContext& ctx) {
    return esporta_documento(ctx, "projectId", export_fascicolo_opera_pdf);
}

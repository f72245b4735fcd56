#include "commands/relazioni_documenti.h"

#include "commands/esporta_documento.h"
#include "export/relazione_docx.h"

Result<JsonOut> cmd_export_relazione_docx(CommandContext& ctx) {
    return esporta_documento(ctx, "relazioneId", export_relazione_docx);
}

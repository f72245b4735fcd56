/*
 * Each command pairs one writer function with the argument that names its subject and leaves the
 * rest to esporta_documento_in_disparte. The commands hold no state and need no order among
 * themselves.
 */
#include "commands/documenti_computo.h"

#include "commands/esporta_documento.h"
#include "export/analisi_docx.h"
#include "export/computo_docx.h"
#include "export/computo_pdf.h"
#include "export/computo_xlsx.h"
#include "export/libretto.h"

Result<AsyncWork> cmd_export_computo_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "computoId", export_computo_pdf);
}

Result<AsyncWork> cmd_export_computo_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "computoId", export_computo_docx);
}

Result<AsyncWork> cmd_export_computo_xlsx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "computoId", export_computo_xlsx);
}

// The measurements book is drawn from a bill too, so it takes the same computoId as the bill's own
// documents.
Result<AsyncWork> cmd_export_libretto_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "computoId", export_libretto_pdf);
}

Result<AsyncWork> cmd_export_libretto_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "computoId", export_libretto_docx);
}

Result<AsyncWork> cmd_export_libretto_xlsx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "computoId", export_libretto_xlsx);
}

// The id here is that of a price analysis, not of a bill, so the key differs from the commands
// above.
Result<AsyncWork> cmd_export_analisi_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "analisiId", export_analisi_docx);
}

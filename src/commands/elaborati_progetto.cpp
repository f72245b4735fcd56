/*
 * Answers the list of project documents as JSON and starts the exports of that list, the materials
 * report and the justifications. The list is computed under the lock while its command runs; the
 * exports return work that runs later on a view of the database opened at the request.
 */
#include "commands/elaborati_progetto.h"

#include <string>
#include <vector>

#include "commands/esporta_documento.h"
#include "core/json.h"
#include "export/elenco_elaborati.h"
#include "export/giustificativi.h"
#include "export/relazione_materiali.h"

void append_json(std::string& out, const VoceElencoElaborati& voce) {
    JsonObjectWriter w(out);
    w.text("lettera", voce.lettera)
        .text("chiave", voce.chiave)
        .text("stato", voce.stato)
        .text("nota", voce.nota);
}

Result<JsonOut> cmd_elenco_elaborati(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    // Declared outside the block so that the lock is released before the JSON is built; if the
    // computation fails, TRY returns and leaving the block releases the lock too.
    std::vector<VoceElencoElaborati> voci;
    {
        DbLock lock(expect_db(ctx.app));
        voci = TRY(compute_elenco_elaborati(lock.conn(), project_id));
    }
    return reply_array(voci);
}

Result<AsyncWork> cmd_export_elenco_elaborati_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_elenco_elaborati_docx);
}

Result<AsyncWork> cmd_export_elenco_elaborati_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_elenco_elaborati_pdf);
}

Result<AsyncWork> cmd_export_relazione_materiali_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_relazione_materiali_docx);
}

Result<AsyncWork> cmd_export_relazione_materiali_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_relazione_materiali_pdf);
}

Result<AsyncWork> cmd_export_giustificativi_docx(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_giustificativi_docx);
}

Result<AsyncWork> cmd_export_giustificativi_pdf(CommandContext& ctx) {
    return esporta_documento_in_disparte(ctx, "projectId", export_giustificativi_pdf);
}

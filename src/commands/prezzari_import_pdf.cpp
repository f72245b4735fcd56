#include "commands/prezzari_import_pdf.h"

#include <algorithm>
#include <vector>

#include "commands/prezzari_liste.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "foglio/anteprima_import.h"
#include "foglio/controlli_voci.h"
#include "foglio/piede_elenco.h"
#include "import_pdf/prezzario_pdf.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

Result<PdfTemplate> arg_pdf_template(CommandContext& ctx) {
    const Json value = TRY(arg_json(ctx, "template"));
    Result<PdfTemplate> layout = deserialize_pdf_template(value);
    if (!layout) return fail(refuse_argument(ctx, "template", layout.error().cause));
    return layout;
}

}  // namespace

Result<JsonOut> cmd_import_pdf_analyze(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const PdfTemplate layout = TRY(arg_pdf_template(ctx));
    LetturaPdf lettura = TRY(parse_prezzario_pdf(path, layout));
    const RigheEscluse escluse = escludi_righe_non_voci(lettura.voci);
    ControlliVoci controlli;
    for (const VoceImportata& v : lettura.voci) controlli.voce(v);
    ImportPreview preview = build_import_preview(std::move(lettura.voci));
    aggiungi_segnali_escluse(preview, escluse);
    controlli.segnali(preview);
    aggiungi_segnale(preview, "codiciNonLetti", lettura.non_letti.conteggio,
                     std::move(lettura.non_letti.esempi));
    for (SegnaleImport& s : lettura.segnali)
        aggiungi_segnale(preview, std::move(s.chiave), s.conteggio, std::move(s.esempi));
    return reply_record(preview);
}

Result<JsonOut> cmd_import_pdf_commit(CommandContext& ctx) {
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    const PdfTemplate layout = TRY(arg_pdf_template(ctx));
    const PrezzarioMeta meta = TRY(arg_prezzario_meta(ctx));
    std::vector<VoceImportata> items = TRY(parse_prezzario_pdf(path, layout)).voci;
    escludi_righe_non_voci(items);
    std::erase_if(items, [](const VoceImportata& v) { return !v.valid; });
    DbLock lock(expect_db(ctx.app));
    return reply(db::insert_prezzario(lock.conn(), meta, items));
}

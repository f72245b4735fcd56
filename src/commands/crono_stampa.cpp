#include "commands/crono_stampa.h"

#include <filesystem>
#include <string>

#include "commands/esporta_documento.h"
#include "crono/carica.h"
#include "db/db.h"
#include "db/load.h"
#include "export/cronoprogramma_pdf.h"
#include "export/registro_emessi.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// The register's kind of the document, in Italian whatever the document's language.
constexpr const char* kTipoRegistro = "Cronoprogramma dei lavori";

}  // namespace

Result<AsyncWork> cmd_export_cronoprogramma_pdf(CommandContext& ctx) {
    std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    return esporta_in_disparte(
        ctx,
        [computo_id = std::move(computo_id),
         out_path = std::move(out_path)](sqlite3* conn) -> Status {
            const Cronoprogramma crono = TRY(load_cronoprogramma(conn, computo_id));
            TRY(draw_cronoprogramma_pdf(crono, out_path));
            // The file is written: a bill whose project cannot be looked up only goes unrecorded.
            if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
                register_documento_emesso(conn, *project_id, computo_id, kTipoRegistro, out_path);
            return {};
        });
}

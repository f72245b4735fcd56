/*
 * Lists the documents issued for a project and checks a given file against their recorded
 * fingerprints. Both commands copy what they need from the database under DbLock and release it
 * before going on.
 */
#include "commands/documenti_emessi.h"

#include <vector>

#include "db/db.h"
#include "db/readers.h"
#include "db/rows.h"
#include "ipc/app.h"
#include "ipc/args.h"

void append_json(std::string& out, const DocumentoEmesso& d) {
    JsonObjectWriter w(out);
    w.text("id", d.id)
        .text("projectId", d.project_id)
        .opt_text("computoId", d.computo_id)
        .text("tipo", d.tipo)
        .text("nomeFile", d.nome_file)
        .text("sha256", d.sha256)
        .integer("byte", d.byte)
        .text("createdAt", d.created_at)
        .opt_text("dopoCopia", d.dopo_copia)
        .opt_text("certificato", d.certificato);
}

void append_json(std::string& out, const EsitoVerifica& e) {
    JsonObjectWriter w(out);
    w.text("esito", e.esito)
        .text("tipo", e.tipo)
        .text("nomeFile", e.nome_file)
        .text("emessoIl", e.emesso_il)
        .text("sha256", e.sha256);
}

Result<JsonOut> cmd_list_documenti_emessi(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<DocumentoEmesso> documenti;
    {
        DbLock lock(expect_db(ctx.app));
        // For the two certificate kinds, certificato is the first value present among sal_id, the
        // bill and number joined, and the row's own id. Without sal_id, bill c1 and number 3 give
        // c1#3; if either is NULL the joined text is NULL as well and id is used. Other kinds get
        // NULL. The rowid puts the later row first when creation times are equal.
        documenti = TRY(db::query_all(
            lock.conn(),
            "SELECT id, project_id, computo_id, tipo, nome_file, sha256, byte, created_at, "
            "dopo_copia, CASE WHEN tipo IN (?2, ?3) THEN COALESCE(sal_id, computo_id || '#' || "
            "sal_numero, id) END AS certificato FROM documenti_emessi WHERE project_id=?1 ORDER "
            "BY created_at DESC, rowid DESC",
            {project_id, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
            [](const db::Row& row) -> Result<DocumentoEmesso> {
                // The computed column is added here, on top of what the shared reader takes from
                // the row.
                DocumentoEmesso d = TRY(db::read_documento_emesso(row));
                d.certificato = TRY(db::get_opt_text_by_name(row, "certificato"));
                return d;
            }));
    }
    return reply_array(documenti);
}

Result<JsonOut> cmd_verifica_documento(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::filesystem::path path = TRY(arg_user_path(ctx, "path"));
    std::vector<ImprontaRegistrata> impronte;
    {
        // The lock covers only the loading of the fingerprints; the file, which may be large or
        // slow to read, is checked after its release.
        DbLock lock(expect_db(ctx.app));
        impronte = TRY(load_impronte(lock.conn(), project_id));
    }
    return reply(verifica_file(impronte, path));
}

#include "commands/xpwe_import.h"

#include "app/app.h"
#include "db/db.h"
#include "files/user_path.h"
#include "ipc/args.h"

void serialize_esito_import_xpwe(std::string& out, const EsitoImportXpwe& esito) {
    Json avvisi = Json::array();
    for (const std::string& avviso : esito.avvisi) avvisi.push_back(avviso);
    Json object = Json::object();
    object["computoId"] = esito.computo_id;
    object["titolo"] = esito.titolo;
    object["righe"] = esito.righe;
    object["misure"] = esito.misure;
    object["importo"] = esito.importo;
    object["avvisi"] = std::move(avvisi);
    out += write_json(object);
}

Result<JsonOut> cmd_import_xpwe_commit(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const std::string path = TRY(arg_text(ctx, "path"));
    TRY(check_user_path(path));
    const std::optional<std::string> titolo = TRY(arg_opt_text(ctx, "titolo"));
    App& app = ctx.app;
    ProgressoImport progresso;
    progresso.invia = [&app, &path](std::string_view fase, std::uint64_t fatto,
                                    std::uint64_t totale) {
        Json payload = Json::object();
        payload["path"] = path;
        payload["fase"] = std::string(fase);
        payload["fatto"] = fatto;
        payload["totale"] = totale;
        emit_event(app, "xpwe-avanzamento", payload);
    };
    const EsitoImportXpwe esito =
        TRY(insert_computo_xpwe(expect_db(app), project_id, path, titolo, &progresso));
    return reply_with([&](std::string& out) { serialize_esito_import_xpwe(out, esito); });
}

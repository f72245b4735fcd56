#include "commands/esporta_documento.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "db/istantanea.h"
#include "db/load.h"
#include "export/registro_emessi.h"

Result<AsyncWork> esporta_in_disparte(CommandContext& ctx, ScriviDocumento scrivi) {
    Db& db = expect_db(ctx.app);
    std::filesystem::path file;
    {
        DbLock lock(db);
        file = db::file_del_database(lock);
    }
    // Opened here, before the front takes the next command: the document shows the database as
    // the user left it when asking, whatever is changed while it is written.
    std::shared_ptr<db::Istantanea> vista;
    if (std::optional<db::Istantanea> aperta = TRY(db::apri_istantanea(file, &db.viste)))
        vista = std::make_shared<db::Istantanea>(std::move(*aperta));
    // The same moment for the date the document prints: the one of the request, read on the
    // thread that took it.
    const std::chrono::system_clock::time_point chiesto{std::chrono::seconds(current_unix_time())};
    return AsyncWork{"documento non scritto: ",
                     [&db, vista = std::move(vista), scrivi = std::move(scrivi),
                      chiesto]() mutable -> Result<JsonOut> {
                         const ScopedUnixClock orologio([chiesto] { return chiesto; });
                         if (!vista) {
                             DbLock lock(db);
                             TRY(scrivi(lock.conn()));
                             return json_null();
                         }
                         RegistrazioniDifferite differite(vista->conn());
                         const Status scritto = scrivi(vista->conn());
                         // The read ends before the register is written: a file written is
                         // registered even when a later step of the document failed, as before.
                         vista.reset();
                         if (!differite.vuote()) {
                             DbLock lock(db);
                             differite.registra_su(lock);
                         }
                         TRY(scritto);
                         return json_null();
                     }};
}

Result<AsyncWork> esporta_documento_in_disparte(CommandContext& ctx, const char* id_key,
                                                EsportaDocumento esporta) {
    std::string id = TRY(arg_text(ctx, id_key));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    return esporta_in_disparte(ctx, [esporta, id = std::move(id), out_path = std::move(out_path)](
                                        sqlite3* conn) { return esporta(conn, id, out_path); });
}

Result<AsyncWork> esporta_computo_registrato(CommandContext& ctx, std::string tipo,
                                             ScriviDocumentoComputo scrivi) {
    std::string computo_id = TRY(arg_text(ctx, "computoId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    return esporta_in_disparte(
        ctx,
        [tipo = std::move(tipo), scrivi = std::move(scrivi), computo_id = std::move(computo_id),
         out_path = std::move(out_path)](sqlite3* conn) -> Status {
            TRY(scrivi(conn, computo_id, out_path));
            if (const Result<std::string> project_id = project_id_of_computo(conn, computo_id))
                register_documento_emesso(conn, *project_id, computo_id, tipo, out_path);
            return {};
        });
}

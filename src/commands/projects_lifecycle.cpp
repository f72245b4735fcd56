/*
 * Deletes, duplicates, exports and imports whole projects. Deletion, duplication and import do
 * their database work under one `DbLock`, while the export only decodes its arguments, finds the
 * two content folders and hands a closure to `esporta_in_disparte`, which supplies the connection.
 * `TRY` returns at the first error, so the order of the steps decides what has already happened
 * when a later one fails. Duplication and import build their answer by loading the new project
 * back by its id.
 */
#include "commands/projects_lifecycle.h"

#include <filesystem>
#include <string>
#include <vector>

#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/project_files.h"
#include "commands/computi_copia.h"
#include "commands/copie_sicurezza.h"
#include "commands/esporta_documento.h"
#include "commands/projects.h"
#include "db/db.h"
#include "db/load.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/documento.h"
#include "export/guardia_emessi.h"
#include "files/output_file.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/rifiuti.h"

Result<JsonOut> cmd_delete_project(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    // An absent `conferma` counts as false, so a plain call is refused when certificates exist,
    // and the caller repeats it with true to go through.
    const bool conferma = TRY(arg_opt_bool(ctx, "conferma")).value_or(false);
    DbLock lock(expect_db(ctx.app));
    // The register of issued documents goes with the project: what was issued goes only when
    // the user, told which certificates, confirmed it.
    if (!conferma) {
        const std::vector<CertificatoEmesso> emessi =
            TRY(certificati_del_progetto(lock.conn(), id));
        if (!emessi.empty()) {
            // Only the first ten characters of `emesso_il` go into the refusal: a timestamp such
            // as "2024-03-05T10:20:30Z" is shown as "2024-03-05".
            std::vector<CertificatoInElenco> nomi;
            for (const CertificatoEmesso& c : emessi)
                nomi.push_back({c.nome_file, c.emesso_il.substr(0, 10), c.ristampe});
            return fail(rifiuto_progetto_con_emessi(nomi));
        }
    }
    // Must come before the DELETE: which files only this project uses is worked out through the
    // connection while its rows still exist. Nothing is removed yet, so a failing DELETE leaves
    // the files with their rows.
    const ProjectFiles files = TRY(files_only_of_project(lock.conn(), id));
    // The foreign keys cascade the deletion to every row that hangs from the project.
    db::Statement stmt =
        TRY(db::Statement::prepare(lock.conn(), "DELETE FROM projects WHERE id=?1"));
    stmt.bind(1, id);
    TRY(stmt.run());
    remove_project_files(ctx.app, files);
    return json_null();
}

Result<JsonOut> cmd_duplicate_project(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The source is needed for the title of the copy. The INSERT below cannot tell by itself that
    // a source is missing, because an INSERT ... SELECT that matches no row succeeds and inserts
    // nothing.
    const Project source = TRY(load_project(lock.conn(), id));
    const std::string new_id = db::new_uuid_v4();
    {
        // A failing `TRY` inside this block leaves it before the commit, so the project row and
        // the bills copied so far are dropped together.
        db::Transaction tx = TRY(db::Transaction::begin(lock));
        // The copy keeps the identifying data and the terms its figures are worked out with (the
        // discount and whether labour takes it, the advance and the retention), but starts
        // active, with new timestamps; the contract's own record (procedure, award, revision,
        // guarantee, contractor) starts over.
        db::Statement copy = TRY(db::Statement::prepare(
            lock.conn(),
            "INSERT INTO projects (id, name, client, location, iva_default, status, archived,\n"
            "                               ente, oggetto, cup, cig, rup, tecnico, split_payment,\n"
            "                               doc_lang, profilo, pnrr, ribasso_pct,\n"
            "                               manodopera_senza_ribasso, anticipazione_pct,\n"
            "                               ritenuta_pct, economia_spese_generali_pct,\n"
            "                               economia_utile_pct, created_at, updated_at)\n"
            "         SELECT ?1, ?2, client, location, iva_default, status, 0,\n"
            "                ente, oggetto, cup, cig, rup, tecnico, split_payment,\n"
            "                doc_lang, profilo, pnrr, ribasso_pct,\n"
            "                manodopera_senza_ribasso, anticipazione_pct, ritenuta_pct,\n"
            "                economia_spese_generali_pct, economia_utile_pct,\n"
            "                strftime('%Y-%m-%dT%H:%M:%SZ','now'), "
            "strftime('%Y-%m-%dT%H:%M:%SZ','now')\n"
            "         FROM projects WHERE id=?3"));
        // The INSERT columns and the SELECT list above pair up by position, so a new column the
        // copy should keep goes into both, at the same place. Left out of both, it takes the
        // table's default in the copy.
        copy.bind(1, new_id).bind(2, titolo_copia(lock.conn(), source, source.name)).bind(3, id);
        TRY(copy.run());
        // The list of bills is complete before the first one is copied, so the loop never walks a
        // query over a table it is adding rows to. The new project's row is already there for the
        // bills to hang from.
        const std::vector<ComputoDaCopiare> computi = TRY(collect_query_records(lock.conn(), id));
        for (const ComputoDaCopiare& c : computi)
            TRY(copy_computo(lock.conn(), c.id, new_id, c.titolo, c.nel_qe != 0));
        TRY(tx.commit());
    }
    // Read after the commit, so the answer carries the stored values, the timestamps set by the
    // database included.
    return respond_project(load_project(lock.conn(), new_id));
}

Result<AsyncWork> cmd_export_project_backup(CommandContext& ctx) {
    std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::filesystem::path out_path = TRY(arg_output_path(ctx, "outPath"));
    std::filesystem::path images = TRY(images_dir(ctx.app));
    std::filesystem::path allegati = TRY(allegati_dir(ctx.app));
    // The closure owns its id and paths, moved in, because it is handed back as `AsyncWork` and
    // can run after this function's locals are gone. It captures neither `ctx` nor a lock.
    return esporta_in_disparte(
        ctx,
        [project_id = std::move(project_id), out_path = std::move(out_path),
         images = std::move(images), allegati = std::move(allegati)](sqlite3* conn) -> Status {
            // The whole backup is built in memory first, so a build that fails returns before
            // `out_path` is touched.
            const std::string bytes = TRY(build_project_backup(conn, project_id, images, allegati));
            return write_output_file(out_path, bytes);
        });
}

Result<JsonOut> cmd_import_project_backup(CommandContext& ctx) {
    const std::filesystem::path in_path = TRY(arg_user_path(ctx, "inPath"));
    const std::filesystem::path images = TRY(images_dir(ctx.app));
    const std::filesystem::path allegati = TRY(allegati_dir(ctx.app));
    DbLock lock(expect_db(ctx.app));
    const std::string content = TRY(read_project_backup_file(in_path));
    const BackupRipreso ripreso = TRY(
        restore_project_backup(lock, content, images, allegati, controllo_cartella_dati(ctx.app)));
    // The project as every command answers it, with what of the file was not taken.
    JsonOut out = TRY(respond_project(load_project(lock.conn(), ripreso.id)));
    // Adds a member to a finished JSON object by dropping its closing brace and writing it again
    // at the end: {"id":"x"} becomes {"id":"x","avvisi":...}. This needs the text to end exactly
    // in "}" and to hold at least one member already, because the added text starts with a comma.
    out.text.pop_back();
    out.text += ",\"avvisi\":";
    out.text += write_json(Json(ripreso.avvisi));
    out.text += '}';
    return out;
}

#include "commands/copie_sicurezza.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "archivio/automatic_copy.h"
#include "archivio/copies_folder.h"
#include "archivio/restore_copy.h"
#include "archivio/safety_copy.h"
#include "archivio/temporanei.h"
#include "backup/content_folders.h"
#include "db/db.h"
#include "db/index_upkeep.h"
#include "db/rows.h"
#include "export/print_header.h"
#include "files/system_open.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/task_pool.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

std::function<Status()> controllo_cartella_dati(const App& app) {
    if (!app.blocco_cartella) return {};
    const BloccoCartella* blocco = &*app.blocco_cartella;
    return [blocco] { return verifica_cartella(*blocco); };
}

namespace {

Result<fs::path> copies_of(const App& app) {
    return copies_dir(app.paths.documents_dir, app.paths.data_dir);
}

// The copies folder and the two content folders, in that order.
Result<SafetyCopyFolders> folders_of(const App& app) {
    SafetyCopyFolders folders;
    folders.copies = TRY(copies_of(app));
    folders.images = TRY(images_dir(app));
    folders.allegati = TRY(allegati_dir(app));
    folders.al_suo_posto = controllo_cartella_dati(app);
    return folders;
}

// Removes the program's temporary files older than the start when it goes out of scope, unless
// the work it guards went through.
struct SweepUnlessDone {
    explicit SweepUnlessDone(App& guarded) : app(guarded) {}
    App& app;
    bool done = false;
    SweepUnlessDone(const SweepUnlessDone&) = delete;
    SweepUnlessDone& operator=(const SweepUnlessDone&) = delete;
    ~SweepUnlessDone() {
        if (!done)
            (void)remove_stale_temporaries(app.paths.data_dir, app.paths.documents_dir,
                                           app.started_at);
    }
};

// The automatic copy's work: null when no copy is due or the copies folder cannot be had; a
// copy that fails is refused with its cause (also said on stderr), so that the frame tells the
// user the day it happens rather than the day a copy is needed. Nothing is written then, and the
// copy is due again at the next start.
Result<JsonOut> copy_if_due(App& app) {
    Result<fs::path> copies = copies_of(app);
    if (!copies || !copy_due(*copies, now_ns())) return json_null();
    Result<SafetyCopyFolders> folders = folders_of(app);
    Result<SafetyCopySummary> made = folders ? make_safety_copy_now(expect_db(app), *folders)
                                             : Result<SafetyCopySummary>(fail(folders.error()));
    if (!made) {
        std::fprintf(stderr, "copia di sicurezza automatica: %s\n",
                     format_app_error(made.error()).c_str());
        return fail(std::move(made).error());
    }
    return reply_record(*made);
}

}  // namespace

Result<JsonOut> cmd_cartella_copie_sicurezza(CommandContext& ctx) {
    const fs::path copies = TRY(copies_of(ctx.app));
    return json_out(Json(sanitize_utf8(copies.string())));
}

Result<JsonOut> cmd_apri_cartella_copie(CommandContext& ctx) {
    const fs::path copies = TRY(copies_of(ctx.app));
    if (Status opened = open_path(copies); !opened)
        return fail(AppError::other("apertura della cartella: " + opened.error().cause));
    return json_null();
}

Result<AsyncWork> elenco_copie_sicurezza(CommandContext& ctx) {
    App& app = ctx.app;
    return AsyncWork{"lettura delle copie interrotta: ", [&app]() -> Result<JsonOut> {
                         const fs::path copies = TRY(copies_of(app));
                         return reply_array(list_safety_copy_cards(copies));
                     }};
}

Result<AsyncWork> copia_sicurezza_ora(CommandContext& ctx) {
    App& app = ctx.app;
    return AsyncWork{"copia interrotta: ", [&app]() -> Result<JsonOut> {
                         const SafetyCopyFolders folders = TRY(folders_of(app));
                         return reply(make_safety_copy_now(expect_db(app), folders));
                     }};
}

Result<AsyncWork> copia_sicurezza_in(CommandContext& ctx) {
    const fs::path cartella = TRY(arg_output_folder(ctx, "cartella"));
    App& app = ctx.app;
    return AsyncWork{"copia interrotta: ", [&app, cartella]() -> Result<JsonOut> {
                         const fs::path images = TRY(images_dir(app));
                         const fs::path allegati = TRY(allegati_dir(app));
                         std::lock_guard copies_lock(safety_copies_mutex());
                         {
                             DbLock lock(expect_db(app));
                             // Noted before the writing, so that a start after a kill sweeps
                             // them.
                             const auto now = std::chrono::system_clock::now();
                             TRY(note_write_folder(lock.conn(), cartella, now));
                             TRY(note_write_folder(lock.conn(), cartella / "contenuti", now));
                         }
                         return reply(write_safety_copy_of(expect_db(app), images, allegati,
                                                           cartella, controllo_cartella_dati(app)));
                     }};
}

Result<AsyncWork> copia_sicurezza_se_serve(CommandContext& ctx) {
    App& app = ctx.app;
    return AsyncWork{"", [&app]() -> Result<JsonOut> {
                         // Only a copy that failed reaches the page as a failure; whatever
                         // else goes wrong (an exception) answers null, as no copy due.
                         try {
                             return copy_if_due(app);
                         } catch (const std::exception& e) {
                             std::fprintf(stderr, "copia di sicurezza automatica: %s\n", e.what());
                         } catch (...) {
                             std::fprintf(stderr, "copia di sicurezza automatica interrotta\n");
                         }
                         return json_null();
                     }};
}

Result<AsyncWork> scheda_copia_sicurezza(CommandContext& ctx) {
    const fs::path percorso = TRY(arg_user_path(ctx, "percorso"));
    App& app = ctx.app;
    return AsyncWork{"lettura interrotta: ", [&app, percorso]() -> Result<JsonOut> {
                         const SafetyCopyCard card = TRY(read_safety_copy_card(percorso));
                         // The issued certificates a restore of this copy would leave without
                         // what they printed: the question before it names them.
                         const std::vector<EmessoNonNellaCopia> mancanti =
                             TRY(emessi_non_nella_copia(expect_db(app), percorso));
                         std::string out;
                         append_json(out, card);
                         out.pop_back();
                         out += ",\"emessiMancanti\":[";
                         for (const EmessoNonNellaCopia& e : mancanti) {
                             if (out.back() != '[') out += ',';
                             JsonObjectWriter w(out);
                             w.text("progetto", e.progetto)
                                 .opt_integer("salNumero", e.sal_numero)
                                 .text("nomeFile", e.nome_file)
                                 .text("emessoIl", e.emesso_il)
                                 .integer("ristampe", e.ristampe);
                         }
                         out += "]}";
                         return JsonOut{std::move(out)};
                     }};
}

Result<AsyncWork> ripristina_copia_sicurezza(CommandContext& ctx) {
    const fs::path percorso = TRY(arg_user_path(ctx, "percorso"));
    App& app = ctx.app;
    return AsyncWork{"ripristino interrotto: ", [&app, percorso]() -> Result<JsonOut> {
                         // Whatever a refused or failed restore (or an earlier run) left
                         // half-written goes, also when the work ends by an exception.
                         SweepUnlessDone sweep{app};
                         const SafetyCopyFolders folders = TRY(folders_of(app));
                         std::lock_guard copies_lock(safety_copies_mutex());
                         const SafetyCopySummary summary =
                             TRY(restore_safety_copy(expect_db(app), folders, percorso));
                         sweep.done = true;
                         // The restored lists' search tables are filled in batches beside the
                         // commands that follow.
                         Db& db = expect_db(app);
                         if (app.pool) (void)app.pool->submit([&db] { db::run_index_upkeep(db); });
                         // Documents written from now on carry the restored letterhead.
                         DbLock lock(db);
                         load_print_header(lock.conn());
                         return reply_record(summary);
                     }};
}

Result<JsonOut> cmd_listini_da_riscaricare(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    const std::vector<std::string> nomi = TRY(db::query_all(
        lock.conn(),
        "SELECT nome FROM prezzari WHERE listino_id IS NOT NULL AND listino_id <> '' ORDER BY nome",
        {}, [](const db::Row& row) { return db::get_text(row, 0); }));
    return json_out(Json(nomi));
}

#include "commands/prezzari_ricerca.h"

#include <filesystem>
#include <optional>
#include <unordered_set>
#include <vector>

#include "commands/prezzari_voci.h"
#include "db/db.h"
#include "db/istantanea.h"
#include "db/ricerca_voci.h"
#include "db/rows.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// The named lists that exist, in the order asked, each once (a list named twice would give its
// hits twice); every list, by name, when none is named.
Result<std::vector<std::string>> searched_lists(sqlite3* conn,
                                                const std::vector<std::string>& named) {
    // The order in which every list is searched is ours to choose: by name, as the lists are
    // shown, so the same text gives the same hits from one search to the next.
    std::vector<std::string> existing =
        TRY(db::query_all(conn, "SELECT id FROM prezzari ORDER BY nome, id", {},
                          [](const db::Row& row) { return db::get_text(row, 0); }));
    if (named.empty()) return existing;
    std::unordered_set<std::string> known(existing.begin(), existing.end());
    std::vector<std::string> lists;
    for (const std::string& id : named)
        if (known.erase(id) != 0) lists.push_back(id);
    return lists;
}

}  // namespace

void append_json(std::string& out, const StatoIndici& stato) {
    JsonObjectWriter w(out);
    w.integer("prezzari", stato.prezzari)
        .integer("conIndice", static_cast<std::int64_t>(stato.con_indice));
}

Result<JsonOut> cmd_search_voci(CommandContext& ctx) {
    const std::string query = TRY(arg_text(ctx, "query"));
    const std::optional<std::string> one = TRY(arg_opt_text(ctx, "prezzarioId"));
    const std::optional<std::vector<std::string>> many =
        TRY(arg_opt_text_list(ctx, "prezzarioIds"));
    const std::optional<std::string> mode = TRY(arg_opt_text(ctx, "mode"));
    const std::optional<std::string> field = TRY(arg_opt_text(ctx, "field"));
    const std::optional<std::int64_t> limit = TRY(arg_opt_i64(ctx, "limit"));

    std::vector<std::string> named;
    if (one)
        named.push_back(*one);
    else if (many)
        named = *many;
    const SearchMode search_mode = parse_search_mode(mode.value_or("all"));
    const SearchField search_field = parse_search_field(field.value_or("both"));
    Db& db = expect_db(ctx.app);
    std::vector<std::string> lists;
    std::filesystem::path file;
    {
        DbLock lock(db);
        lists = TRY(searched_lists(lock.conn(), named));
        if (lists.empty()) return reply_array(std::vector<VocePrezzo>());
        if (std::optional<std::vector<VocePrezzo>> hits = TRY(db::search_voci_dagli_indici(
                lock.conn(), query, lists, search_mode, search_field, limit,
                db::ValoriTenuti{lock.memo(), lock.statements()})))
            return reply_array(*hits);
        file = db::file_del_database(lock);
    }
    // A list whose tables are being built has its items read one by one, for hundreds of
    // milliseconds on a large list: on a view of the database of its own where the file allows
    // one, so that the read holds no other command. The view sees every item as the lock would.
    if (std::optional<db::Istantanea> vista = TRY(db::apri_istantanea(file, &db.viste)))
        return reply_array(TRY(db::search_voci_prezzario(vista->conn(), query, lists, search_mode,
                                                         search_field, limit)));
    DbLock lock(db);
    return reply_array(TRY(
        db::search_voci_prezzario(lock.conn(), query, lists, search_mode, search_field, limit)));
}

Result<JsonOut> cmd_indici_prezzari_stato(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    return reply(db::read_stato_indici(lock.conn()));
}

Result<AsyncWork> indici_prezzari_ricostruisci(CommandContext& ctx) {
    App& app = ctx.app;
    return AsyncWork{"ricostruzione interrotta: ", [&app]() -> Result<JsonOut> {
                         DbLock lock(expect_db(app));
                         return reply(db::rebuild_indici_prezzari(lock.conn()));
                     }};
}

/*
 * Both commands follow one path: load the bill's rows, compute their durations and hand the result
 * to scrivi_tempi_proposti, under a single DbLock so that the rows cannot change under the same
 * lock between reading and writing.
 */
#include "commands/crono_proposta.h"

#include <algorithm>
#include <string>
#include <vector>

#include "crono/cronoprogramma.h"
#include "crono/proposta.h"
#include "db/db.h"
#include "db/rows.h"
#include "ipc/app.h"
#include "ipc/args.h"

Result<JsonOut> cmd_crono_proponi(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    DbLock lock(expect_db(ctx.app));
    const std::vector<std::int64_t> tempi = TRY(
        db::query_all(lock.conn(), "SELECT tempo_utile_gg FROM cronoprogrammi WHERE computo_id=?1",
                      {computo_id}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    // A bill with no schedule row is refused like one whose stored time is zero or negative.
    if (tempi.empty() || tempi.front() <= 0)
        return fail(AppError::other("prima di proporre le durate serve il tempo utile in giorni"));
    // The empty id list stands for the whole bill.
    const std::vector<RigaProposta> righe = TRY(load_righe_proposta(lock.conn(), computo_id, {}));
    // The stored time is capped only for this calculation; the value in cronoprogrammi stays as it
    // is.
    const std::int64_t tempo = std::min(tempi.front(), kMaxGiorniCrono);
    TRY(scrivi_tempi_proposti(lock, computo_id, proponi_durate(righe, tempo)));
    return json_null();
}

Result<JsonOut> cmd_crono_ripartisci(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::vector<std::string> ids = TRY(arg_text_list(ctx, "righe"));
    const std::int64_t giorni = TRY(arg_i64(ctx, "giorni", kGiorni));
    const std::string criterio = TRY(arg_text(ctx, "criterio"));
    const double euro_al_giorno = TRY(arg_f64(ctx, "euroAlGiorno"));
    DbLock lock(expect_db(ctx.app));
    const std::vector<RigaProposta> righe = TRY(load_righe_proposta(lock.conn(), computo_id, ids));
    // When no row is loaded the command succeeds with null and writes nothing.
    if (righe.empty()) return json_null();
    TRY(scrivi_tempi_proposti(lock, computo_id,
                              ripartisci_durate(righe, giorni, criterio, euro_al_giorno)));
    return json_null();
}

/*
 * Saves what the schedule view edits: the header of a bill's schedule and the time data of one
 * row. Both commands read their arguments and apply the field rules first, then take the database
 * lock and keep it through the checks and the write, so what was checked still holds when the
 * statement runs. Each save replaces the whole set of values rather than patching it, and answers
 * null. A row set back to its defaults is not stored but deleted.
 */
#include "commands/crono_modifica.h"

#include <optional>
#include <string>

#include "db/db.h"
#include "db/genitori.h"
#include "db/rows.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"
#include "text/citazione.h"

Result<JsonOut> cmd_crono_testata(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::optional<std::string> consegna =
        TRY(controlla_campo(Campo::CronoConsegna, TRY(arg_opt_text(ctx, "consegna"))));
    const std::int64_t tempo =
        TRY(arg_i64(ctx, "tempoUtileGg", intervallo_di(Campo::CronoTempoUtileGg)));
    const std::string scala = TRY(controlla_campo(Campo::CronoScala, TRY(arg_text(ctx, "scala"))));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
    // The bill id is the conflict key, so a bill has one header: the first save inserts it, later
    // ones overwrite its three values. An absent `consegna` therefore clears the date stored
    // before.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO cronoprogrammi (computo_id, consegna, tempo_utile_gg, scala) "
                    "VALUES (?1,?2,?3,?4)\n"
                    "           ON CONFLICT(computo_id) DO UPDATE SET consegna=?2, "
                    "tempo_utile_gg=?3, scala=?4",
                    {computo_id, consegna, tempo, scala}));
    return json_null();
}

Result<JsonOut> cmd_crono_riga(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::string riga_id = TRY(arg_text(ctx, "rigaId"));
    const std::optional<std::int64_t> durata =
        TRY(arg_opt_i64(ctx, "durataGg", intervallo_di(Campo::CronoDurataGg)));
    const std::string tipo =
        TRY(controlla_campo(Campo::CronoInizioTipo, TRY(arg_text(ctx, "inizioTipo"))));
    const std::optional<std::string> inizio_data =
        TRY(controlla_campo(Campo::CronoInizioData, TRY(arg_opt_text(ctx, "inizioData"))));
    const std::optional<std::string> verso = TRY(arg_opt_text(ctx, "verso"));
    const std::optional<std::string> genere =
        TRY(controlla_campo(Campo::CronoGenere, TRY(arg_opt_text(ctx, "genere"))));
    const std::int64_t scarto = TRY(arg_i64(ctx, "scartoGg", intervallo_di(Campo::CronoScartoGg)));

    DbLock lock(expect_db(ctx.app));
    // A row stored under another bill would be read by one view and not by the other.
    const std::vector<std::string> computi =
        TRY(db::query_all(lock.conn(), "SELECT computo_id FROM righe_computo WHERE id=?1",
                          {riga_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // An id with no row passes here and is left to `richiedi_genitore` further down.
    if (!computi.empty() && computi.front() != computo_id)
        return fail(AppError::other("la lavorazione non appartiene a questo computo"));
    // The work it follows is one of the same bill's: a link across bills is never drawn.
    if (verso) {
        const std::vector<std::string> del_verso =
            TRY(db::query_all(lock.conn(), "SELECT computo_id FROM righe_computo WHERE id=?1",
                              {*verso}, [](const db::Row& row) { return db::get_text(row, 0); }));
        if (!del_verso.empty() && del_verso.front() != computo_id)
            return fail(AppError::other("la lavorazione «" + cita(*verso) +
                                        "» non appartiene a questo computo"));
    }

    // No duration with a start at "consegna" is the default state, kept as the absence of a stored
    // row; any `verso`, `genere` or `scartoGg` sent along is dropped. With nothing stored the
    // DELETE touches no row and the answer is still null. This branch returns before the parent
    // checks.
    if (!durata && tipo == "consegna") {
        TRY(db::execute(lock.conn(), "DELETE FROM crono_righe WHERE riga_id=?1 AND computo_id=?2",
                        {riga_id, computo_id}));
        return json_null();
    }
    // The self-reference is refused only for a "legame" start: row "r1" with `verso` "r1" stops
    // here. An absent `verso` compares unequal to any id, so it does not trigger this refusal.
    if (tipo == "legame" && verso == riga_id)
        return fail(AppError::other("una lavorazione non può cominciare dopo se stessa"));
    TRY(db::richiedi_genitore(lock.conn(), db::kComputo, computo_id));
    TRY(db::richiedi_genitore(lock.conn(), db::kRigaComputo, riga_id));
    // The conflict key is the row id alone, and the update leaves the stored `computo_id` as it
    // is; the earlier check that the row belongs to this bill is what ties the two together.
    // Absent optional values overwrite the stored ones with null.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, "
                    "inizio_data, verso, genere, scarto_gg)\n"
                    "           VALUES (?1,?2,?3,?4,?5,?6,?7,?8)\n"
                    "           ON CONFLICT(riga_id) DO UPDATE SET durata_gg=?3, inizio_tipo=?4, "
                    "inizio_data=?5, verso=?6, genere=?7, scarto_gg=?8",
                    {riga_id, computo_id, durata, tipo, inizio_data, verso, genere, scarto}));
    return json_null();
}

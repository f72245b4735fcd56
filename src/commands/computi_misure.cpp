/*
 * Lists, adds, changes and deletes the measurement lines of a bill row, and brings the row's
 * quantity up to date after each change. The three writing commands follow one path: arguments are
 * decoded and checked before the lock is taken, the line is written inside a transaction,
 * `ricalcola_entro_limite` recomputes the row from its stored lines, and the commit comes last. An
 * error before the commit therefore drops the line change together with the new quantity.
 */
#include "commands/computi_misure.h"

#include <cmath>

#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "importi/importi.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

void append_json(std::string& out, const Misura& m) {
    JsonObjectWriter w(out);
    w.text("id", m.id)
        .text("rigaId", m.riga_id)
        .opt_text("descrizione", m.descrizione)
        .opt_number("parti", m.parti)
        .opt_number("lung", m.lung)
        .opt_number("larg", m.larg)
        .opt_number("hpeso", m.hpeso)
        .flag("negativo", m.negativo)
        .integer("posizione", m.posizione);
}

Result<MisuraInput> decode_misura_input(const Json& o) {
    MisuraInput in;
    // Only the text has a field rule here. The factors are judged later, by the quantity they make
    // together, in `controlla_quantita`.
    in.descrizione =
        TRY(controlla_campo(Campo::MisuraDescrizione, TRY(field_opt_text(o, "descrizione"))));
    in.parti = TRY(field_opt_f64(o, "parti"));
    in.lung = TRY(field_opt_f64(o, "lung"));
    in.larg = TRY(field_opt_f64(o, "larg"));
    in.hpeso = TRY(field_opt_f64(o, "hpeso"));
    in.negativo = TRY(field_opt_bool(o, "negativo")).value_or(false);
    return in;
}

namespace {

// A line whose own quantity overflows (1e200 × 1e200) is refused before anything is written.
Status controlla_quantita(const MisuraInput& in) {
    const double qty = calc_quantita_misura({in.parti, in.lung, in.larg, in.hpeso, in.negativo});
    // This test has to come first: an infinite quantity would otherwise get the message about the
    // limit, and a NaN, which compares false with everything, would pass the next test.
    if (!std::isfinite(qty)) return fail(AppError::other(std::string(kQuantitaNonFinita)));
    if (std::fabs(qty) > kLimiteNumeroCampo) return fail(rifiuto_quantita_oltre_limite(qty));
    return {};
}

// The row's quantity recomputed from its lines; a sum beyond the limit of a stored number is
// refused, and the caller's transaction then takes the change back.
Result<double> ricalcola_entro_limite(sqlite3* conn, std::string_view riga_id) {
    // Checking each line is not enough: two lines of 0.6 times the limit both pass
    // `controlla_quantita`, yet their sum is 1.2 times the limit and is refused here. Call it
    // after the line is written, or the sum misses the change.
    const double qty = TRY(recalc_qty_riga(conn, riga_id));
    if (std::fabs(qty) > kLimiteNumeroCampo) return fail(rifiuto_quantita_oltre_limite(qty));
    return qty;
}

Result<MisuraInput> leggi_input(CommandContext& ctx) {
    const MisuraInput in = TRY(arg_record<MisuraInput>(ctx, "input", decode_misura_input));
    TRY(controlla_quantita(in));
    return in;
}

}  // namespace

Result<JsonOut> cmd_list_misure(CommandContext& ctx) {
    const std::string riga_id = TRY(arg_text(ctx, "rigaId"));
    DbLock lock(expect_db(ctx.app));
    const std::vector<Misura> misure =
        TRY(db::query_all(lock.conn(), "SELECT * FROM misure WHERE riga_id=?1 ORDER BY posizione",
                          {riga_id}, db::read_misura));
    return reply_array(misure);
}

Result<JsonOut> cmd_create_misura(CommandContext& ctx) {
    const std::string riga_id = TRY(arg_text(ctx, "rigaId"));
    const MisuraInput in = TRY(leggi_input(ctx));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kRigaComputo, riga_id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    // Read under the same lock and transaction as the insert, so no other command can take this
    // position in between.
    const std::int64_t posizione = TRY(next_posizione(lock.conn(), "misure", "riga_id", riga_id));
    TRY(db::execute(lock.conn(),
                    "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, "
                    "negativo, posizione)\n         VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
                    {db::new_uuid_v4(), riga_id, in.descrizione, in.parti, in.lung, in.larg,
                     in.hpeso, in.negativo ? 1 : 0, posizione}));
    const double qty = TRY(ricalcola_entro_limite(lock.conn(), riga_id));
    TRY(tx.commit());
    return reply_numero(qty);
}

Result<JsonOut> cmd_update_misura(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const MisuraInput in = TRY(leggi_input(ctx));
    DbLock lock(expect_db(ctx.app));
    // The input does not name the row, so it is looked up from the line. An unknown line stops
    // here, which is why the update's count of changed rows is not examined.
    const std::string riga_id = TRY(load_riga_di_misura(lock.conn(), id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    // The whole line is replaced: a key absent from the input stores null, or false for
    // `negativo`, rather than keeping the old value.
    TRY(db::execute(
        lock.conn(),
        "UPDATE misure SET descrizione=?2, parti=?3, lung=?4, larg=?5, hpeso=?6, "
        "negativo=?7 WHERE id=?1",
        {id, in.descrizione, in.parti, in.lung, in.larg, in.hpeso, in.negativo ? 1 : 0}));
    const double qty = TRY(ricalcola_entro_limite(lock.conn(), riga_id));
    TRY(tx.commit());
    return reply_numero(qty);
}

Result<JsonOut> cmd_delete_misura(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // The row must be read before the delete, since afterwards nothing links the line's id to the
    // row whose quantity has to be recomputed.
    const std::string riga_id = TRY(load_riga_di_misura(lock.conn(), id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(db::execute(lock.conn(), "DELETE FROM misure WHERE id=?1", {id}));
    const double qty = TRY(ricalcola_entro_limite(lock.conn(), riga_id));
    TRY(tx.commit());
    return reply_numero(qty);
}

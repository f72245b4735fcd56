/*
 * Connects the page to the archive of indices: reads of its state and of one month, changes by
 * hand, emptying and the download. Removing a value and emptying the archive answer with the state
 * read under the same lock as the change. The download is only prepared here, as an `AsyncWork`
 * that carries the database and the request.
 */
#include "commands/istat.h"

#include <cstdlib>

#include "commands/prezzari_catalogo.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"

namespace {

constexpr const char* kBuiltinIstat = "https://esploradati.istat.it";

// Takes the lock itself; commands that already hold it call `load_stato_indici_tol` directly.
Result<JsonOut> reply_stato(Db& db) {
    DbLock lock(db);
    return reply(load_stato_indici_tol(lock.conn()));
}

}  // namespace

void append_json(std::string& out, const IndiciTolStato& s) {
    JsonObjectWriter w(out);
    w.integer("righe", s.righe)
        .text("dal", s.dal)
        .text("al", s.al)
        .integer("mesiCompleti", s.mesi_completi)
        .text("base", s.base)
        .text("aggiornatoIl", s.aggiornato_il);
}

void append_json(std::string& out, const IndiceTol& i) {
    JsonObjectWriter w(out);
    w.integer("tol", i.tol).number("valore", i.valore).text("fonte", i.fonte);
}

void append_json(std::string& out, const IndiciTolMese& m) {
    JsonObjectWriter w(out);
    w.text("mese", m.mese).flag("completo", m.completo).array("valori", m.valori);
}

void append_json(std::string& out, const EsitoScaricaIndici& e) {
    // Written by hand because `stato` is a nested object: with 120 read and 20 written the text is
    // {"lette":120,"scritte":20,"stato":, then the state's own JSON and the closing brace.
    out += "{\"lette\":" + std::to_string(e.lette) + ",\"scritte\":" + std::to_string(e.scritte) +
           ",\"stato\":";
    append_json(out, e.stato);
    out += '}';
}

RichiestaIstat richiesta_istat() {
    const char* url = std::getenv("TARVOMELIN_ISTAT_URL");
    // A variable that is set but empty counts as not set. The pointer is tested before its first
    // character because `getenv` gives null for an unknown name.
    return RichiestaIstat{url && *url ? url : kBuiltinIstat, catalogo_ca_file()};
}

Result<JsonOut> cmd_indici_tol_stato(CommandContext& ctx) {
    return reply_stato(expect_db(ctx.app));
}

Result<JsonOut> cmd_indici_tol_mese(CommandContext& ctx) {
    const std::string mese = TRY(arg_text(ctx, "mese"));
    DbLock lock(expect_db(ctx.app));
    return reply(load_vista_mese(lock.conn(), mese));
}

Result<JsonOut> cmd_indici_tol_a_mano(CommandContext& ctx) {
    const std::string mese = TRY(arg_text(ctx, "mese"));
    const std::uint8_t tol = TRY(arg_u8(ctx, "tol"));
    const double valore = TRY(arg_f64(ctx, "valore"));
    // `save_indice_a_mano` receives the `Db` and not a connection, so no lock is taken here.
    return reply(save_indice_a_mano(expect_db(ctx.app), mese, tol, valore));
}

Result<JsonOut> cmd_indici_tol_a_mano_togli(CommandContext& ctx) {
    const std::string mese = TRY(arg_text(ctx, "mese"));
    const std::uint8_t tol = TRY(arg_u8(ctx, "tol"));
    DbLock lock(expect_db(ctx.app));
    TRY(togli_indice_a_mano(lock.conn(), mese, tol));
    return reply(load_stato_indici_tol(lock.conn()));
}

Result<JsonOut> cmd_indici_tol_svuota(CommandContext& ctx) {
    DbLock lock(expect_db(ctx.app));
    TRY(svuota_indici_tol(lock.conn()));
    return reply(load_stato_indici_tol(lock.conn()));
}

Result<AsyncWork> indici_tol_scarica(CommandContext& ctx) {
    Db& db = expect_db(ctx.app);
    // The lambda runs after this command has returned. `db` is captured by reference and must
    // outlive the work; the request is captured by value, so the environment is read now, not on
    // the pool.
    return AsyncWork{
        "scaricamento interrotto: ", [&db, richiesta = richiesta_istat()]() -> Result<JsonOut> {
            return reply(scarica_indici_istat(db, richiesta));
        }};
}

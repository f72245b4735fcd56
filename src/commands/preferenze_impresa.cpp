/*
 * Keeps the firm's profile as one JSON text under a single metadata key. Saving decodes the
 * argument into a struct and writes it out again, so only the known fields are stored, whatever
 * else the page sent; reading loads the struct and uses the same writer.
 */
#include "commands/preferenze_impresa.h"

#include "db/app_meta.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"

Result<ImpresaProfilo> decode_impresa_profilo_arg(const Json& object) {
    // A key left out becomes "", so a save replaces the whole profile and does not merge with the
    // stored one.
    return db::decode_impresa_profilo(object, [](const Json& o, const char* key) {
        return field_or<std::string>(o, key, "", field_text);
    });
}

std::string write_impresa_profilo(const ImpresaProfilo& profilo) {
    std::string out;
    {
        // The writer's scope ends before `out` is returned, so the object is complete by then.
        JsonObjectWriter w(out);
        for (const auto& [key, field] : db::kImpresaCampi) w.text(key, profilo.*field);
    }
    return out;
}

Result<JsonOut> cmd_get_impresa(CommandContext& ctx) {
    ImpresaProfilo profilo;
    {
        DbLock lock(expect_db(ctx.app));
        profilo = TRY(db::load_impresa_profilo(lock.conn()));
    }
    return reply_with([&](std::string& out) { out += write_impresa_profilo(profilo); });
}

Result<JsonOut> cmd_set_impresa(CommandContext& ctx) {
    const ImpresaProfilo profilo =
        TRY(arg_record<ImpresaProfilo>(ctx, "profilo", decode_impresa_profilo_arg));
    const std::string testo = write_impresa_profilo(profilo);
    DbLock lock(expect_db(ctx.app));
    TRY(db::set_meta(lock.conn(), db::meta_key::kImpresaProfilo, testo));
    return json_null();
}

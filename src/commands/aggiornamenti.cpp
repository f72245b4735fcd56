/*
 * Answers the page's requests about program updates: check, install, restart. The check and the
 * installation each return an `AsyncWork` whose closure builds an updater from the app's settings,
 * asks for an offer and stops at the first failure or when there is no offer. Nothing passes from
 * one to the other, so the installation checks again by itself. The restart runs at once and works
 * through a flag in `App` plus its quit callback.
 */
#include "commands/aggiornamenti.h"

#include "ipc/app.h"
#include "update/updater.h"

namespace {

constexpr const char* kProgressEvent = "aggiornamento-avanzamento";

AppError prefixed(const char* prefix, const AppError& error) {
    return AppError::other(prefix + error.cause);
}

Result<Updater> updater_of(const App& app) {
    auto updater = make_updater(app.updater);
    if (!updater) return fail(prefixed("updater non configurato: ", updater.error()));
    return updater;
}

Result<std::optional<UpdateOffer>> checked(const Updater& updater) {
    auto offer = check_for_update(updater);
    if (!offer) return fail(prefixed("controllo aggiornamenti non riuscito: ", offer.error()));
    return offer;
}

}  // namespace

Result<AsyncWork> check_app_update(CommandContext& ctx) {
    App& app = ctx.app;
    // Captures the `App`, not `ctx`, so the work does not depend on the command's context when it
    // runs; the `App` must outlive it.
    return AsyncWork{"controllo aggiornamenti non riuscito: ", [&app]() -> Result<JsonOut> {
                         Updater updater = TRY(updater_of(app));
                         std::optional<UpdateOffer> offer = TRY(checked(updater));
                         if (!offer) return json_null();
                         const UpdateManifest& m = offer->manifest;
                         Json out = Json::object();
                         out["versione"] = m.version;
                         out["url"] = offer->download_page;
                         out["note"] = m.notes ? Json(*m.notes) : Json(nullptr);
                         return json_out(out);
                     }};
}

Result<AsyncWork> install_app_update(CommandContext& ctx) {
    App& app = ctx.app;
    return AsyncWork{
        "aggiornamento non riuscito: ", [&app]() -> Result<JsonOut> {
            Updater updater = TRY(updater_of(app));
            std::optional<UpdateOffer> offer = TRY(checked(updater));
            if (!offer) return json_out(false);
            std::uint64_t received = 0;
            // Refers to the local `received`, so it can be called only until this closure returns.
            // Events carry the running sum: blocks of 1000 and 500 send 1000, then 1500; an
            // unknown total goes out as null.
            auto progress = [&app, &received](std::uint64_t block,
                                              std::optional<std::uint64_t> total) {
                received += block;
                emit_event(app, kProgressEvent,
                           Json{{"scaricati", received},
                                {"totale", total ? Json(*total) : Json(nullptr)}});
            };
            Status installed = install_update(updater, *offer, app.paths.program_dir, progress);
            if (!installed)
                return fail(prefixed("aggiornamento non riuscito: ", installed.error()));
            return json_out(true);
        }};
}

Result<JsonOut> riavvia_app(CommandContext& ctx) {
    App& app = ctx.app;
    if (!app.quit) return fail(AppError::other("riavvio non disponibile"));
    // Set before `quit()`, so the request is already recorded when the loop ends.
    app.restart_requested = true;
    app.quit();
    return json_null();
}

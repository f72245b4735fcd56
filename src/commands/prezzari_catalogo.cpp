/*
 * Fetches the catalogue of price lists and keeps the last good copy in `app_meta`.
 * `fetch_catalogo` answers from that copy while it is fresh, otherwise downloads, parses and
 * stores a new one; when the download fails it falls back on the copy, marked as offline. The view
 * is built from the catalogue text and the open database in each case. The `Db` lock is taken in
 * short stretches and is never held during the download.
 */
#include "commands/prezzari_catalogo.h"

#include <charconv>
#include <cstdlib>

#include "core/clock.h"
#include "db/app_meta.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "net/http_client.h"

namespace {

constexpr const char* kBuiltinCatalogo = "https://download.tarvomelin.it/catalogo.json";
constexpr long kCatalogoTimeoutSeconds = 20;
// 10485760 bytes; the message in `scarica_catalogo` names the same 10 MiB, so change both
// together.
constexpr std::uint64_t kMaxCatalogoBytes = 10u * 1024 * 1024;
// 21600 seconds are 6 hours.
constexpr std::int64_t kFreschezzaSecondi = 21600;

// A variable that is set but empty counts as unset. The result is a copy, so it does not depend on
// the environment's own storage.
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// A decimal integer with an optional sign, nothing else, within 64 bits.
std::optional<std::int64_t> parse_quando(std::string_view text) {
    // `from_chars` takes a minus but not a plus, so a leading plus is removed by hand. The size
    // check then catches "+-5": its minus comes first only because a plus was removed. "+5" gives
    // 5 and "-5" gives -5.
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty() || (digits[0] == '-' && digits.size() != text.size())) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number beyond 64 bits sets `ec`; trailing text, as in "12a", leaves `end` short of the
    // end.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// A missing or unreadable time counts as stale, and so does one in the future, which a clock set
// back can leave behind. The limit is exclusive: an age of 21599 seconds is fresh, 21600 is not.
bool fresca(const std::optional<std::string>& quando) {
    if (!quando) return false;
    auto when = parse_quando(*quando);
    if (!when) return false;
    std::int64_t now = current_unix_time();
    return now >= *when && now - *when < kFreschezzaSecondi;
}

// The server's text, or the message of a failure to reach it or to read it.
Result<std::string> scarica_catalogo() {
    HttpOptions options;
    options.total_timeout_seconds = kCatalogoTimeoutSeconds;
    options.max_bytes = kMaxCatalogoBytes;
    options.ca_file = catalogo_ca_file();
    std::string body;
    auto done = http_get(catalogo_url(), options,
                         [&body](std::string_view piece, std::optional<std::uint64_t>) {
                             // Pieces are joined as they arrive and checked for UTF-8 only once
                             // complete, since a character may be split between two of them.
                             body.append(piece);
                             return true;
                         });
    if (!done) {
        const HttpFailure& f = done.error();
        if (f.kind == HttpFailureKind::too_large)
            return fail(AppError::other("catalogo illeggibile: più di 10 MiB"));
        return fail(
            AppError::other("non riesco a raggiungere il catalogo: " + describe_http_failure(f)));
    }
    if (!is_valid_utf8(body))
        return fail(AppError::other("catalogo illeggibile: il testo non è UTF-8 valido"));
    return body;
}

}  // namespace

void append_json(std::string& out, const CatEdizioneVista& e) {
    JsonObjectWriter w(out);
    w.text("listinoId", e.listino_id)
        .text("nome", e.nome)
        .opt_text("fonte", e.fonte)
        .opt_text("regione", e.regione)
        .text("edizione", e.edizione)
        .integer("revisione", e.revisione)
        .opt_integer("anno", e.anno)
        .text("url", e.url);
    // Appended by hand with its own comma, so it must stay after a key already written by `w`.
    out += ",\"byte\":" + std::to_string(e.byte);
    w.text("sha256", e.sha256)
        .opt_integer("voci", e.voci)
        .text("stato", e.stato)
        .opt_text("edizioneInstallata", e.edizione_installata)
        .flag("ultima", e.ultima);
}

void append_json(std::string& out, const CatalogoVista& v) {
    JsonObjectWriter w(out);
    w.flag("online", v.online)
        .opt_text("generato", v.generato)
        .array("aggiornamenti", v.aggiornamenti)
        .opt_text("nota", v.nota);
}

std::string catalogo_url() {
    return env_or("TARVOMELIN_CATALOGO_URL", kBuiltinCatalogo);
}

std::string catalogo_ca_file() {
    return env_or("TARVOMELIN_CA_FILE", "");
}

// `forza` skips only the freshness test: a forced call that cannot download still answers from the
// stored copy.
Result<CatalogoVista> fetch_catalogo(App& app, bool forza) {
    Db& db = expect_db(app);
    // Copies taken under the lock, so they stay usable after it is released for the download.
    std::optional<std::string> cache, quando;
    {
        DbLock lock(db);
        cache = TRY(db::get_meta(lock.conn(), db::meta_key::kCatalogoCache));
        quando = TRY(db::get_meta(lock.conn(), db::meta_key::kCatalogoCacheQuando));
    }
    if (!forza && cache && fresca(quando)) {
        DbLock lock(db);
        return build_catalogo_vista(lock.conn(), *cache, true, std::nullopt);
    }
    auto body = scarica_catalogo();
    if (!body) {
        // With no stored copy there is nothing to show, so the download's error is the answer.
        // Otherwise the old text is shown with the reason in the note, and the stored time stays
        // as it was, so the next call tries again.
        if (!cache) return fail(body.error());
        DbLock lock(db);
        return build_catalogo_vista(
            lock.conn(), *cache, false,
            "Elenco dell'ultimo collegamento riuscito: al momento non raggiungo il catalogo (" +
                format_app_error(body.error()) + ").");
    }
    // Parsed before it is stored: a text that does not parse fails the call and leaves the
    // previous copy in place.
    TRY(parse_catalogo(*body));
    DbLock lock(db);
    // Text first, then time: should the second write fail, the new text stands beside the old
    // time, or none, and is not taken for a fresh download.
    TRY(db::set_meta(lock.conn(), db::meta_key::kCatalogoCache, *body));
    TRY(db::set_meta(lock.conn(), db::meta_key::kCatalogoCacheQuando,
                     std::to_string(current_unix_time())));
    return build_catalogo_vista(lock.conn(), *body, true, std::nullopt);
}

Result<AsyncWork> catalogo_prezzari(CommandContext& ctx) {
    bool forza = TRY(arg_bool(ctx, "forza"));
    App& app = ctx.app;
    // The job holds `app` by reference, so the `App` must outlive it; `ctx` is not captured.
    return AsyncWork{"controllo del catalogo interrotto: ", [&app, forza]() -> Result<JsonOut> {
                         return reply(fetch_catalogo(app, forza));
                     }};
}

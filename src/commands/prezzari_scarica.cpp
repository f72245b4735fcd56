/*
 * Fetches a price-list package over HTTPS, holds it to the declared size and digest, decodes it
 * and installs it. The bytes go through a `TempFile` that is already gone when the package is
 * decoded, since `scarica_prezzario_file` returns them in memory. Only then does the pool work
 * take the `Db` lock, compare the package with the cached catalogue and install it, so a slow
 * transfer holds up no other command.
 */
#include "commands/prezzari_scarica.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "commands/prezzari_catalogo.h"
#include "commands/prezzari_liste.h"
#include "db/app_meta.h"
#include "db/catalogo_prezzari.h"
#include "db/db.h"
#include "db/installa_prezzario.h"
#include "db/uuid.h"
#include "foglio/pacchetto_prezzario.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "net/http_client.h"
#include "text/digest.h"
#include "text/white_space.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEvent = "prezzario-download";
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kReadBytes = 256L * 1024;
constexpr std::uint64_t kReportEvery = 512u * 1024;

// The download's file: created exclusively, removed when it goes away.
class TempFile {
  public:
    static Result<TempFile> create() {
        std::error_code ec;
        fs::path dir = fs::temp_directory_path(ec);
        if (ec) return fail(AppError::io(ec.message()));
        fs::path path = dir / ("tarvomelin-prezzario-" + db::new_uuid_v4() + ".zip");
        // O_EXCL makes an existing file of that name an error instead of overwriting it; O_CLOEXEC
        // keeps the descriptor out of programs the process may start.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return fail(AppError::io_errno(errno));
        return TempFile(std::move(path), fd);
    }
    // The source gives up both descriptor and path: with either left in it, its destructor would
    // close or delete the file the new object now owns.
    TempFile(TempFile&& o) noexcept : path_(std::move(o.path_)), fd_(std::exchange(o.fd_, -1)) {
        o.path_.clear();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile& operator=(TempFile&&) = delete;
    ~TempFile() {
        close_fd();
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);  // a failed removal is ignored
    }

    // One call may write only part of the bytes, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated. False means that the file is incomplete.
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Closing explicitly brings out an error that the system reports only at close; the destructor
    // would drop it. A second call finds no descriptor and succeeds.
    Status close() {
        if (close_fd() != 0) return fail(AppError::io_errno(errno));
        return {};
    }
    Result<std::string> read_all() const {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return fail(AppError::io("impossibile rileggere " + path_.string()));
        std::string out{std::istreambuf_iterator<char>(in), {}};
        if (in.bad()) return fail(AppError::io("impossibile rileggere " + path_.string()));
        return out;
    }

  private:
    TempFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    int close_fd() {
        if (fd_ < 0) return 0;
        // The descriptor is forgotten before the call, so even a failed close is not tried again
        // by the destructor.
        return ::close(std::exchange(fd_, -1));
    }
    fs::path path_;
    int fd_ = -1;
};

// Hex digests may come in either case. Only A–Z are folded, by adding 32: 'A' (65) becomes 'a'
// (97), whatever the locale.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Holds the package to the entry of the catalogue copy the panel was showing. The copy was
// accepted when it was stored; one that no longer reads offers no edition, like an absent one.
Status verifica_pacchetto_cache(sqlite3* conn, const std::string& url,
                                const PacchettoPrezzario& p) {
    // A failed database read is still an error here; only an absent or unreadable copy lets the
    // package through.
    const std::optional<std::string> cache = TRY(db::get_meta(conn, db::meta_key::kCatalogoCache));
    if (!cache) return {};
    const Result<Catalogo> catalogo = parse_catalogo(*cache);
    if (!catalogo) return {};
    return verifica_pacchetto_catalogo(*catalogo, url, p.listino_id, p.edizione);
}

}  // namespace

Result<std::string> scarica_prezzario_file(
    const std::string& url, const std::string& sha256, std::uint64_t byte,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    if (!url.starts_with("https://"))
        return fail(
            AppError::other("il catalogo indica un indirizzo non sicuro: scaricamento rifiutato"));
    if (byte > kMaxPrezzarioBytes)
        return fail(AppError::other("il file dichiarato dal catalogo è troppo grande (" +
                                    std::to_string(byte) + " byte)"));
    TempFile file = TRY(TempFile::create());
    Sha256 digest;
    std::uint64_t received = 0, reported = 0;
    // Tells a transfer stopped by our own callback from one that failed on the network, so that
    // each gets its message.
    bool write_failed = false;
    HttpOptions options;
    options.connect_timeout_seconds = kConnectTimeoutSeconds;
    options.max_bytes = kMaxPrezzarioBytes;
    options.buffer_bytes = kReadBytes;
    options.ca_file = catalogo_ca_file();
    auto done = http_get(url, options, [&](std::string_view piece, std::optional<std::uint64_t>) {
        received += piece.size();
        digest.update(piece);
        if (!file.write(piece)) {
            write_failed = true;
            return false;
        }
        // Reports follow whole pieces and need more than the step: with pieces of 256 KiB, 512 KiB
        // is not enough and the first report comes at 768 KiB.
        if (received - reported > kReportEvery) {
            progress(received, byte);
            reported = received;
        }
        return true;
    });
    if (!done) {
        const HttpFailure& f = done.error();
        if (f.kind == HttpFailureKind::too_large)
            return fail(AppError::other("il file scaricato supera il limite consentito"));
        if (write_failed) return fail(AppError::io("impossibile scrivere il file scaricato"));
        return fail(AppError::other("scaricamento non riuscito: " + describe_http_failure(f)));
    }
    TRY(file.close());
    // A declared size of 0 means none was given, so there is nothing to compare. Length is checked
    // before the digest so that a short transfer gets the more precise message.
    if (byte != 0 && byte != received)
        return fail(AppError::other("il file scaricato è incompleto (" + std::to_string(received) +
                                    " byte invece di " + std::to_string(byte) + "): riprova."));
    std::string_view expected = trim_white_space(sha256);
    // A digest that is blank once trimmed skips this comparison.
    if (!expected.empty() && !equal_ignoring_ascii_case(expected, digest.hex_so_far()))
        return fail(AppError::other(
            "il file scaricato non corrisponde a quello del catalogo: scaricamento interrotto o "
            "file alterato. Riprova."));
    // The received count also serves as the total, so the last event shows a finished transfer
    // even when no size was declared.
    progress(received, received);
    return file.read_all();
}

Result<AsyncWork> scarica_prezzario(CommandContext& ctx) {
    std::string url = TRY(arg_text(ctx, "url"));
    std::string sha256 = TRY(arg_text(ctx, "sha256"));
    std::uint64_t byte = TRY(arg_u64(ctx, "byte"));
    App& app = ctx.app;
    // The work runs after this function has returned, so it owns copies of the arguments and
    // refers only to the application; `progress` in turn refers to the copied `url`.
    return AsyncWork{
        "scaricamento interrotto: ", [&app, url, sha256, byte]() -> Result<JsonOut> {
            auto progress = [&app, &url](std::uint64_t scaricati, std::uint64_t totale) {
                emit_event(app, kEvent,
                           Json{{"url", url}, {"scaricati", scaricati}, {"totale", totale}});
            };
            std::string bytes = TRY(scarica_prezzario_file(url, sha256, byte, progress));
            PacchettoPrezzario p = TRY(read_pacchetto_prezzario(bytes));
            db::ListinoCatalogo listino{p.listino_id, p.edizione, p.revisione, p.editable};
            // One hold covers both the check and the installation, so no other command can replace
            // the catalogue copy between them.
            DbLock lock(expect_db(app));
            TRY(verifica_pacchetto_cache(lock.conn(), url, p));
            return reply(db::installa_prezzario(lock.conn(), listino, p.meta, p.voci));
        }};
}

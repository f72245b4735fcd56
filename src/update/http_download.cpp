/*
 * Downloads a URL into a string or a file through the shared HTTP client. Both public downloads
 * hand `perform` a sink that takes the body block by block, and `perform` turns a failure of the
 * client into an Italian message for the user. The loopback test stands apart and only looks at
 * the text of a URL.
 */
#include "update/http_download.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "net/http_client.h"

namespace {

// The updater's settings of the shared client, as before it was shared.
constexpr long kConnectTimeoutSeconds = 15;

// Whole MiB, rounded down: 1572864 bytes read "1 MiB", while 1048575 are still given in bytes.
std::string limit_text(std::uint64_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " byte";
}

Status perform(const std::string& url, std::uint64_t max_bytes, const HttpSink& sink) {
    HttpOptions options;
    options.connect_timeout_seconds = kConnectTimeoutSeconds;
    // The limit is handed to the client; neither sink counts bytes itself.
    options.max_bytes = max_bytes;
    auto done = http_get(url, options, sink);
    if (done) return {};
    const HttpFailure& f = done.error();
    switch (f.kind) {
        case HttpFailureKind::too_large:
            return fail(
                AppError::other("il file scaricato supera il limite di " + limit_text(max_bytes)));
        case HttpFailureKind::sink:
            return fail(AppError::other("impossibile scrivere il file scaricato"));
        case HttpFailureKind::status:
            return fail(AppError::other("il server ha risposto HTTP " + std::to_string(f.status) +
                                        " per " + url));
        case HttpFailureKind::unreachable:
            return fail(AppError::other("server degli aggiornamenti non raggiungibile (" +
                                        f.detail + "): controlla la connessione a Internet"));
        case HttpFailureKind::malformed:
        case HttpFailureKind::transfer:
            break;
    }
    return fail(AppError::other("scaricamento non riuscito (" + f.detail + ")"));
}

}  // namespace

bool is_loopback_http(std::string_view url) {
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (!url.starts_with(host)) continue;
        std::string_view rest = url.substr(host.size());
        // What follows the host must end it, or a longer name that merely begins with "localhost"
        // would pass. The comparison is case-sensitive.
        if (rest.empty() || rest[0] == ':' || rest[0] == '/') return true;
    }
    return false;
}

Result<std::string> http_fetch_text(const std::string& url, std::uint64_t max_bytes) {
    std::string body;
    // The announced length is ignored and the string grows with what arrives. On failure the
    // partial body is dropped.
    TRY(perform(url, max_bytes, [&body](std::string_view piece, std::optional<std::uint64_t>) {
        body.append(piece);
        return true;
    }));
    return body;
}

Status http_download_file(const std::string& url, const std::filesystem::path& file,
                          std::uint64_t max_bytes, const DownloadProgress& progress) {
    // Closes the file on the early returns too, such as a failed transfer.
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) return fail(AppError::other("impossibile creare il file " + file.string()));
    std::FILE* f = out.get();
    TRY(perform(url, max_bytes,
                [f, &progress](std::string_view piece, std::optional<std::uint64_t> announced) {
                    // A short write, on a full disk for example, makes the sink answer false. The
                    // text sink never does, so the message for a sink failure can speak of the
                    // file.
                    if (std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) return false;
                    // An empty `progress` is allowed. It is called only once the block has been
                    // accepted by fwrite.
                    if (progress) progress(piece.size(), announced);
                    return true;
                }));
    // fwrite may only have filled the stream's buffer, so a write error can first appear here; the
    // deleter ignores what fclose returns.
    if (std::fflush(f) != 0) return fail(AppError::other("impossibile scrivere il file scaricato"));
    return {};
}

/*
 * Downloads over HTTP with libcurl, into a string or a file, under a byte limit. Both download
 * functions fill a `Transfer` with a limit and a sink and pass it to `perform`, which runs one
 * curl handle to its end. Curl hands each received piece to `on_data`, which checks the limit,
 * feeds the sink and reports progress. The flags it leaves in the `Transfer` then choose the error
 * message.
 */
#include "app/update/http_download.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

constexpr long kConnectTimeoutSeconds = 15;
// A transfer slower than 1 KiB/s for 60 s is given up: a stalled connection must not keep the
// update waiting forever.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// The once flag makes first downloads on different threads wait for a single global
// initialisation.
void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the write callback needs: the sink, the running total and the limit.
struct Transfer {
    std::function<bool(const char*, std::size_t)> sink;
    const DownloadProgress* progress = nullptr;
    // Set by `perform` before the transfer starts, so that `on_data` can ask for the announced
    // length.
    CURL* handle = nullptr;
    std::uint64_t received = 0;
    std::uint64_t max_bytes = 0;
    bool too_large = false;
    bool sink_failed = false;
};

// Curl gives -1 when the server announced no length, which becomes an empty optional.
std::optional<std::uint64_t> announced_length(CURL* handle) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Tested before the sink runs, so no byte of the excess piece is stored. The limit itself is
    // allowed: with a limit of 10 and 8 received, a piece of 2 passes and a piece of 3 stops the
    // transfer.
    if (t->received + bytes > t->max_bytes) {
        t->too_large = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    if (!t->sink(data, bytes)) {
        t->sink_failed = true;
        return 0;
    }
    t->received += bytes;
    // Progress gets the size of this piece, not the running total. The pointer is null for text
    // fetches, and the function it points to may be empty.
    if (t->progress && *t->progress) (*t->progress)(bytes, announced_length(t->handle));
    return bytes;
}

// Rounds down to whole MiB: 1572864 gives "1 MiB", while 1048575 stays in bytes.
std::string limit_text(std::uint64_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " byte";
}

Status perform(const std::string& url, Transfer& transfer) {
    init_curl();
    CurlHandle handle(curl_easy_init());
    if (!handle) return fail(AppError::other("impossibile preparare la connessione"));
    CURL* h = handle.get();
    transfer.handle = h;
    char error[CURL_ERROR_SIZE] = {};
    std::string agent = std::string("Tarvomelin/") + TARVOMELIN_VERSION;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    // Keeps curl from using signals for its timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // The first address may be plain http, but a redirect is followed only to https.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    // The loopback interface is never reached through a proxy.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // A 4xx/5xx answer fails before its body is taken for the file.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_off_t max = static_cast<curl_off_t>(transfer.max_bytes);
    // Lets curl refuse an announced length over the limit before the body arrives; `on_data`
    // covers bodies of unannounced length. A limit of 0 turns off curl's check, yet `on_data`
    // still refuses the first byte.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, max);

    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) return {};
    // Curl can fail without filling the buffer; its general text for the code then serves.
    std::string detail = error[0] ? error : curl_easy_strerror(rc);
    // The flags come before the switch because a stop by `on_data` reaches here as a plain write
    // error, whatever its cause.
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        return fail(AppError::other("il file scaricato supera il limite di " +
                                    limit_text(transfer.max_bytes)));
    if (transfer.sink_failed)
        return fail(AppError::other("impossibile scrivere il file scaricato"));
    switch (rc) {
        case CURLE_HTTP_RETURNED_ERROR: {
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            return fail(AppError::other("il server ha risposto HTTP " + std::to_string(status) +
                                        " per " + url));
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        // Also the code for a transfer given up as too slow, not just for a failed connection.
        case CURLE_OPERATION_TIMEDOUT:
            return fail(AppError::other("server degli aggiornamenti non raggiungibile (" + detail +
                                        "): controlla la connessione a Internet"));
        default:
            return fail(AppError::other("scaricamento non riuscito (" + detail + ")"));
    }
}

}  // namespace

bool is_loopback_http(std::string_view url) {
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (!url.starts_with(host)) continue;
        // What follows the host must be nothing, a port or a path: a rest of ":8080/x" passes,
        // while ".example/x" belongs to a longer host name and does not.
        std::string_view rest = url.substr(host.size());
        if (rest.empty() || rest[0] == ':' || rest[0] == '/') return true;
    }
    return false;
}

Result<std::string> http_fetch_text(const std::string& url, std::uint64_t max_bytes) {
    std::string body;
    Transfer transfer;
    transfer.max_bytes = max_bytes;
    transfer.sink = [&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    };
    // On failure the part already collected in `body` is dropped with it.
    TRY(perform(url, transfer));
    return body;
}

Status http_download_file(const std::string& url, const std::filesystem::path& file,
                          std::uint64_t max_bytes, const DownloadProgress& progress) {
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Opening empties an existing file before the connection is tried, and a failed transfer
    // leaves the partial file in place.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) return fail(AppError::other("impossibile creare il file " + file.string()));
    Transfer transfer;
    transfer.max_bytes = max_bytes;
    transfer.progress = &progress;
    std::FILE* f = out.get();
    transfer.sink = [f](const char* data, std::size_t size) {
        return std::fwrite(data, 1, size, f) == size;
    };
    TRY(perform(url, transfer));
    // fwrite may only have filled the buffer, so a full disk can first show here; the closer
    // ignores the result of fclose.
    if (std::fflush(f) != 0) return fail(AppError::other("impossibile scrivere il file scaricato"));
    return {};
}

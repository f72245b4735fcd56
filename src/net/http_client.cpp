/*
 * Runs one GET per call on a new curl handle and sorts curl's result code into an `HttpFailure`.
 * While `curl_easy_perform` runs, curl hands each body piece to `on_data`, which holds it against
 * the byte limit before the caller's sink sees it. The flags left in `Transfer` then tell which of
 * the two stopped the transfer, since curl reports the same write error for both. Whatever curl
 * holds by pointer (the transfer state, the error text, the header list) must stay alive until the
 * perform returns.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// A pair: curl gives up when the speed stays under the first for the length of the second, and
// reports `CURLE_OPERATION_TIMEDOUT`, so a stalled body ends as `unreachable` like a failed
// connection.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaders = std::unique_ptr<curl_slist, SlistDeleter>;

// Callers on several threads may arrive together; the flag makes one of them initialise curl while
// the others wait, before a handle is created.
void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What `http_get` and `on_data` share through curl's user pointer. `http_get` fills it by
// position, so the order of the fields matters.
struct Transfer {
    const HttpSink* sink = nullptr;
    CURL* handle = nullptr;
    std::uint64_t received = 0;
    std::uint64_t max_bytes = 0;
    bool too_large = false;
    bool sink_failed = false;
};

// curl answers -1 for a length the server did not announce, which becomes `nullopt`; 0 stays a
// real length.
std::optional<std::uint64_t> announced_length(CURL* handle) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

// Any return other than the full byte count stops curl. With a limit of 10 and 8 received, a piece
// of 2 passes, while a piece of 3 is refused whole and none of it reaches the sink.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (t->received + bytes > t->max_bytes) {
        t->too_large = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    t->received += bytes;
    if (!(*t->sink)(std::string_view(data, bytes), announced_length(t->handle))) {
        t->sink_failed = true;
        return 0;
    }
    return bytes;
}

}  // namespace

std::expected<void, HttpFailure> http_get(const std::string& url, const HttpOptions& options,
                                          const HttpSink& sink) {
    init_curl();
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return std::unexpected(
            HttpFailure{HttpFailureKind::transfer, 0, "impossibile preparare la connessione"});
    CURL* h = handle.get();
    Transfer transfer{&sink, h, 0, options.max_bytes, false, false};
    // Zeroed so that an empty first byte after a failure means curl wrote no text of its own.
    char error[CURL_ERROR_SIZE] = {};
    std::string agent = std::string("Tarvomelin/") + TARVOMELIN_VERSION;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
    if (options.total_timeout_seconds > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, options.buffer_bytes);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    if (!options.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
    CurlHeaders headers;
    if (!options.accept.empty()) {
        // curl copies the string, so the temporary may go, but it does not copy the list:
        // `headers` has to outlive the perform.
        headers.reset(curl_slist_append(nullptr, ("Accept: " + options.accept).c_str()));
        if (!headers)
            return std::unexpected(
                HttpFailure{HttpFailureKind::transfer, 0, "impossibile preparare la richiesta"});
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }
    // Without this an error page would be handed to the sink as an ordinary body and the call
    // would succeed.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // Refuses an announced length over the limit before the body is read; `on_data` covers replies
    // with no length. A limit of 0 switches this check off in curl, yet `on_data` still refuses
    // the first non-empty piece.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));

    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) return {};
    std::string detail = error[0] ? error : curl_easy_strerror(rc);
    // The flags come before the switch: both stops end in `CURLE_WRITE_ERROR`, which the switch
    // would report as `transfer`.
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(HttpFailure{HttpFailureKind::too_large, 0, detail});
    if (transfer.sink_failed) return std::unexpected(HttpFailure{HttpFailureKind::sink, 0, detail});
    switch (rc) {
        case CURLE_HTTP_RETURNED_ERROR: {
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            return std::unexpected(HttpFailure{HttpFailureKind::status, status, detail});
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return std::unexpected(HttpFailure{HttpFailureKind::unreachable, 0, detail});
        // The client answers "Out of memory" to a header line longer than it keeps.
        case CURLE_OUT_OF_MEMORY:
        case CURLE_WEIRD_SERVER_REPLY:
            return std::unexpected(HttpFailure{HttpFailureKind::malformed, 0, detail});
        default:
            return std::unexpected(HttpFailure{HttpFailureKind::transfer, 0, detail});
    }
}

std::string describe_http_failure(const HttpFailure& failure) {
    if (failure.kind == HttpFailureKind::status) return "HTTP " + std::to_string(failure.status);
    return failure.detail;
}

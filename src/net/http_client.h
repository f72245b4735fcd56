// The program's one HTTPS client: a GET whose body goes to the caller piece by piece, under the
// limits the caller sets.
//
// Owns: `http_get`, its options and the describable failure it gives.
// Guarantees: (1) only http and https are spoken, and a redirect may lead only to https, at most
// five times; (2) a body larger than `max_bytes` stops the transfer and fails, whatever the server
// announced; (3) an answer with status 400 or more fails with its status, before its body reaches
// the sink; (4) the loopback interface is never reached through a proxy; (5) a transfer slower
// than 1 KiB/s for 60 s fails, so a stalled server cannot hold a caller forever; (6) the failure
// says what went wrong (no server, a status, too large, the sink refused, the transfer broke) and
// carries the client's description, and each caller words its own message from it; (7) every
// curl handle is released on every path.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct HttpOptions {
    long connect_timeout_seconds = 20;
    long total_timeout_seconds = 0;  // the whole request; 0 for no limit
    std::uint64_t max_bytes = 0;
    long buffer_bytes = 256L * 1024;  // the largest piece handed to the sink
    // A PEM file whose authorities are the only ones trusted; empty for the system store.
    std::string ca_file;
    // The value of the Accept header; empty for none.
    std::string accept;
};

enum class HttpFailureKind {
    unreachable,  // no name, no connection, a time-out
    status,       // the server answered 400 or more
    too_large,    // more than `max_bytes`
    sink,         // the sink refused a piece
    malformed,    // an answer that is not readable HTTP (a header line past the client's bound)
    transfer,     // anything else (TLS, a broken transfer, a refused redirect)
};

struct HttpFailure {
    HttpFailureKind kind;
    long status = 0;     // for `status`
    std::string detail;  // the client's description of the cause
};

// Receives each piece of the body with the length the server announced (if any); false stops
// the transfer with `HttpFailureKind::sink`.
using HttpSink =
    std::function<bool(std::string_view piece, std::optional<std::uint64_t> announced)>;

std::expected<void, HttpFailure> http_get(const std::string& url, const HttpOptions& options,
                                          const HttpSink& sink);

// The client's description of a failure as one text: the status for `status` ("HTTP 404"),
// otherwise the detail.
std::string describe_http_failure(const HttpFailure& failure);

// The browser front: the program's interface and commands served on loopback to one local user.
//
// Guarantees: (1) it listens on 127.0.0.1 only, on a port no other program shares (a second
// program asking for it is told it is taken); (2) every command, shell-service and event
// request must carry the per-launch token, and any request whose Host is not this address and
// port, or that comes from another origin, is refused with 403 on its head alone: its body is
// never read and the connection is closed; (3) synchronous commands run one at a time, under
// one command lock; (4) a body over 512 MiB (announced, chunked or growing) gets 413 and the
// connection is closed; malformed arguments get one clear error and change nothing; (5) a
// request whose framing two readers could read differently (see app/front/http_wire.h) gets 400
// and the connection is closed; (6) clients that stall (a head not sent whole within seconds, an
// idle keep-alive connection) are dropped, and event streams hold no worker, so they never keep
// commands from being answered; (7) stopping the front closes every connection at once.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "app/front/assets.h"
#include "core/app_error.h"

struct App;

// The largest request body accepted: dropped import files and photos travel as data URLs.
constexpr std::size_t kMaxRequestBody = 512u * 1024 * 1024;

struct HttpFrontOptions {
    int port = 0;             // 0 picks a free port
    std::string token;        // the per-launch secret the page sends back
    bool test_hooks = false;  // enables POST /debug/emit
    std::span<const EmbeddedAsset> assets;
    std::size_t max_body = 0;  // the largest request body; 0 means `kMaxRequestBody`
};

struct HttpFront;  // the running server, its command lock and its event streams

// Binds the port and starts serving on background threads. Events that `app` emits from now on
// reach the page's event streams.
Result<std::unique_ptr<HttpFront, void (*)(HttpFront*)>> start_http_front(App& app,
                                                                          HttpFrontOptions options);

int http_front_port(const HttpFront& front);

// Blocks until the server stops (it runs until the process is told to end).
void wait_http_front(HttpFront& front);

// The content-security policy of the page; the HTTP header adds frame-ancestors.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
    "data: blob:; font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'";

// A random token of 32 hexadecimal characters, from the system's secure source.
std::string make_launch_token();

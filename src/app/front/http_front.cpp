#include "app/front/http_front.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/front/event_hub.h"
#include "app/front/shell_services.h"
#include "ipc/dispatch.h"

struct HttpFront {
    App& app;
    HttpFrontOptions options;
    httplib::Server server;
    int port = 0;
    std::string host;    // "127.0.0.1:PORT", the only Host accepted
    std::string origin;  // "http://127.0.0.1:PORT", the only Origin accepted
    std::shared_ptr<EventHub> hub = std::make_shared<EventHub>();
    std::mutex command_mutex;  // held while a command runs: synchronous commands never overlap
    std::thread listener;

    HttpFront(App& a, HttpFrontOptions o) : app(a), options(std::move(o)) {}
};

namespace {

// Event streams and waiting asynchronous calls each hold a worker while they last.
constexpr std::size_t kWorkers = 64;
constexpr auto kKeepAliveEvery = std::chrono::seconds(15);

bool same_secret(const std::string& given, const std::string& expected) {
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

void send_envelope(httplib::Response& res, int status, const Answer& answer) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(answer_envelope(answer), "application/json");
}

void refuse(httplib::Response& res, const std::string& why) {
    send_envelope(res, 403, {false, why});
}

// Runs a job under the command lock and waits for its answer. Synchronous commands answer
// before the lock is released, so they never overlap, as on the window's main thread;
// asynchronous ones answer later from the pool, and only the wait covers them. Running on the
// request's own worker, rather than handing over to a thread of its own, saves two thread
// wake-ups per call (most of a loopback round trip).
Answer run_serialised(HttpFront& front, const std::function<void(const Reply&)>& job) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<Answer> answer;
    };
    auto slot = std::make_shared<Slot>();
    Reply reply = [slot](Answer answer) {
        {
            std::lock_guard lock(slot->mutex);
            if (slot->answer) return;  // answered once only
            slot->answer = std::move(answer);
        }
        slot->ready.notify_all();
    };
    {
        std::lock_guard serial(front.command_mutex);
        job(reply);
    }
    std::unique_lock lock(slot->mutex);
    slot->ready.wait(lock, [&] { return slot->answer.has_value(); });
    return std::move(*slot->answer);
}

void handle_ipc(HttpFront& front, const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    auto args = parse_command_args(name, req.body);
    if (!args) return send_envelope(res, 200, {false, args.error()});
    Answer answer = run_serialised(front, [&](const Reply& reply) {
        if (!dispatch_command(front.app, name, *args, reply))
            reply({false, command_not_found_message(name)});
    });
    send_envelope(res, 200, answer);
}

void handle_shell(HttpFront& front, const httplib::Request& req, httplib::Response& res) {
    std::string op = req.matches[1];
    auto args = parse_command_args(op, req.body);
    if (!args) return send_envelope(res, 200, {false, args.error()});
    if (op == "test_hooks")
        return send_envelope(res, 200, {true, front.options.test_hooks ? "true" : "false"});
    Answer answer = run_serialised(
        front, [&](const Reply& reply) { reply(run_browser_shell_op(front.app, op, *args)); });
    send_envelope(res, 200, answer);
}

void handle_events(HttpFront& front, httplib::Response& res) {
    auto hub = front.hub;
    auto sequence = std::make_shared<std::uint64_t>(hub->next_sequence());
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream", [hub, sequence](std::size_t, httplib::DataSink& sink) {
            if (!sink.is_writable()) return false;
            auto frame = hub->wait(
                *sequence, std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAliveEvery));
            if (hub->closed()) {
                sink.done();
                return true;
            }
            std::string text = frame ? *frame : std::string(": keep-alive\n\n");
            return sink.write(text.data(), text.size());
        });
}

void handle_emit(HttpFront& front, const httplib::Request& req, httplib::Response& res) {
    auto body = parse_json(req.body);
    if (!body || !body->is_object() || !body->contains("name") || !(*body)["name"].is_string())
        return send_envelope(res, 400,
                             {false, "corpo atteso: {\"name\": testo, \"payload\": valore}"});
    Json payload = body->contains("payload") ? (*body)["payload"] : Json(nullptr);
    emit_event(front.app, (*body)["name"].get<std::string>(), payload);
    send_envelope(res, 200, {true, "null"});
}

void serve_asset(HttpFront& front, const httplib::Request& req, httplib::Response& res) {
    auto asset = find_asset(front.options.assets, req.path);
    if (!asset) {
        res.status = 404;
        res.set_content("non trovato", "text/plain; charset=utf-8");
        return;
    }
    res.set_header("Content-Security-Policy",
                   std::string(kContentSecurityPolicy) + "; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    // Hashed file names never change content; the page itself must always be fresh.
    res.set_header("Cache-Control", req.path.starts_with("/assets/")
                                        ? "public, max-age=31536000, immutable"
                                        : "no-cache");
    res.set_content(std::move(asset->body), asset->mime_type);
}

// Checks every request before routing: Host, Origin and, off the static files, the token.
httplib::Server::HandlerResponse guard(HttpFront& front, const httplib::Request& req,
                                       httplib::Response& res) {
    if (req.get_header_value("Host") != front.host) {
        refuse(res, "richiesta rifiutata: indirizzo non valido");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != front.origin) {
        refuse(res, "richiesta rifiutata: origine diversa");
        return httplib::Server::HandlerResponse::Handled;
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (site == "cross-site" || site == "same-site") {
        refuse(res, "richiesta rifiutata: origine diversa");
        return httplib::Server::HandlerResponse::Handled;
    }
    bool needs_token = req.path.starts_with("/ipc/") || req.path.starts_with("/shell/") ||
                       req.path == "/events" || req.path.starts_with("/debug/");
    if (needs_token) {
        std::string token = req.path == "/events" ? req.get_param_value("token")
                                                  : req.get_header_value("X-Tarvomelin-Token");
        if (!same_secret(token, front.options.token)) {
            refuse(res, "richiesta rifiutata: token mancante o errato");
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void stop_and_free(HttpFront* front) {
    if (!front) return;
    front->app.emit_event = nullptr;
    front->hub->close();
    front->server.stop();
    if (front->listener.joinable()) front->listener.join();
    delete front;
}

}  // namespace

std::string make_launch_token() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Without a secure random source the front cannot protect the user's data.
        std::fputs("impossibile generare il token di avvio\n", stderr);
        std::abort();
    }
    static const char hex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

Result<std::unique_ptr<HttpFront, void (*)(HttpFront*)>> start_http_front(
    App& app, HttpFrontOptions options) {
    std::unique_ptr<HttpFront, void (*)(HttpFront*)> front(new HttpFront(app, std::move(options)),
                                                           stop_and_free);
    HttpFront& f = *front;
    httplib::Server& server = f.server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_payload_max_length(kMaxRequestBody);
    server.set_tcp_nodelay(true);  // small answers must not wait for delayed acknowledgements
    server.set_keep_alive_max_count(1000);
    server.set_pre_routing_handler(
        [&f](const httplib::Request& req, httplib::Response& res) { return guard(f, req, res); });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 413)
            send_envelope(res, 413, {false, "la richiesta supera il limite di 512 MiB"});
    });
    server.Post(R"(/ipc/(.*))", [&f](const httplib::Request& req, httplib::Response& res) {
        handle_ipc(f, req, res);
    });
    server.Post(R"(/shell/(.*))", [&f](const httplib::Request& req, httplib::Response& res) {
        handle_shell(f, req, res);
    });
    server.Get("/events",
               [&f](const httplib::Request&, httplib::Response& res) { handle_events(f, res); });
    if (f.options.test_hooks) {
        server.Post("/debug/emit", [&f](const httplib::Request& req, httplib::Response& res) {
            handle_emit(f, req, res);
        });
    }
    server.Get(R"(/.*)", [&f](const httplib::Request& req, httplib::Response& res) {
        serve_asset(f, req, res);
    });

    if (f.options.port == 0) {
        f.port = server.bind_to_any_port("127.0.0.1");
        if (f.port < 0) return fail(AppError::io_errno(errno));
    } else {
        if (!server.bind_to_port("127.0.0.1", f.options.port))
            return fail(
                AppError::other("la porta " + std::to_string(f.options.port) +
                                " di 127.0.0.1 è occupata: avvia con --port e un'altra porta"));
        f.port = f.options.port;
    }
    f.host = "127.0.0.1:" + std::to_string(f.port);
    f.origin = "http://" + f.host;

    std::weak_ptr<EventHub> hub = f.hub;
    app.emit_event = [hub](std::string_view name, const Json& payload) {
        if (auto h = hub.lock()) {
            std::string frame = "data: ";
            frame += write_json(Json{{"event", std::string(name)}, {"payload", payload}});
            frame += "\n\n";
            h->publish(std::move(frame));
        }
    };
    // The socket is bound and listening already: connections made before the accept loop starts
    // wait in the backlog.
    f.listener = std::thread([&server] { server.listen_after_bind(); });
    return front;
}

int http_front_port(const HttpFront& front) {
    return front.port;
}

void wait_http_front(HttpFront& front) {
    if (front.listener.joinable()) front.listener.join();
}

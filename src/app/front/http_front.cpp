#include "app/front/http_front.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "ipc/dispatch.h"
#include "app/front/event_hub.h"
#include "app/front/http_wire.h"
#include "app/front/shell_services.h"
#include "app/memoria.h"
#include "ipc/app.h"

// The HTTP library listens, accepts and keeps the worker pool; each connection is then read
// here, by a strict reader of our own (app/front/http_wire.h), because the library's own reader
// leaves the framing and the size of chunked bodies unchecked.
namespace {

using Clock = std::chrono::steady_clock;

// Connections are answered by a pool of workers; event streams leave the pool as soon as their
// head is written, so the workers only ever wait on commands and on clients sending requests.
constexpr std::size_t kWorkers = 64;
// A head (request line and headers) must arrive whole within this time from its first byte.
constexpr auto kHeadTimeout = std::chrono::seconds(5);
// An idle keep-alive connection is closed after this time without a new request.
constexpr auto kIdleTimeout = std::chrono::seconds(5);
// A body stalled this long (no byte arriving) is abandoned.
constexpr auto kBodyStallTimeout = std::chrono::seconds(30);
// A client not taking the answer for this long is abandoned.
constexpr auto kWriteStallTimeout = std::chrono::seconds(30);
constexpr auto kKeepAliveEvery = std::chrono::seconds(15);
// Event streams held open at once; the page holds one, a reload briefly two.
constexpr std::size_t kMaxStreams = 32;

bool same_secret(const std::string& given, const std::string& expected) {
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

const char* reason_of(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool close = false;  // the connection ends after this answer
};

Response envelope(int status, const Answer& answer) {
    Response res;
    res.status = status;
    res.headers.emplace_back("Cache-Control", "no-store");
    res.body = answer_envelope(answer);
    return res;
}

// Refusals that end the connection: whatever the client sent after the head stays unread and
// is never taken for a request.
Response refusal(int status, const std::string& why) {
    Response res = envelope(status, {false, why});
    res.close = true;
    return res;
}

// One accepted socket: bytes read ahead of the parser, and reads and writes that give up at a
// deadline or as soon as the front shuts the socket down.
class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Ends the connection: what was written is still delivered, nothing more is read.
    ~Connection() {
        if (fd_ < 0) return;
        ::shutdown(fd_, SHUT_WR);
        ::close(fd_);
    }
    // Gives the socket up to a new owner (the event streams).
    int release() { return std::exchange(fd_, -1); }

    // Reads what has arrived, without waiting. False at the end of the stream or on an error.
    bool read_available() {
        char chunk[16 * 1024];
        while (true) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Waits until at least one more byte is buffered. False on timeout, end or error.
    bool fill(Clock::time_point deadline) {
        char chunk[16 * 1024];
        while (true) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    }

    bool write_all(std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                int ready = ::poll(
                    &p, 1, static_cast<int>(std::chrono::milliseconds(kWriteStallTimeout).count()));
                if (ready < 0 && errno == EINTR) continue;
                if (ready <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
                continue;
            }
            return false;
        }
        return true;
    }

    // The next `n` buffered bytes, taken out of the buffer (moved, not copied, when they are
    // all it holds).
    std::string take(std::size_t n) {
        if (start_ == 0 && buffer_.size() == n) return std::exchange(buffer_, std::string());
        std::string out = buffer_.substr(start_, n);
        consume(n);
        return out;
    }
    // Makes room for `n` bytes from the first pending one, which moves to the buffer's start:
    // a body that fills the buffer alone is then handed over by `take` without a copy.
    void reserve(std::size_t n) {
        if (start_ > 0) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
        buffer_.reserve(n);
    }

    // The bytes buffered and not yet consumed.
    std::string_view pending() const { return std::string_view(buffer_).substr(start_); }
    void consume(std::size_t n) {
        start_ += n;
        if (start_ == buffer_.size()) {
            buffer_.clear();
            start_ = 0;
        } else if (start_ > 64 * 1024 && start_ * 2 > buffer_.size()) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
    }
    int fd() const { return fd_; }

  private:
    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;
};

// Drops blank lines before a request (allowed) and answers the length of the head in the
// buffer, up to and including the blank line that ends it; 0 while the head is incomplete.
std::size_t complete_head(Connection& conn) {
    std::string_view p = conn.pending();
    std::size_t blank = 0;
    while (blank < p.size() && (p[blank] == '\r' || p[blank] == '\n')) ++blank;
    conn.consume(blank);
    p = conn.pending();
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        if (p[i] != '\n') continue;
        std::size_t next = i + 1;
        if (p[next] == '\r') ++next;
        if (next < p.size() && p[next] == '\n') return next + 1;
    }
    return 0;
}

// Connections between requests: idle keep-alive ones and those whose head is still arriving.
// One thread watches them all, so that a stalled client holds no worker; a connection goes to
// a worker only once a whole head (or more than a head may hold) is there. A connection idle
// for `kIdleTimeout`, or whose head does not arrive whole within `kHeadTimeout` of its first
// byte, is closed.
class HeadWaiter {
  public:
    using Ready = std::function<void(std::unique_ptr<Connection>)>;

    explicit HeadWaiter(Ready ready) : ready_(std::move(ready)) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    HeadWaiter(const HeadWaiter&) = delete;
    HeadWaiter& operator=(const HeadWaiter&) = delete;
    ~HeadWaiter() {
        stop();
        if (wake_[0] >= 0) ::close(wake_[0]);
        if (wake_[1] >= 0) ::close(wake_[1]);
    }

    // Watches `conn` until its next head is there; `idle` when nothing of it has arrived yet.
    void add(std::unique_ptr<Connection> conn, bool idle) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;  // `conn` closes here
            const auto now = Clock::now();
            incoming_.push_back(
                {std::move(conn), now + (idle ? kIdleTimeout : kHeadTimeout), idle});
        }
        wake();
    }

    // Closes every connection it watches; later ones are closed as they come.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
    }

  private:
    struct Waiting {
        std::unique_ptr<Connection> conn;
        Clock::time_point deadline;
        bool idle;
    };

    void wake() {
        char byte = 1;
        if (wake_[1] >= 0) (void)!::write(wake_[1], &byte, 1);
    }

    void run() {
        std::vector<Waiting> waiting;
        std::vector<pollfd> fds;
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stopped_) break;
                for (Waiting& w : incoming_) waiting.push_back(std::move(w));
                incoming_.clear();
            }
            // A connection may hold a whole head already (a request sent right after another).
            auto now = Clock::now();
            std::erase_if(waiting, [&](Waiting& w) {
                if (w.conn->pending().empty()) return false;
                if (complete_head(*w.conn) == 0 && w.conn->pending().size() <= kMaxHeadBytes)
                    return false;
                ready_(std::move(w.conn));
                return true;
            });
            fds.assign(1, pollfd{wake_[0], POLLIN, 0});
            auto soonest = now + std::chrono::seconds(1);
            for (const Waiting& w : waiting) {
                fds.push_back(pollfd{w.conn->fd(), POLLIN, 0});
                soonest = std::min(soonest, w.deadline);
            }
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now);
            int ready =
                ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait.count())));
            if (ready < 0 && errno != EINTR) break;  // cannot watch: close everything
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
            now = Clock::now();
            std::size_t index = 0;
            std::erase_if(waiting, [&](Waiting& w) {
                const pollfd& p = fds[++index];
                if (p.revents != 0) {
                    if (!w.conn->read_available()) return true;  // closed by the client
                    if (w.idle) {
                        // The head's first bytes: the rest must follow promptly.
                        w.idle = false;
                        w.deadline = now + kHeadTimeout;
                    }
                    return false;  // the next turn hands it over if the head is whole
                }
                return now >= w.deadline;
            });
        }
        std::lock_guard lock(mutex_);
        stopped_ = true;  // a connection handed over later is closed at once
        incoming_.clear();
    }

    Ready ready_;
    std::mutex mutex_;
    std::vector<Waiting> incoming_;
    bool stopped_ = false;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// The event streams: one thread writes every event to every open stream, so that streams hold
// no worker. A stream that cannot take an event at once (its reader is gone or stalled) is
// closed; the page's EventSource opens a new one by itself.
class EventStreams {
  public:
    explicit EventStreams(std::shared_ptr<EventHub> hub) : hub_(std::move(hub)) {
        sequence_ = hub_->next_sequence();
        thread_ = std::thread([this] { run(); });
    }
    EventStreams(const EventStreams&) = delete;
    EventStreams& operator=(const EventStreams&) = delete;
    ~EventStreams() { stop(); }

    // Takes `fd`, whose head is written already. False when too many streams are open: the
    // caller answers and closes it.
    bool add(int fd) {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        if (fds_.size() >= kMaxStreams) prune_closed();
        if (fds_.size() >= kMaxStreams) return false;
        fds_.push_back(fd);
        return true;
    }

    // Ends the writer (the hub must be closed first) and closes every stream.
    void stop() {
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (int fd : fds_) ::close(fd);
        fds_.clear();
    }

  private:
    void run() {
        while (true) {
            auto frame = hub_->wait(
                sequence_, std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAliveEvery));
            if (hub_->closed()) return;
            const std::string text = frame ? *frame : std::string(": keep-alive\n\n");
            std::lock_guard lock(mutex_);
            std::erase_if(fds_, [&](int fd) {
                ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n == static_cast<ssize_t>(text.size())) return false;
                ::close(fd);
                return true;
            });
        }
    }

    // Closes the streams whose reader has gone (a reader never sends anything on a stream).
    void prune_closed() {
        std::erase_if(fds_, [](int fd) {
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            if (::poll(&p, 1, 0) == 0) return false;
            ::close(fd);
            return true;
        });
    }

    std::shared_ptr<EventHub> hub_;
    std::uint64_t sequence_ = 0;
    std::mutex mutex_;
    std::vector<int> fds_;
    bool stopped_ = false;
    std::thread thread_;
};

class FrontServer;

// Serves a connection whose head is whole, on a worker.
void serve_connection(HttpFront& front, std::unique_ptr<Connection> conn);

}  // namespace

struct HttpFront {
    App& app;
    HttpFrontOptions options;
    std::unique_ptr<FrontServer> server;
    int port = 0;
    std::string host;    // "127.0.0.1:PORT", the only Host accepted
    std::string origin;  // "http://127.0.0.1:PORT", the only Origin accepted
    std::shared_ptr<EventHub> hub = std::make_shared<EventHub>();
    EventStreams streams{hub};
    std::mutex command_mutex;  // held while a command runs: synchronous commands never overlap
    std::thread listener;
    // The connections being served, shut down at once when the front stops.
    std::mutex connections_mutex;
    std::set<int> connections;
    bool stopping = false;
    bool emitting = false;  // `app.emit_event` is this front's: cleared when it stops
    // The workers of the library's server, where whole requests are answered.
    std::atomic<httplib::TaskQueue*> workers{nullptr};
    RestituzioneMemoria memoria;  // the answers' free heap given back, on a thread of its own
    HeadWaiter waiter{[this](std::unique_ptr<Connection> conn) {
        httplib::TaskQueue* queue = workers.load();
        if (!queue) return;  // not serving: `conn` closes here
        Connection* raw = conn.release();
        queue->enqueue([this, raw] { serve_connection(*this, std::unique_ptr<Connection>(raw)); });
    }};

    HttpFront(App& a, HttpFrontOptions o);
};

namespace {

// Runs a job under the command lock and waits for its answer. Synchronous commands answer
// before the lock is released, so they never overlap, as on the window's main thread;
// asynchronous ones answer later from the pool, and only the wait covers them.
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

// The body is given up: it is parsed where it lies, without a cleaned copy, and freed before
// the command runs, so that a request's texts are held twice at most (body and arguments, while
// parsing).
Response handle_ipc(HttpFront& front, const std::string& name, std::string body) {
    auto args = parse_command_args(name, body);
    std::string().swap(body);
    if (!args) return envelope(200, answer_of_refusal(std::move(args).error()));
    Answer answer = run_serialised(front, [&](const Reply& reply) {
        if (!dispatch_command(front.app, name, std::move(*args), reply))
            reply({false, command_not_found_message(name)});
    });
    return envelope(200, answer);
}

Response handle_shell(HttpFront& front, const std::string& op, const std::string& body) {
    auto args = parse_command_args(op, body);
    if (!args) return envelope(200, answer_of_refusal(std::move(args).error()));
    if (op == "test_hooks")
        return envelope(200, {true, front.options.test_hooks ? "true" : "false"});
    Answer answer = run_serialised(
        front, [&](const Reply& reply) { reply(run_browser_shell_op(front.app, op, *args)); });
    return envelope(200, answer);
}

Response handle_emit(HttpFront& front, const std::string& text) {
    auto body = parse_json(text);
    if (!body || !body->is_object() || !body->contains("name") || !(*body)["name"].is_string())
        return envelope(400, {false, "corpo atteso: {\"name\": testo, \"payload\": valore}"});
    Json payload = body->contains("payload") ? (*body)["payload"] : Json(nullptr);
    emit_event(front.app, (*body)["name"].get<std::string>(), payload);
    return envelope(200, {true, "null"});
}

Response serve_asset(HttpFront& front, const std::string& path) {
    Response res;
    auto asset = find_asset(front.options.assets, path);
    if (!asset) {
        res.status = 404;
        res.content_type = "text/plain; charset=utf-8";
        res.body = "non trovato";
        return res;
    }
    res.headers.emplace_back("Content-Security-Policy",
                             std::string(kContentSecurityPolicy) + "; frame-ancestors 'none'");
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    res.headers.emplace_back("Referrer-Policy", "no-referrer");
    // Hashed file names never change content; the page itself must always be fresh.
    res.headers.emplace_back("Cache-Control", path.starts_with("/assets/")
                                                  ? "public, max-age=31536000, immutable"
                                                  : "no-cache");
    res.content_type = std::move(asset->mime_type);
    res.body = std::move(asset->body);
    return res;
}

// Checks every request on its head alone, before any byte of its body is read: Host, Origin
// and, off the static files, the token.
std::optional<std::string> guard(const HttpFront& front, const HttpRequest& req) {
    if (req.header("host") != front.host) return "richiesta rifiutata: indirizzo non valido";
    if (req.has_header("origin") && req.header("origin") != front.origin)
        return "richiesta rifiutata: origine diversa";
    const std::string site = req.header("sec-fetch-site");
    if (site == "cross-site" || site == "same-site") return "richiesta rifiutata: origine diversa";
    bool needs_token = req.path.starts_with("/ipc/") || req.path.starts_with("/shell/") ||
                       req.path == "/events" || req.path.starts_with("/debug/");
    if (needs_token) {
        std::string token =
            req.path == "/events" ? req.query_param("token") : req.header("x-tarvomelin-token");
        if (!same_secret(token, front.options.token))
            return "richiesta rifiutata: token mancante o errato";
    }
    return std::nullopt;
}

std::string response_head(const Response& res, bool close, std::size_t length) {
    std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reason_of(res.status) +
                       "\r\nContent-Type: " + res.content_type +
                       "\r\nContent-Length: " + std::to_string(length) + "\r\n";
    for (const auto& [name, value] : res.headers) head += name + ": " + value + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return head;
}

enum class BodyRead { Ok, TooLarge, Bad, Lost };

// Waits until `n` bytes are buffered, giving up when the client stalls.
bool await_bytes(Connection& conn, std::size_t n) {
    while (conn.pending().size() < n)
        if (!conn.fill(Clock::now() + kBodyStallTimeout)) return false;
    return true;
}

// Reads one line of a chunked body (size line or trailer), at most 4 KiB.
std::optional<std::string> read_chunk_line(Connection& conn) {
    while (true) {
        std::string_view p = conn.pending();
        std::size_t end = p.find('\n');
        if (end != std::string_view::npos) {
            std::string line(p.substr(0, end));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            conn.consume(end + 1);
            return line;
        }
        if (p.size() > 4096) return std::nullopt;
        if (!conn.fill(Clock::now() + kBodyStallTimeout)) return std::nullopt;
    }
}

// Reads the body the head announced, counting it against the cap as it arrives.
BodyRead read_body(Connection& conn, HttpRequest& req, std::size_t max_body) {
    if (req.framing == BodyFraming::None) return BodyRead::Ok;
    if (req.framing == BodyFraming::Length) {
        if (req.length > max_body) return BodyRead::TooLarge;
        if (req.expect_continue && !conn.write_all("HTTP/1.1 100 Continue\r\n\r\n"))
            return BodyRead::Lost;
        const auto n = static_cast<std::size_t>(req.length);
        if (conn.pending().size() < n) conn.reserve(n);
        if (!await_bytes(conn, n)) return BodyRead::Lost;
        req.body = conn.take(n);
        return BodyRead::Ok;
    }
    if (req.expect_continue && !conn.write_all("HTTP/1.1 100 Continue\r\n\r\n"))
        return BodyRead::Lost;
    while (true) {
        auto line = read_chunk_line(conn);
        if (!line) return BodyRead::Bad;
        auto size = decode_chunk_size(*line);
        if (!size) return BodyRead::Bad;
        if (*size == 0) break;
        if (*size > max_body - req.body.size()) return BodyRead::TooLarge;
        const auto n = static_cast<std::size_t>(*size);
        if (!await_bytes(conn, n + 2)) return BodyRead::Lost;
        std::string_view p = conn.pending();
        if (p.substr(n, 2) != "\r\n" && p[n] != '\n') return BodyRead::Bad;
        req.body.append(p.substr(0, n));
        conn.consume(p[n] == '\n' ? n + 1 : n + 2);
    }
    // Trailer lines, ignored, up to the blank line.
    for (std::size_t lines = 0;; ++lines) {
        auto line = read_chunk_line(conn);
        if (!line || lines > kMaxHeaderLines) return BodyRead::Bad;
        if (line->empty()) return BodyRead::Ok;
    }
}

// Starts an event stream on the connection. True when the stream took the socket.
bool open_event_stream(HttpFront& front, Connection& conn) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "Connection: close\r\n\r\n";
    if (!conn.write_all(head)) return false;
    if (!front.streams.add(conn.fd())) return false;
    conn.release();
    return true;
}

enum class Served { Closed, Streaming, Waiting };

// Whether a handler reads the body of `req`: the commands, the shell services and, with the
// test hooks, the event raiser. Every other request is answered without its body.
bool takes_body(const HttpFront& front, const HttpRequest& req) {
    if (req.method != "POST") return false;
    return req.path.starts_with("/ipc/") || req.path.starts_with("/shell/") ||
           (req.path == "/debug/emit" && front.options.test_hooks);
}

// Answers the requests whose heads are whole in the connection's buffer, then tells what
// became of the connection: closed, handed to the event streams, or back to waiting for a head.
Served serve_requests(HttpFront& front, Connection& conn) {
    while (true) {
        const std::size_t head_length = complete_head(conn);
        if (head_length == 0 && conn.pending().size() <= kMaxHeadBytes) return Served::Waiting;
        Response res;
        bool answered = true;  // `res` holds a refusal already
        std::optional<HttpRequest> parsed;
        if (head_length == 0 || head_length > kMaxHeadBytes) {
            res = refusal(431, "richiesta rifiutata: intestazione troppo lunga");
        } else {
            auto head = parse_request_head(conn.pending().substr(0, head_length));
            conn.consume(head_length);
            if (!head)
                res = refusal(400, "richiesta rifiutata: " + head.error());
            else
                parsed = std::move(*head);
        }
        if (parsed) {
            HttpRequest& req = *parsed;
            res.close = !req.keep_alive;
            if (auto refused = guard(front, req)) {
                res = refusal(403, *refused);
            } else if (req.method == "GET" && req.path == "/events") {
                if (req.framing != BodyFraming::None)
                    res = refusal(400, "richiesta rifiutata: corpo inatteso");
                else
                    return open_event_stream(front, conn) ? Served::Streaming : Served::Closed;
            } else if (req.framing != BodyFraming::None && !takes_body(front, req)) {
                // Answered from the head and the connection closed, the body unread: reading
                // it first would let any local client make the program hold 512 MiB per request.
                res = req.method == "GET" ? refusal(400, "richiesta rifiutata: corpo inatteso")
                                          : refusal(405, "richiesta rifiutata: metodo non ammesso");
            } else {
                switch (read_body(conn, req, front.options.max_body)) {
                    case BodyRead::Ok:
                        answered = false;
                        break;
                    case BodyRead::TooLarge:
                        res = refusal(413, "la richiesta supera il limite di 512 MiB");
                        break;
                    case BodyRead::Bad:
                        res = refusal(400, "richiesta rifiutata: corpo non valido");
                        break;
                    case BodyRead::Lost:
                        return Served::Closed;
                }
            }
            if (!answered) {
                const bool close = res.close;
                try {
                    if (req.method == "POST" && req.path.starts_with("/ipc/"))
                        res = handle_ipc(front, req.path.substr(5), std::move(req.body));
                    else if (req.method == "POST" && req.path.starts_with("/shell/"))
                        res = handle_shell(front, req.path.substr(7), req.body);
                    else if (req.method == "POST" && req.path == "/debug/emit" &&
                             front.options.test_hooks)
                        res = handle_emit(front, req.body);
                    else if (req.method == "GET")
                        res = serve_asset(front, req.path);
                    else
                        res = envelope(405, {false, "richiesta rifiutata: metodo non ammesso"});
                } catch (const std::exception& e) {
                    res = envelope(500, {false, std::string("errore interno: ") + e.what()});
                }
                res.close = res.close || close;
            }
        }
        const bool close = res.close;
        const std::size_t sent = res.body.size();
        const bool written = conn.write_all(response_head(res, close, sent) + res.body);
        res = Response{};
        parsed.reset();
        front.memoria.dopo_risposta(sent, front.app.db.get());
        if (!written || close) return Served::Closed;
    }
}

// The library's server: it listens, accepts and runs the workers; each accepted connection
// goes straight to the head waiter.
class FrontServer : public httplib::Server {
  public:
    explicit FrontServer(HttpFront& front) : front_(front) {}

    // The library listens with a backlog of 5: a burst of connections (a page opening, a
    // client flooding) would see its connects dropped and retried a second later. Listening
    // again on the bound socket only widens the queue.
    void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

  private:
    bool process_and_close_socket(socket_t sock) override {
        int on = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        front_.waiter.add(std::make_unique<Connection>(sock), true);
        return true;
    }

    HttpFront& front_;
};

void serve_connection(HttpFront& front, std::unique_ptr<Connection> conn) {
    const int fd = conn->fd();
    {
        std::lock_guard lock(front.connections_mutex);
        if (front.stopping) return;
        front.connections.insert(fd);
    }
    Served served = Served::Closed;
    try {
        served = serve_requests(front, *conn);
    } catch (...) {
        // A fault while answering (memory) ends this connection only.
    }
    {
        std::lock_guard lock(front.connections_mutex);
        front.connections.erase(fd);
    }
    if (served == Served::Waiting) {
        const bool idle = conn->pending().empty();
        front.waiter.add(std::move(conn), idle);
    }
}

void stop_and_free(HttpFront* front) {
    if (!front) return;
    if (front->emitting) front->app.emit_event = nullptr;
    front->hub->close();
    front->streams.stop();
    front->waiter.stop();
    {
        // Idle and half-sent connections end now, not at their timeout.
        std::lock_guard lock(front->connections_mutex);
        front->stopping = true;
        for (int fd : front->connections) ::shutdown(fd, SHUT_RDWR);
    }
    front->server->stop();
    if (front->listener.joinable()) front->listener.join();
    delete front;
}

}  // namespace

HttpFront::HttpFront(App& a, HttpFrontOptions o)
    : app(a), options(std::move(o)), server(std::make_unique<FrontServer>(*this)) {}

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
    limita_arene_heap();
    if (f.options.max_body == 0) f.options.max_body = kMaxRequestBody;
    httplib::Server& server = *f.server;
    server.new_task_queue = [&f] {
        auto* pool = new httplib::ThreadPool(kWorkers);
        f.workers = pool;
        return pool;
    };
    // The library's default also sets SO_REUSEPORT, with which a second program would share the
    // port instead of being told it is taken.
    server.set_socket_options([](socket_t sock) {
        int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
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
    f.server->widen_backlog();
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
    f.emitting = true;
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

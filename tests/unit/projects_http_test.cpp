// The project, address-book and preference commands as the browser front serves them: the same
// answers through a real loopback HTTP round trip, in the front's {"ok"}/{"err"} envelope.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "http_test_support.h"

namespace {

using cmdtest::Backend;

// The tests set this token in the front's options and repeat it in each request: in the
// X-Tarvomelin-Token header for commands, in the query string for /events.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// Returns a connected loopback socket that the caller must close, or -1. If socket() itself fails,
// connect() fails on the bad descriptor and the result is -1 as well.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A reply with closed still false means that the wait ran out, or that no connection could be
// made, in which case the text is empty too.
struct RawReply {
    std::string text;     // every byte the server sent
    bool closed = false;  // the server closed the connection
};

// Sends `bytes` as they are on a new connection and reads what comes back until the server
// closes the connection or `wait` passes without a byte.
RawReply raw_exchange(int port, const std::string& bytes,
                      std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
    RawReply reply;
    int fd = connect_to(port);
    if (fd < 0) return reply;
    std::string_view left = bytes;
    // send() may take only part of the bytes, so the rest is offered again until nothing is left.
    while (!left.empty()) {
        // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
        // return; without it SIGPIPE would end the test process.
        ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may refuse before taking everything
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    char buf[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // The wait starts again after each piece received, so it limits the silence between bytes
        // and not the whole exchange. A timeout leaves closed at false.
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // 0 is an orderly close and a negative value an error such as a reset. Both count as
        // closed, because a server that refuses a request with bytes still unread may well reset
        // the connection.
        if (n <= 0) {
            reply.closed = true;
            break;
        }
        reply.text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// The number of HTTP answers in a raw reply.
int answers_in(const std::string& text) {
    // Counts the status line marks, so a second answer on the same connection shows up even when
    // it follows the first without a break. Text in a body that contained the mark would be
    // counted too.
    int count = 0;
    for (std::size_t at = text.find("HTTP/1.1 "); at != std::string::npos;
         at = text.find("HTTP/1.1 ", at + 1))
        ++count;
    return count;
}

// Each command answers HTTP-side with its result under "ok" or its message under "err". Most
// answers are compared as whole strings, so the envelope and the order of the fields are fixed
// here as well.
TEST(ProjectsBrowserFront, CommandsAnswerThroughHttp) {
    Backend b;
    httptest::Front front(b.app);
    auto post = [&](const std::string& command, const std::string& body) {
        return front.post(command, body);
    };

    // The project is taken from the create answer and dumped again below, so list_projects must
    // return the same fields with the same values and in the same order.
    const Json created = Json::parse(post("create_project", R"({"input":{"name":"Via web"}})"));
    const Json project = created.value("ok", Json());
    EXPECT_EQ(project.value("name", ""), "Via web");
    EXPECT_EQ(post("list_projects", R"({"includeArchived":false})"),
              R"({"ok":[)" + project.dump() + "]}");
    EXPECT_EQ(post("get_project", R"({"id":"manca"})"),
              R"({"err":"risorsa non trovata: progetto manca"})");
    EXPECT_EQ(
        post("create_rubrica", R"({"input":{"label":"a","label":"b"}})"),
        R"({"err":"invalid args `input` for command `create_rubrica`: duplicate field `label`"})");
    // No window, no native menu: the language is stored and nothing else happens.
    EXPECT_EQ(post("imposta_lingua_ui", R"({"lingua":"SL"})"), R"({"ok":null})");
    // Stored as "SL", read back as "sl": the code comes back in lower case. The empty body stands
    // for a command without arguments.
    EXPECT_EQ(post("lingua_ui", ""), R"({"ok":"sl"})");
    EXPECT_EQ(post("sezioni_per_ruoli", R"({"ruoli":"amministratore"})"),
              R"({"ok":["allegati","preventivo","raffronti","riparto"]})");
}

// Each case goes out as raw bytes, since an HTTP client library would not send most of these
// malformed requests. For each one the test checks the status, the message, the close, that there
// is a single answer, and that the project list is the same as before.
TEST(ProjectsBrowserFront, HostileRequestsAreAnsweredAndChangeNothing) {
    Backend b;
    HttpFrontOptions options;
    options.token = kToken;
    options.max_body = 256 * 1024;  // the 512 MiB cap, scaled down so the tests can pass it
    auto front = start_http_front(b.app, options);
    ASSERT_TRUE(front) << format_app_error(front.error());
    // The start returns a result that holds a pointer to the front, hence the double dereference.
    // The port is read from the running front because the options did not name one.
    const int port = http_front_port(**front);
    // The Host line must name the address and port the front listens on; the case with another
    // host is refused with 403 even though its token is right.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string token = std::string("X-Tarvomelin-Token: ") + kToken + "\r\n";
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers headers{{"X-Tarvomelin-Token", kToken}};
    // Well-formed requests used to prepare and to verify. A missing answer becomes the text "no
    // answer", so a front that has died shows as a mismatch in the comparison with
    // projects_before.
    auto post = [&](const std::string& command, const std::string& body) -> std::string {
        auto res = client.Post("/ipc/" + command, headers, body, "application/json");
        return res ? res->body : "no answer";
    };
    // This project is what the request hidden in refused bodies would delete, so it must exist
    // before the snapshot on the next line is taken.
    const std::string project =
        Json::parse(post("create_project", R"({"input":{"name":"Resta"}})"))["ok"]["id"];
    const std::string projects_before = post("list_projects", R"({"includeArchived":false})");

    // A command request with exactly the given arguments, framed by its length.
    auto command = [&](const std::string& name, const std::string& args) {
        // These requests carry the right Host and token, so they get past the front's checks and
        // reach the command; that is why their errors come with status 200 and an "err" body.
        // "Connection: close" has the server end the connection, so raw_exchange need not wait for
        // its timeout.
        return "POST /ipc/" + name + " HTTP/1.1\r\n" + host + token +
               "Content-Length: " + std::to_string(args.size()) + "\r\nConnection: close\r\n\r\n" +
               args;
    };
    // A request that, read as the body of a refused one, would delete the project.
    const std::string smuggled = command("delete_project", R"({"id":")" + project + R"("})");
    // The body is 200,012 bytes, below the cap of 262,144, so the refusal has to come from the
    // nesting check and not from the body size.
    const std::string deep =
        R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"b":1})";
    // An absolute path inside the test's temporary folder. The NUL case appends an escaped U+0000
    // and ".txt" to it: a path cut at the NUL would name exactly this file.
    const std::string outside = b.dir.path().string() + "/fuori.tmelproj";

    // The status is compared with the start of the reply and says is searched anywhere in it, so a
    // case can give just the part of the message that matters.
    struct Case {
        const char* what;
        std::string request;
        const char* status;  // the answer's status line starts with it
        std::string says;    // the answer's body contains it
        bool closes;         // the server ends the connection by itself
    };
    // The first cases are valid HTTP with bad arguments, refused by the command with status 200.
    // The later ones are refused by the front with 4xx, several with a complete delete request
    // where the body would be. The announced length 262145 is one byte over the cap of 256 * 1024;
    // the message still says 512 MiB because its text does not follow max_body.
    const std::vector<Case> cases = {
        {"nesting 100,000 deep", command("list_projects", deep), "HTTP/1.1 200",
         "invalid args for command `list_projects`: struttura annidata oltre 512 livelli", true},
        {"number out of range", command("list_projects", R"({"includeArchived":1e999})"),
         "HTTP/1.1 200", R"({"err":"invalid args for command `list_projects`: )", true},
        {"negative number out of range", command("get_project", R"({"id":-1e400})"), "HTTP/1.1 200",
         "invalid args for command `get_project`", true},
        {"long value echoed", command("get_project", R"({"id":[)" + std::string(1000, '7') + "]}"),
         "HTTP/1.1 200", std::string(100, '7') + "…", true},
        {"long text echoed",
         command("list_projects", R"({"includeArchived":")" + std::string(5000, 'x') + R"("})"),
         "HTTP/1.1 200", std::string(200, 'x') + "…", true},
        {"long id echoed by a refusal",
         command("get_project", R"({"id":")" + std::string(5000, 'z') + R"("})"), "HTTP/1.1 200",
         "risorsa non trovata: progetto " + std::string(200, 'z') + "…", true},
        {"relative outPath",
         command("export_project_backup",
                 R"({"projectId":")" + project + R"(","outPath":"fuori.tmelproj"})"),
         "HTTP/1.1 200", "errore: percorso non assoluto: fuori.tmelproj", true},
        {"outPath with NUL",
         command("export_project_backup",
                 R"({"projectId":")" + project + R"(","outPath":")" + outside + R"(\u0000.txt"})"),
         "HTTP/1.1 200",
         "invalid args `outPath` for command `export_project_backup`: text with the null "
         "character U+0000",
         true},
        {"relative inPath", command("import_project_backup", R"({"inPath":"../x.tmelproj"})"),
         "HTTP/1.1 200", "errore: percorso non assoluto: ../x.tmelproj", true},
        {"wrong token, body holds a request",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host +
             "X-Tarvomelin-Token: sbagliato\r\nContent-Length: " + std::to_string(smuggled.size()) +
             "\r\n\r\n" + smuggled,
         "HTTP/1.1 403", "token mancante o errato", true},
        {"wrong Host, body holds a request",
         "POST /ipc/list_projects HTTP/1.1\r\nHost: evil.example\r\n" + token +
             "Content-Length: " + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled,
         "HTTP/1.1 403", "indirizzo non valido", true},
        {"foreign Origin, chunked body holds a request",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token +
             "Origin: http://evil.example\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
             smuggled,
         "HTTP/1.1 403", "origine diversa", true},
        {"announced body over the cap",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token + "Content-Length: 262145\r\n\r\n",
         "HTTP/1.1 413", "la richiesta supera il limite di 512 MiB", true},
        {"chunked body growing over the cap",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token +
             "Transfer-Encoding: chunked\r\n\r\n" +
             [] {
                 std::string chunks;
                 // A chunk size is written in hexadecimal, so "1000" announces 4096 bytes. 64
                 // chunks make exactly the cap of 262,144 and the 65th goes over it; 80 make
                 // 327,680. The closing chunk of size 0 is missing, so the refusal cannot depend
                 // on reaching the end of the body.
                 for (int i = 0; i < 80; ++i)
                     chunks += "1000\r\n" + std::string(4096, ' ') + "\r\n";
                 return chunks;
             }(),
         "HTTP/1.1 413", "la richiesta supera il limite di 512 MiB", true},
        {"chunk size beyond any cap",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token +
             "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFF\r\n",
         "HTTP/1.1 413", "la richiesta supera il limite di 512 MiB", true},
        // A request no handler takes a body for is answered from its head, the body unread:
        // an announced length over the cap is not a 413, and a request inside it is not run.
        {"POST to a page with a body over the cap",
         "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 209715200\r\n\r\n" +
             std::string(1000, 'x'),
         "HTTP/1.1 405", "metodo non ammesso", true},
        {"POST to an unknown path, body holds a request",
         "POST /x HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(smuggled.size()) +
             "\r\n\r\n" + smuggled,
         "HTTP/1.1 405", "metodo non ammesso", true},
        {"GET announcing a body",
         "GET /index.html HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\n" +
             smuggled,
         "HTTP/1.1 400", "richiesta rifiutata: corpo inatteso", true},
        {"non-numeric Content-Length",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token + "Content-Length: 2x\r\n\r\n{}",
         "HTTP/1.1 400", "Content-Length non valido", true},
        {"two differing Content-Length",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token +
             "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} ",
         "HTTP/1.1 400", "Content-Length discordanti", true},
        {"Content-Length with chunked",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token +
             "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "HTTP/1.1 400", "Content-Length insieme a Transfer-Encoding", true},
        {"a coding other than chunked",
         "POST /ipc/list_projects HTTP/1.1\r\n" + host + token +
             "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         "HTTP/1.1 400", "Transfer-Encoding non gestito", true},
        {"folded header line", "GET / HTTP/1.1\r\n" + host + "X-A: 1\r\n  continua\r\n\r\n",
         "HTTP/1.1 400", "intestazione ripiegata", true},
        {"too many header lines",
         "GET / HTTP/1.1\r\n" + host +
             [] {
                 std::string lines;
                 // 101 short lines, besides Host, go over the number of headers accepted while
                 // staying far below the 64 KiB limit on the head, which has its own case.
                 for (int i = 0; i < 101; ++i) lines += "X-H" + std::to_string(i) + ": 1\r\n";
                 return lines;
             }() +
             "\r\n",
         "HTTP/1.1 400", "troppe intestazioni", true},
        {"head over 64 KiB",
         "GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(70 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431", "intestazione troppo lunga", true},
        {"not HTTP at all", "\x16\x03\x01\x02\xfc\x03\x03 \x01\r\n\r\n", "HTTP/1.1 400",
         "richiesta rifiutata", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, so what one leaves unread cannot mix with the next.
        RawReply reply = raw_exchange(port, c.request);
        EXPECT_TRUE(reply.text.starts_with(c.status)) << reply.text.substr(0, 300);
        EXPECT_NE(reply.text.find(c.says), std::string::npos) << reply.text.substr(0, 600);
        // If the server kept the connection open, raw_exchange would give up after 3 seconds of
        // silence and report closed as false.
        EXPECT_EQ(reply.closed, c.closes);
        // Had the server gone on reading after a refusal, the delete request in the body would
        // have received an answer of its own, making two.
        EXPECT_EQ(answers_in(reply.text), 1) << "a refused body was read as a request";
        // The echoed values are up to 5000 characters long, so an answer that repeated one in full
        // could not fit in 2000 bytes with its headers.
        EXPECT_LT(reply.text.size(), 2000u) << "an echoed value was not cut";
        // The process answers on and nothing changed.
        EXPECT_EQ(post("list_projects", R"({"includeArchived":false})"), projects_before);
    }
    // The refused exports must not have written anything, not even under the name that comes
    // before the NUL.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(b.dir / "fuori.tmelproj"));

    // The same request twice with equal lengths, and one without a body, are fine.
    RawReply same = raw_exchange(port, "POST /ipc/lingua_ui HTTP/1.1\r\n" + host + token +
                                           "Content-Length: 2\r\nContent-Length: 2\r\n"
                                           "Connection: close\r\n\r\n{}");
    EXPECT_TRUE(same.text.starts_with("HTTP/1.1 200")) << same.text;
    // null is the answer for a language not yet chosen: this backend is new and no request here
    // has set one.
    EXPECT_NE(same.text.find(R"({"ok":null})"), std::string::npos) << same.text;
    RawReply bare = raw_exchange(
        port, "POST /ipc/lingua_ui HTTP/1.1\r\n" + host + token + "Connection: close\r\n\r\n");
    // With neither Content-Length nor chunked coding, a request has no body; the front takes that
    // as a command without arguments and does not wait for more bytes.
    EXPECT_NE(bare.text.find(R"({"ok":null})"), std::string::npos) << bare.text;
    // Two requests on one connection, the second chunked: both answered in order.
    RawReply two = raw_exchange(
        port, "POST /ipc/lingua_ui HTTP/1.1\r\n" + host + token + "Content-Length: 0\r\n\r\n" +
                  "POST /ipc/get_project HTTP/1.1\r\n" + host + token +
                  "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\n{\"i\r\n" +
                  "b\r\nd\":\"manca\"}\r\n0\r\n\r\n");
    // The first request does not ask to close, so the connection must stay usable for the second.
    // The second body arrives in chunks of 3 and 0xb = 11 bytes, split in the middle of a key, and
    // has to be joined to {"id":"manca"} before it is parsed.
    EXPECT_EQ(answers_in(two.text), 2) << two.text;
    EXPECT_NE(two.text.find("progetto manca"), std::string::npos) << two.text;
}

// Opens 40 unfinished requests, 40 event streams and 30 silent connections, 110 in all, and keeps
// them open while ordinary commands are sent. A front that tied up a worker of a small fixed pool
// for each connection would have none left to answer.
TEST(ProjectsBrowserFront, StalledClientsDoNotStopCommands) {
    Backend b;
    HttpFrontOptions options;
    options.token = kToken;
    auto front = start_http_front(b.app, options);
    ASSERT_TRUE(front) << format_app_error(front.error());
    const int port = http_front_port(**front);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // The sockets stay open on this side until the end, so a close seen after the front has
    // stopped can come only from the server.
    std::vector<int> stalled;
    for (int i = 0; i < 40; ++i) {
        // Half a head, never finished.
        int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        // Stops in the middle of a header name, so the server cannot tell yet whether the request
        // is valid and has to go on waiting for the rest.
        const std::string half = "POST /ipc/list_projects HTTP/1.1\r\n" + host + "X-Tarv";
        ASSERT_GT(::send(fd, half.data(), half.size(), MSG_NOSIGNAL), 0);
        stalled.push_back(fd);
        // An event stream, held open and never read.
        fd = connect_to(port);
        ASSERT_GE(fd, 0);
        const std::string events =
            "GET /events?token=" + std::string(kToken) + " HTTP/1.1\r\n" + host + "\r\n";
        ASSERT_GT(::send(fd, events.data(), events.size(), MSG_NOSIGNAL), 0);
        stalled.push_back(fd);
    }
    // A few dozen idle keep-alive connections too.
    for (int i = 0; i < 30; ++i) {
        // These send nothing at all, so the server has not even a first line to work on.
        int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        stalled.push_back(fd);
    }
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers headers{{"X-Tarvomelin-Token", kToken}};
    for (int i = 0; i < 5; ++i) {
        auto res = client.Post("/ipc/list_projects", headers, R"({"includeArchived":false})",
                               "application/json");
        ASSERT_TRUE(res) << "no answer with clients stalled";
        EXPECT_EQ(res->body, R"({"ok":[]})");
    }
    // Stopping closes everything at once, the event streams included.
    front->reset();
    for (int fd : stalled) {
        char buf[512];
        pollfd p{fd, POLLIN, 0};
        // Once the front is gone, each socket must become readable within a second, either with
        // bytes sent earlier or with the close. A timeout returns 0 and fails the test.
        ASSERT_EQ(::poll(&p, 1, 1000), 1);
        ssize_t n;
        // Bytes sent before the stop, such as the head of an event stream, are still in the
        // socket's buffer and come first. The reading goes on through them until 0 for the close
        // or a negative value for an error.
        do {
            n = ::recv(fd, buf, sizeof buf, 0);
        } while (n > 0);
        EXPECT_LE(n, 0);
        ::close(fd);
    }
}

// The first front must stay alive while the second tries the port, so both results are kept until
// the end of the test. The refusal has to come back as an error with advice for the user, and must
// leave the running front untouched.
TEST(ProjectsBrowserFront, ASecondFrontOnTheSamePortIsRefused) {
    Backend b;
    HttpFrontOptions options;
    options.token = kToken;
    auto first = start_http_front(b.app, options);
    ASSERT_TRUE(first);
    const int port = http_front_port(**first);
    // The port the first front got is now asked for by number; with the options as they were, the
    // second front would not be bound to compete for it.
    options.port = port;
    auto second = start_http_front(b.app, options);
    ASSERT_FALSE(second);
    EXPECT_EQ(format_app_error(second.error()),
              "errore: la porta " + std::to_string(port) +
                  " di 127.0.0.1 è occupata: avvia con --port e un'altra porta");
    // The first keeps answering.
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post("/ipc/lingua_ui", httplib::Headers{{"X-Tarvomelin-Token", kToken}}, "",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"ok":null})");
}

}  // namespace

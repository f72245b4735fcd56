// Hostile input, measured: decoding a request of many keys, stopping the browser front with
// idle keep-alive clients, and the memory an import of a large backup of junk rows takes.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/front/http_front.h"
#include "app/setup.h"
#include "backup/project_backup.h"
#include "db/db.h"
#include "ipc/dispatch.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/tarvomelin-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Arguments of 50,000 distinct keys: the duplicate-key check must stay linear.
void BM_DecodeArgsOf50000Keys(benchmark::State& state) {
    std::string text = "{";
    for (int i = 0; i < 50000; ++i) {
        if (i) text += ',';
        text += "\"chiave" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += '}';
    for (auto _ : state) {
        auto args = parse_command_args("eco", text);
        if (!args) state.SkipWithError(args.error().c_str());
        benchmark::DoNotOptimize(args);
    }
}
BENCHMARK(BM_DecodeArgsOf50000Keys)->Unit(benchmark::kMillisecond);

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

// What a termination request does with the browser front (main waits for SIGTERM, then stops
// the front): the time to stop with 20 clients idle on keep-alive connections and 5 on event
// streams. Must stay well under a second.
void BM_StopWithIdleKeepAliveClients(benchmark::State& state) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    for (auto _ : state) {
        App app;
        auto front = start_http_front(app, {0, token, false, {}, 0});
        if (!front) {
            state.SkipWithError(format_app_error(front.error()).c_str());
            break;
        }
        const int port = http_front_port(**front);
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        std::vector<int> clients;
        for (int i = 0; i < 25; ++i) {
            int fd = connect_to(port);
            const std::string request =
                i < 20 ? "GET /manca HTTP/1.1\r\n" + host + "\r\n"
                       : "GET /events?token=" + token + " HTTP/1.1\r\n" + host + "\r\n";
            (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buf[1024];
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) == 1) (void)!::recv(fd, buf, sizeof buf, 0);
            clients.push_back(fd);
        }
        const auto start = std::chrono::steady_clock::now();
        front->reset();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        for (int fd : clients) ::close(fd);
    }
}
BENCHMARK(BM_StopWithIdleKeepAliveClients)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field))
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

// A backup of about 20 MB: one project, one bill and bill rows full of junk (long texts,
// members that name no column), as a hostile or damaged file might be.
std::string junk_backup() {
    std::string rows;
    std::string junk(60, 'x');
    int i = 0;
    while (rows.size() < 20 * 1024 * 1024) {
        if (i) rows += ',';
        rows += R"({"id":"riga-)" + std::to_string(i) + R"(","computo_id":"C","descrizione":")" +
                junk + std::to_string(i) + R"(","codice":")" + std::to_string(i * 7) +
                R"(","qty":1.5,"zz_ignota":")" + junk + R"(","zz_altra":[1,2,3]})";
        ++i;
    }
    return R"({"format":"tarvomelin-project-backup","project_id":"P","tables":{)"
           R"("computi":[{"id":"C","project_id":"P","titolo":"Lavori"}],)"
           R"("projects":[{"id":"P","name":"Grande","created_at":"t","updated_at":"t"}],)"
           R"("righe_computo":[)" +
           rows + R"(]},"version":1})";
}

// Importing the 20 MB junk backup: the extra memory over the file's own text (counter
// "peak_extra_MiB", from the peak resident size) must stay under 200 MB.
void BM_ImportTwentyMegabytesOfJunkRows(benchmark::State& state) {
    TempDir dir;
    App app;
    app.paths.data_dir = dir.path / "data";
    app.paths.documents_dir = dir.path / "docs";
    app.paths.resource_dir = dir.path / "res";
    if (auto done = setup_app(app); !done) {
        state.SkipWithError(format_app_error(done.error()).c_str());
        return;
    }
    const std::string content = junk_backup();
    double extra_mib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
        const long base = status_kib("VmRSS:");
        state.ResumeTiming();
        DbLock lock(*app.db);
        auto imported = restore_project_backup(lock, content, dir.path / "img", dir.path / "all");
        if (!imported) state.SkipWithError(format_app_error(imported.error()).c_str());
        state.PauseTiming();
        extra_mib = std::max(extra_mib, static_cast<double>(status_kib("VmHWM:") - base) / 1024);
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = static_cast<double>(content.size()) / (1024 * 1024);
    state.counters["peak_extra_MiB"] = extra_mib;
}
BENCHMARK(BM_ImportTwentyMegabytesOfJunkRows)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

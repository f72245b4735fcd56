// What the benchmarks that run commands on a real database file share: a started program in a
// folder of its own, removed afterwards, the answer of a command, also an asynchronous one, the
// browser front started on it with the page's requests through it, a machine kept half busy, the
// timing of one document export, and the rise of the peak resident size over a step.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <zip.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ipc/dispatch.h"
#include "app/front/http_front.h"
#include "app/setup.h"
#include "core/json.h"
#include "db/db.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"

namespace bench {

// `make bench` runs every benchmark at full size; `make test` runs each once with
// TARVOMELIN_BENCH_RIDOTTO=1 so that a benchmark that no longer runs fails the suite. A size
// chosen through `taglia` is then the small one; targets are judged at full size only.
inline bool ridotto() {
    const char* v = std::getenv("TARVOMELIN_BENCH_RIDOTTO");
    return v && *v && std::strcmp(v, "0") != 0;
}
template <class T>
T taglia(T piena, T ridotta) {
    return ridotto() ? ridotta : piena;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), 0 when it cannot be read.
inline long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field))
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

// A folder removed with everything in it, after the App that uses it has closed.
struct Folder {
    std::filesystem::path path;
    explicit Folder(std::string_view name) {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("tm-bench-" + std::string(name) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The program started on an empty data folder, its start-up index work finished, so that it does
// not run beside what is measured.
struct Started {
    Folder folder;  // declared first: removed last
    const std::filesystem::path& dir = folder.path;
    App app;

    explicit Started(std::string_view name) : folder(name) {
        app.paths.data_dir = dir / "data";
        app.paths.documents_dir = dir / "docs";
        app.paths.resource_dir = dir / "res";
        if (!setup_app(app)) throw std::runtime_error("setup_app failed");
        // A new pool replaces the one that runs the start-up work, which is joined meanwhile.
        app.pool = std::make_unique<TaskPool>(2);
    }

    // The answer, also of an asynchronous command, whose reply comes from the pool.
    Answer call(std::string_view name, const Json& args) {
        std::promise<Answer> answer;
        (void)dispatch_command(app, name, args, [&](Answer a) { answer.set_value(std::move(a)); });
        return answer.get_future().get();
    }
};

// The browser front started on a program, as `tarvomelin --serve` starts it, and the page's
// requests sent through it: a request then waits for what the page's waits for (the one command
// lock, the front's workers, what the front does after each answer), which a call straight into
// the command table from a thread of its own does not.
class Fronte {
  public:
    explicit Fronte(App& app) : front_(nullptr, nullptr) {
        HttpFrontOptions options;
        options.token = kToken;
        auto started = start_http_front(app, options);
        if (!started) throw std::runtime_error(format_app_error(started.error()));
        front_ = std::move(*started);
        port_ = http_front_port(*front_);
    }

    // One client of the front, as one page is: its requests one after the other on its own
    // connection. Used by one thread at a time.
    class Pagina {
      public:
        explicit Pagina(const Fronte& fronte) : client_("127.0.0.1", fronte.port_) {
            client_.set_read_timeout(600, 0);
            client_.set_keep_alive(true);
            // As a browser sends: a request's head and body are not held back for an
            // acknowledgement (which would add the peer's delayed 40 ms to every request).
            client_.set_tcp_nodelay(true);
        }
        // The answer of `name` with `args`, as the page's `invoke` reads it; a request that got
        // no answer throws.
        Answer call(std::string_view name, const Json& args) {
            const httplib::Headers headers{{"X-Tarvomelin-Token", kToken}};
            auto res = client_.Post("/ipc/" + std::string(name), headers, args.dump(),
                                    "application/json");
            if (!res) throw std::runtime_error("nessuna risposta a " + std::string(name));
            const Json body = Json::parse(res->body);
            if (body.contains("ok")) return {true, body["ok"].dump()};
            return {false, body.value("err", res->body)};
        }

      private:
        httplib::Client client_;
    };

  private:
    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
    std::unique_ptr<HttpFront, void (*)(HttpFront*)> front_;
    int port_ = 0;
};

// Half the machine's cores kept busy by threads that spin, as other programs would, while it
// lives; none when `attivo` is false.
class MezzaMacchina {
  public:
    explicit MezzaMacchina(bool attivo) {
        const unsigned n = attivo ? std::max(1u, std::thread::hardware_concurrency() / 2) : 0;
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long long x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~MezzaMacchina() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    MezzaMacchina(const MezzaMacchina&) = delete;
    MezzaMacchina& operator=(const MezzaMacchina&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Times `esporta` writing the record `id` of `started` to the file `name` in its folder, the
// database locked for each run as the command locks it; a failed export fails the benchmark.
template <class Esporta>
void time_export(benchmark::State& state, Started& started, Esporta esporta, const char* id,
                 const char* name) {
    const auto out = started.dir / name;
    for (auto _ : state) {
        DbLock lock(*started.app.db);
        if (!esporta(lock.conn(), id, out)) state.SkipWithError("export failed");
    }
}

// A ZIP archive in memory holding `content` as its one member `member`.
inline std::string zip_in_memoria(const char* member, const std::string& content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(source);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    zip_file_add(archive, member, zip_source_buffer(archive, content.data(), content.size(), 0), 0);
    zip_close(archive);
    zip_source_open(source);
    zip_source_seek(source, 0, SEEK_END);
    std::string out(static_cast<std::size_t>(zip_source_tell(source)), '\0');
    zip_source_seek(source, 0, SEEK_SET);
    zip_source_read(source, out.data(), out.size());
    zip_source_close(source);
    zip_source_free(source);
    return out;
}

// The rise of the peak resident size from its making: the peak is reset through
// /proc/self/clear_refs and the resident size then taken as the base.
class PiccoMemoria {
  public:
    PiccoMemoria() {
        std::ofstream("/proc/self/clear_refs") << "5";
        base_ = status_kib("VmRSS:");
    }
    double extra_mib() const { return static_cast<double>(status_kib("VmHWM:") - base_) / 1024; }

  private:
    long base_ = 0;
};

}  // namespace bench

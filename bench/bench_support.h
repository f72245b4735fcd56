// What the benchmarks that run commands on a real database file share: a started program in a
// folder of its own, removed afterwards, the answer of a command, also an asynchronous one, and
// the timing of one document export, and the rise of the peak resident size over a step.
#pragma once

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
#include <zip.h>

#include "app/app.h"
#include "app/setup.h"
#include "app/task_pool.h"
#include "core/json.h"
#include "db/db.h"
#include "ipc/dispatch.h"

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

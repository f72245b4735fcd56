// What the fuzz targets share: the bytes of one input as a file with the name its reader
// expects, and a program started once per process on a data folder of its own, for the readers
// that bring a file into the database.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ipc/dispatch.h"
#include "app/setup.h"
#include "core/json.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"

namespace fuzz {

// The process's own folder, removed when it ends. Its path is never destroyed: the handler that
// removes the folder was registered before the path was made, so it runs after the path's own
// destructor would have, and it read a path already destroyed (each run left its folder behind).
inline const std::filesystem::path& cartella() {
    static const std::filesystem::path& path = *new std::filesystem::path([] {
#ifdef FUZZ_NOME
        const std::string nome = FUZZ_NOME;
#else
        const std::string nome = "replay";  // one program replays every target's seeds
#endif
        auto p = std::filesystem::temp_directory_path() /
                 ("tm-fuzz-" + nome + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(cartella(), ec);
        });
        return p;
    }());
    return path;
}

// `data` written whole to the file `name` of the process's folder: its path.
inline std::filesystem::path come_file(const std::uint8_t* data, std::size_t size,
                                       std::string_view name) {
    const auto path = cartella() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// The program, started on an empty data folder the first time it is asked for.
struct Avviato {
    App app;
    Avviato() {
        app.paths.data_dir = cartella() / "data";
        app.paths.documents_dir = cartella() / "docs";
        app.paths.resource_dir = cartella() / "res";
        if (!setup_app(app)) throw std::runtime_error("setup_app failed");
    }
    // The answer of a command, also of an asynchronous one.
    Answer call(std::string_view name, const Json& args) {
        std::promise<Answer> answer;
        (void)dispatch_command(app, name, args, [&](Answer a) { answer.set_value(std::move(a)); });
        return answer.get_future().get();
    }
};

inline Avviato& avviato() {
    static Avviato* started = new Avviato();  // lives as long as the process, as the program
    return *started;
}

}  // namespace fuzz

#include "ipc/app.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

#include "db/db.h"
#include "ipc/task_pool.h"

namespace fs = std::filesystem;

namespace {

// The asynchronous commands' pool: small, since their work is mostly waiting on files and the
// network, and every database step queues on the one lock anyway.
constexpr unsigned kPoolThreads = 4;

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return fs::path(value);
}

Result<fs::path> executable_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fail(AppError::io(ec.message() + " (os error " + std::to_string(ec.value()) + ")"));
    return exe.parent_path();
}

}  // namespace

Result<Paths> resolve_paths() {
    Paths paths;
    if (auto dir = env_path("TARVOMELIN_DATA_DIR")) {
        paths.data_dir = *dir;
    } else {
        // g_get_user_data_dir honours $XDG_DATA_HOME and falls back to ~/.local/share.
        const char* base = g_get_user_data_dir();
        if (base == nullptr || *base == '\0')
            return fail(AppError::other("cartella dati: impossibile determinarla"));
        paths.data_dir = fs::path(base) / "com.tarvomelin.app";
    }
    if (auto dir = env_path("TARVOMELIN_DOCUMENTS_DIR")) {
        paths.documents_dir = *dir;
    } else if (const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
        paths.documents_dir = docs;
    } else {
        paths.documents_dir = fs::path(g_get_home_dir()) / "Documents";
    }
    paths.program_dir = TRY(executable_dir());
    if (auto dir = env_path("TARVOMELIN_RESOURCE_DIR")) {
        paths.resource_dir = *dir;
    } else {
        paths.resource_dir = paths.program_dir;
    }
    return paths;
}

App::App() : pool(std::make_unique<TaskPool>(kPoolThreads)) {}

App::~App() {
    // Join the pool's threads while the Db they may use still exists.
    pool.reset();
}

Db& expect_db(App& app) {
    if (!app.db) {
        // Commands are dispatched only after setup; reaching this is a programming error.
        std::fputs("errore interno: archivio non ancora aperto\n", stderr);
        std::abort();
    }
    return *app.db;
}

void emit_event(App& app, std::string_view name, const Json& payload) {
    if (app.emit_event) app.emit_event(name, payload);
}

// The application handle: what commands receive besides their arguments.
//
// Owns: the folders of the program, the managed `Db`, the pool of the asynchronous commands,
// the updater's settings and the hooks through which the core reaches the front it runs in
// (events to the page, the native menu, ending the main loop).
// Guarantees: (0) `blocco_cartella` is held from before the database is opened until after it is
// closed; (1) `db` is set once, by `setup_app`, before any command is dispatched, and lives
// until the `App` is destroyed; (2) the pool is destroyed (its threads joined) before the `Db`.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"
#include "files/cartella_unica.h"
#include "i18n/lingua.h"
#include "update/updater.h"

struct Db;
class TaskPool;

struct Paths {
    std::filesystem::path data_dir;       // per-user data folder (…/com.tarvomelin.app)
    std::filesystem::path documents_dir;  // the user's Documents folder
    std::filesystem::path resource_dir;   // the program's resource files (seed/, risorse/)
    std::filesystem::path program_dir;    // the installed program's folder, which updates replace
};

// Resolves the three folders from the environment: TARVOMELIN_DATA_DIR, else $XDG_DATA_HOME (or
// ~/.local/share) + "com.tarvomelin.app"; TARVOMELIN_DOCUMENTS_DIR, else the XDG documents
// folder (or ~/Documents); TARVOMELIN_RESOURCE_DIR, else the executable's folder. The program
// folder is always the executable's.
Result<Paths> resolve_paths();

struct App {
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The lock of the data folder, taken before the database is opened or anything swept and
    // released when the `App` goes (declared first, so destroyed last): no second program works on
    // the same folder meanwhile.
    std::optional<BloccoCartella> blocco_cartella;

    Paths paths;
    // When this run of the program began: the program's own temporary files last changed before
    // it are what an earlier run left half-written.
    std::chrono::system_clock::time_point started_at = std::chrono::system_clock::now();
    std::unique_ptr<Db> db;  // managed state, registered by setup_app

    // Sends an event to the page; may be called from any thread. Dropped when no front listens.
    std::function<void(std::string_view name, const Json& payload)> emit_event;
    // Builds and installs the native menu in a language; empty in the browser front.
    std::function<Status(Lingua)> install_menu;
    // Asks the front to end its main loop; may be called from any thread. Set by each front.
    std::function<void()> quit;
    // Set by `riavvia_app`: once the front has stopped and the `App` is gone, the entry point
    // starts the program again.
    std::atomic<bool> restart_requested{false};

    // The self-update's address and trusted key, from the fixed configuration.
    UpdaterSettings updater;

    // Declared last so that it is destroyed first: its threads are joined while `db` still lives.
    std::unique_ptr<TaskPool> pool;
};

// The managed `Db`; a missing one is a programming error (commands run only after setup).
Db& expect_db(App& app);

// Emits an event when a front listens.
void emit_event(App& app, std::string_view name, const Json& payload);

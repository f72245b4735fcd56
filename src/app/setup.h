// The setup hook: everything that must be ready before the first command is handled.
//
// Owns: the start-up sequence (data folder, seed copy, database, print header, `Db`, menu,
// index-upkeep work, the removal of what an earlier run left half-written).
// Guarantees: (1) on success `app.db` holds the one connection, on an up-to-date file, and the
// index-upkeep work has been handed to `app.pool` (joined before the `Db` is destroyed);
// (2) only the fatal failures are returned: the data folder cannot be made, the database cannot
// be opened or prepared, the menu cannot be built, the work cannot be started; nothing done
// before the failure is undone, and the next start repeats the sequence; (3) an existing
// database file is never replaced, and a half-copied seed never takes its place.
#pragma once

#include <filesystem>

#include "core/app_error.h"

struct App;

// Runs the seventeen steps of start-up on `app`, whose paths are already resolved. Runs once, on
// the main thread, before any command is dispatched.
Status setup_app(App& app);

// Step 3: when `database` does not exist and `seed` is a regular file, copies the seed to a
// temporary file beside `database` and moves it into place without ever replacing a file that
// appeared meanwhile. Every failure is ignored (a temporary file is removed): the caller then
// opens, and so creates, an empty database. True when the seed became the database.
bool copy_seed_database(const std::filesystem::path& seed, const std::filesystem::path& database);

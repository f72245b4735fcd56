// A started back end on a temporary data folder, and calls through the program's command table.
//
// `Backend` runs the real start-up (`setup_app`) on a fresh folder holding the database a first
// start makes, so commands meet the real schema, migrations and SQL functions, and waits for the
// index-upkeep work of start-up, so a test's own lists never race with it. Fixture SQL goes through
// `exec`, which holds the `Db` lock like a command would.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ipc/dispatch.h"
#include "app/setup.h"
#include "core/json.h"
#include "db/connection.h"
#include "db/db.h"
#include "db_test_support.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"

namespace cmdtest {

// The database a first start makes, made once for the whole test process by the real preparation
// and copied into each back end's folder, whose start then opens it as every later start does:
// under the sanitizers a first start took a quarter of a second, a later one a tenth of that.
// It holds no personal list: each back end's start adds its own, with an id of its own.
inline const std::filesystem::path& prepared_database() {
    static const dbtest::TempDir folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path made = folder / "prepared.sqlite";
        {
            auto conn = db::open_and_prepare_database(made);
            if (!conn)
                throw std::runtime_error("preparing the database failed: " +
                                         format_app_error(conn.error()));
            dbtest::exec_or_throw(conn->get(), "DELETE FROM prezzari");
        }  // the last connection's close folds the log into the file
        return made;
    }();
    return file;
}

class Backend {
  public:
    Backend() {
        app.paths.data_dir = dir / "data";
        app.paths.documents_dir = dir / "docs";
        app.paths.resource_dir = dir / "res";
        std::filesystem::create_directories(app.paths.data_dir);
        std::filesystem::copy_file(prepared_database(), app.paths.data_dir / "tarvomelin.sqlite");
        if (Status done = setup_app(app); !done)
            throw std::runtime_error("setup_app failed: " + format_app_error(done.error()));
        // A fresh pool replaces the first, whose destruction lets the start-up work finish.
        app.pool = std::make_unique<TaskPool>(4);
    }

    // The answer of `name` called with `args` (a JSON object text).
    Answer call(std::string_view name, std::string_view args = "{}") {
        const Json parsed = Json::parse(args);
        std::promise<Answer> promise;
        if (!dispatch_command(app, name, parsed,
                              [&](Answer a) { promise.set_value(std::move(a)); }))
            throw std::runtime_error("command not in the table: " + std::string(name));
        return promise.get_future().get();
    }

    // The JSON text of a call that must succeed ("" and a test failure otherwise).
    std::string ok(std::string_view name, std::string_view args = "{}") {
        Answer a = call(name, args);
        EXPECT_TRUE(a.ok) << name << " " << args << " failed: " << a.body;
        return a.ok ? a.body : "";
    }

    // The message of a call that must fail.
    std::string error(std::string_view name, std::string_view args = "{}") {
        Answer a = call(name, args);
        EXPECT_FALSE(a.ok) << name << " " << args << " succeeded: " << a.body;
        return a.ok ? "" : a.body;
    }

    Json ok_json(std::string_view name, std::string_view args = "{}") {
        std::string text = ok(name, args);
        return text.empty() ? Json() : Json::parse(text);
    }

    void exec(const std::string& sql) {
        DbLock lock(*app.db);
        dbtest::exec_or_throw(lock.conn(), sql);
    }
    long long query_int(const std::string& sql) {
        DbLock lock(*app.db);
        return dbtest::query_int(lock.conn(), sql);
    }
    std::optional<std::string> query_text(const std::string& sql) {
        DbLock lock(*app.db);
        return dbtest::query_text(lock.conn(), sql);
    }

    dbtest::TempDir dir;  // declared first: removed after the App has closed the database
    App app;
};

}  // namespace cmdtest

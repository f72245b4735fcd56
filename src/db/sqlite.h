// A thin RAII layer over the SQLite C library.
//
// Owns: `Connection` (one sqlite3*), `Statement` (one sqlite3_stmt*).
// Guarantees: (1) every handle is finalised or closed exactly once, on every exit path;
// (2) every failing call becomes an `AppError` of kind Db carrying SQLite's own message;
// (3) user values reach SQL only as bound parameters (numbered ?1, ?2, ...).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace db {

// The Db-kind error of the connection's last failed call, worded by SQLite.
AppError last_error(sqlite3* conn);

class Connection {
  public:
    Connection() = default;
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    sqlite3* handle_ = nullptr;
};

// Opens `path` read-write (created when missing), URI names on, multi-thread mode (the `Db`
// lock is the only serialisation), extended result codes on.
Result<Connection> open_connection(const std::string& path);

// Runs a batch of statements separated by semicolons.
Status exec(sqlite3* conn, std::string_view sql);

class Statement {
  public:
    Statement() = default;
    Statement(Statement&& other) noexcept
        : stmt_(std::exchange(other.stmt_, nullptr)), bind_error_(other.bind_error_) {}
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    static Result<Statement> prepare(sqlite3* conn, std::string_view sql);

    // Binding, 1-based parameter index. An empty optional binds NULL.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind_null(int index);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind_null(index);
    }

    // Steps once: true when a row is ready, false when done; a failure is the Db error (and
    // any earlier bind failure is reported here).
    Result<bool> step();
    // Runs a statement that returns no rows to completion.
    Status run();
    Status reset();
    // Unbinds every parameter (NULL again) and forgets a refused bind: the statement is ready
    // for values of a new use.
    void clear_bindings();

    sqlite3_stmt* get() const { return stmt_; }
    int column_count() const { return sqlite3_column_count(stmt_); }

  private:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    sqlite3_stmt* stmt_ = nullptr;
    int bind_error_ = SQLITE_OK;
    void note_bind(int rc) {
        if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
    }
};

}  // namespace db

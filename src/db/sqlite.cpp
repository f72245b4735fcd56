/*
 * Wraps SQLite's C handles in owning objects and turns its result codes into Db errors. On a
 * handle from `open_connection`, `exec` runs a whole script, while `Statement::prepare` compiles
 * one statement to bind, step and reset. The bind calls return the statement for chaining, so a
 * failed bind surfaces only at the next `step`.
 */
#include "db/sqlite.h"

#include <utility>

namespace db {

// Call it straight after the failure: a later call on `conn` may replace the message.
AppError last_error(sqlite3* conn) {
    const char* message = conn ? sqlite3_errmsg(conn) : "out of memory";
    return AppError::db(message ? message : "unknown error");
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (handle_) sqlite3_close_v2(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    // With statements still open, close_v2 defers the release until the last is finalized.
    if (handle_) sqlite3_close_v2(handle_);
}

Result<Connection> open_connection(const std::string& path) {
    // The library's allocation statistics take a global lock on every allocation, and nothing
    // here reads them. The setting is accepted only before the library's first use, so it is
    // asked once, on the first open; a refusal leaves the statistics on, which only costs time.
    static const int sin_statistiche = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)sin_statistiche;
    sqlite3* raw = nullptr;
    // NOMUTEX leaves the connection without a lock of its own, so callers must not use it from two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection conn(raw);  // owns the handle even when the open failed
    // The error text is copied before `conn` goes out of scope and closes the handle.
    if (rc != SQLITE_OK) return fail(last_error(raw));
    sqlite3_extended_result_codes(raw, 1);
    return conn;
}

Status exec(sqlite3* conn, std::string_view sql) {
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(conn, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string cause = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return fail(AppError::db(std::move(cause)));
    }
    return {};
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        // A failed bind travels with the statement, so the new owner's `step` still refuses to
        // run.
        bind_error_ = other.bind_error_;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Result<Statement> Statement::prepare(sqlite3* conn, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(conn, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        if (raw) sqlite3_finalize(raw);
        return fail(last_error(conn));
    }
    return Statement(raw);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go at once.
    note_bind(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    note_bind(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    note_bind(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind_null(int index) {
    note_bind(sqlite3_bind_null(stmt_, index));
    return *this;
}

Result<bool> Statement::step() {
    if (bind_error_ != SQLITE_OK) return fail(AppError::db(sqlite3_errstr(bind_error_)));
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(last_error(sqlite3_db_handle(stmt_)));
}

Status Statement::run() {
    // Rows are discarded; the first error ends the loop and is returned.
    while (TRY(step())) {
    }
    return {};
}

Status Statement::reset() {
    // sqlite3_reset repeats the error of a failed last step; bindings stay.
    if (sqlite3_reset(stmt_) != SQLITE_OK) return fail(last_error(sqlite3_db_handle(stmt_)));
    return {};
}

void Statement::clear_bindings() {
    sqlite3_clear_bindings(stmt_);
    // `reset` leaves a bind error standing; this clears it.
    bind_error_ = SQLITE_OK;
}

}  // namespace db

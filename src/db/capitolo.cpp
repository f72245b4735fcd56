/*
 * Gives C++ code and SQL statements the same trimmed key, by having the SQL callback call the C++
 * function.
 */
#include "db/capitolo.h"

#include "db/sqlite.h"
#include "text/white_space.h"

namespace {

void sql_chiave_capitolo(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    // Tested first because `sqlite3_value_text` returns a null pointer both for SQL NULL and when
    // memory runs out.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    if (text == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const std::string_view key = chiave_capitolo(std::string_view(text, size));
    // The key is a view into the argument's buffer, so SQLite must take its own copy.
    sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string_view chiave_capitolo(std::string_view capitolo) {
    return trim_white_space(capitolo);
}

Status register_chiave_capitolo(sqlite3* conn) {
    const int rc =
        sqlite3_create_function_v2(conn, "chiave_capitolo", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, sql_chiave_capitolo, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    return fail(db::last_error(conn));
}

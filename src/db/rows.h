// Reading rows into fields: parameters, the first row of a query, typed column access.
//
// Owns: `Param`, `Row`, `Rows` (the cursor over a bound statement), the typed column getters,
// the tolerant-read helpers and the one-value queries.
// Guarantees: (1) nothing here prepares, caches or finalises a statement: a statement is bound,
// stepped and reset, so the caller can run it again; (2) every function that steps a statement
// resets it before returning, on success and on failure alike (a `Rows` resets when dropped);
// (3) every failure is a Db-kind `AppError` with the fixed texts below; nothing here makes a
// NotFound or an Other error, and nothing is parsed from text or truncated:
//   "Query returned no rows"
//   "Wrong number of parameters passed to query. Got N, needed M"
//   "Invalid column name: NAME"
//   "Invalid column index: POS"
//   "Invalid column type TYPE at index: POS, name: NAME"   (TYPE: Null, Integer, Real, Text, Blob)
//   "Conversion error from type Text at index: POS, CAUSE" (text that is not valid UTF-8)
//   "Integer VALUE out of range at index: POS"             (a small integer outside 0..255)
// (4) a column is found by name with ASCII letters compared without regard to case; the first
// matching result column wins (a cursor keeps the names it walks, see `ColumnNames`).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"

namespace db {

// One bound value: text, 64-bit integer, 64-bit float or NULL (an absent optional binds NULL).
// A text refers to the caller's characters (SQLite copies them when binding), so a `Param` must
// not outlive the text it was made from: build parameters in the call that binds them.
class Param {
  public:
    Param() = default;
    Param(std::nullopt_t) {}
    Param(std::string_view text) : value_(text) {}
    Param(const char* text) : value_(std::string_view(text)) {}
    Param(const std::string& text) : value_(std::string_view(text)) {}
    Param(std::int64_t value) : value_(value) {}
    Param(int value) : value_(static_cast<std::int64_t>(value)) {}
    Param(double value) : value_(value) {}
    template <class T>
    Param(const std::optional<T>& value) {
        if (value) *this = Param(*value);
    }

    // Binds the value at `index` (from 1); SQLite's result code.
    int bind_to(sqlite3_stmt* stmt, int index) const;

  private:
    std::variant<std::monostate, std::string_view, std::int64_t, double> value_;
};

// Binds `params` to ?1, ?2, ... of `stmt`. Fails with SQLite's message when a bind is refused,
// or with the parameter-count error when the statement's parameter count differs from the
// number of values; the statement is then reset and never stepped.
Status bind_params(Statement& stmt, std::span<const Param> params);

// The result column names of a running statement, ASCII lower-cased, in column order. A cursor
// reads them once: a bill of thousands of rows would otherwise ask SQLite for every name of
// every field of every row.
using ColumnNames = std::vector<std::string>;

// The current row of a stepped statement: valid until the statement is stepped again or reset.
class Row {
  public:
    explicit Row(sqlite3_stmt* stmt, const ColumnNames* names = nullptr)
        : stmt_(stmt), names_(names) {}
    sqlite3_stmt* stmt() const { return stmt_; }
    int column_count() const { return sqlite3_column_count(stmt_); }
    // The cursor's lower-cased column names, or null for a row made without a cursor.
    const ColumnNames* names() const { return names_; }

  private:
    sqlite3_stmt* stmt_;
    const ColumnNames* names_;
};

// A cursor over a bound statement, before its first row. The statement is reset when the
// cursor is dropped. Move-only; a row it gives is valid until the next step.
class Rows {
  public:
    explicit Rows(Statement& stmt) : stmt_(&stmt) {}
    Rows(Rows&& other) noexcept
        : stmt_(std::exchange(other.stmt_, nullptr)), names_(std::move(other.names_)) {}
    Rows& operator=(Rows&&) = delete;
    Rows(const Rows&) = delete;
    ~Rows();

    // Steps once: the next row, none at the end, or SQLite's error.
    Result<std::optional<Row>> next();

  private:
    Statement* stmt_;
    // Read at the first row, once SQLite has settled the statement's result columns.
    std::optional<ColumnNames> names_;
};

// Binds one (two) parameters and returns the cursor over the statement's rows.
Result<Rows> bind_one_param(Statement& stmt, const Param& p1);
Result<Rows> bind_two_params(Statement& stmt, const Param& p1, const Param& p2);
// Binds any number of parameters (the list queries that take a variable list).
Result<Rows> bind_params_rows(Statement& stmt, std::span<const Param> params);

// Position of the first result column whose name matches `name` (ASCII case-insensitive), or
// the column-name error.
Result<int> column_index(const Row& row, std::string_view name);

// Typed column access. By position: a position outside the result is the column-index error.
// The kinds: text and optional text accept TEXT (valid UTF-8); integers accept INTEGER; numbers
// accept REAL and INTEGER (converted to the nearest double); a flag accepts INTEGER (true for
// any value other than 0); a small integer accepts INTEGER from 0 to 255. NULL is accepted only
// by the optional kinds, as none. Any other storage type is the column-type error.
Result<std::string> get_text(const Row& row, int pos);
Result<std::optional<std::string>> get_opt_text(const Row& row, int pos);
Result<std::int64_t> get_i64(const Row& row, int pos);
Result<std::optional<std::int64_t>> get_opt_i64(const Row& row, int pos);
Result<double> get_f64(const Row& row, int pos);
Result<std::optional<double>> get_opt_f64(const Row& row, int pos);
Result<bool> get_flag(const Row& row, int pos);
Result<std::optional<std::uint8_t>> get_opt_u8(const Row& row, int pos);

Result<std::string> get_text_by_name(const Row& row, std::string_view name);
Result<std::optional<std::string>> get_opt_text_by_name(const Row& row, std::string_view name);
Result<std::int64_t> get_i64_by_name(const Row& row, std::string_view name);
Result<std::optional<std::int64_t>> get_opt_i64_by_name(const Row& row, std::string_view name);
Result<double> get_f64_by_name(const Row& row, std::string_view name);
Result<std::optional<double>> get_opt_f64_by_name(const Row& row, std::string_view name);
Result<bool> get_flag_by_name(const Row& row, std::string_view name);
Result<std::optional<std::uint8_t>> get_opt_u8_by_name(const Row& row, std::string_view name);

// A tolerant read: the value read, or `fallback` when the read failed (the error is dropped).
// Used only for the columns that migrations add, whose absence in an older file is expected.
template <class T>
T or_default(Result<T> read, T fallback) {
    return read ? std::move(*read) : std::move(fallback);
}

// The tolerant optional text: the value read, or `fallback` (always none in practice).
std::optional<std::string> column_or_default(Result<std::optional<std::string>> read,
                                             std::optional<std::string> fallback);

// Runs `stmt` with `params`, maps its first row with `map` and resets the statement. No row is
// the no-row error; rows after the first are never read.
template <class Map>
auto query_first(Statement& stmt, std::span<const Param> params, Map&& map)
    -> decltype(map(std::declval<const Row&>())) {
    Rows rows = TRY(bind_params_rows(stmt, params));
    std::optional<Row> row = TRY(rows.next());
    if (!row) return fail(AppError::db("Query returned no rows"));
    return map(*row);
}

template <class Map>
auto query_first(Statement& stmt, std::initializer_list<Param> params, Map&& map) {
    return query_first(stmt, std::span<const Param>(params.begin(), params.size()),
                       std::forward<Map>(map));
}

// Maps every remaining row of `rows` with `read` and appends it to `out`, in row order. The first
// failure (of a step or of `read`) ends the reading with its error.
template <class Record, class Read>
Status collect_rows_into(Rows& rows, std::vector<Record>& out, Read&& read) {
    while (std::optional<Row> row = TRY(rows.next())) out.push_back(TRY(read(*row)));
    return {};
}

// The records of every remaining row of `rows`, mapped with `read`; the first failure ends the
// reading with its error and no partial list is returned.
template <class Read>
auto collect_rows(Rows& rows, Read&& read)
    -> Result<std::vector<typename decltype(read(std::declval<const Row&>()))::value_type>> {
    std::vector<typename decltype(read(std::declval<const Row&>()))::value_type> out;
    TRY(collect_rows_into(rows, out, read));
    return out;
}

// Runs `stmt` with `params` and maps every row with `read`, in row order, resetting the
// statement. The first failure (of a step or of `read`) ends the reading with its error; no
// partial list is returned. This is how every list query is read.
template <class Read>
auto query_all(Statement& stmt, std::span<const Param> params, Read&& read)
    -> decltype(collect_rows(std::declval<Rows&>(), read)) {
    Rows rows = TRY(bind_params_rows(stmt, params));
    return collect_rows(rows, read);
}

template <class Read>
auto query_all(Statement& stmt, std::initializer_list<Param> params, Read&& read) {
    return query_all(stmt, std::span<const Param>(params.begin(), params.size()),
                     std::forward<Read>(read));
}

// The same over a statement prepared here from `sql` (a query run once per command).
template <class Read>
auto query_all(sqlite3* conn, std::string_view sql, std::initializer_list<Param> params,
               Read&& read) -> decltype(query_all(std::declval<Statement&>(), params, read)) {
    Statement stmt = TRY(Statement::prepare(conn, sql));
    return query_all(stmt, params, std::forward<Read>(read));
}

// Runs a statement that returns no rows (INSERT, UPDATE, DELETE) prepared here from `sql` with
// `params`, and answers the number of rows it changed.
Result<int> execute(sqlite3* conn, std::string_view sql, std::initializer_list<Param> params);

// One-value queries: column 0 (and 1, 2) of the first row of `stmt`, with the parameters given.
// A none answer means the row exists and its column is NULL, never that there is no row.
Result<std::string> query_text_no_params(Statement& stmt);
Result<std::int64_t> query_int_no_params(Statement& stmt);
Result<std::string> query_text(Statement& stmt, const Param& p1);
Result<std::optional<std::string>> query_opt_text(Statement& stmt, const Param& p1);
Result<std::optional<std::int64_t>> query_opt_int(Statement& stmt, const Param& p1);
Result<std::int64_t> query_int_two_params(Statement& stmt, const Param& p1, const Param& p2);
Result<std::pair<std::string, std::int64_t>> query_text_int(Statement& stmt, const Param& p1,
                                                            const Param& p2, const Param& p3);
Result<std::tuple<std::string, std::int64_t, std::optional<std::string>>> query_text_int_opt_text(
    Statement& stmt, const Param& p1, const Param& p2);
// Column 0 as a number rounded to cents (exact decimal rounding, ties away from zero).
Result<double> query_importo(Statement& stmt, const Param& p1);
Result<double> query_importo_two_params(Statement& stmt, const Param& p1, const Param& p2);

// `query_template` with its first "{}" replaced by `columns`: how the queries of the readers by
// position are written ("SELECT {} FROM subappalti WHERE id=?1").
std::string with_columns(std::string_view query_template, std::string_view columns);

}  // namespace db

/*
 * Turns SQLite result rows into typed values, and typed values into bound parameters. A query
 * passes through a fixed sequence: the statement is reset, parameters are bound, a cursor steps
 * it, and getters read the current row. Each positional getter checks the position, then the
 * storage type, and only then reads the value, because SQLite would otherwise convert a mismatched
 * value silently. Getters by name resolve the name to a position and hand over to the positional
 * ones. Statement and cursor share one SQLite handle, so values are copied out of a row before the
 * cursor goes away and resets it.
 */
#include "db/rows.h"

#include <string>

#include "importi/importi.h"
#include "text/utf8.h"

namespace db {

namespace {

AppError db_error(std::string text) {
    return AppError::db(std::move(text));
}

// SQLite has five storage classes, so the default branch stands for SQLITE_NULL.
std::string_view storage_type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

// Expects a position that has already passed check_position. A NULL in the third column, named
// note, reads "Invalid column type Null at index: 2, name: note".
AppError type_error(const Row& row, int pos, int type) {
    const char* name = sqlite3_column_name(row.stmt(), pos);
    return db_error("Invalid column type " + std::string(storage_type_name(type)) +
                    " at index: " + std::to_string(pos) + ", name: " + (name ? name : ""));
}

Status check_position(const Row& row, int pos) {
    // With 3 result columns, positions 0 to 2 pass, while -1 and 3 fail. The getters need this
    // before they touch the column, because SQLite leaves the result of an out-of-range position
    // undefined.
    if (pos < 0 || pos >= row.column_count())
        return fail(db_error("Invalid column index: " + std::to_string(pos)));
    return {};
}

// The TEXT value at `pos`, whose storage type the caller has checked.
Result<std::string> text_value(const Row& row, int pos) {
    // The text is asked for before its size: sqlite3_column_text may convert the stored value to
    // UTF-8, and the byte count has to describe the converted form.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.stmt(), pos));
    const int size = sqlite3_column_bytes(row.stmt(), pos);
    // A null pointer becomes an empty view, so neither the UTF-8 check nor the copy below
    // dereferences it. The explicit size keeps any NUL characters inside the text.
    std::string_view bytes(data ? data : "", data ? static_cast<std::size_t>(size) : 0);
    if (const std::optional<Utf8Fault> fault = first_utf8_fault(bytes)) {
        // Worded as a UTF-8 decoder describes the fault: a sequence cut short by the end of the
        // text is "incomplete"; any other names the length of the broken sequence.
        const std::string at = " from index " + std::to_string(fault->index);
        // A fault with index 4 and length 0 gives "incomplete utf-8 byte sequence from index 4";
        // one with index 2 and length 1 gives "invalid utf-8 sequence of 1 bytes from index 2".
        const std::string cause =
            fault->length == 0
                ? "incomplete utf-8 byte sequence" + at
                : "invalid utf-8 sequence of " + std::to_string(fault->length) + " bytes" + at;
        return fail(db_error("Conversion error from type Text at index: " + std::to_string(pos) +
                             ", " + cause));
    }
    // Copied because SQLite's buffer lasts only until the statement is stepped or reset, or the
    // column is converted.
    return std::string(bytes);
}

// Folds A to Z only and ignores the locale. Bytes of multi-byte UTF-8 characters fall outside that
// range and pass through unchanged, so folding keeps the length and cannot break a character.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// `lowered` is already lower-case; only `name` needs folding.
bool matches_lowered(std::string_view lowered, std::string_view name) {
    // Folding keeps the length, so different sizes cannot match. This also keeps lowered[i] in
    // range in the loop below.
    if (lowered.size() != name.size()) return false;
    if (lowered == name) return true;  // the readers ask in lower case
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lowered[i] != ascii_lower(name[i])) return false;
    return true;
}

// The return type is whatever `get` returns, so one template serves all the getters by name. A
// name that matches no column leaves through TRY with the column-name error, and `get` is not
// called.
template <class Get>
auto by_name(const Row& row, std::string_view name, Get get) -> decltype(get(row, 0)) {
    const int pos = TRY(column_index(row, name));
    return get(row, pos);
}

}  // namespace

// std::visit picks the overload for the alternative held. A default-made Param holds
// std::monostate and therefore binds NULL.
int Param::bind_to(sqlite3_stmt* stmt, int index) const {
    struct Binder {
        sqlite3_stmt* stmt;
        int index;
        int operator()(std::monostate) const { return sqlite3_bind_null(stmt, index); }
        int operator()(std::string_view text) const {
            // SQLITE_TRANSIENT makes SQLite copy the characters during the call, so the viewed
            // text may go away once binding is done. The length is passed explicitly because a
            // string_view need not end in NUL.
            return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(stmt, index, v); }
        int operator()(double v) const { return sqlite3_bind_double(stmt, index, v); }
    };
    return std::visit(Binder{stmt, index}, value_);
}

Status bind_params(Statement& stmt, std::span<const Param> params) {
    sqlite3_stmt* raw = stmt.get();
    // SQLite answers the highest parameter number, not the number of places where parameters
    // appear: "a=?1 OR b=?1" needs one value, and a statement using only ?2 needs two.
    const int needed = sqlite3_bind_parameter_count(raw);
    const int given = static_cast<int>(params.size());
    // Bind what the statement can take first: a refused bind is reported as SQLite words it,
    // before the count is compared.
    for (int i = 0; i < given && i < needed; ++i) {
        // SQLite numbers parameters from 1, so params[0] goes to ?1. With 3 values for 2
        // parameters the loop binds two and stops, and the count check then reports "Got 3, needed
        // 2".
        if (params[static_cast<std::size_t>(i)].bind_to(raw, i + 1) != SQLITE_OK) {
            // The message is taken before the reset, since a later call on the same connection may
            // replace it.
            AppError error = last_error(sqlite3_db_handle(raw));
            sqlite3_reset(raw);
            return fail(std::move(error));
        }
    }
    // A reset does not clear bindings, so a statement given too few values would run with whatever
    // an earlier run left in the remaining parameters, or with NULL. Refusing here prevents that.
    if (given != needed) {
        sqlite3_reset(raw);
        return fail(db_error("Wrong number of parameters passed to query. Got " +
                             std::to_string(given) + ", needed " + std::to_string(needed)));
    }
    return {};
}

// Prepares, binds and runs in that order; the first failure returns its error and skips the rest.
// The statement is local, so the SQL is compiled again on each call.
Result<int> execute(sqlite3* conn, std::string_view sql, std::initializer_list<Param> params) {
    Statement stmt = TRY(Statement::prepare(conn, sql));
    TRY(bind_params(stmt, std::span<const Param>(params.begin(), params.size())));
    TRY(stmt.run());
    // Read straight after the run, because the counter belongs to the connection and the next
    // INSERT, UPDATE or DELETE replaces it. Rows removed by ON DELETE CASCADE are not counted:
    // deleting one project together with its computi answers 1. An UPDATE that matches nothing
    // answers 0.
    return sqlite3_changes(conn);
}

// A moved-from cursor holds null and must skip the reset, or it would rewind the statement that
// the new cursor is reading. The cursor only points to the statement, which therefore has to
// outlive it.
Rows::~Rows() {
    if (stmt_) sqlite3_reset(stmt_->get());
}

Result<std::optional<Row>> Rows::next() {
    const bool has_row = TRY(stmt_->step());
    if (!has_row) return std::optional<Row>();
    // Filled at the first row and kept for the later ones. A query that returns no rows does not
    // pay for reading the names.
    if (!names_) {
        sqlite3_stmt* raw = stmt_->get();
        const int count = sqlite3_column_count(raw);
        names_.emplace();
        names_->reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(raw, i);
            // A missing name is stored as an empty string rather than skipped, so that an entry's
            // place in the list stays equal to its column position, which column_index relies on.
            names_->push_back(ascii_lower(name ? name : ""));
        }
    }
    // The row points at the names stored inside this cursor. It must not be used after the cursor
    // is moved or dropped, even if the statement itself still exists.
    return std::optional<Row>(Row(stmt_->get(), &*names_));
}

// Resetting comes before binding because SQLite refuses to bind to a statement that is in the
// middle of a run. The result of the reset is ignored: it would only repeat an error from the
// previous run.
Result<Rows> bind_params_rows(Statement& stmt, std::span<const Param> params) {
    // Start from a clean statement: a caller may reuse one that a dropped cursor left mid-way.
    sqlite3_reset(stmt.get());
    TRY(bind_params(stmt, params));
    return Rows(stmt);
}

// The array is local, which is enough: the values are bound before this returns, and the cursor
// keeps no reference to them.
Result<Rows> bind_one_param(Statement& stmt, const Param& p1) {
    const Param params[] = {p1};
    return bind_params_rows(stmt, params);
}

Result<Rows> bind_two_params(Statement& stmt, const Param& p1, const Param& p2) {
    const Param params[] = {p1, p2};
    return bind_params_rows(stmt, params);
}

// Both branches give the first matching position; the cached names only save asking SQLite and
// folding again. In a join that returns two columns named id, the name finds the left one, so the
// other needs an alias or a read by position.
Result<int> column_index(const Row& row, std::string_view name) {
    if (const ColumnNames* names = row.names()) {
        for (std::size_t i = 0; i < names->size(); ++i)
            if (matches_lowered((*names)[i], name)) return static_cast<int>(i);
    } else {
        const int count = row.column_count();
        for (int i = 0; i < count; ++i) {
            const char* column = sqlite3_column_name(row.stmt(), i);
            // A column for which SQLite returns no name is passed over, and the search goes on
            // with the next.
            if (column && matches_lowered(ascii_lower(column), name)) return i;
        }
    }
    return fail(db_error("Invalid column name: " + std::string(name)));
}

// The type is read before the text, since SQLite's type answer is no longer defined once a value
// has been converted. Without the check, the integer 12 would come back as the text "12".
Result<std::string> get_text(const Row& row, int pos) {
    TRY(check_position(row, pos));
    const int type = sqlite3_column_type(row.stmt(), pos);
    if (type != SQLITE_TEXT) return fail(type_error(row, pos, type));
    return text_value(row, pos);
}

Result<std::optional<std::string>> get_opt_text(const Row& row, int pos) {
    TRY(check_position(row, pos));
    const int type = sqlite3_column_type(row.stmt(), pos);
    // NULL is settled before the TEXT test, which would otherwise report it as a type error.
    if (type == SQLITE_NULL) return std::optional<std::string>();
    if (type != SQLITE_TEXT) return fail(type_error(row, pos, type));
    return std::optional<std::string>(TRY(text_value(row, pos)));
}

// SQLite's own conversion would turn the text "12abc" into 12 and NULL into 0, so anything but
// INTEGER is refused before the value is read.
Result<std::int64_t> get_i64(const Row& row, int pos) {
    TRY(check_position(row, pos));
    const int type = sqlite3_column_type(row.stmt(), pos);
    if (type != SQLITE_INTEGER) return fail(type_error(row, pos, type));
    return static_cast<std::int64_t>(sqlite3_column_int64(row.stmt(), pos));
}

Result<std::optional<std::int64_t>> get_opt_i64(const Row& row, int pos) {
    TRY(check_position(row, pos));
    const int type = sqlite3_column_type(row.stmt(), pos);
    if (type == SQLITE_NULL) return std::optional<std::int64_t>();
    // NULL has already been answered as none, so what fails here is a real, text or blob value.
    if (type != SQLITE_INTEGER) return fail(type_error(row, pos, type));
    return std::optional<std::int64_t>(sqlite3_column_int64(row.stmt(), pos));
}

Result<double> get_f64(const Row& row, int pos) {
    TRY(check_position(row, pos));
    const int type = sqlite3_column_type(row.stmt(), pos);
    if (type == SQLITE_FLOAT) return sqlite3_column_double(row.stmt(), pos);
    // An expression or a column without REAL affinity can give a whole number as INTEGER, so that
    // is accepted too. Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes
    // 9007199254740992.
    if (type == SQLITE_INTEGER)
        return static_cast<double>(
            static_cast<std::int64_t>(sqlite3_column_int64(row.stmt(), pos)));
    return fail(type_error(row, pos, type));
}

// Only NULL is handled here; get_f64 decides on everything else, so both getters accept the same
// numbers and report the same errors.
Result<std::optional<double>> get_opt_f64(const Row& row, int pos) {
    TRY(check_position(row, pos));
    if (sqlite3_column_type(row.stmt(), pos) == SQLITE_NULL) return std::optional<double>();
    return std::optional<double>(TRY(get_f64(row, pos)));
}

// Both 1 and -1 read as true and 0 as false. NULL is an error from get_i64, not false.
Result<bool> get_flag(const Row& row, int pos) {
    return TRY(get_i64(row, pos)) != 0;
}

Result<std::optional<std::uint8_t>> get_opt_u8(const Row& row, int pos) {
    const std::optional<std::int64_t> value = TRY(get_opt_i64(row, pos));
    if (!value) return std::optional<std::uint8_t>();
    // Checked on the 64-bit value, before narrowing: the cast alone would turn 256 into 0 and -1
    // into 255.
    if (*value < 0 || *value > 255)
        return fail(db_error("Integer " + std::to_string(*value) +
                             " out of range at index: " + std::to_string(pos)));
    return std::optional<std::uint8_t>(static_cast<std::uint8_t>(*value));
}

// A type error from a read by name still carries the position that was found, because the
// positional getter builds the message. The same holds for the other getters by name below.
Result<std::string> get_text_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_text(r, pos); });
}
Result<std::optional<std::string>> get_opt_text_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_opt_text(r, pos); });
}
Result<std::int64_t> get_i64_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_i64(r, pos); });
}
Result<std::optional<std::int64_t>> get_opt_i64_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_opt_i64(r, pos); });
}
Result<double> get_f64_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_f64(r, pos); });
}
Result<std::optional<double>> get_opt_f64_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_opt_f64(r, pos); });
}
Result<bool> get_flag_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_flag(r, pos); });
}
Result<std::optional<std::uint8_t>> get_opt_u8_by_name(const Row& row, std::string_view name) {
    return by_name(row, name, [](const Row& r, int pos) { return get_opt_u8(r, pos); });
}

// The fallback replaces every failed read, a wrong storage type as well as a missing column. A
// NULL that was read successfully is a value here: the answer is none, not the fallback.
std::optional<std::string> column_or_default(Result<std::optional<std::string>> read,
                                             std::optional<std::string> fallback) {
    return read ? std::move(*read) : std::move(fallback);
}

// Passes no values, so a statement that has parameters fails with the count error. The getter
// copies the text before query_first drops its cursor and resets the statement.
Result<std::string> query_text_no_params(Statement& stmt) {
    return query_first(stmt, {}, [](const Row& row) { return get_text(row, 0); });
}

Result<std::int64_t> query_int_no_params(Statement& stmt) {
    return query_first(stmt, {}, [](const Row& row) { return get_i64(row, 0); });
}

Result<std::string> query_text(Statement& stmt, const Param& p1) {
    return query_first(stmt, {p1}, [](const Row& row) { return get_text(row, 0); });
}

Result<std::optional<std::string>> query_opt_text(Statement& stmt, const Param& p1) {
    return query_first(stmt, {p1}, [](const Row& row) { return get_opt_text(row, 0); });
}

// An absent row is still the no-row error; none comes only from a NULL in column 0.
Result<std::optional<std::int64_t>> query_opt_int(Statement& stmt, const Param& p1) {
    return query_first(stmt, {p1}, [](const Row& row) { return get_opt_i64(row, 0); });
}

Result<std::int64_t> query_int_two_params(Statement& stmt, const Param& p1, const Param& p2) {
    return query_first(stmt, {p1, p2}, [](const Row& row) { return get_i64(row, 0); });
}

// Columns are read from left to right and the first failure is the one returned, so a bad column 0
// hides a bad column 1. The SELECT must list the text first and the integer second.
Result<std::pair<std::string, std::int64_t>> query_text_int(Statement& stmt, const Param& p1,
                                                            const Param& p2, const Param& p3) {
    return query_first(stmt, {p1, p2, p3},
                       [](const Row& row) -> Result<std::pair<std::string, std::int64_t>> {
                           std::string text = TRY(get_text(row, 0));
                           const std::int64_t value = TRY(get_i64(row, 1));
                           return std::pair{std::move(text), value};
                       });
}

Result<std::tuple<std::string, std::int64_t, std::optional<std::string>>> query_text_int_opt_text(
    Statement& stmt, const Param& p1, const Param& p2) {
    using Answer = std::tuple<std::string, std::int64_t, std::optional<std::string>>;
    return query_first(stmt, {p1, p2}, [](const Row& row) -> Result<Answer> {
        std::string text = TRY(get_text(row, 0));
        const std::int64_t value = TRY(get_i64(row, 1));
        // Only column 2 may be NULL; a NULL in column 0 or 1 fails the whole query.
        std::optional<std::string> extra = TRY(get_opt_text(row, 2));
        return Answer{std::move(text), value, std::move(extra)};
    });
}

// Rounding happens once, on the value the query returns: 12.346 becomes 12.35. A SUM over no rows
// gives NULL, which get_f64 refuses, so such a query has to supply its own zero, for instance with
// COALESCE.
Result<double> query_importo(Statement& stmt, const Param& p1) {
    return query_first(stmt, {p1}, [](const Row& row) -> Result<double> {
        return round_importo(TRY(get_f64(row, 0)), 2);
    });
}

Result<double> query_importo_two_params(Statement& stmt, const Param& p1, const Param& p2) {
    return query_first(stmt, {p1, p2}, [](const Row& row) -> Result<double> {
        return round_importo(TRY(get_f64(row, 0)), 2);
    });
}

// With the columns "id, note", "SELECT {} FROM subappalti WHERE id=?1" becomes "SELECT id, note
// FROM subappalti WHERE id=?1". The columns are inserted as SQL text, neither quoted nor bound,
// and their order fixes the positions the getters read.
std::string with_columns(std::string_view query_template, std::string_view columns) {
    std::string out(query_template);
    const std::size_t at = out.find("{}");
    // The 2 is the length of "{}". Later markers stay as they are, and a template without one is
    // returned unchanged.
    if (at != std::string::npos) out.replace(at, 2, columns);
    return out;
}

}  // namespace db

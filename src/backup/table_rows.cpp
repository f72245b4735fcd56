/*
 * Moves table rows between SQLite and JSON and judges whether a value fits its column. On the way
 * out, for_each_table_row walks a table, hands each row to a visitor with its columns sorted by
 * name, and append_row_json turns such a row into text. On the way in, check_row_fits compares a
 * JSON row with the shape read by table_shape, and insert_json_row rewrites ids and writes the
 * row. The insert does not run the check itself: json_to_sql_value turns what it cannot convert
 * into NULL, so the check has to come first if faults are to be reported. Rows read from the
 * database pass the same column rule through check_stored_row.
 */
#include "backup/table_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include "backup/allegati_files.h"
#include "db/sqlite.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace {

// A table name cannot be a bound parameter in SELECT or INSERT, so it is pasted into the SQL text;
// this test limits it to lower-case ASCII letters, digits and underscores. An empty name is
// refused, and so is one with an upper-case letter.
bool is_plain_identifier(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Doubles each quote inside the name, as SQL asks: a"b becomes "a""b". Quoting also lets a column
// bear the name of an SQL keyword.
std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

Result<std::set<std::string>> table_columns(sqlite3* conn, std::string_view table) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT name FROM pragma_table_info(?1)"));
    stmt.bind(1, table);
    std::set<std::string> names;
    while (TRY(stmt.step())) {
        const auto* text = sqlite3_column_text(stmt.get(), 0);
        if (text) names.emplace(reinterpret_cast<const char*>(text));
    }
    return names;
}

}  // namespace

// `index` counts from 1, as SQLite does, and the result is SQLite's own code, left to the caller
// to test. SQLITE_TRANSIENT makes SQLite copy texts and blobs, so `value` need not outlive the
// call. Text goes with its explicit length, not up to the first NUL.
int bind_sql_value(sqlite3_stmt* stmt, int index, const SqlValue& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return sqlite3_bind_null(stmt, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(stmt, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(stmt, index, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
            } else {
                // An empty blob stays an empty blob: binding a null pointer would store NULL.
                if (v.bytes.empty()) return sqlite3_bind_zeroblob(stmt, index, 0);
                return sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(),
                                           SQLITE_TRANSIENT);
            }
        },
        value);
}

// For table t and columns id, nome the result is INSERT INTO t ("id","nome") VALUES (?1,?2):
// marker ?N belongs to columns[N-1]. The table name goes in unquoted, so the caller must have
// checked it, and at least one column is needed because SQLite does not accept an empty list.
std::string insert_row_sql(std::string_view table, std::span<const std::string_view> columns) {
    std::string names, markers;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            names += ',';
            markers += ',';
        }
        names += quote_identifier(columns[i]);
        markers += "?" + std::to_string(i + 1);
    }
    return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + markers + ")";
}

// Tells which columns have their text replaced through the IdMap on insert. `project_id`
// qualifies, `id_project` does not, and `voce_prezzo_id` is left out by name, so its value is
// written as it stands.
bool is_id_column(std::string_view name) {
    if (name == "id") return true;
    return name.size() >= 3 && name.ends_with("_id") && name != "voce_prezzo_id";
}

// Reads the columns in the table's own order, then adds the foreign keys. The type is upper-cased
// here because value_fault compares it with upper-case names.
Result<std::vector<ColumnShape>> table_shape(sqlite3* conn, std::string_view table) {
    db::Statement info =
        TRY(db::Statement::prepare(conn,
                                   "SELECT name, upper(type), \"notnull\", pk, dflt_value IS NULL "
                                   "FROM pragma_table_info(?1)"));
    info.bind(1, table);
    std::vector<ColumnShape> columns;
    while (TRY(info.step())) {
        ColumnShape column;
        const auto* name = sqlite3_column_text(info.get(), 0);
        const auto* type = sqlite3_column_text(info.get(), 1);
        column.name = name ? reinterpret_cast<const char*>(name) : "";
        column.type = type ? reinterpret_cast<const char*>(type) : "";
        // A primary key counts as not nullable even when it is not declared NOT NULL, which is
        // stricter than SQLite is for some keys.
        column.nullable =
            sqlite3_column_int(info.get(), 2) == 0 && sqlite3_column_int(info.get(), 3) == 0;
        // Field 4 is the expression `dflt_value IS NULL`, so 1 means there is no default. A column
        // declared NOT NULL DEFAULT 0 is thus neither nullable nor required: a row may leave it
        // out but may not give it null. A primary key without NOT NULL is not required either.
        column.required =
            sqlite3_column_int(info.get(), 2) != 0 && sqlite3_column_int(info.get(), 4) != 0;
        columns.push_back(std::move(column));
    }
    // "from" and "table" are SQL keywords, hence the quotes. A key over several columns gives one
    // row for each of them, and if a column is in more than one key the last one read stays.
    db::Statement keys = TRY(db::Statement::prepare(
        conn, "SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?1)"));
    keys.bind(1, table);
    while (TRY(keys.step())) {
        const auto* from = sqlite3_column_text(keys.get(), 0);
        const auto* target = sqlite3_column_text(keys.get(), 1);
        if (!from || !target) continue;
        for (ColumnShape& column : columns)
            if (column.name == reinterpret_cast<const char*>(from))
                column.references = reinterpret_cast<const char*>(target);
    }
    return columns;
}

// `index` counts from 0 and the message from 1: index 0 is told as "riga 1". `prefix` is put
// before the text unchanged.
AppError column_fault(std::string_view prefix, std::string_view table, std::string_view column,
                      std::size_t index, const std::string& why) {
    return AppError::other(std::string(prefix) + "tabella " + std::string(table) + ", colonna " +
                           std::string(column) + ", riga " + std::to_string(index + 1) + ": " +
                           why);
}

AppError not_rows_fault(std::string_view prefix, std::string_view table) {
    return AppError::other(std::string(prefix) + "tabella " + std::string(table) +
                           ": non è un elenco di righe");
}

// The result runs parallel to `shape`: entry i is the rule of shape[i], so the two can be walked
// with one index and the rules looked up once per table instead of once per row.
std::vector<const RegolaCampo*> regole_colonne(std::string_view table,
                                               std::span<const ColumnShape> shape) {
    std::vector<const RegolaCampo*> regole;
    regole.reserve(shape.size());
    for (const ColumnShape& column : shape) regole.push_back(regola_colonna(table, column.name));
    return regole;
}

// An empty result means the rule accepts the value. Otherwise `record` tells the caller how much
// to drop: true for the whole record, false for this field alone, and the message ends
// accordingly.
std::optional<CampoRifiutato> campo_rifiutato(const RegolaCampo& regola, std::string_view table,
                                              std::string_view column, std::size_t index,
                                              const Json& value) {
    std::optional<std::string> perche = rifiuto_da_archivio(regola, value);
    if (!perche) return std::nullopt;
    CampoRifiutato out;
    out.record = regola.archivio == Archivio::RifiutaRecord;
    out.avviso = avviso_campo_rifiutato(table, column, index, *perche, out.record);
    return out;
}

// With table "sal", column "numero" and index 2 the text begins "tabella sal, campo numero, riga
// 3: ". `record` must match what the caller really does with the row, since the ending states it
// as done.
std::string avviso_campo_rifiutato(std::string_view table, std::string_view column,
                                   std::size_t index, std::string_view perche, bool record) {
    return "tabella " + std::string(table) + ", campo " + std::string(column) + ", riga " +
           std::to_string(index + 1) + ": " + std::string(perche) +
           (record ? "; il record non è stato ripreso" : "; il campo è rimasto vuoto");
}

std::string avviso_record_dipendente(std::string_view table, std::size_t index) {
    return "tabella " + std::string(table) + ", riga " + std::to_string(index + 1) +
           ": appartiene a un record non ripreso";
}

// Stops at the first fault, in the order of `shape`. Keys of the row that the table lacks are not
// looked at, which agrees with insert_row leaving them out.
Status check_row_fits(std::span<const ColumnShape> shape, std::string_view table, std::size_t index,
                      const Json& row, std::string_view prefix) {
    if (!row.is_object())
        return fail(AppError::other(std::string(prefix) + "tabella " + std::string(table) +
                                    ", riga " + std::to_string(index + 1) + ": non è un oggetto"));
    for (const ColumnShape& column : shape) {
        // A missing key and an explicit null are different cases: the first takes the column's
        // default, the second is judged as a value. For a NOT NULL DEFAULT 0 column the missing
        // key passes and the null is refused.
        auto it = row.find(column.name);
        if (it == row.end()) {
            // A column without a default that the database would fill with a null it refuses.
            if (column.required)
                return fail(column_fault(prefix, table, column.name, index,
                                         "valore mancante, non ammesso"));
            continue;  // the column's default
        }
        if (auto fault = column_value_fault(column, *it))
            return fail(column_fault(prefix, table, column.name, index, *fault));
    }
    return {};
}

namespace {

// A value as the rule of `column_value_fault` sees it: what it is and the little it weighs, so
// that a value read from a file and one about to be written into a file are judged alike.
struct ValueSeen {
    // The starting kind is null, and both functions that fill this struct rely on it by returning
    // early or falling through for a null.
    enum Kind { kNull, kBoolean, kInteger, kNumber, kText, kBlob, kOther } kind = kNull;
    bool fits_int64 = true;  // an integer within signed 64 bits
    double magnitude = 0;    // the absolute value of a number
    bool has_nul = false;    // a text holding U+0000
};

// Returns the reason for a refusal, or nothing if the value fits. Null is settled first, then a
// NUL character in a text, whatever the column's type, and only then the type itself. A declared
// type other than the four named ones, such as VARCHAR(20), reaches the last branch, which takes
// any boolean, number or text without a limit on size.
std::optional<std::string> value_fault(const ColumnShape& column, const ValueSeen& value) {
    // The limit is inclusive: 1e15 passes. It lies below 2^53, about 9.007e15, so an integer
    // within it is held exactly by the double in `magnitude`.
    constexpr double kLargest = 1e15;
    using K = ValueSeen::Kind;
    if (value.kind == K::kNull) {
        if (column.nullable) return std::nullopt;
        return "valore nullo non ammesso";
    }
    if (value.kind == K::kText && value.has_nul) return std::string(kNulCharacterFault);
    if (column.type == "TEXT") {
        if (value.kind != K::kText) return "atteso un testo";
    } else if (column.type == "INTEGER") {
        // A boolean fits an INTEGER column because json_to_sql_value stores it as 0 or 1; in a
        // REAL or TEXT column it is refused.
        if (value.kind == K::kBoolean) return std::nullopt;
        // A number written with a fraction, even 3.0, is not an integer here. An unsigned value of
        // 2^63 gets this message, while 2^62 fits 64 bits and is refused by the limit below.
        if (value.kind != K::kInteger || !value.fits_int64) return "atteso un numero intero";
        if (value.magnitude > kLargest) return "numero fuori dai limiti";
    } else if (column.type == "REAL") {
        if (value.kind != K::kInteger && value.kind != K::kNumber) return "atteso un numero";
        // The comparison is negated so that a NaN, which compares false with everything, is
        // refused too.
        if (!(value.magnitude <= kLargest)) return "numero fuori dai limiti";
    } else if (column.type == "BLOB") {
        if (value.kind != K::kBlob) return "atteso un blob (Base64)";
    } else if (value.kind == K::kBlob || value.kind == K::kOther) {
        return "atteso un valore semplice";
    }
    return std::nullopt;
}

// Reduces a JSON value to the few facts value_fault needs. Unsigned is tested before integer
// because the JSON library answers true to is_number_integer for unsigned numbers as well, and
// reading those as signed could wrap a large one.
ValueSeen seen_in_file(const Json& value) {
    ValueSeen seen;
    if (value.is_null()) return seen;
    if (value.is_boolean()) {
        seen.kind = ValueSeen::kBoolean;
    } else if (value.is_number_unsigned()) {
        seen.kind = ValueSeen::kInteger;
        seen.fits_int64 = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
        seen.magnitude = static_cast<double>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        seen.kind = ValueSeen::kInteger;
        // The conversion to double comes before the absolute value, as the smallest 64-bit integer
        // has no positive counterpart in its own type.
        seen.magnitude = std::fabs(static_cast<double>(value.get<std::int64_t>()));
    } else if (value.is_number()) {
        seen.kind = ValueSeen::kNumber;
        seen.magnitude = std::fabs(value.get<double>());
    } else if (value.is_string()) {
        seen.kind = ValueSeen::kText;
        seen.has_nul = value.get_ref<const std::string&>().find('\0') != std::string::npos;
    } else {
        // A blob is an object with the single key "__b64__" holding text that decodes as Base64.
        // With a second key, or with text that does not decode, it counts as kOther, as an array
        // does, and no column type accepts that.
        auto it = value.is_object() ? value.find("__b64__") : value.end();
        const bool blob = value.is_object() && value.size() == 1 && it != value.end() &&
                          it->is_string() && base64_decode(it->get_ref<const std::string&>());
        seen.kind = blob ? ValueSeen::kBlob : ValueSeen::kOther;
    }
    return seen;
}

// A stored value as the file it is written into gives it back (guarantee 1): a non-finite REAL
// as null, a BLOB as its Base64 object.
ValueSeen seen_in_database(const SqlValue& value) {
    // SQL NULL and a non-finite REAL both leave the kind at null, so an infinity in a NOT NULL
    // column is reported as a null that is not allowed. `fits_int64` can stay true because a
    // stored integer is already 64-bit signed.
    ValueSeen seen;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        seen.kind = ValueSeen::kInteger;
        seen.magnitude = std::fabs(static_cast<double>(*i));
    } else if (const auto* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d)) {
            seen.kind = ValueSeen::kNumber;
            seen.magnitude = std::fabs(*d);
        }
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        seen.kind = ValueSeen::kText;
        seen.has_nul = text->find('\0') != std::string::npos;
    } else if (std::holds_alternative<SqlBlob>(value)) {
        seen.kind = ValueSeen::kBlob;
    }
    return seen;
}

}  // namespace

std::optional<std::string> column_value_fault(const ColumnShape& column, const Json& value) {
    return value_fault(column, seen_in_file(value));
}

std::optional<std::string> stored_value_fault(const ColumnShape& column, const SqlValue& value) {
    return value_fault(column, seen_in_database(value));
}

// Reads the shape once for a whole table. `by_position` is left for check_stored_row to fill, as
// the order of the row's columns is not known yet.
Result<StoredRowCheck> stored_row_check(sqlite3* conn, std::string_view table) {
    StoredRowCheck check;
    check.table = std::string(table);
    check.shape = TRY(table_shape(conn, table));
    return check;
}

// Judges the columns the row has; unlike check_row_fits, it does not look for absent ones. The
// state kept in `check` spares a search by name on each row.
Status check_stored_row(StoredRowCheck& check, const RowObject& row, std::size_t index,
                        std::string_view prefix) {
    // The mapping is rebuilt only when the number of columns changes, so rows given to one check
    // must share the same columns in the same order, as those of one for_each_table_row call do.
    // It holds pointers into check.shape, which must therefore not change after the first row.
    if (check.by_position.size() != row.columns.size()) {
        check.by_position.assign(row.columns.size(), nullptr);
        for (std::size_t i = 0; i < row.columns.size(); ++i)
            for (const ColumnShape& column : check.shape)
                if (column.name == row.columns[i].first) check.by_position[i] = &column;
    }
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        const ColumnShape* column = check.by_position[i];
        if (column == nullptr) continue;  // no column of the table: a restore drops it
        if (auto fault = stored_value_fault(*column, row.columns[i].second))
            return fail(column_fault(prefix, check.table, column->name, index, *fault));
    }
    return {};
}

// The type is asked before any other access, since SQLite's text and blob calls may convert the
// value and make the type undefined.
SqlValue read_column_value(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT: {
            // The text is fetched before its byte count so that the count refers to the UTF-8
            // form. Using the count instead of a terminator keeps texts with embedded NULs whole.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(text ? text : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
            // SQLite gives a null pointer for a blob of zero length; it becomes an empty SqlBlob,
            // which stays distinct from NULL.
            return SqlBlob{bytes ? std::string(bytes, size) : std::string()};
        }
        default:
            return std::monostate{};
    }
}

namespace {

// Column `i` of the current row into `value`, reusing the text it already holds: a dump of a
// large table then allocates only for texts longer than any before them in that column.
void assign_column_value(sqlite3_stmt* stmt, int i, SqlValue& value) {
    const int type = sqlite3_column_type(stmt, i);
    // The short path needs a text in the column and a std::string already in `value`. The first
    // row, or one that follows a NULL in this column, takes the general path, which replaces the
    // variant's alternative.
    if (type != SQLITE_TEXT || !std::holds_alternative<std::string>(value)) {
        value = read_column_value(stmt, i);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    std::get<std::string>(value).assign(text ? text : "",
                                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}

}  // namespace

// `selection` is pasted as SQL after the table name, so values belong in `params`, not in it. The
// same RowObject is refilled for each step: a visitor that wants to keep a row must copy it. An
// error from `visit` ends the walk and is returned.
Status for_each_table_row(sqlite3* conn, std::string_view table, std::string_view selection,
                          std::span<const db::Param> params,
                          const std::function<Status(const RowObject&)>& visit) {
    if (!is_plain_identifier(table))
        return fail(AppError::other("nome di tabella non valido: " + std::string(table)));
    std::string sql = "SELECT * FROM " + std::string(table);
    if (!selection.empty()) sql += " " + std::string(selection);
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    TRY(db::bind_params(stmt, params));
    RowObject row;
    std::vector<int> order;  // column positions sorted by name, worked out at the first row
    while (TRY(stmt.step())) {
        // Sorting by name makes the output independent of the order in which the table declares
        // its columns. For a table with id, codice the order becomes [1, 0] and the row holds
        // codice, id. A table without rows never gets here, and `visit` is not called.
        if (order.empty()) {
            const int count = sqlite3_column_count(stmt.get());
            std::vector<std::string> names;
            for (int i = 0; i < count; ++i) {
                const char* name = sqlite3_column_name(stmt.get(), i);
                names.emplace_back(name ? name : "");
            }
            order.resize(static_cast<std::size_t>(count));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
            });
            for (int i : order)
                row.columns.emplace_back(names[static_cast<std::size_t>(i)], SqlValue{});
        }
        // Slot k of the row is filled from column order[k] of the statement; the names, set once
        // above, are not touched again.
        for (std::size_t k = 0; k < order.size(); ++k)
            assign_column_value(stmt.get(), order[k], row.columns[k].second);
        TRY(visit(row));
    }
    return {};
}

Result<std::vector<RowObject>> dump_table_rows(sqlite3* conn, std::string_view table,
                                               std::string_view selection,
                                               std::span<const db::Param> params) {
    std::vector<RowObject> rows;
    TRY(for_each_table_row(conn, table, selection, params, [&](const RowObject& row) -> Status {
        // push_back copies, as it must, because the row is overwritten at the next step. The whole
        // selection ends up in memory, unlike with for_each_table_row.
        rows.push_back(row);
        return {};
    }));
    return rows;
}

// Appends one value in the form json_to_sql_value reads back. Two cases do not return as they
// were: a non-finite number is written as null, and a text that is not valid UTF-8 is written in
// its sanitized form.
void append_sql_value_json(std::string& out, const SqlValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the
                // conversion cannot run out of room and its error code can be dropped.
                char buf[24];
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
                (void)ec;
                out.append(buf, end);
            } else if constexpr (std::is_same_v<T, double>) {
                append_json_number(out, v);  // shortest form, ".0" kept, non-finite as null
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (is_valid_utf8(v))
                    append_json_string(out, v);
                else
                    append_json_string(out, sanitize_utf8(v));
            } else {
                // The payload is appended without escaping, since the Base64 alphabet has no quote
                // or backslash.
                out += "{\"__b64__\":\"";
                base64_append(out, v.bytes);
                out += "\"}";
            }
        },
        value);
}

// Keeps the order of `row.columns`, so a row from for_each_table_row comes out with sorted keys,
// for example {"codice":"A1","id":"7"}. A row without columns gives {}.
void append_row_json(std::string& out, const RowObject& row) {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : row.columns) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, name);
        out += ':';
        append_sql_value_json(out, value);
    }
    out += '}';
}

// Reports no errors: an array, an object without a "__b64__" text and Base64 that does not decode
// all become NULL. It is looser than seen_in_file, as an object with further keys beside "__b64__"
// still gives a blob.
SqlValue json_to_sql_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return static_cast<std::int64_t>(value.get<bool>() ? 1 : 0);
        case Json::value_t::number_integer:
            return value.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            const auto u = value.get<std::uint64_t>();
            // An integer above the signed 64-bit range becomes a double and may lose its last
            // digits: 2^63 + 1 is stored as 2^63.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(u);
            return static_cast<double>(u);
        }
        case Json::value_t::number_float: {
            const double d = value.get<double>();
            if (!std::isfinite(d)) return std::monostate{};  // never store what cannot be read
            return d;
        }
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::object: {
            auto it = value.find("__b64__");
            if (it == value.end() || !it->is_string()) return std::monostate{};
            auto bytes = base64_decode(it->get_ref<const std::string&>());
            if (!bytes) return std::monostate{};
            return SqlBlob{std::move(*bytes)};
        }
        default:
            return std::monostate{};
    }
}

// Asks the database for the table's columns at each call, which suits single rows; for many rows
// of one table the overload that takes the set avoids the repeated query. A row that is not an
// object is skipped as a success.
Status insert_json_row(sqlite3* conn, std::string_view table, const Json& row, const IdMap& ids) {
    if (!is_plain_identifier(table))
        return fail(AppError::other("nome di tabella non valido: " + std::string(table)));
    if (!row.is_object()) return {};
    const std::set<std::string> columns = TRY(table_columns(conn, table));
    return insert_json_row(conn, table, row, ids, columns);
}

namespace {

// Keys that are not in `columns` are dropped, and columns the row does not give are left out of
// the statement, so the database applies their defaults. A row with no usable key writes nothing
// and still succeeds, so success does not prove that a row was added.
Status insert_row(sqlite3* conn, std::string_view table, const Json& row, const IdMap& ids,
                  const std::set<std::string>& columns) {
    if (!is_plain_identifier(table))
        return fail(AppError::other("nome di tabella non valido: " + std::string(table)));
    if (!row.is_object()) return {};

    // Pointers to the row's own keys and values avoid copying them; `names` further down refers to
    // the same keys. The row must stay unchanged until the statement has been built.
    std::vector<std::pair<const std::string*, const Json*>> members;
    for (auto it = row.begin(); it != row.end(); ++it)
        if (columns.contains(it.key())) members.emplace_back(&it.key(), &it.value());
    // Sorting makes the SQL depend on which columns are present and not on the order of the row's
    // keys.
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return *a.first < *b.first; });
    if (members.empty()) return {};

    std::vector<SqlValue> values;
    values.reserve(members.size());
    std::vector<std::string_view> names;
    names.reserve(members.size());
    for (const auto& [name, json] : members) {
        SqlValue value = json_to_sql_value(*json);
        // An id is replaced only in an id column, only if it is a text, and only if the map knows
        // it; otherwise it stays. With a map from "a" to "b", the row
        // {"nome":"a","project_id":"a"} is stored with nome "a" and project_id "b".
        if (!ids.empty() && is_id_column(*name)) {
            if (auto* text = std::get_if<std::string>(&value)) {
                if (auto found = ids.find(*text); found != ids.end()) *text = found->second;
            }
        }
        values.push_back(std::move(value));
        names.push_back(*name);
    }
    // `table` is one of the caller's constants; the column names are the table's own, as the
    // database listed them above.
    const std::string sql = insert_row_sql(table, names);
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    // `values` and `names` were filled together, so value i belongs to marker i + 1 of the
    // statement.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (bind_sql_value(stmt.get(), static_cast<int>(i + 1), values[i]) != SQLITE_OK)
            return fail(db::last_error(conn));
    return stmt.run();
}

}  // namespace

// The set must come from this same table: a name in it that the table lacks would reach the INSERT
// and make its preparation fail.
Status insert_json_row(sqlite3* conn, std::string_view table, const Json& row, const IdMap& ids,
                       const std::set<std::string>& columns) {
    return insert_row(conn, table, row, ids, columns);
}

// Searches the text of every column, whatever its name, and skips numbers, nulls and blobs. Names
// are added to the set given, so one set can gather those of many rows without duplicates.
void collect_image_refs(const RowObject& row, std::set<std::string>& names) {
    for (const auto& [name, value] : row.columns)
        if (const auto* text = std::get_if<std::string>(&value))
            collect_image_refs_in_text(*text, names);
}

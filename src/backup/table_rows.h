// Table rows as JSON objects and back: the one encoding of project backups and safety copies.
//
// Owns: `SqlValue`, `RowObject`, `for_each_table_row`, `dump_table_rows`, `read_column_value`, the
// compact writing of a row object, `json_to_sql_value`, `insert_json_row` and `collect_image_refs`.
// Guarantees: (1) a row object has one member per result column, in ascending byte order of the
// column names; NULL, INTEGER, REAL, TEXT and BLOB become null, an integer, a number that always
// shows a decimal point or an exponent (so 22.0 reads back as REAL), a string, and
// {"__b64__": Base64}; a non-finite REAL becomes null and a text that is not UTF-8 is written
// with U+FFFD in place of the bad bytes, so the output is always valid JSON; (2) reading back,
// a member whose name is not a column of the table is dropped, and a value that cannot be an
// SQL value (an array, another object, undecodable Base64, a non-finite number) becomes NULL;
// (3) table and column names reach SQL only as the program's own constants or as names the
// database itself reports for the table: a name from a file is never spliced into a statement;
// (4) nothing here takes the `Db` lock or opens a transaction: the caller holds both.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/app_error.h"
#include "core/json.h"
#include "db/rows.h"
#include "ipc/regole_campi.h"

// A BLOB's bytes, kept apart from TEXT.
struct SqlBlob {
    std::string bytes;
};

// One stored value: NULL, INTEGER, REAL, TEXT (UTF-8 as stored) or BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

// One table row: (column name, value) pairs in ascending byte order of the names.
struct RowObject {
    std::vector<std::pair<std::string, SqlValue>> columns;
};

// Old identifier → new identifier. Empty: nothing is translated.
using IdMap = std::unordered_map<std::string, std::string>;

// Column `i` of the current row of `stmt`, copied out of the statement.
SqlValue read_column_value(sqlite3_stmt* stmt, int i);

// The same rows as `dump_table_rows`, each handed to `visit` as it is read, in one `RowObject`
// reused from row to row (valid only during the call); the first error of the query or of
// `visit` ends the walk and is returned.
Status for_each_table_row(sqlite3* conn, std::string_view table, std::string_view selection,
                          std::span<const db::Param> params,
                          const std::function<Status(const RowObject&)>& visit);

// Every row of "SELECT * FROM <table>" followed by " <selection>" when one is given, with
// `params` bound, in the order the database returns them. `table` is one of the program's own
// table names (a plain lower-case identifier, else Other before any SQL). The first Db error
// ends the dump and nothing is returned.
Result<std::vector<RowObject>> dump_table_rows(sqlite3* conn, std::string_view table,
                                               std::string_view selection,
                                               std::span<const db::Param> params);

// Appends the compact JSON object of `row` (see guarantee 1).
void append_row_json(std::string& out, const RowObject& row);

// Appends the compact JSON of one value: null, an integer, a number with "." or an exponent,
// a string, or {"__b64__":"…"}.
void append_sql_value_json(std::string& out, const SqlValue& value);

// The SQL value of a JSON value (guarantee 2): null → NULL, true/false → 1/0, an integer within
// signed 64 bits → INTEGER, any other finite number → REAL, a string → TEXT, an object whose
// "__b64__" string decodes → BLOB; anything else → NULL.
SqlValue json_to_sql_value(const Json& value);

// One column of a table as the database declares it.
struct ColumnShape {
    std::string name;
    std::string type;      // the declared type in upper case: "TEXT", "INTEGER", "REAL", "BLOB"...
    bool nullable = true;  // NULL is allowed: the column is neither NOT NULL nor the primary key
    std::string references;  // the table a foreign key of the column names, "" when none
    bool required = false;   // declared NOT NULL without a default: a row must give it
};

// The columns of `table` as "pragma_table_info" and "pragma_foreign_key_list" report them, in
// declaration order; a missing table has none. Failure: the Db error of the queries.
Result<std::vector<ColumnShape>> table_shape(sqlite3* conn, std::string_view table);

// Why a text holding U+0000 is refused: SQLite and every reader of the texts would cut it there.
inline constexpr std::string_view kNulCharacterFault =
    "testo con il carattere nullo U+0000, non ammesso";

// Why `value` read from a file cannot be stored in `column`, or nothing when it can: a text
// holding U+0000 in any column; a null
// where the column refuses NULL; for a TEXT column anything but a string; for an INTEGER column
// anything but an integer of signed 64 bits or a boolean; for a REAL column anything but a
// number; for a BLOB column anything but {"__b64__": Base64}; a number whose absolute value
// exceeds 10^15 in an INTEGER or REAL column. A column of another declared type takes any
// value `json_to_sql_value` stores as it is.
std::optional<std::string> column_value_fault(const ColumnShape& column, const Json& value);

// The same rule for a value read from the database, judged as the file it is written into
// gives it back (a non-finite REAL as null, a BLOB as its Base64 object): a copy or a backup
// checks with it every value it writes, so that no file is written that its own reader refuses.
std::optional<std::string> stored_value_fault(const ColumnShape& column, const SqlValue& value);

// What `check_stored_row` needs of one table: its columns, and which of them each position of
// a dumped row holds (worked out at the first row).
struct StoredRowCheck {
    std::string table;
    std::vector<ColumnShape> shape;
    std::vector<const ColumnShape*> by_position;
};

// The columns of `table` for `check_stored_row`. Failure: the Db error of the queries.
Result<StoredRowCheck> stored_row_check(sqlite3* conn, std::string_view table);

// Checks row `index` (from 0) of a dump of the table with `stored_value_fault`: the first value,
// in the row's order, that the table's reader would refuse gives `column_fault` with `prefix`.
// A row member that names no column of the table is left alone, as the reader drops it.
Status check_stored_row(StoredRowCheck& check, const RowObject& row, std::size_t index,
                        std::string_view prefix);

// The refusal of a file's value that does not fit its column: `prefix`, "tabella <T>, colonna
// <C>, riga <N>: " (N from 1) and `why`.
AppError column_fault(std::string_view prefix, std::string_view table, std::string_view column,
                      std::size_t index, const std::string& why);

// The refusal of a table member of a file that is not a list of rows: `prefix`, "tabella <T>: non
// è un elenco di righe".
AppError not_rows_fault(std::string_view prefix, std::string_view table);

// Checks row `index` of a file's `table` against the columns `shape` declares, before anything is
// written: a row that is not an object gives `prefix`, "tabella <T>, riga <N>: non è un oggetto";
// the first column (in declaration order) whose value `column_value_fault` refuses, or that the
// row lacks while it is declared NOT NULL without a default ("valore mancante, non ammesso"),
// gives `column_fault`. Members that name no column are left to the insert, which drops them;
// other absent columns take their default.
Status check_row_fits(std::span<const ColumnShape> shape, std::string_view table, std::size_t index,
                      const Json& row, std::string_view prefix);

// The field rules of the commands (ipc/regole_campi.h) for the columns of `shape`, by position:
// null where a column has none.
std::vector<const RegolaCampo*> regole_colonne(std::string_view table,
                                               std::span<const ColumnShape> shape);

// A value of row `index` (from 0) of a file's `table` that the commands' rule of its column
// refuses: the record is refused whole (`record`), or the field is left empty (null, or the
// column's default). `avviso` tells which: "tabella <T>, campo <C>, riga <N>: " and the
// command's refusal, then "il record non è stato ripreso" or "il campo è rimasto vuoto".
struct CampoRifiutato {
    bool record = false;
    std::string avviso;
};
std::optional<CampoRifiutato> campo_rifiutato(const RegolaCampo& regola, std::string_view table,
                                              std::string_view column, std::size_t index,
                                              const Json& value);

// The report of a value refused (`perche`) in row `index` (from 0) of a file's `table`: "tabella
// <T>, campo <C>, riga <N>: ", why, then what became of it: "il record non è stato ripreso" when
// the `record` went, "il campo è rimasto vuoto" otherwise.
std::string avviso_campo_rifiutato(std::string_view table, std::string_view column,
                                   std::size_t index, std::string_view perche, bool record);

// The report of a row refused because it belongs to a record refused before it (a list's row
// whose list was not taken): "tabella <T>, riga <N>: appartiene a un record non ripreso".
std::string avviso_record_dipendente(std::string_view table, std::size_t index);

// Inserts `row` into `table` inside the caller's transaction. Members are walked in ascending
// byte order of their names; those that name no column of the table (as "pragma_table_info"
// reports it; a missing table has none) are skipped. With a non-empty `ids`, a TEXT value of the
// member "id" or of a member of three or more characters ending in "_id", other than
// "voce_prezzo_id", is replaced by its mapped identifier when it has one. No member kept: nothing
// is inserted, success. Failure: the Db error of preparing, binding or running the INSERT (a
// constraint, a foreign key); nothing of this row is written.
Status insert_json_row(sqlite3* conn, std::string_view table, const Json& row, const IdMap& ids);

// The same with the table's column names known already (the caller inserts many rows).
Status insert_json_row(sqlite3* conn, std::string_view table, const Json& row, const IdMap& ids,
                       const std::set<std::string>& columns);

// "INSERT INTO <table> (<columns>) VALUES (?1, …)", the columns quoted and numbered in the
// order given. `table` is one of the program's own names and `columns` names the database
// reported for it: nothing read from a file is spliced in.
std::string insert_row_sql(std::string_view table, std::span<const std::string_view> columns);

// Binds `value` as parameter `index` (from 1) of `stmt`; an empty BLOB stays an empty BLOB.
// Answers SQLite's result code.
int bind_sql_value(sqlite3_stmt* stmt, int index, const SqlValue& value);

// True for a column whose text values are record identifiers, translated on import: "id" and
// every name of three or more characters ending in "_id", other than "voce_prezzo_id" (the link
// to a price-list item, which never travels with a project).
bool is_id_column(std::string_view name);

// Adds to `names` the picture name of every "tmel-img://" reference in the row's texts,
// whatever the column.
void collect_image_refs(const RowObject& row, std::set<std::string>& names);

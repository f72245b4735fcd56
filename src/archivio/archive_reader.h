// Reading a safety copy's archive whole, value by value, into what a restore needs.
//
// Owns: `SqlValueStore`, `ArchiveTableRows`, `ArchiveContents`, `archive_shapes` and
// `stream_archive_contents`.
// Guarantees: (1) the text is walked once under the bounded nesting depth of every JSON read,
// without building its document or any part of it: the rows of the listed tables are kept as
// SQL values in flat lists, the members a restore does not read are passed over without keeping
// their keys, and a list or an object where a row holds a value is its column's wrong type the
// moment it is met (only a BLOB's {"__b64__": text} is read); (2) a key given twice in an object
// that is read (a column of a row, a member of the archive or of "tabelle", a setting taken) is
// refused as `parse_json` refuses it; (3) every row of a listed table is checked against the
// columns the database declares for it with `column_value_fault`, and the fault kept is the
// one `check_row_fits` reports for the first faulty row of the first faulty table in the
// order of `kSafetyCopyTables`, a row that lacks a column declared NOT NULL without a default
// counting as one whose value there is null; once a fault is found no more rows are kept;
// (4) values are converted exactly as `json_to_sql_value` converts them, and members that name
// no column of their table are dropped; (5) read from the file, a text is held once while it is
// read and once in the store, and a text the restore does not use is not held at all.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backup/regole_tra_righe.h"
#include "backup/table_rows.h"
#include "core/app_error.h"
#include "core/json_stream.h"

// The settings of "impostazioni" that a restore takes; the others are passed over unread.
inline constexpr std::array<std::string_view, 3> kRestoredSettings = {
    "impresa_profilo", "print_header_enabled", "print_header_text"};

// One value as `SqlValueStore` gives it back: a text's or a blob's bytes stay in the store.
struct StoredValue {
    enum Kind : char { kNull, kInteger, kReal, kText, kBlob } kind = kNull;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// Binds `value` as parameter `index` (from 1) of `stmt` without copying its bytes: the store
// must outlive the statement's run. An empty text stays an empty text, an empty blob an empty
// blob. Answers SQLite's result code.
int bind_stored_value(sqlite3_stmt* stmt, int index, const StoredValue& value);

// SQL values kept one after another in pieces of a few MiB, and read back in the same order:
// a fraction of the memory of a list of `SqlValue`, with no allocation per text. A long text or
// blob is moved in whole rather than copied, so it is held once.
class SqlValueStore {
  public:
    void append(SqlValue&& value);

    // Reads the values back from the first, one per call of `next`.
    class Reader {
      public:
        explicit Reader(const SqlValueStore& store) : store_(store) {}
        StoredValue next();

      private:
        const SqlValueStore& store_;
        std::size_t piece_ = 0;
        std::size_t at_ = 0;
    };

  private:
    std::string& room(std::size_t bytes);
    std::vector<std::string> pieces_;
    std::vector<std::string> whole_;  // the long texts and blobs, each moved in as it came
};

// The rows of one listed table, as they stand in the archive.
struct ArchiveTableRows {
    std::string_view name;           // one of `kSafetyCopyTables`
    std::vector<ColumnShape> shape;  // the table's columns as the database declares them
    bool listed = false;             // "tabelle" has a member of that name
    std::uint64_t count = 0;         // the elements of that member's list
    // For each row kept, which columns of `shape` it gives: `present_bytes()` bytes a row, one
    // bit per column in `shape`'s order. However many different sets of columns the rows give,
    // a row costs these few bytes beside its values.
    std::string present;
    std::size_t present_bytes() const { return (shape.size() + 7) / 8; }
    SqlValueStore values;  // row after row, the values of the columns it gives, in `shape`'s order
    // The rules over whole tables (`giudica_tra_righe`): the rows kept that are refused after
    // all, and the columns a row kept leaves to their default, by the row's place among those
    // kept.
    std::set<std::size_t> tolte;
    std::map<std::size_t, std::vector<std::size_t>> svuotate;
};

// What a restore reads from an archive.
struct ArchiveContents {
    bool is_object = false;                // the document is an object
    std::optional<std::string> format;     // "format" when it is a string
    std::optional<std::string> creato_il;  // "creato_il" when it is a string: the copy's moment
    bool version_one = true;               // "version" is absent or the integer 1
    std::string version_text;              // otherwise, as the file writes it
    bool has_tabelle = false;              // "tabelle" is an object
    std::vector<ArchiveTableRows> tables;  // in the order of `kSafetyCopyTables`
    std::optional<AppError> row_fault;     // the first row that does not fit, see guarantee 3
    bool has_contenuti = false;            // "contenuti" is a list
    // Its string elements that may name a file (no U+0000), each followed by a zero byte: one
    // text however many names it lists.
    std::string contenuti;
    // The string members of "impostazioni" that name one of `kRestoredSettings`.
    std::map<std::string, std::string> impostazioni;
    std::set<std::string> allegati_files;  // the "file" texts of the rows of "allegati"
    // The values the commands' field rules refuse (`campo_rifiutato`), in file order: each such
    // field is left empty (absent from its row), or its record is not kept, nor the rows that
    // link to it (by a foreign key) after it in the file; then those the rules over whole tables
    // refuse (`giudica_tra_righe`), marked in `tolte` and `svuotate`.
    std::vector<std::string> avvisi;
};

// The columns of each table of `kSafetyCopyTables`, in its order, as the database declares
// them. Failure: the Db error of the query.
using ArchiveShapes = std::vector<std::vector<ColumnShape>>;
Result<ArchiveShapes> archive_shapes(sqlite3* conn);

// Walks the archive at `path` from the disk a piece at a time, so that its text is never held
// whole, with the count of bytes read; at most `limit` bytes. Refusals of rows and tables carry
// `prefix` ("tabella <T>…"), as do the reader's faults (Other: `prefix` and the reader's
// message, a key given twice as "duplicate field `<key>`"); a file that cannot be opened or
// read, or exceeds `limit`, is refused with "lettura della copia: " and the cause. Needs no
// database: `shapes` are the tables' columns (`archive_shapes`).
struct StreamedArchive {
    ArchiveContents contents;
    std::uint64_t bytes = 0;
};
Result<StreamedArchive> stream_archive_contents(ArchiveShapes shapes,
                                                const std::filesystem::path& path,
                                                std::uintmax_t limit, std::string_view prefix);

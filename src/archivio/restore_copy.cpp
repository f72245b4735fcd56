#include "archivio/restore_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archivio/archive_reader.h"
#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/table_rows.h"
#include "core/json.h"
#include "db/indice_prezzario.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "files/content_file.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnreadable = "la copia non è leggibile: ";
constexpr std::string_view kOwnPrezzari = "WHERE listino_id IS NULL OR listino_id = ''";

AppError refusal(std::string text) {
    return AppError::other(std::move(text));
}

// A name the stores give their files: 64 lower-case hexadecimal digits, ".", an extension.
bool is_digest_name(std::string_view name) {
    if (name.size() < 66 || name[64] != '.') return false;
    return std::all_of(name.begin(), name.begin() + 64, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
    });
}

bool entry_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Puts the archive's content files back into the data folders, counting what was copied and
// what is found nowhere, and noting in `written` each file that was not there before. A file
// already trusted in place is neither copied nor counted.
void restore_contents(const ArchiveContents& archive, const fs::path& source_dir,
                      const SafetyCopyFolders& folders, SafetyCopySummary& summary,
                      WrittenFiles& written) {
    for (const std::string& name : archive.contenuti) {
        if (!is_safe_file_name(name)) continue;
        const fs::path source = source_dir / name;
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) {
            if (!entry_exists(folders.images / name) && !entry_exists(folders.allegati / name))
                ++summary.mancanti;
            continue;
        }
        const fs::path target =
            (archive.allegati_files.contains(name) ? folders.allegati : folders.images) / name;
        const std::uintmax_t size = fs::file_size(source, ec);
        if (!ec && content_file_in_place(target, size)) continue;
        Result<std::string> bytes = read_content_file(source, kMaxProjectBackupBytes);
        if (!bytes) continue;  // a file that cannot be read is passed over, as the copy does
        if (is_digest_name(name) && !names_content(name, *bytes)) {
            ++summary.mancanti;  // a changed file is not the picture the texts name
            continue;
        }
        const bool there = entry_exists(target);
        if (!store_content_file(target, *bytes)) continue;
        ++summary.contenuti;
        if (!there) written.paths.push_back(target);
    }
}

// The ids of the user's own price lists now stored.
Result<std::vector<std::string>> own_prezzari(sqlite3* conn) {
    return db::query_all(conn, "SELECT id FROM prezzari " + std::string(kOwnPrezzari), {},
                         [](const db::Row& row) { return db::get_text(row, 0); });
}

// The position of `column` in `layout`, a list of positions in `shape`, or none.
std::optional<std::size_t> position_in(const ArchiveTableRows& table,
                                       const std::vector<std::size_t>& layout,
                                       std::string_view column) {
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (table.shape[layout[i]].name == column) return i;
    return std::nullopt;
}

// Inserts the rows of every listed table, in the list's order, with one prepared INSERT per
// table and set of columns. A link of a project to a price list that is not stored (a catalogue
// list no longer installed) is passed over.
Status insert_rows(sqlite3* conn, const ArchiveContents& archive) {
    db::Statement count =
        TRY(db::Statement::prepare(conn, "SELECT COUNT(*) FROM prezzari WHERE id=?1"));
    for (const ArchiveTableRows& table : archive.tables) {
        std::vector<db::Statement> inserts(table.layouts.size());
        const bool links = table.name == "project_prezzari";
        SqlValueStore::Reader values(table.values);
        std::vector<StoredValue> row(table.shape.size());
        for (const std::uint32_t l : table.row_layout) {
            const std::vector<std::size_t>& layout = table.layouts[l];
            for (std::size_t i = 0; i < layout.size(); ++i) row[i] = values.next();
            if (layout.empty()) continue;  // no member names a column: nothing to insert
            if (links) {
                const auto at = position_in(table, layout, "prezzario_id");
                const bool text = at && row[*at].kind == StoredValue::kText;
                const std::int64_t n =
                    TRY(db::query_first(count, {text ? std::string(row[*at].bytes) : std::string()},
                                        [](const db::Row& r) { return db::get_i64(r, 0); }));
                if (n == 0) continue;
            }
            db::Statement& insert = inserts[l];
            if (!insert.get()) {
                std::vector<std::string_view> names;
                for (const std::size_t c : layout) names.push_back(table.shape[c].name);
                insert = TRY(db::Statement::prepare(conn, insert_row_sql(table.name, names)));
            }
            for (std::size_t i = 0; i < layout.size(); ++i)
                if (bind_stored_value(insert.get(), static_cast<int>(i + 1), row[i]) != SQLITE_OK)
                    return fail(db::last_error(conn));
            Status ran = insert.run();
            sqlite3_reset(insert.get());
            TRY(std::move(ran));
        }
    }
    return {};
}

// Deletes the user's data and inserts the archive's, inside the caller's transaction, with no
// search table of an own price list left: those of the lists now stored are dropped first, so
// that their triggers do not carry every deleted item into a table about to go, and any that a
// list of the archive could meet is dropped after.
Status replace_data(sqlite3* conn, const ArchiveContents& archive) {
    std::set<std::string> indexed;
    for (std::string& id : TRY(own_prezzari(conn))) indexed.insert(std::move(id));
    for (const std::string& id : indexed) TRY(db::drop_indice_prezzario(conn, id));

    for (std::size_t t = kSafetyCopyTables.size(); t-- > 0;) {
        const SafetyCopyTable* it = &kSafetyCopyTables[t];
        if (it->only_when_listed && !archive.tables[t].listed) continue;
        std::string sql = "DELETE FROM " + std::string(it->name);
        if (!it->selection.empty()) sql += " " + std::string(it->selection);
        TRY(db::execute(conn, sql, {}));
    }
    TRY(insert_rows(conn, archive));

    for (std::string& id : TRY(own_prezzari(conn)))
        if (!indexed.contains(id)) TRY(db::drop_indice_prezzario(conn, id));

    // Ascending name order; a setting the copy does not hold as text keeps its value.
    for (const auto& [key, value] : archive.impostazioni)
        if (key == "print_header_enabled" || key == "print_header_text" || key == "impresa_profilo")
            TRY(db::execute(conn,
                            "INSERT INTO app_meta (key, value) VALUES (?1, ?2)\n"
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            {key, value}));
    return {};
}

}  // namespace

Result<SafetyCopySummary> restore_safety_copy(sqlite3* conn, const SafetyCopyFolders& folders,
                                              const fs::path& archive_path) {
    // The chosen file first, whole, before anything is written: streamed from the disk when it
    // reads cleanly, else read into memory, where each fault gets its own refusal.
    std::optional<StreamedArchive> streamed =
        TRY(stream_archive_contents(conn, archive_path, kMaxProjectBackupBytes, kUnreadable));
    if (!streamed) {
        Result<std::string> bytes = read_content_file(archive_path, kMaxProjectBackupBytes);
        if (!bytes) return fail(refusal("lettura della copia: " + bytes.error().cause));
        const std::uint64_t size = bytes->size();
        if (!is_valid_utf8(*bytes)) *bytes = sanitize_utf8(*bytes);  // as every JSON read
        streamed = StreamedArchive{TRY(read_archive_contents(conn, *bytes, kUnreadable)), size};
    }
    ArchiveContents& archive = streamed->contents;
    if (!archive.is_object || archive.format != "tarvomelin-archivio")
        return fail(refusal("questo file non è una copia di sicurezza di Tarvomelin"));
    if (archive.version > kSafetyCopyVersion)
        return fail(refusal("questa copia viene da una versione più nuova di Tarvomelin (formato " +
                            std::to_string(archive.version) +
                            "): aggiorna l'app per ripristinarla"));
    if (!archive.has_tabelle) return fail(refusal("copia incompleta: mancano i dati"));
    if (archive.row_fault) return fail(std::move(*archive.row_fault));

    SafetyCopySummary summary;
    summary.file = archive_path.string();
    summary.byte = streamed->bytes;
    for (const ArchiveTableRows& table : archive.tables) {
        if (table.name == "projects") summary.progetti = table.count;
        if (table.name == "prezzari") summary.prezzari_propri = table.count;
    }

    // The state before the restore goes to a temporary name first, and takes the place of the
    // existing protective copy only once the replacement went through: a refusal of the
    // database leaves that copy, the only way back from an earlier restore, as it was.
    WrittenFiles written;  // the protective copy's temporary file, the content files
    const fs::path protective = folders.copies / std::string(kProtectiveCopyName);
    const std::string pending = "." + std::string(kProtectiveCopyName) + ".in-corso";
    written.paths.push_back(folders.copies / pending);
    TRY(write_safety_copy(conn, folders.images, folders.allegati, folders.copies, pending));

    db::Transaction transaction = TRY(db::Transaction::begin(conn));
    TRY(replace_data(conn, archive));
    restore_contents(archive, archive_path.parent_path() / "contenuti", folders, summary, written);
    std::error_code ec;
    fs::rename(folders.copies / pending, protective, ec);
    if (ec) return fail(refusal("scrittura della copia: " + ec.message()));
    TRY(transaction.commit());
    written.keep();
    return summary;
}
#include "archivio/restore_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/table_rows.h"
#include "core/json.h"
#include "db/indice_prezzario.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "files/content_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnreadable = "la copia non è leggibile: ";
constexpr std::string_view kOwnPrezzari = "WHERE listino_id IS NULL OR listino_id = ''";

AppError refusal(std::string text) {
    return AppError::other(std::move(text));
}

// The archive's "version" as a whole number; anything else reads as the first format.
std::int64_t version_of(const Json& archive) {
    const auto it = archive.find("version");
    if (it == archive.end()) return 1;
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
    }
    return 1;
}

// A name the stores give their files: 64 lower-case hexadecimal digits, ".", an extension.
bool is_digest_name(std::string_view name) {
    if (name.size() < 66 || name[64] != '.') return false;
    return std::all_of(name.begin(), name.begin() + 64, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
    });
}

struct TableCheck {
    std::vector<ColumnShape> shape;
    std::set<std::string> names;
};

// Every listed table of "tabelle" checked row by row against the database's own columns.
Result<std::map<std::string_view, TableCheck>> check_tables(sqlite3* conn, const Json& tabelle) {
    std::map<std::string_view, TableCheck> checks;
    for (const SafetyCopyTable& table : kSafetyCopyTables) {
        TableCheck check;
        check.shape = TRY(table_shape(conn, table.name));
        for (const ColumnShape& c : check.shape) check.names.insert(c.name);
        const auto rows = tabelle.find(std::string(table.name));
        if (rows != tabelle.end()) {
            if (!rows->is_array()) return fail(not_rows_fault(kUnreadable, table.name));
            for (std::size_t i = 0; i < rows->size(); ++i)
                TRY(check_row_fits(check.shape, table.name, i, (*rows)[i], kUnreadable));
        }
        checks.emplace(table.name, std::move(check));
    }
    return checks;
}

// The names of the attachments' stored files, which go back into "allegati".
std::set<std::string> attachment_files(const Json& tabelle) {
    std::set<std::string> files;
    const auto rows = tabelle.find("allegati");
    if (rows == tabelle.end() || !rows->is_array()) return files;
    for (const Json& row : *rows) {
        const auto file = row.find("file");
        if (file != row.end() && file->is_string()) files.insert(file->get<std::string>());
    }
    return files;
}

bool entry_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Puts the archive's content files back into the data folders, counting what was copied and
// what is found nowhere. A file already trusted in place is neither copied nor counted.
void restore_contents(const Json& archive, const fs::path& source_dir,
                      const SafetyCopyFolders& folders, SafetyCopySummary& summary) {
    const auto contenuti = archive.find("contenuti");
    if (contenuti == archive.end() || !contenuti->is_array()) return;
    const std::set<std::string> allegati = attachment_files(archive.at("tabelle"));
    for (const Json& item : *contenuti) {
        if (!item.is_string()) continue;
        const std::string& name = item.get_ref<const std::string&>();
        if (!is_safe_file_name(name)) continue;
        const fs::path source = source_dir / name;
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) {
            if (!entry_exists(folders.images / name) && !entry_exists(folders.allegati / name))
                ++summary.mancanti;
            continue;
        }
        const fs::path target =
            (allegati.contains(name) ? folders.allegati : folders.images) / name;
        const std::uintmax_t size = fs::file_size(source, ec);
        if (!ec && content_file_in_place(target, size)) continue;
        Result<std::string> bytes = read_content_file(source, kMaxProjectBackupBytes);
        if (!bytes) continue;  // a file that cannot be read is passed over, as the copy does
        if (is_digest_name(name) && !names_content(name, *bytes)) {
            ++summary.mancanti;  // a changed file is not the picture the texts name
            continue;
        }
        if (store_content_file(target, *bytes)) ++summary.contenuti;
    }
}

// The ids of the user's own price lists now stored.
Result<std::vector<std::string>> own_prezzari(sqlite3* conn) {
    return db::query_all(conn, "SELECT id FROM prezzari " + std::string(kOwnPrezzari), {},
                         [](const db::Row& row) { return db::get_text(row, 0); });
}

// Deletes the user's data and inserts the archive's, inside the caller's transaction, then
// drops the search table of every own price list that went or came.
Status replace_data(sqlite3* conn, const Json& archive,
                    const std::map<std::string_view, TableCheck>& checks) {
    std::set<std::string> indexed;
    for (std::string& id : TRY(own_prezzari(conn))) indexed.insert(std::move(id));

    for (auto it = kSafetyCopyTables.rbegin(); it != kSafetyCopyTables.rend(); ++it) {
        std::string sql = "DELETE FROM " + std::string(it->name);
        if (!it->selection.empty()) sql += " " + std::string(it->selection);
        TRY(db::execute(conn, sql, {}));
    }

    const Json& tabelle = archive.at("tabelle");
    const IdMap no_ids;
    InsertStatements inserts;
    db::Statement count =
        TRY(db::Statement::prepare(conn, "SELECT COUNT(*) FROM prezzari WHERE id=?1"));
    for (const SafetyCopyTable& table : kSafetyCopyTables) {
        const auto rows = tabelle.find(std::string(table.name));
        if (rows == tabelle.end()) continue;
        const std::set<std::string>& columns = checks.at(table.name).names;
        for (const Json& row : *rows) {
            if (table.name == "project_prezzari") {
                const auto id = row.find("prezzario_id");
                const std::string prezzario =
                    id != row.end() && id->is_string() ? id->get<std::string>() : "";
                const std::int64_t n = TRY(db::query_first(
                    count, {prezzario}, [](const db::Row& r) { return db::get_i64(r, 0); }));
                if (n == 0) continue;  // a catalogue list no longer installed
            }
            TRY(insert_json_row(conn, table.name, row, no_ids, columns, inserts));
        }
    }

    for (std::string& id : TRY(own_prezzari(conn))) indexed.insert(std::move(id));
    for (const std::string& id : indexed) TRY(db::drop_indice_prezzario(conn, id));

    const auto impostazioni = archive.find("impostazioni");
    if (impostazioni != archive.end() && impostazioni->is_object()) {
        std::map<std::string, std::string> settings;  // ascending name order
        for (const auto& [key, value] : impostazioni->items())
            if ((key == "print_header_enabled" || key == "print_header_text" ||
                 key == "impresa_profilo") &&
                value.is_string())
                settings.emplace(key, value.get<std::string>());
        for (const auto& [key, value] : settings)
            TRY(db::execute(conn,
                            "INSERT INTO app_meta (key, value) VALUES (?1, ?2)\n"
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            {key, value}));
    }
    return {};
}

}  // namespace

Result<SafetyCopySummary> restore_safety_copy(sqlite3* conn, const SafetyCopyFolders& folders,
                                              const fs::path& archive_path) {
    // The chosen file first, whole, before anything is written.
    Result<std::string> bytes = read_content_file(archive_path, kMaxProjectBackupBytes);
    if (!bytes) return fail(refusal("lettura della copia: " + bytes.error().cause));
    auto parsed = parse_json(*bytes);
    if (!parsed) return fail(refusal(std::string(kUnreadable) + parsed.error().message));
    const Json& archive = *parsed;
    const auto format = archive.is_object() ? archive.find("format") : archive.end();
    if (!archive.is_object() || format == archive.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != "tarvomelin-archivio")
        return fail(refusal("questo file non è una copia di sicurezza di Tarvomelin"));
    if (const std::int64_t version = version_of(archive); version > kSafetyCopyVersion)
        return fail(refusal("questa copia viene da una versione più nuova di Tarvomelin (formato " +
                            std::to_string(version) + "): aggiorna l'app per ripristinarla"));
    const auto tabelle = archive.find("tabelle");
    if (tabelle == archive.end() || !tabelle->is_object())
        return fail(refusal("copia incompleta: mancano i dati"));
    const auto checks = TRY(check_tables(conn, *tabelle));

    SafetyCopySummary summary;
    summary.file = archive_path.string();
    summary.byte = bytes->size();
    if (const auto p = tabelle->find("projects"); p != tabelle->end()) summary.progetti = p->size();
    if (const auto p = tabelle->find("prezzari"); p != tabelle->end())
        summary.prezzari_propri = p->size();

    TRY(write_safety_copy(conn, folders.images, folders.allegati, folders.copies,
                          std::string(kProtectiveCopyName)));

    restore_contents(archive, archive_path.parent_path() / "contenuti", folders, summary);

    db::Transaction transaction = TRY(db::Transaction::begin(conn));
    TRY(replace_data(conn, archive, checks));
    TRY(transaction.commit());
    return summary;
}

#include "backup/project_backup.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "backup/table_rows.h"
#include "core/json.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "files/output_file.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

std::string limit_text() {
    return std::to_string(kMaxProjectBackupBytes / (1024 * 1024)) + " MiB";
}

const std::string* text_member(const RowObject& row, std::string_view name) {
    for (const auto& [column, value] : row.columns)
        if (column == name) return std::get_if<std::string>(&value);
    return nullptr;
}

// "SELECT strftime(...)": the moment of the export as the database sees it, or "" when the
// query fails (the time is informative, never worth losing the backup over).
std::string exported_at(sqlite3* conn) {
    auto stmt = db::Statement::prepare(conn, "SELECT strftime('%Y-%m-%dT%H:%M:%SZ','now')");
    if (!stmt) return "";
    auto text = db::query_text_no_params(*stmt);
    return text ? *text : "";
}

void append_member_name(std::string& out, std::string_view name, bool& first) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, name);
    out += ':';
}

void append_files(std::string& out, const std::map<std::string, std::string>& files) {
    out += '{';
    bool first = true;
    for (const auto& [name, bytes] : files) {
        append_member_name(out, name, first);
        out += '"';
        base64_append(out, bytes);
        out += '"';
    }
    out += '}';
}

// Members of a JSON object in byte order of their names (the parser keeps document order).
std::vector<std::pair<std::string_view, const Json*>> sorted_members(const Json& object) {
    std::vector<std::pair<std::string_view, const Json*>> members;
    for (auto it = object.begin(); it != object.end(); ++it)
        members.emplace_back(it.key(), &it.value());
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return members;
}

// Writes the content files of one member ("images" or "allegati_files") into `folder`. Each
// file is checked on its own and skipped in silence when it does not pass: the backup's rows
// still import, and a missing picture shows as a missing picture.
void restore_files(const Json& root, const char* member, const fs::path& folder) {
    auto it = root.find(member);
    if (it == root.end() || !it->is_object()) return;
    for (const auto& [name, value] : sorted_members(*it)) {
        if (!is_safe_file_name(name)) continue;
        const fs::path target = folder / std::string(name);
        if (path_exists(target)) continue;  // named by content: what is there is the same file
        if (!value->is_string()) continue;
        const std::string& text = value->get_ref<const std::string&>();
        if (base64_decoded_size(text) > kMaxContentFileBytes) continue;
        auto bytes = base64_decode(text);
        if (!bytes || bytes->size() > kMaxContentFileBytes) continue;
        if (!names_content(name, *bytes)) continue;
        (void)write_output_file(target, *bytes);  // a file that cannot be written is skipped
    }
}

// Guarantee 3 of the header: the owner link of every row must lead to a row of the file.
Status check_parent(const BackupTable& table, const Json& row, const IdMap& ids,
                    std::string_view project_id) {
    auto it = row.find(std::string(table.parent));
    if (it == row.end() || !it->is_string()) return {};  // the constraints of the table decide
    const std::string& value = it->get_ref<const std::string&>();
    if (table.name == "projects") {
        if (value != project_id)
            return fail(AppError::other("backup: più di un progetto nei dati"));
        return {};
    }
    if (!ids.contains(value))
        return fail(AppError::other("backup: " + std::string(table.name) +
                                    " rimanda a dati che non sono nel file"));
    return {};
}

}  // namespace

Result<std::string> build_project_backup(sqlite3* conn, std::string_view project_id,
                                         const fs::path& images, const fs::path& allegati) {
    const db::Param params[] = {project_id};
    std::vector<std::vector<RowObject>> tables;
    tables.reserve(kProjectBackupTables.size());
    for (const BackupTable& table : kProjectBackupTables)
        tables.push_back(TRY(dump_table_rows(conn, table.name, table.selection, params)));

    // An id that names no project would give a backup the import refuses: say so now instead.
    if (tables.front().empty())
        return fail(AppError::not_found("progetto " + std::string(project_id)));
    const std::string* name = text_member(tables.front().front(), "name");
    const std::string project_name = name ? *name : "Progetto";

    std::vector<std::string> failures;
    std::set<std::string> image_names;
    for (const auto& rows : tables)
        for (const RowObject& row : rows) collect_image_refs(row, image_names);
    std::map<std::string, std::string> image_files;
    for (const std::string& image : image_names) {
        if (!is_safe_file_name(image)) continue;
        auto bytes = read_content_file(images / image, kMaxContentFileBytes);
        if (!bytes)
            failures.push_back("foto " + image + ": " + bytes.error().cause);
        else
            image_files.emplace(image, std::move(*bytes));
    }
    std::map<std::string, std::string> allegati_files;
    for (const RowObject& row : tables.back()) {
        const std::string* file = text_member(row, "file");
        if (!file || !is_safe_file_name(*file) || allegati_files.contains(*file)) continue;
        auto bytes = read_content_file(allegati / *file, kMaxContentFileBytes);
        if (!bytes)
            failures.push_back("allegato " + *file + ": " + bytes.error().cause);
        else
            allegati_files.emplace(*file, std::move(*bytes));
    }
    if (!failures.empty()) {
        std::string list;
        for (const std::string& f : failures) list += (list.empty() ? "" : "; ") + f;
        return fail(AppError::other("backup NON creato: " + std::to_string(failures.size()) +
                                    " file dell'archivio non si riescono a leggere (" + list +
                                    "). Risolvere e riprovare."));
    }

    std::string out;
    bool first = true;
    out += '{';
    append_member_name(out, "allegati_files", first);
    append_files(out, allegati_files);
    allegati_files.clear();
    append_member_name(out, "app_version", first);
    append_json_string(out, TARVOMELIN_VERSION);
    append_member_name(out, "exported_at", first);
    append_json_string(out, exported_at(conn));
    append_member_name(out, "format", first);
    append_json_string(out, kProjectBackupFormat);
    append_member_name(out, "images", first);
    append_files(out, image_files);
    image_files.clear();
    append_member_name(out, "project_id", first);
    append_json_string(out, project_id);
    append_member_name(out, "project_name", first);
    append_json_string(out, project_name);
    append_member_name(out, "tables", first);
    std::vector<std::size_t> by_name(kProjectBackupTables.size());
    for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(), [](std::size_t a, std::size_t b) {
        return kProjectBackupTables[a].name < kProjectBackupTables[b].name;
    });
    out += '{';
    bool first_table = true;
    for (std::size_t i : by_name) {
        append_member_name(out, kProjectBackupTables[i].name, first_table);
        out += '[';
        bool first_row = true;
        for (const RowObject& row : tables[i]) {
            if (!first_row) out += ',';
            first_row = false;
            append_row_json(out, row);
        }
        out += ']';
    }
    out += '}';
    append_member_name(out, "version", first);
    out += std::to_string(kProjectBackupVersion);
    out += '}';
    if (out.size() > kMaxProjectBackupBytes)
        return fail(AppError::other("backup NON creato: il backup supera i " + limit_text()));
    return out;
}

Result<std::string> read_project_backup_file(const fs::path& path) {
    auto bytes = read_content_file(path, kMaxProjectBackupBytes);
    if (!bytes) return fail(AppError::other("lettura backup: " + bytes.error().cause));
    return bytes;
}

Result<std::string> restore_project_backup(const DbLock& lock, std::string_view content,
                                           const fs::path& images, const fs::path& allegati) {
    if (!is_valid_utf8(content))
        return fail(AppError::other("lettura backup: il file non è testo UTF-8 valido"));
    auto parsed = parse_json(content);
    if (!parsed) return fail(AppError::other("backup non valido: " + parsed.error().message));
    const Json& root = *parsed;

    auto format = root.is_object() ? root.find("format") : root.end();
    if (!root.is_object() || format == root.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != kProjectBackupFormat)
        return fail(AppError::other("il file non è un backup di progetto Tarvomelin"));

    // A version that is not a whole number within 64 bits reads as the first format.
    std::int64_t version = 1;
    if (auto v = root.find("version"); v != root.end()) {
        if (v->is_number_integer() && !v->is_number_unsigned())
            version = v->get<std::int64_t>();
        else if (v->is_number_unsigned() &&
                 v->get<std::uint64_t>() <=
                     static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            version = static_cast<std::int64_t>(v->get<std::uint64_t>());
    }
    if (version > kProjectBackupVersion)
        return fail(AppError::other(
            "questo backup viene da una versione più nuova di Tarvomelin (formato " +
            std::to_string(version) + "): aggiorna l'app per importarlo"));

    auto tables = root.find("tables");
    if (tables == root.end() || !tables->is_object())
        return fail(AppError::other("backup: tabelle mancanti"));

    IdMap ids;
    for (const auto& [name, rows] : sorted_members(*tables)) {
        if (!rows->is_array()) continue;
        for (const Json& row : *rows) {
            if (!row.is_object()) continue;
            auto id = row.find("id");
            if (id == row.end() || !id->is_string()) continue;
            ids.try_emplace(id->get<std::string>(), db::new_uuid_v4());
        }
    }

    auto project = root.find("project_id");
    if (project == root.end() || !project->is_string())
        return fail(AppError::other("backup: project_id mancante"));
    const std::string& project_id = project->get_ref<const std::string&>();
    auto new_id = ids.find(project_id);
    if (new_id == ids.end()) return fail(AppError::other("backup: progetto assente nei dati"));

    restore_files(root, "images", images);
    restore_files(root, "allegati_files", allegati);

    db::Transaction tx = TRY(db::Transaction::begin(lock));
    for (const BackupTable& table : kProjectBackupTables) {
        auto rows = tables->find(std::string(table.name));
        if (rows == tables->end() || !rows->is_array()) continue;
        for (const Json& row : *rows) {
            if (!row.is_object()) continue;
            TRY(check_parent(table, row, ids, project_id));
            TRY(insert_json_row(lock.conn(), table.name, row, ids));
        }
    }
    TRY(tx.commit());
    return new_id->second;
}

#include "backup/project_backup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>
#include <vector>

#include "backup/allegati_files.h"
#include "backup/backup_walk.h"
#include "backup/content_folders.h"
#include "backup/regole_tra_righe.h"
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

// What the import knows of one table of the backup: its columns as the database declares them.
struct TableInfo {
    const BackupTable* table = nullptr;
    std::vector<ColumnShape> shape;
    std::set<std::string> names;
    std::vector<const RegolaCampo*> regole;  // the commands' field rules, by column
};

// The row as it goes in: without the members whose value the commands' field rules refuse
// (each then takes its column's default). `avvisi`, when given, receives the report of each.
// True in `record_rifiutato` when one of them refuses the whole record.
Json senza_campi_rifiutati(const TableInfo& info, std::size_t index, const Json& row,
                           bool& record_rifiutato, std::vector<std::string>* avvisi) {
    Json out;
    bool copiato = false;
    for (std::size_t c = 0; c < info.shape.size(); ++c) {
        if (!info.regole[c]) continue;
        auto it = row.find(info.shape[c].name);
        if (it == row.end()) continue;
        std::optional<CampoRifiutato> r =
            campo_rifiutato(*info.regole[c], info.table->name, info.shape[c].name, index, *it);
        if (!r) continue;
        if (avvisi) avvisi->push_back(std::move(r->avviso));
        record_rifiutato = record_rifiutato || r->record;
        if (!copiato) {
            out = row;
            copiato = true;
        }
        out.erase(info.shape[c].name);
    }
    return copiato ? out : Json();
}

constexpr std::string_view kBackupFault = "backup non valido: ";

// Checks one row of the file against the declared types of its table (the first pass: nothing
// is written yet). Members that name no column are dropped on insert, as ever.
Status check_row_types(const TableInfo& info, std::size_t index, const Json& row) {
    if (index == kNotRows) return fail(not_rows_fault(kBackupFault, info.table->name));
    return check_row_fits(info.shape, info.table->name, index, row, kBackupFault);
}

// Every value of the dumped rows of `table` checked with the import's own rule, so that no
// backup is written that its import would refuse; the failure is the import's text.
Status check_dumped_rows(sqlite3* conn, std::string_view table,
                         const std::vector<RowObject>& rows) {
    if (rows.empty()) return {};
    StoredRowCheck check = TRY(stored_row_check(conn, table));
    for (std::size_t index = 0; index < rows.size(); ++index)
        TRY(check_stored_row(check, rows[index], index, kBackupFault));
    return {};
}

// Guarantee 3 of the header: the owner link of every row, and every other link between the
// project's own tables, must lead to a row of the file. A link to a table that never travels
// with a project (declared by its foreign key) is kept as it is.
Status check_links(const TableInfo& info, const Json& row, const IdMap& ids,
                   std::string_view project_id) {
    const BackupTable& table = *info.table;
    if (table.name == "projects") {
        auto it = row.find("id");
        if (it == row.end() || !it->is_string() || it->get_ref<const std::string&>() != project_id)
            return fail(AppError::other("backup: più di un progetto nei dati"));
        return {};
    }
    for (const ColumnShape& column : info.shape) {
        if (column.name == "id" || !is_id_column(column.name) || is_loose(table, column.name))
            continue;
        if (!column.references.empty() &&
            std::none_of(kProjectBackupTables.begin(), kProjectBackupTables.end(),
                         [&](const BackupTable& t) { return t.name == column.references; }))
            continue;
        auto it = row.find(column.name);
        if (it == row.end() || !it->is_string()) continue;  // the constraints of the table decide
        if (!ids.contains(it->get_ref<const std::string&>()))
            return fail(AppError::other("backup: " + std::string(table.name) +
                                        " rimanda a dati che non sono nel file"));
    }
    return {};
}

// Writes one content file of the backup (member "images" or "allegati_files") into `folder`,
// adding its path to `written`. A file that does not pass its checks is skipped in silence: the
// rows still import, and a missing picture shows as a missing picture.
void restore_file(const fs::path& folder, std::string_view name, const std::string& text,
                  std::vector<fs::path>& written) {
    if (!is_safe_file_name(name)) return;
    const fs::path target = folder / std::string(name);
    if (path_exists(target)) return;  // named by content: what is there is the same file
    if (base64_decoded_size(text) > kMaxContentFileBytes) return;
    auto bytes = base64_decode(text);
    if (!bytes || bytes->size() > kMaxContentFileBytes) return;
    if (!names_content(name, *bytes)) return;
    if (write_output_file(target, *bytes)) written.push_back(target);
}

}  // namespace

Result<std::string> build_project_backup(sqlite3* conn, std::string_view project_id,
                                         const fs::path& images, const fs::path& allegati) {
    const db::Param params[] = {project_id};
    std::vector<std::vector<RowObject>> tables;
    tables.reserve(kProjectBackupTables.size());
    for (const BackupTable& table : kProjectBackupTables) {
        tables.push_back(TRY(dump_table_rows(conn, table.name, table.selection, params)));
        TRY(check_dumped_rows(conn, table.name, tables.back()));
    }

    // An id that names no project would give a backup the import refuses: say so now instead.
    if (tables.front().empty()) return fail(AppError::not_found("progetto", project_id));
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
    const auto allegati_table =
        std::find_if(kProjectBackupTables.begin(), kProjectBackupTables.end(),
                     [](const BackupTable& t) { return t.name == "allegati"; });
    for (const RowObject& row : tables[allegati_table - kProjectBackupTables.begin()]) {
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

Result<BackupRipreso> restore_project_backup(const DbLock& lock, std::string_view content,
                                             const fs::path& images, const fs::path& allegati,
                                             const std::function<Status()>& al_suo_posto) {
    const auto cartella_al_suo_posto = [&]() -> Status {
        return al_suo_posto ? al_suo_posto() : Status{};
    };
    if (!is_valid_utf8(content))
        return fail(AppError::other("lettura backup: il file non è testo UTF-8 valido"));

    std::map<std::string_view, TableInfo> tables;
    for (const BackupTable& table : kProjectBackupTables) {
        TableInfo info{&table, TRY(table_shape(lock.conn(), table.name)), {}, {}};
        for (const ColumnShape& column : info.shape) info.names.insert(column.name);
        info.regole = regole_colonne(table.name, info.shape);
        tables.emplace(table.name, std::move(info));
    }
    // The values the commands' field rules refuse, reported; the records refused whole (and the
    // rows that belong to them), by table and index, and their ids.
    std::vector<std::string> avvisi;
    std::set<std::pair<std::string, std::size_t>> rifiutate;
    std::set<std::string> id_rifiutati;
    // What the rules over whole tables (variant links, statements' numbers, executed
    // quantities) read of the rows kept.
    RigheTraLoro tra_righe;

    // First pass: the file's own members, every row checked against its table, every id
    // collected. Nothing is written; the rows are read one at a time and dropped.
    std::optional<Json> format, version, project;
    std::optional<AppError> row_fault;
    std::size_t project_rows = 0;
    IdMap ids;
    BackupVisitor first;
    first.member = [&](std::string_view key, const Json& value) -> Status {
        if (key == "format") format = value;
        if (key == "version") version = value;
        if (key == "project_id") project = value;
        return {};
    };
    first.row = [&](std::string_view name, std::size_t index, const Json& row) -> Status {
        auto table = tables.find(name);
        if (table == tables.end() || row_fault) return {};
        if (Status checked = check_row_types(table->second, index, row); !checked) {
            row_fault = std::move(checked).error();
            return {};
        }
        bool rifiutata = false;
        const Json ripulita = senza_campi_rifiutati(table->second, index, row, rifiutata, &avvisi);
        const std::string_view parent = table->second.table->parent;
        if (auto owner = parent == "id" ? row.end() : row.find(parent);
            !rifiutata && owner != row.end() && owner->is_string() &&
            id_rifiutati.contains(owner->get_ref<const std::string&>())) {
            rifiutata = true;
            avvisi.push_back(avviso_record_dipendente(name, index));
        }
        if (rifiutata) {
            rifiutate.emplace(std::string(name), index);
            if (auto id = row.find("id"); id != row.end() && id->is_string())
                id_rifiutati.insert(id->get<std::string>());
            return {};
        }
        if (name == "projects") ++project_rows;
        if (letta_tra_righe(name)) {
            // What the rules over whole tables read: the row without the values refused above.
            const Json& tenuta = ripulita.is_null() ? row : ripulita;
            SqlValue letto;
            raccogli_riga(tra_righe, name, index, index,
                          [&](std::string_view colonna) -> const SqlValue* {
                              const auto v = tenuta.find(colonna);
                              if (v == tenuta.end()) return nullptr;
                              letto = json_to_sql_value(*v);
                              return &letto;
                          });
        }
        auto id = row.find("id");
        if (id != row.end() && id->is_string())
            ids.try_emplace(id->get<std::string>(), db::new_uuid_v4());
        return {};
    };
    const BackupWalk walk = TRY(walk_backup(content, first));

    if (!walk.root_is_object || !format || !format->is_string() ||
        format->get_ref<const std::string&>() != kProjectBackupFormat)
        return fail(AppError::other("il file non è un backup di progetto Tarvomelin"));

    // A version that is not a whole number within 64 bits reads as the first format.
    std::int64_t number = 1;
    if (version) {
        if (version->is_number_integer() && !version->is_number_unsigned())
            number = version->get<std::int64_t>();
        else if (version->is_number_unsigned() &&
                 version->get<std::uint64_t>() <=
                     static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            number = static_cast<std::int64_t>(version->get<std::uint64_t>());
    }
    if (number > kProjectBackupVersion)
        return fail(AppError::other(
            "questo backup viene da una versione più nuova di Tarvomelin (formato " +
            std::to_string(number) + "): aggiorna l'app per importarlo"));
    if (!walk.has_tables) return fail(AppError::other("backup: tabelle mancanti"));
    if (!project || !project->is_string())
        return fail(AppError::other("backup: project_id mancante"));
    const std::string project_id = project->get<std::string>();
    if (row_fault) return fail(std::move(*row_fault));
    auto new_id = ids.find(project_id);
    if (new_id == ids.end()) return fail(AppError::other("backup: progetto assente nei dati"));
    if (project_rows != 1) return fail(AppError::other("backup: più di un progetto nei dati"));

    // The rules over whole tables: a refused statement goes with its rows, and whatever links to
    // them comes in as a loose link to a row not in the file.
    const GiudizioTraRighe giudizio = giudica_tra_righe(tra_righe);
    avvisi.insert(avvisi.end(), giudizio.avvisi.begin(), giudizio.avvisi.end());
    rifiutate.merge(giudizio.rifiutate());
    for (const std::string& id : giudizio.id_rifiutati) ids.erase(id);
    const auto svuotati = giudizio.svuotati();

    // Second pass, in one transaction: the rows, each link checked first. The file keeps its
    // tables in name order, not in the order their links need: the foreign keys are checked at
    // the commit.
    TRY(cartella_al_suo_posto());
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    TRY(db::exec(lock.conn(), "PRAGMA defer_foreign_keys = ON"));
    BackupVisitor second;
    second.row = [&](std::string_view name, std::size_t index, const Json& file_row) -> Status {
        auto table = tables.find(name);
        if (table == tables.end() || rifiutate.contains({std::string(name), index})) return {};
        bool rifiutata = false;
        const Json ripulita =
            senza_campi_rifiutati(table->second, index, file_row, rifiutata, nullptr);
        Json svuotata;
        if (const auto campi = svuotati.find({std::string(name), index}); campi != svuotati.end()) {
            svuotata = ripulita.is_null() ? file_row : ripulita;
            for (const std::string& campo : campi->second) svuotata.erase(campo);
        }
        const Json& row = !svuotata.is_null() ? svuotata : ripulita.is_null() ? file_row : ripulita;
        TRY(check_links(table->second, row, ids, project_id));
        std::optional<Json> unlinked;
        for (std::string_view loose : table->second.table->loose) {
            if (loose.empty()) continue;
            if (auto link = row.find(loose); link != row.end() && link->is_string() &&
                                             !ids.contains(link->get_ref<const std::string&>())) {
                if (!unlinked) unlinked = row;
                (*unlinked)[std::string(loose)] = nullptr;
            }
        }
        return insert_json_row(lock.conn(), name, unlinked ? *unlinked : row, ids,
                               table->second.names);
    };
    TRY(walk_backup(content, second));

    // Last pass: the content files, removed again should the commit fail.
    TRY(cartella_al_suo_posto());
    WrittenFiles written;
    BackupVisitor files;
    files.file = [&](std::string_view group, std::string_view name, std::string&& text) -> Status {
        restore_file(group == "images" ? images : allegati, name, text, written.paths);
        return {};
    };
    TRY(walk_backup(content, files));
    // The links are checked at the commit: one that leads to a record of the wrong kind (whose
    // id is in the file, under another table) is the file's fault, said as such.
    if (Status committed = tx.commit(); !committed) {
        if (sqlite3_extended_errcode(lock.conn()) == SQLITE_CONSTRAINT_FOREIGNKEY)
            return fail(
                AppError::other("backup: un collegamento rimanda a dati che non sono nel file"));
        return fail(std::move(committed).error());
    }
    written.keep();
    return BackupRipreso{new_id->second, std::move(avvisi)};
}

#include "archivio/safety_copy.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <vector>

#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/table_rows.h"
#include "core/json.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "files/output_copy.h"
#include "files/output_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwnPrezzari = "WHERE listino_id IS NULL OR listino_id = ''";
constexpr std::string_view kOwnVoci =
    "WHERE prezzario_id IN (SELECT id FROM prezzari WHERE listino_id IS NULL OR listino_id = '')";

// The settings a copy carries, in byte order of their keys.
constexpr std::array<std::string_view, 3> kSettings = {"impresa_profilo", "print_header_enabled",
                                                       "print_header_text"};

// The size of the pieces the archive's tables are written into.
constexpr std::size_t kPieceBytes = 4 << 20;

AppError refusal(std::string text) {
    return AppError::other(std::move(text));
}

// The value of one setting when it is stored as text; none for no row or another type.
Result<std::optional<std::string>> setting_text(sqlite3* conn, std::string_view key) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT value FROM app_meta WHERE key=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, key));
    const std::optional<db::Row> row = TRY(rows.next());
    if (!row || sqlite3_column_type(row->stmt(), 0) != SQLITE_TEXT) return std::nullopt;
    return TRY(db::get_text(*row, 0));
}

// One text from the database's clock; "" when the query fails.
std::string clock_text(sqlite3* conn, const char* sql) {
    Result<db::Statement> stmt = db::Statement::prepare(conn, sql);
    if (!stmt) return "";
    Result<std::string> text = db::query_text_no_params(*stmt);
    return text ? *text : "";
}

std::uintmax_t regular_size(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
               ? static_cast<std::uintmax_t>(st.st_size)
               : 0;
}

bool is_regular(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct ContentOutcome {
    bool present = false;
    bool missing = false;
};

// Puts the content `name` into `contents` from the images or the attachments folder.
ContentOutcome place_content(const std::string& name, const fs::path& images,
                             const fs::path& allegati, const fs::path& contents) {
    const fs::path target = contents / name;
    std::optional<fs::path> source;
    if (is_regular(images / name))
        source = images / name;
    else if (is_regular(allegati / name))
        source = allegati / name;
    if (!source) return {is_regular(target), true};
    if (content_file_in_place(target, regular_size(*source))) return {true, false};
    return {static_cast<bool>(copy_output_file(target, *source)), false};
}

}  // namespace

const std::array<SafetyCopyTable, 40> kSafetyCopyTables = {{
    {"analisi", ""},
    {"analisi_componenti", ""},
    {"rubrica_anagrafiche", ""},
    {"import_profiles", ""},
    {"prezzari", kOwnPrezzari},
    {"voci_prezzo", kOwnVoci},
    {"projects", ""},
    {"project_prezzari", ""},
    {"computi", ""},
    {"righe_computo", ""},
    {"misure", ""},
    {"qe_somme", ""},
    {"sal", ""},
    {"sal_righe", ""},
    {"relazioni", ""},
    {"manutenzione_piani", ""},
    {"manutenzione_schede", ""},
    {"liste_economia", ""},
    {"voci_economia", ""},
    {"ferri_liste", ""},
    {"ferri_voci", ""},
    {"dl_atti", ""},
    {"giornale_giorni", ""},
    {"certificati", ""},
    {"liste_settimanali", ""},
    {"liste_settimanali_righe", ""},
    {"fatture", ""},
    {"documenti_emessi", ""},
    {"preventivi", ""},
    {"preventivo_voci", ""},
    {"allegati", ""},
    // Tables that hang from projects, bills or rows by cascade: without them a restore would
    // delete them and neither this copy nor the protective one could bring them back.
    {"cronoprogrammi", ""},
    {"crono_righe", ""},
    {"subappalti", ""},
    {"subappalto_voci", ""},
    {"condominio_unita", ""},
    {"riparti", ""},
    {"riparto_unita", ""},
    {"psc", ""},
    {"detrazione", ""},
}};

void append_json(std::string& out, const SafetyCopySummary& s) {
    JsonObjectWriter w(out);
    w.text("file", s.file)
        .integer("progetti", static_cast<std::int64_t>(s.progetti))
        .integer("prezzariPropri", static_cast<std::int64_t>(s.prezzari_propri))
        .integer("contenuti", static_cast<std::int64_t>(s.contenuti))
        .integer("mancanti", static_cast<std::int64_t>(s.mancanti))
        .integer("byte", static_cast<std::int64_t>(s.byte));
}

std::mutex& safety_copies_mutex() {
    static std::mutex mutex;
    return mutex;
}

Result<SafetyCopySummary> write_safety_copy(sqlite3* conn, const fs::path& images,
                                            const fs::path& allegati, const fs::path& target,
                                            std::optional<std::string> file_name) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail(refusal("cartella delle copie: " + ec.message()));
    const fs::path contents = target / "contenuti";
    fs::create_directories(contents, ec);
    if (ec) return fail(refusal("cartella dei contenuti: " + ec.message()));

    // "tabelle", its members in byte order of the table names, streamed row by row into pieces
    // of a few MiB: a large archive is neither copied as its buffer grows nor joined at the end.
    std::vector<SafetyCopyTable> tables(kSafetyCopyTables.begin(), kSafetyCopyTables.end());
    std::sort(tables.begin(), tables.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::vector<std::string> tabelle(1);
    std::size_t tabelle_size = 0;
    const auto piece = [&]() -> std::string& {
        if (tabelle.back().size() >= kPieceBytes) {
            tabelle_size += tabelle.back().size();
            tabelle.emplace_back().reserve(kPieceBytes + kPieceBytes / 4);
        }
        return tabelle.back();
    };
    tabelle.back() = "{";
    std::set<std::string> names;
    SafetyCopySummary summary;
    bool first_table = true;
    for (const SafetyCopyTable& table : tables) {
        std::string& head = piece();
        if (!first_table) head += ',';
        first_table = false;
        append_json_string(head, table.name);
        head += ":[";
        std::uint64_t count = 0;
        TRY(for_each_table_row(
            conn, table.name, table.selection, {}, [&](const RowObject& row) -> Status {
                std::string& out = piece();
                if (count++ > 0) out += ',';
                append_row_json(out, row);
                collect_image_refs(row, names);
                if (table.name != "allegati") return {};
                for (const auto& [column, value] : row.columns)
                    if (column == "file" && std::holds_alternative<std::string>(value))
                        names.insert(std::get<std::string>(value));
                return {};
            }));
        piece() += ']';
        if (table.name == "projects") summary.progetti = count;
        if (table.name == "prezzari") summary.prezzari_propri = count;
    }
    piece() += '}';
    tabelle_size += tabelle.back().size();

    std::string impostazioni = "{";
    for (std::string_view key : kSettings) {
        const std::optional<std::string> value = TRY(setting_text(conn, key));
        if (!value) continue;
        if (impostazioni.size() > 1) impostazioni += ',';
        append_json_string(impostazioni, key);
        impostazioni += ':';
        append_json_string(impostazioni, *value);
    }
    impostazioni += '}';

    std::string contenuti = "[";
    for (const std::string& name : names) {
        if (!is_safe_file_name(name)) continue;
        if (contenuti.size() > 1) contenuti += ',';
        append_json_string(contenuti, name);
        const ContentOutcome outcome = place_content(name, images, allegati, contents);
        summary.contenuti += outcome.present ? 1 : 0;
        summary.mancanti += outcome.missing ? 1 : 0;
    }
    contenuti += ']';

    const std::string creato_il = clock_text(conn, "SELECT strftime('%Y-%m-%dT%H:%M:%SZ','now')");
    std::string head = "{\"app_version\":";
    append_json_string(head, TARVOMELIN_VERSION);
    head += ",\"contenuti\":" + contenuti + ",\"creato_il\":";
    append_json_string(head, creato_il);
    head += ",\"format\":\"tarvomelin-archivio\",\"impostazioni\":" + impostazioni;
    head += ",\"tabelle\":";
    const std::string_view tail = ",\"version\":1}";
    std::vector<std::string_view> pieces;
    pieces.push_back(head);
    for (const std::string& p : tabelle) pieces.push_back(p);
    pieces.push_back(tail);
    const std::size_t size = head.size() + tabelle_size + tail.size();

    if (!file_name) {
        std::string stamp = clock_text(conn, "SELECT strftime('%Y-%m-%d-%H%M','now','localtime')");
        file_name = "archivio-" + (stamp.empty() ? std::string("copia") : stamp) + ".tmelarchivio";
    }
    if (size > kMaxProjectBackupBytes)
        return fail(refusal("scrittura della copia: la copia supera i " +
                            std::to_string(kMaxProjectBackupBytes / (1024 * 1024)) + " MiB"));
    const fs::path file = target / *file_name;
    if (Status written = write_output_file(file, pieces); !written)
        return fail(refusal("scrittura della copia: " + written.error().cause));
    summary.file = file.string();
    summary.byte = size;
    return summary;
}

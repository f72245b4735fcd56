#include "archivio/safety_copy.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <vector>

#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/project_files.h"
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

// The bytes gathered before each write into the archive's file.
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

const std::array<SafetyCopyTable, 41> kSafetyCopyTables = {{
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
    // The ISTAT indices, also those typed by hand, which no download brings back: the revisions
    // printed from them come out as they did when the copy was made.
    {"indici_tol", "", true},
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

    // The tables in byte order of their names. A first walk counts the rows and gathers the
    // content files they name, which "contenuti" lists before "tabelle"; the second writes the
    // rows straight into the file through a buffer of a few MiB, so that even a large archive
    // is never held whole. The caller's lock keeps the rows the same between the two.
    std::vector<SafetyCopyTable> tables(kSafetyCopyTables.begin(), kSafetyCopyTables.end());
    std::sort(tables.begin(), tables.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::set<std::string> names;
    SafetyCopySummary summary;
    for (const SafetyCopyTable& table : tables) {
        std::uint64_t count = 0;
        TRY(for_each_table_row(
            conn, table.name, table.selection, {}, [&](const RowObject& row) -> Status {
                ++count;
                collect_image_refs(row, names);
                if (table.name != "allegati") return {};
                for (const auto& [column, value] : row.columns)
                    if (column == "file" && std::holds_alternative<std::string>(value))
                        names.insert(std::get<std::string>(value));
                return {};
            }));
        if (table.name == "projects") summary.progetti = count;
        if (table.name == "prezzari") summary.prezzari_propri = count;
    }

    std::string impostazioni = "{";
    for (std::string_view key : kSettings) {
        const std::optional<std::string> value = TRY(setting_text(conn, key));
        if (!value) continue;
        // The logo is the one picture named outside the rows' texts.
        if (key == "impresa_profilo")
            if (std::optional<std::string> logo = profile_logo(*value)) names.insert(*logo);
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
    if (!file_name) {
        std::string stamp = clock_text(conn, "SELECT strftime('%Y-%m-%d-%H%M','now','localtime')");
        file_name = "archivio-" + (stamp.empty() ? std::string("copia") : stamp) + ".tmelarchivio";
    }
    const fs::path file = target / *file_name;

    // A failure of the database or of the size, kept apart from those of the writing.
    std::optional<AppError> fault;
    bool sink_failed = false;
    std::uint64_t size = 0;
    const Status written = write_output_file(file, [&](const OutputSink& sink) -> Status {
        std::string buffer;
        buffer.reserve(kPieceBytes + kPieceBytes / 4);
        const auto flush = [&](bool last) -> Status {
            if (!last && buffer.size() < kPieceBytes) return {};
            size += buffer.size();
            if (size > kMaxProjectBackupBytes) {
                fault = refusal("scrittura della copia: la copia supera i " +
                                std::to_string(kMaxProjectBackupBytes / (1024 * 1024)) + " MiB");
                return fail(*fault);
            }
            if (Status put = sink(buffer); !put) {
                sink_failed = true;
                return put;
            }
            buffer.clear();
            return {};
        };
        buffer += "{\"app_version\":";
        append_json_string(buffer, TARVOMELIN_VERSION);
        buffer += ",\"contenuti\":" + contenuti + ",\"creato_il\":";
        append_json_string(buffer, creato_il);
        buffer += ",\"format\":\"tarvomelin-archivio\",\"impostazioni\":" + impostazioni;
        buffer += ",\"tabelle\":{";
        bool first_table = true;
        for (const SafetyCopyTable& table : tables) {
            if (!first_table) buffer += ',';
            first_table = false;
            append_json_string(buffer, table.name);
            buffer += ":[";
            bool first_row = true;
            Status rows = for_each_table_row(conn, table.name, table.selection, {},
                                             [&](const RowObject& row) -> Status {
                                                 if (!first_row) buffer += ',';
                                                 first_row = false;
                                                 append_row_json(buffer, row);
                                                 return flush(false);
                                             });
            if (!rows) {
                if (!fault && !sink_failed) fault = rows.error();
                return rows;
            }
            buffer += ']';
        }
        buffer += "},\"version\":1}";
        return flush(true);
    });
    if (!written) {
        if (fault) return fail(std::move(*fault));
        return fail(refusal("scrittura della copia: " + written.error().cause));
    }
    summary.file = file.string();
    summary.byte = size;
    return summary;
}

#include "archivio/safety_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>
#include <vector>

#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/project_files.h"
#include "backup/table_rows.h"
#include "core/json.h"
#include "db/db.h"
#include "db/istantanea.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "files/fd.h"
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

// Puts the content `name` into `contents` from the images or the attachments folder, or from
// where a file deleted since the copy's snapshot waits for the copy to end: a file is renamed
// there in one step, so one looked for in its place first and there after is found.
ContentOutcome place_content(const std::string& name, const fs::path& images,
                             const fs::path& allegati, const fs::path& contents) {
    const fs::path target = contents / name;
    bool found = false;
    for (const fs::path& source : {images / name, allegati / name, content_file_held(images / name),
                                   content_file_held(allegati / name)}) {
        if (!is_regular(source)) continue;
        found = true;
        if (content_file_in_place(target, regular_size(source))) return {true, false};
        if (copy_output_file(target, source)) return {true, false};
    }
    if (!found) return {is_regular(target), true};
    return {false, false};
}

// What a test runs between the copy's reading of the rows and of the files they name.
std::function<void()>& pausa_prima_dei_file() {
    static std::function<void()> pausa;
    return pausa;
}

// The refusal of an archive past the size limit.
AppError too_large() {
    return refusal("scrittura della copia: la copia supera i " +
                   std::to_string(kMaxProjectBackupBytes / (1024 * 1024)) + " MiB");
}

// A spool file in `folder`, its name removed as soon as it is open so that nothing stays
// behind whatever happens next; where the folder's file system keeps an open file's name, the
// name goes when the spool does. The name begins with "." and does not end in ".tmelarchivio";
// a link of that name is not followed.
class Spool {
  public:
    Spool(const fs::path& folder, const std::string& file_name)
        : path_(folder / ("." + file_name + std::string(kCopySpoolSuffix))),
          fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (fd_.get() >= 0 && ::unlink(path_.c_str()) == 0) path_.clear();
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool() {
        if (fd_.get() >= 0 && !path_.empty()) ::unlink(path_.c_str());
    }
    int get() const { return fd_.get(); }

  private:
    fs::path path_;  // the name while it still stands
    Fd fd_;
};

// Writes all of `bytes` to `fd`; false, with errno set, when the system refuses.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

const std::array<SafetyCopyTable, 43> kSafetyCopyTables = {{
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
    // The measurements book; older copies never held it, and their restore leaves it be.
    {"libretto_misure", "", true},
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
    {"pagamenti_emessi", ""},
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
    if (!s.restored) return;
    w.integer("assenti", static_cast<std::int64_t>(s.assenti))
        .array("nonPresi", s.non_presi)
        .integer("nonPresiAltri", static_cast<std::int64_t>(s.non_presi_altri))
        .array("avvisi", s.avvisi);
}

void append_json(std::string& out, const ContentNotTaken& item) {
    JsonObjectWriter(out)
        .text("nome", item.nome)
        .text("motivo", item.motivo)
        .text("testo", item.testo);
}

void pausa_copia_prima_dei_file(std::function<void()> pausa) {
    pausa_prima_dei_file() = std::move(pausa);
}

std::mutex& safety_copies_mutex() {
    static std::mutex mutex;
    return mutex;
}

Result<SafetyCopySummary> write_safety_copy(sqlite3* conn, const fs::path& images,
                                            const fs::path& allegati, const fs::path& target,
                                            std::optional<std::string> file_name, ValueCheck values,
                                            const std::function<Status()>& al_suo_posto) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail(refusal("cartella delle copie: " + ec.message()));
    const fs::path contents = target / "contenuti";
    // A "contenuti" that is a link would have the copy's files written wherever it leads (into
    // the data folder itself, when it leads there): a copy writes only inside its folder.
    if (fs::is_symlink(fs::symlink_status(contents, ec)))
        return fail(refusal("cartella dei contenuti: «" + contents.string() +
                            "» è un collegamento a un'altra cartella; la copia scrive solo "
                            "dentro la sua cartella"));
    fs::create_directories(contents, ec);
    if (ec) return fail(refusal("cartella dei contenuti: " + ec.message()));

    // The tables in byte order of their names, read once: their rows go through a buffer of a
    // few MiB into a nameless spool file beside the copy, while the walk counts them and gathers
    // the content files they name, which "contenuti" lists before "tabelle". The archive is then
    // written from its head and the spool, so that even a large archive is never held whole.
    std::vector<SafetyCopyTable> tables(kSafetyCopyTables.begin(), kSafetyCopyTables.end());
    std::sort(tables.begin(), tables.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!file_name) {
        std::string stamp = clock_text(conn, "SELECT strftime('%Y-%m-%d-%H%M','now','localtime')");
        file_name = "archivio-" + (stamp.empty() ? std::string("copia") : stamp) + ".tmelarchivio";
    }
    const fs::path file = target / *file_name;
    const Spool spool(target, *file_name);
    if (spool.get() < 0)
        return fail(refusal("scrittura della copia: " + std::string(std::strerror(errno))));

    std::set<std::string> names;
    SafetyCopySummary summary;
    std::uint64_t spooled = 0;
    std::string buffer;
    buffer.reserve(kPieceBytes + kPieceBytes / 4);
    // Hands the buffer to the spool once it holds a piece, or whatever it holds when `last`.
    const auto flush = [&](bool last) -> Status {
        if (!last && buffer.size() < kPieceBytes) return {};
        spooled += buffer.size();
        if (spooled > kMaxProjectBackupBytes) return fail(too_large());
        if (!write_all(spool.get(), buffer))
            return fail(refusal("scrittura della copia: " + std::string(std::strerror(errno))));
        buffer.clear();
        return {};
    };
    bool first_table = true;
    for (const SafetyCopyTable& table : tables) {
        if (!first_table) buffer += ',';
        first_table = false;
        append_json_string(buffer, table.name);
        buffer += ":[";
        std::uint64_t count = 0;
        std::optional<StoredRowCheck> check;
        if (values == ValueCheck::kRestorable) check = TRY(stored_row_check(conn, table.name));
        TRY(for_each_table_row(
            conn, table.name, table.selection, {}, [&](const RowObject& row) -> Status {
                if (check) TRY(check_stored_row(*check, row, count, kCopyValueFault));
                if (count++ > 0) buffer += ',';
                append_row_json(buffer, row);
                collect_image_refs(row, names);
                if (table.name == "allegati")
                    for (const auto& [column, value] : row.columns)
                        if (column == "file" && std::holds_alternative<std::string>(value))
                            names.insert(std::get<std::string>(value));
                return flush(false);
            }));
        buffer += ']';
        if (table.name == "projects") summary.progetti = count;
        if (table.name == "prezzari") summary.prezzari_propri = count;
    }
    TRY(flush(true));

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

    if (pausa_prima_dei_file()) pausa_prima_dei_file()();
    // Asked before the first file is written beside the copy, and again before the copy itself.
    if (al_suo_posto) TRY(al_suo_posto());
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
    if (al_suo_posto) TRY(al_suo_posto());

    // A failure of the size or of reading the spool, kept apart from those of the writing.
    std::optional<AppError> fault;
    bool sink_failed = false;
    std::uint64_t size = 0;
    const Status written = write_output_file(file, [&](const OutputSink& sink) -> Status {
        const auto put = [&](std::string_view bytes) -> Status {
            size += bytes.size();
            if (size > kMaxProjectBackupBytes) {
                fault = too_large();
                return fail(*fault);
            }
            if (Status done = sink(bytes); !done) {
                sink_failed = true;
                return done;
            }
            return {};
        };
        std::string head = "{\"app_version\":";
        append_json_string(head, TARVOMELIN_VERSION);
        head += ",\"contenuti\":" + contenuti + ",\"creato_il\":";
        append_json_string(head, creato_il);
        head += ",\"format\":\"tarvomelin-archivio\",\"impostazioni\":" + impostazioni;
        head += ",\"tabelle\":{";
        TRY(put(head));
        buffer.resize(kPieceBytes);
        for (std::uint64_t at = 0; at < spooled;) {
            const ssize_t n =
                ::pread(spool.get(), buffer.data(), buffer.size(), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fault =
                    refusal("scrittura della copia: " +
                            std::string(n < 0 ? std::strerror(errno) : "file temporaneo troncato"));
                return fail(*fault);
            }
            TRY(put(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
            at += static_cast<std::uint64_t>(n);
        }
        return put("},\"version\":1}");
    });
    if (!written) {
        if (fault) return fail(std::move(*fault));
        return fail(refusal("scrittura della copia: " + written.error().cause));
    }
    summary.file = file.string();
    summary.byte = size;
    return summary;
}

Result<SafetyCopySummary> write_safety_copy_of(Db& db, const fs::path& images,
                                               const fs::path& allegati, const fs::path& target,
                                               const std::function<Status()>& al_suo_posto) {
    // Taken before the snapshot: a file its rows name and that is deleted meanwhile waits for
    // the copy.
    const LetturaContenuti lettura;
    fs::path file;
    {
        DbLock lock(db);
        file = db::file_del_database(lock);
    }
    std::optional<db::Istantanea> istantanea = TRY(db::apri_istantanea(file));
    if (istantanea)
        return write_safety_copy(istantanea->conn(), images, allegati, target, std::nullopt,
                                 ValueCheck::kRestorable, al_suo_posto);
    DbLock lock(db);
    return write_safety_copy(lock.conn(), images, allegati, target, std::nullopt,
                             ValueCheck::kRestorable, al_suo_posto);
}

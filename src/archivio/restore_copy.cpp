#include "archivio/restore_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "archivio/archive_reader.h"
#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "backup/project_backup.h"
#include "backup/table_rows.h"
#include "conti/pagamenti.h"
#include "core/json.h"
#include "db/app_meta.h"
#include "db/indice_prezzario.h"
#include "db/migrations.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/registro_emessi.h"
#include "files/content_file.h"
#include "files/fd.h"
#include "files/output_file.h"
#include "text/digest.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnreadable = "la copia non è leggibile: ";
constexpr std::size_t kKeptReasons = 100;
constexpr std::string_view kOwnPrezzari = "WHERE listino_id IS NULL OR listino_id = ''";

// The journal of a restore's new content files, in the attachments folder, and the key of
// `app_meta` whose value the committed restore leaves equal to the journal's mark.
constexpr std::string_view kGiornaleRipristino = ".ripristino-in-corso";
constexpr std::string_view kRipristinoConcluso = "ripristino_concluso";

// What a test runs in a restore once its files are in place, before the commit.
std::function<void()>& pausa_prima_del_commit() {
    static std::function<void()> pausa;
    return pausa;
}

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

// The bytes a content file is copied in: a large attachment is never held whole.
constexpr std::size_t kCopyPieceBytes = 1 << 20;

enum class Copied { Written, Forged, Failed };

// Copies the open content file `source` a piece at a time into a temporary file beside `target`,
// left staged for the caller to publish. A file whose name is a content digest is staged only
// when its bytes match that digest (else `Forged`, and nothing stays behind).
Copied stage_content_file(int source, const fs::path& target, std::string_view name,
                          std::optional<StagedOutputFile>& staged, std::string& cause) {
    const bool digest = is_digest_name(name);
    bool forged = false;
    Result<StagedOutputFile> written =
        stage_output_file(target, [&](const OutputSink& sink) -> Status {
            Sha256 sha;
            std::string piece(kCopyPieceBytes, '\0');
            std::uintmax_t total = 0;
            for (;;) {
                const ssize_t n = ::read(source, piece.data(), piece.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return fail(AppError::io_errno(errno));
                }
                if (n == 0) break;
                total += static_cast<std::uintmax_t>(n);
                // A file that grows while it is copied is held to the same limit.
                if (total > kMaxContentFileBytes)
                    return fail(AppError::io(testo_oltre_limite(kMaxContentFileBytes)));
                const std::string_view bytes(piece.data(), static_cast<std::size_t>(n));
                if (digest) sha.update(bytes);
                TRY(sink(bytes));
            }
            if (digest && sha.hex_so_far() != name.substr(0, 64)) {
                forged = true;
                return fail(AppError::io("il contenuto non corrisponde al nome"));
            }
            return {};
        });
    if (written) {
        staged.emplace(std::move(*written));
        return Copied::Written;
    }
    if (forged) return Copied::Forged;
    cause = written.error().cause;
    return Copied::Failed;
}

// The names of the entries of `folder`, none when it cannot be read.
std::unordered_set<std::string> names_in(const fs::path& folder) {
    std::unordered_set<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// Counts `name` among the files not taken, keeping it with its reason while fewer than
// `kListedNotTaken` are kept: a list of millions of refused names costs no memory beyond the
// count.
void note_not_taken(SafetyCopySummary& summary, std::string_view name, std::string_view motivo,
                    std::string testo) {
    ++summary.mancanti;
    if (motivo == "assente") ++summary.assenti;
    if (summary.non_presi.size() < kListedNotTaken)
        summary.non_presi.push_back({std::string(name), motivo, std::move(testo)});
    else
        ++summary.non_presi_altri;
}

// The reason's code and text of a content file `open_own_file` refused.
void note_refused(SafetyCopySummary& summary, std::string_view name, const OwnFileRefusal& why) {
    switch (why.fault) {
        case OwnFileFault::kMissing:
            return note_not_taken(summary, name, "assente", "assente nella copia");
        case OwnFileFault::kSymbolicLink:
            return note_not_taken(summary, name, "simbolico", "collegamento simbolico");
        case OwnFileFault::kNotRegular:
            return note_not_taken(summary, name, "nonRegolare", "non è un file regolare");
        case OwnFileFault::kTooLarge:
            return note_not_taken(summary, name, "oltreLimite",
                                  "oltre " + std::to_string(kMaxContentFileBytes >> 20) + " MB");
        case OwnFileFault::kHardLink:
            return note_not_taken(summary, name, "fisico",
                                  "collegamento fisico a un file fuori dalla copia");
        case OwnFileFault::kUnreadable:
            return note_not_taken(summary, name, "errore", why.cause);
    }
}

constexpr std::string_view kForged = "il contenuto non corrisponde al nome";

// The archive's content files checked and copied before the database lock: each waits staged
// beside its target, or was found already in place, and those that cannot be taken are counted
// among the missing of `summary`. Dropped unpublished, the staged files are removed.
struct PreparedContents {
    struct InPlace {
        fs::path source;  // the copy's file, should the one in place be gone by the commit
        fs::path target;
        std::string name;
        std::uintmax_t size = 0;
    };
    std::vector<InPlace> in_place;
    std::vector<std::pair<StagedOutputFile, std::uintmax_t>> staged;  // and the file's size
};

// Checks each name of the archive's "contenuti" once, without the database lock: only the
// copy's own files are taken (a symbolic link, a pipe, a device or a file above the attachment
// limit counts as missing, with its reason, as one that is not there at all), and one whose
// name is a content digest only when its bytes match. A file already trusted in place is
// neither copied nor counted; the others are copied, a piece at a time, into staged files that
// `publish_contents` puts in place under the lock.
PreparedContents prepare_contents(const ArchiveContents& archive, const fs::path& source_dir,
                                  const SafetyCopyFolders& folders, SafetyCopySummary& summary) {
    PreparedContents prepared;
    // Each name once, in byte order: a list of millions of names costs a sort, not a search
    // per name. A name is its place in the list's text, where it ends with a zero byte: four
    // bytes a name rather than a view's sixteen.
    static_assert(kMaxProjectBackupBytes < (std::uint64_t{1} << 32));
    const std::string& all = archive.contenuti;
    const auto name_at = [&all](std::uint32_t at) { return std::string_view(all.data() + at); };
    std::vector<std::uint32_t> names;
    for (std::size_t at = 0; at < all.size(); at = all.find('\0', at) + 1)
        names.push_back(static_cast<std::uint32_t>(at));
    std::sort(names.begin(), names.end(),
              [&](std::uint32_t a, std::uint32_t b) { return name_at(a) < name_at(b); });
    names.erase(
        std::unique(names.begin(), names.end(),
                    [&](std::uint32_t a, std::uint32_t b) { return name_at(a) == name_at(b); }),
        names.end());
    // The folders are read once: a name that lies in none of them costs a look-up, not a call
    // to the system.
    const std::unordered_set<std::string> here = names_in(source_dir);
    std::optional<std::unordered_set<std::string>> in_data;  // read at the first name missing
    const auto found_in_data = [&](const std::string& name) {
        if (!in_data) {
            in_data = names_in(folders.images);
            in_data->merge(names_in(folders.allegati));
        }
        return in_data->contains(name);
    };
    for (const std::uint32_t at : names) {
        const std::string name(name_at(at));
        if (!is_safe_file_name(name)) continue;
        std::variant<OwnFile, OwnFileRefusal> opened =
            here.contains(name) ? open_own_file(source_dir / name, kMaxContentFileBytes)
                                : OwnFileRefusal{OwnFileFault::kMissing, {}};
        if (const auto* refused = std::get_if<OwnFileRefusal>(&opened)) {
            if (!found_in_data(name)) note_refused(summary, name, *refused);
            continue;
        }
        const OwnFile& own = std::get<OwnFile>(opened);
        const Fd file(own.fd);
        const fs::path target =
            (archive.allegati_files.contains(name) ? folders.allegati : folders.images) / name;
        if (content_file_in_place(target, own.size)) {
            prepared.in_place.push_back({source_dir / name, target, name, own.size});
            continue;
        }
        std::optional<StagedOutputFile> staged;
        std::string cause;
        switch (stage_content_file(file.get(), target, name, staged, cause)) {
            case Copied::Written:
                prepared.staged.emplace_back(std::move(*staged), own.size);
                break;
            case Copied::Forged:
                // A changed file is not the picture the texts name.
                note_not_taken(summary, name, "contenutoDiverso", std::string(kForged));
                break;
            case Copied::Failed:
                note_not_taken(summary, name, "errore", cause);
                break;
        }
    }
    return prepared;
}

// Puts the staged content files in place, under the lock just before the commit, counting what
// was copied and noting in `written` each file that was not there before. A file that another
// command put in place meanwhile stays as it is; one trusted in place that is gone by now is
// copied again, as before the lock.
void publish_contents(PreparedContents& prepared, SafetyCopySummary& summary,
                      WrittenFiles& written) {
    for (auto& [staged, size] : prepared.staged) {
        const fs::path target = staged.target();
        if (content_file_in_place(target, size)) continue;  // dropped: the staged file goes
        const bool there = entry_exists(target);
        if (Status published = staged.publish(); !published) {
            // Its staged file gone or the folder refusing it: the attachment is not in place,
            // and the user is told which and why.
            note_not_taken(summary, target.filename().string(), "errore", published.error().cause);
            continue;
        }
        ++summary.contenuti;
        if (!there) written.paths.push_back(target);
    }
    for (const PreparedContents::InPlace& file : prepared.in_place) {
        if (content_file_in_place(file.target, file.size)) continue;
        std::variant<OwnFile, OwnFileRefusal> opened =
            open_own_file(file.source, kMaxContentFileBytes);
        if (const auto* refused = std::get_if<OwnFileRefusal>(&opened)) {
            note_refused(summary, file.name, *refused);
            continue;
        }
        const Fd source(std::get<OwnFile>(opened).fd);
        std::optional<StagedOutputFile> staged;
        std::string cause;
        const bool there = entry_exists(file.target);
        const Copied copied =
            stage_content_file(source.get(), file.target, file.name, staged, cause);
        if (copied == Copied::Forged)
            note_not_taken(summary, file.name, "contenutoDiverso", std::string(kForged));
        if (copied == Copied::Failed) note_not_taken(summary, file.name, "errore", cause);
        if (copied != Copied::Written) continue;
        if (Status published = staged->publish(); !published) {
            note_not_taken(summary, file.name, "errore", published.error().cause);
            continue;
        }
        ++summary.contenuti;
        if (!there) written.paths.push_back(file.target);
    }
}

// The ids of the user's own price lists now stored.
Result<std::vector<std::string>> own_prezzari(sqlite3* conn) {
    return db::query_all(conn, "SELECT id FROM prezzari " + std::string(kOwnPrezzari), {},
                         [](const db::Row& row) { return db::get_text(row, 0); });
}

// The value each column of `table` takes when an INSERT leaves it out, in `shape`'s order:
// its declared default evaluated once (a default the schema computes, such as the clock, is the
// same for every row of one restore), or null.
Result<std::vector<SqlValue>> column_defaults(sqlite3* conn, const ArchiveTableRows& table) {
    std::vector<SqlValue> defaults(table.shape.size());
    db::Statement info = TRY(db::Statement::prepare(
        conn, "SELECT name, dflt_value FROM pragma_table_info(?1) WHERE dflt_value IS NOT NULL"));
    info.bind(1, table.name);
    while (TRY(info.step())) {
        const auto* name = sqlite3_column_text(info.get(), 0);
        const auto* expression = sqlite3_column_text(info.get(), 1);
        if (!name || !expression) continue;
        for (std::size_t c = 0; c < table.shape.size(); ++c) {
            if (table.shape[c].name != reinterpret_cast<const char*>(name)) continue;
            // The schema's own text, never the archive's.
            db::Statement value = TRY(db::Statement::prepare(
                conn, "SELECT " + std::string(reinterpret_cast<const char*>(expression))));
            if (TRY(value.step())) defaults[c] = read_column_value(value.get(), 0);
        }
    }
    return defaults;
}

// Inserts the rows of every listed table, in the list's order, with one prepared INSERT per
// table that names every column: a column a row leaves out takes its default, as it would if
// the INSERT left it out. Rows with as many different sets of columns as there are rows cost
// what rows with one set cost: one statement, no set kept. A link of a project to a price list
// that is not stored (a catalogue list no longer installed) is passed over.
Status insert_rows(sqlite3* conn, const ArchiveContents& archive) {
    db::Statement count =
        TRY(db::Statement::prepare(conn, "SELECT COUNT(*) FROM prezzari WHERE id=?1"));
    for (const ArchiveTableRows& table : archive.tables) {
        if (table.present.empty() || table.shape.empty()) continue;
        const std::vector<SqlValue> defaults = TRY(column_defaults(conn, table));
        std::vector<std::string_view> names;
        for (const ColumnShape& column : table.shape) names.push_back(column.name);
        db::Statement insert = TRY(db::Statement::prepare(conn, insert_row_sql(table.name, names)));
        std::optional<std::size_t> link;  // the column prezzario_id of project_prezzari
        if (table.name == "project_prezzari")
            for (std::size_t c = 0; c < table.shape.size(); ++c)
                if (table.shape[c].name == "prezzario_id") link = c;

        SqlValueStore::Reader values(table.values);
        std::vector<StoredValue> row(table.shape.size());
        std::vector<char> given(table.shape.size());
        const std::size_t width = table.present_bytes();
        std::size_t riga = 0;
        for (std::size_t at = 0; at < table.present.size(); at += width) {
            ++riga;
            bool any = false;
            for (std::size_t c = 0; c < table.shape.size(); ++c) {
                given[c] = (table.present[at + c / 8] >> (c % 8)) & 1;
                if (given[c]) row[c] = values.next();
                any = any || given[c];
            }
            if (!any) continue;  // no member names a column: nothing to insert
            // What the rules over whole tables refused of the rows kept.
            if (table.tolte.contains(riga - 1)) continue;
            if (const auto svuotate = table.svuotate.find(riga - 1);
                svuotate != table.svuotate.end())
                for (const std::size_t c : svuotate->second) given[c] = 0;
            if (link) {
                const bool text = given[*link] && row[*link].kind == StoredValue::kText;
                const std::int64_t n = TRY(
                    db::query_first(count, {text ? std::string(row[*link].bytes) : std::string()},
                                    [](const db::Row& r) { return db::get_i64(r, 0); }));
                if (n == 0) continue;
            }
            for (std::size_t c = 0; c < table.shape.size(); ++c) {
                const int index = static_cast<int>(c + 1);
                const int bound = given[c] ? bind_stored_value(insert.get(), index, row[c])
                                           : bind_sql_value(insert.get(), index, defaults[c]);
                if (bound != SQLITE_OK) return fail(db::last_error(conn));
            }
            Status ran = insert.run();
            // A row whose link leads to no record of the copy is the copy's fault, said as such
            // (the parents come first in the list, so the record is not merely later).
            if (!ran && sqlite3_extended_errcode(conn) == SQLITE_CONSTRAINT_FOREIGNKEY) {
                sqlite3_reset(insert.get());
                return fail(refusal(std::string(kUnreadable) + "tabella " +
                                    std::string(table.name) + ", riga " + std::to_string(riga) +
                                    ": rimanda a dati che non sono nella copia"));
            }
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

    // Their search tables are then filled in batches after the restore (see
    // `db::run_index_upkeep`), never in one piece by the first search.
    for (std::string& id : TRY(own_prezzari(conn))) {
        if (!indexed.contains(id)) TRY(db::drop_indice_prezzario(conn, id));
        if (db::nome_indice_prezzario(id)) TRY(db::avvia_indice_prezzario(conn, id));
    }

    // Ascending name order; a setting the copy does not hold as text keeps its value.
    for (const auto& [key, value] : archive.impostazioni)
        TRY(db::execute(conn,
                        "INSERT INTO app_meta (key, value) VALUES (?1, ?2)\n"
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                        {key, value}));
    return {};
}

// The register of issued documents as it stands, kept aside for the restore inside its
// transaction: a paper issued is never dropped by a copy made before it.
constexpr std::string_view kEmessiDaTenere =
    "CREATE TEMP TABLE emessi_prima_del_ripristino AS SELECT * FROM documenti_emessi";

// The projects whose register holds a payment certificate, kept aside with the register: a copy
// made before such a project existed would drop the record of what was paid under it.
constexpr std::string_view kProgettiDaTenere =
    "CREATE TEMP TABLE progetti_prima_del_ripristino AS SELECT * FROM projects WHERE id IN "
    "(SELECT project_id FROM documenti_emessi WHERE tipo IN (?1, ?2))";

// Such a project that the copy does not hold comes back as it stood, without its bills and
// statements (the copy has none of them), so that its register keeps listing what was issued
// and the user decides on it: deleting it asks first, naming the certificates.
constexpr std::string_view kProgettiRimessi =
    "INSERT INTO projects SELECT * FROM temp.progetti_prima_del_ripristino p WHERE NOT EXISTS "
    "(SELECT 1 FROM projects x WHERE x.id = p.id) ORDER BY p.rowid";

// Every paper of the register kept aside that the copy does not hold goes back into it, marked
// as issued after the copy's moment (?1), when its project is in the restored data (or came
// back above): a certificate whose statement the copy holds freezes that statement again, and
// no new statement takes the number of one issued.
constexpr std::string_view kEmessiRimessi =
    "INSERT INTO documenti_emessi (id, project_id, computo_id, tipo, nome_file, sha256, byte, "
    "created_at, sal_numero, stampa, sal_id, dopo_copia) SELECT p.id, p.project_id, p.computo_id, "
    "p.tipo, p.nome_file, p.sha256, p.byte, p.created_at, p.sal_numero, p.stampa, p.sal_id, "
    "COALESCE(p.dopo_copia, ?1) FROM temp.emessi_prima_del_ripristino p WHERE NOT EXISTS "
    "(SELECT 1 FROM documenti_emessi d WHERE d.id = p.id) AND EXISTS (SELECT 1 FROM projects x "
    "WHERE x.id = p.project_id) ORDER BY p.rowid";

// The lines of the measurements book that an issued certificate accounted, kept aside with the
// register: the certificate's statement dated on or after the line, of the line's bill or of a
// variant made from it. Its day is the one the certificate recorded, else its statement's.
constexpr std::string_view kMisureDaTenere =
    "CREATE TEMP TABLE misure_prima_del_ripristino AS WITH RECURSIVE certificati(computo, fino_a) "
    "AS (SELECT d.computo_id, COALESCE(CASE WHEN json_valid(d.stampa) THEN json_extract(d.stampa, "
    "'$.dataSal') END, s.data, substr(s.created_at, 1, 10)) FROM documenti_emessi d LEFT JOIN sal "
    "s ON s.id = d.sal_id WHERE d.tipo IN (?1, ?2) AND d.computo_id IS NOT NULL UNION SELECT "
    "c.computo_variato_id, k.fino_a FROM computi c JOIN certificati k ON c.id = k.computo WHERE "
    "c.computo_variato_id IS NOT NULL) SELECT l.* FROM libretto_misure l JOIN righe_computo r ON "
    "r.id = l.riga_id WHERE EXISTS (SELECT 1 FROM certificati k WHERE k.computo = r.computo_id "
    "AND k.fino_a >= l.data)";

// Those lines go back as the certificate accounted them, wherever the restored data hold their
// bill row: a copy made before a line was written, or changed, would otherwise take from the
// book what an issued certificate was paid on.
constexpr std::string_view kMisureRimesse =
    "INSERT OR REPLACE INTO libretto_misure SELECT * FROM temp.misure_prima_del_ripristino m "
    "WHERE EXISTS (SELECT 1 FROM righe_computo r WHERE r.id = m.riga_id) ORDER BY m.rowid";
// The ledger of payments kept aside with the register, and put back the same way: a copy made
// before a certificate leaves its payment deducted and its number taken.
constexpr std::string_view kPagamentiDaTenere =
    "CREATE TEMP TABLE pagamenti_prima_del_ripristino AS SELECT * FROM pagamenti_emessi";
constexpr std::string_view kPagamentiRimessi =
    "INSERT INTO pagamenti_emessi SELECT * FROM temp.pagamenti_prima_del_ripristino p WHERE NOT "
    "EXISTS (SELECT 1 FROM pagamenti_emessi x WHERE x.id = p.id OR x.sal_id = p.sal_id) AND "
    "EXISTS (SELECT 1 FROM projects x WHERE x.id = p.project_id) ORDER BY p.rowid";

// Puts back what the register held before `replace_data`; `momento` is the copy's.
Status rimetti_emessi(sqlite3* conn, std::string_view momento) {
    TRY(db::exec(conn, kProgettiRimessi));
    TRY(db::exec(conn, "DROP TABLE temp.progetti_prima_del_ripristino"));
    TRY(db::execute(conn, kEmessiRimessi, {momento}));
    TRY(db::exec(conn, "DROP TABLE temp.emessi_prima_del_ripristino"));
    TRY(db::exec(conn, kMisureRimesse));
    TRY(db::exec(conn, "DROP TABLE temp.misure_prima_del_ripristino"));
    TRY(db::exec(conn, kPagamentiRimessi));
    TRY(db::exec(conn, "DROP TABLE temp.pagamenti_prima_del_ripristino"));
    // A copy from before the register kept the statement's identity ties its certificates now,
    // as opening such a file does.
    TRY(db::exec(conn, db::kCertificatiAlSal));
    // A copy from before the ledger: its issued certificates record what they paid.
    TRY(annota_pagamenti_mancanti(conn));
    return {};
}

// The content files the restore is about to put where none stands yet: those a restore stopped
// before its commit must take away again, since no record names them.
Json nuovi_file(const PreparedContents& prepared, const SafetyCopyFolders& folders) {
    Json images = Json::array();
    Json allegati = Json::array();
    const auto note = [&](const fs::path& target) {
        if (entry_exists(target)) return;
        (target.parent_path() == folders.images ? images : allegati)
            .push_back(target.filename().string());
    };
    for (const auto& [staged, size] : prepared.staged) note(staged.target());
    for (const PreparedContents::InPlace& file : prepared.in_place) note(file.target);
    return Json{{"images", std::move(images)}, {"allegati", std::move(allegati)}};
}

// A name of its own for each protective copy, in local time, so that no restore replaces the
// way back from an earlier one; made one step with its rename (an existing name is never
// replaced).
Result<fs::path> pubblica_copia_protettiva(sqlite3* conn, const fs::path& pending,
                                           const fs::path& copies) {
    std::string stamp;
    if (Result<db::Statement> stmt =
            db::Statement::prepare(conn, "SELECT strftime('%Y-%m-%d-%H%M%S','now','localtime')")) {
        if (Result<std::string> text = db::query_text_no_params(*stmt)) stamp = std::move(*text);
    }
    const std::string base =
        std::string(kProtectiveCopyPrefix) + (stamp.empty() ? std::string("copia") : stamp);
    for (int n = 1; n < 1000; ++n) {
        const fs::path target =
            copies / (base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".tmelarchivio");
        if (::renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST)
            return fail(refusal("scrittura della copia: " + AppError::io_errno(errno).cause));
    }
    return fail(refusal("scrittura della copia: " + AppError::io_errno(EEXIST).cause));
}

}  // namespace

Result<SafetyCopySummary> restore_safety_copy(Db& db, const SafetyCopyFolders& folders,
                                              const fs::path& archive_path) {
    // The chosen file first, whole, before anything is written: streamed from the disk without
    // the database lock, which only the tables' columns need, so that every other command goes
    // on meanwhile.
    ArchiveShapes shapes;
    {
        DbLock lock(db);
        shapes = TRY(archive_shapes(lock.conn()));
    }
    Result<StreamedArchive> streamed = stream_archive_contents(std::move(shapes), archive_path,
                                                               kMaxProjectBackupBytes, kUnreadable);
    if (!streamed) return fail(std::move(streamed).error());
    ArchiveContents& archive = streamed->contents;
    if (!archive.is_object || archive.format != "tarvomelin-archivio")
        return fail(refusal("questo file non è una copia di sicurezza di Tarvomelin"));
    if (!archive.version_one)
        return fail(refusal("questa copia viene da una versione più nuova di Tarvomelin (formato " +
                            archive.version_text + "): aggiorna l'app per ripristinarla"));
    if (!archive.has_tabelle) return fail(refusal("copia incompleta: mancano i dati"));
    if (archive.row_fault) return fail(std::move(*archive.row_fault));

    SafetyCopySummary summary;
    summary.restored = true;
    summary.file = archive_path.string();
    summary.byte = streamed->bytes;
    summary.avvisi = std::move(archive.avvisi);
    for (const ArchiveTableRows& table : archive.tables) {
        if (table.name == "projects") summary.progetti = table.count;
        if (table.name == "prezzari") summary.prezzari_propri = table.count;
    }
    // The content files are checked and copied before the lock too: under it they are only
    // renamed into place.
    PreparedContents contents =
        prepare_contents(archive, archive_path.parent_path() / "contenuti", folders, summary);

    // The state before the restore goes to a temporary name first, and takes the place of the
    // existing protective copy only once the replacement went through: a refusal of the
    // database leaves that copy, the only way back from an earlier restore, as it was.
    DbLock lock(db);
    sqlite3* const conn = lock.conn();
    // A data folder moved or replaced while the copy was read takes nothing: the rows would go
    // into the database set aside and the files into the folder now at its name. Asked again
    // before the files go in and before the commit.
    const auto al_suo_posto = [&]() -> Status {
        return folders.al_suo_posto ? folders.al_suo_posto() : Status{};
    };
    TRY(al_suo_posto());
    // The protective copy's temporary file, the content files, the journal of the new ones and
    // the protective copy under its name: all removed again unless the restore commits.
    WrittenFiles written;
    const std::string pending(kPendingProtectiveCopyName);
    written.paths.push_back(folders.copies / pending);
    // The state as it is, also a value that this very restore would refuse: the restore is the
    // way out of such a state, and the protective copy keeps it whole.
    TRY(write_safety_copy(conn, folders.images, folders.allegati, folders.copies, pending,
                          ValueCheck::kAsStored));

    db::Transaction transaction = TRY(db::Transaction::begin(conn));
    TRY(db::exec(conn, "DROP TABLE IF EXISTS temp.emessi_prima_del_ripristino"));
    TRY(db::exec(conn, "DROP TABLE IF EXISTS temp.progetti_prima_del_ripristino"));
    TRY(db::exec(conn, "DROP TABLE IF EXISTS temp.pagamenti_prima_del_ripristino"));
    TRY(db::exec(conn, kEmessiDaTenere));
    TRY(db::exec(conn, kPagamentiDaTenere));
    TRY(db::execute(conn, kProgettiDaTenere, {kTipoCertificatoSal, kTipoCertificatoSalPrivato}));
    TRY(db::exec(conn, "DROP TABLE IF EXISTS temp.misure_prima_del_ripristino"));
    TRY(db::execute(conn, kMisureDaTenere, {kTipoCertificatoSal, kTipoCertificatoSalPrivato}));
    TRY(replace_data(conn, archive));
    TRY(rimetti_emessi(conn, archive.creato_il.value_or(std::string())));
    // The files about to be put where none stood are noted on the disk before the first goes in,
    // with a mark that only the commit makes true: a restore stopped from here on (killed, the
    // power gone) leaves them to the next start, which takes them away unless the mark says
    // that the restore went through.
    TRY(al_suo_posto());
    const std::string segno = db::new_uuid_v4();
    TRY(db::set_meta(conn, kRipristinoConcluso, segno));
    const fs::path giornale = folders.allegati / std::string(kGiornaleRipristino);
    TRY(write_output_file(
        giornale, write_json(Json{{"segno", segno}, {"nuovi", nuovi_file(contents, folders)}})));
    publish_contents(contents, summary, written);
    written.paths.push_back(giornale);  // removed last, after the files it names
    if (pausa_prima_del_commit()) pausa_prima_del_commit()();
    TRY(al_suo_posto());
    written.paths.push_back(
        TRY(pubblica_copia_protettiva(conn, folders.copies / pending, folders.copies)));
    TRY(transaction.commit());
    written.keep();
    ::unlink(giornale.c_str());
    std::sort(summary.non_presi.begin(), summary.non_presi.end(),
              [](const ContentNotTaken& a, const ContentNotTaken& b) { return a.nome < b.nome; });
    for (const ContentNotTaken& item : summary.non_presi)
        std::fprintf(stderr, "ripristino: file non preso: %s: %s\n", item.nome.c_str(),
                     item.testo.c_str());
    if (summary.non_presi_altri > 0)
        std::fprintf(stderr, "ripristino: e altri %llu file non presi\n",
                     static_cast<unsigned long long>(summary.non_presi_altri));
    return summary;
}

void pausa_ripristino_prima_del_commit(std::function<void()> pausa) {
    pausa_prima_del_commit() = std::move(pausa);
}

void concludi_ripristino_interrotto(sqlite3* conn, const fs::path& images,
                                    const fs::path& allegati) {
    const fs::path giornale = allegati / std::string(kGiornaleRipristino);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(giornale, ec))) return;
    Result<std::string> testo = read_content_file(giornale, kMaxProjectBackupBytes);
    std::optional<Json> letto;
    if (testo)
        if (auto parsed = parse_json(*testo); parsed && parsed->is_object()) letto = *parsed;
    // A journal that cannot be read names nothing that can be taken away: it only goes.
    if (letto && letto->contains("segno") && letto->at("segno").is_string() &&
        letto->contains("nuovi") && letto->at("nuovi").is_object()) {
        const Result<std::optional<std::string>> concluso = db::get_meta(conn, kRipristinoConcluso);
        // A database that cannot say leaves the files: a file too many is better than one lost.
        if (!concluso) return;
        if (*concluso != letto->at("segno").get<std::string>()) {
            const Json& nuovi = letto->at("nuovi");
            for (const auto& [gruppo, cartella] :
                 {std::pair{"images", images}, std::pair{"allegati", allegati}}) {
                if (!nuovi.contains(gruppo) || !nuovi.at(gruppo).is_array()) continue;
                for (const Json& nome : nuovi.at(gruppo))
                    if (nome.is_string() && is_safe_file_name(nome.get<std::string>()))
                        (void)remove_file_at(cartella / nome.get<std::string>());
            }
        }
    }
    ::unlink(giornale.c_str());
}

Result<std::vector<EmessoNonNellaCopia>> emessi_non_nella_copia(Db& db,
                                                                const fs::path& archive_path) {
    // Only the register's columns are read from the copy: every other table's rows are passed
    // over unkept.
    ArchiveShapes shapes;
    {
        DbLock lock(db);
        shapes = TRY(archive_shapes(lock.conn()));
    }
    std::size_t registro = kSafetyCopyTables.size();
    for (std::size_t t = 0; t < kSafetyCopyTables.size(); ++t) {
        if (kSafetyCopyTables[t].name == "documenti_emessi")
            registro = t;
        else
            shapes.at(t).clear();
    }
    Result<StreamedArchive> streamed = stream_archive_contents(std::move(shapes), archive_path,
                                                               kMaxProjectBackupBytes, kUnreadable);
    if (!streamed) return fail(std::move(streamed).error());
    const ArchiveContents& archive = streamed->contents;
    if (!archive.is_object || archive.format != "tarvomelin-archivio")
        return fail(refusal("questo file non è una copia di sicurezza di Tarvomelin"));

    std::unordered_set<std::string> nella_copia;
    if (registro < archive.tables.size()) {
        const ArchiveTableRows& table = archive.tables[registro];
        std::optional<std::size_t> colonna_id;
        for (std::size_t c = 0; c < table.shape.size(); ++c)
            if (table.shape[c].name == "id") colonna_id = c;
        SqlValueStore::Reader values(table.values);
        const std::size_t width = table.present_bytes();
        for (std::size_t at = 0; colonna_id && at < table.present.size(); at += width)
            for (std::size_t c = 0; c < table.shape.size(); ++c) {
                if (!((table.present[at + c / 8] >> (c % 8)) & 1)) continue;
                const StoredValue v = values.next();
                if (c == *colonna_id && v.kind == StoredValue::kText) nella_copia.emplace(v.bytes);
            }
    }

    DbLock lock(db);
    struct Riga {
        std::string id;
        std::string certificato;  // what tells the certificate: its statement, else bill and number
        EmessoNonNellaCopia emesso;
    };
    const std::vector<Riga> registrati = TRY(db::query_all(
        lock.conn(),
        "SELECT d.id, COALESCE(p.name, ''), d.sal_numero, d.nome_file, d.created_at, "
        "d.project_id || '#' || COALESCE(d.sal_id, d.computo_id || '#' || d.sal_numero, d.id) "
        "FROM documenti_emessi d LEFT JOIN projects p ON p.id = d.project_id WHERE d.tipo IN "
        "(?1, ?2) ORDER BY d.created_at, d.rowid",
        {kTipoCertificatoSal, kTipoCertificatoSalPrivato}, [](const db::Row& row) -> Result<Riga> {
            Riga r;
            r.id = TRY(db::get_text(row, 0));
            r.emesso.progetto = TRY(db::get_text(row, 1));
            r.emesso.sal_numero = TRY(db::get_opt_i64(row, 2));
            r.emesso.nome_file = TRY(db::get_text(row, 3));
            r.emesso.emesso_il = TRY(db::get_text(row, 4));
            r.certificato = TRY(db::get_text(row, 5));
            return r;
        }));
    // A certificate is missing when its first registration is: named once, with the later
    // registrations of it (its reprints) the copy lacks too; a reprint made after the copy of a
    // certificate the copy holds is no missing certificate.
    std::vector<EmessoNonNellaCopia> out;
    std::map<std::string, std::optional<std::size_t>> certificati;  // to its entry in `out`
    for (const Riga& r : registrati) {
        const bool manca = !nella_copia.contains(r.id);
        const auto [it, primo] = certificati.try_emplace(r.certificato);
        if (primo) {
            if (manca) {
                it->second = out.size();
                out.push_back(r.emesso);
            }
        } else if (manca && it->second) {
            ++out[*it->second].ristampe;
        }
    }
    return out;
}

/*
 * Keeps a project's attachments as two halves, a database row and a file in the archive folder,
 * and moves data between them and the user's disk. Adding reads the source, names the stored file
 * from its bytes and inserts the row; opening and exporting go through `resolve_allegato_file` to
 * find that file and then write a copy elsewhere. Several rows can share one stored file, so
 * adding and deleting do their file work while holding the database lock. Filesystem failures are
 * turned into refusals whose text says which step failed.
 */
#include "commands/allegati.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "backup/allegati_files.h"
#include "backup/content_folders.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/uuid.h"
#include "files/cartella_temporanea.h"
#include "files/content_file.h"
#include "files/output_file.h"
#include "files/system_open.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/regole_campi.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCartellaCopie = "tarvomelin-allegati";

AppError refusal(std::string text) {
    return AppError::other(std::move(text));
}

AppError with_cause(const char* label, const AppError& error) {
    return refusal(std::string(label) + error.cause);
}

AppError size_refusal() {
    // Integer division turns the byte limit into the figure shown: 209715200 bytes read as "200
    // MB".
    return refusal("il file supera i " + std::to_string(kMaxContentFileBytes / (1024 * 1024)) +
                   " MB: conviene tenerlo fuori dal progetto e allegare solo un riferimento");
}

// The source's bytes, read only when it is a regular file within the limit. An oversize file,
// by its metadata or by what the read found, gets the size message.
Result<std::string> read_source(const fs::path& path) {
    // `stat` follows symbolic links, so a link to a regular file is accepted.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(refusal("il file non è leggibile: " + AppError::io_errno(errno).cause));
    // Tested before the file is opened: besides folders this stops pipes and devices, where a read
    // could block or never end.
    if (!S_ISREG(st.st_mode)) return fail(refusal("si possono allegare solo file, non cartelle"));
    // Refuses by the metadata first, so a huge file costs no reading.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxContentFileBytes) return fail(size_refusal());
    Result<std::string> bytes = read_content_file(path, kMaxContentFileBytes);
    if (!bytes) {
        // Catches a file that grew after the `stat`. The reader's error is recognised by its text,
        // so both calls must use the same limit for the comparison to match.
        if (bytes.error().cause == testo_oltre_limite(kMaxContentFileBytes))
            return fail(size_refusal());
        return fail(with_cause("lettura file: ", bytes.error()));
    }
    return bytes;
}

// The stored file's bytes for a copy; a failure carries `label`.
Result<std::string> read_stored(const fs::path& path, const char* label) {
    Result<std::string> bytes = read_content_file(path, kMaxContentFileBytes);
    if (!bytes) return fail(with_cause(label, bytes.error()));
    return bytes;
}

}  // namespace

void append_json(std::string& out, const Allegato& a) {
    JsonObjectWriter w(out);
    w.text("id", a.id)
        .text("projectId", a.project_id)
        .text("nome", a.nome)
        .text("file", a.file)
        .integer("dimensione", a.dimensione)
        .text("categoria", a.categoria)
        .text("note", a.note)
        .text("voce", a.voce)
        .integer("posizione", a.posizione)
        .text("createdAt", a.created_at);
}

// Turns an id into a path in three steps: the row, the check of the stored name, the file's
// presence. The lock is released before the disk is touched, so callers read the file without
// blocking the database, and their read can still fail if the file goes meanwhile.
Result<FileAllegato> resolve_allegato_file(App& app, const std::string& id) {
    std::vector<std::pair<std::string, std::string>> found;
    {
        DbLock lock(expect_db(app));
        found = TRY(db::query_all(
            lock.conn(), "SELECT file, nome FROM allegati WHERE id=?1", {id},
            [](const db::Row& row) -> Result<std::pair<std::string, std::string>> {
                return std::pair(TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1)));
            }));
    }
    if (found.empty()) return fail(refusal("allegato non trovato"));
    const auto& [file, nome] = found.front();
    // Must come before the join below: with `std::filesystem`, an absolute right-hand side
    // replaces the folder on the left.
    if (!is_safe_file_name(file)) return fail(refusal("riferimento allegato non valido"));
    const fs::path path = TRY(allegati_dir(app)) / file;
    if (!path_exists(path))
        return fail(refusal("il file dell'allegato non è più nell'archivio dell'applicazione"));
    return FileAllegato{path, nome};
}

Result<JsonOut> cmd_list_allegati(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::vector<Allegato> allegati;
    {
        DbLock lock(expect_db(ctx.app));
        allegati = TRY(db::query_all(
            lock.conn(),
            "SELECT * FROM allegati WHERE project_id=?1 ORDER BY posizione, created_at",
            {project_id}, db::read_allegato));
    }
    return reply_array(allegati);
}

Result<JsonOut> cmd_add_allegato(CommandContext& ctx) {
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    const fs::path src = TRY(arg_user_path(ctx, "srcPath"));
    const std::string categoria = TRY(arg_opt_text(ctx, "categoria")).value_or("");
    // Reading comes before the lock, since a large file on a slow disk would otherwise hold up the
    // other database users.
    const std::string bytes = TRY(read_source(src));
    const std::string file = allegato_file_name(bytes, src.string());
    const fs::path target = TRY(allegati_dir(ctx.app)) / file;

    // Held from here until the row exists. `cmd_delete_allegato` counts and removes under the same
    // lock, so it cannot take away a shared file between its storing and the insert.
    DbLock lock(expect_db(ctx.app));
    // An unknown project is refused before the file is stored, so it leaves nothing in the
    // archive.
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    // The file goes first, so a row is never inserted for content that failed to be stored.
    if (Status stored = store_content_file(target, bytes); !stored)
        return fail(with_cause("copia allegato: ", stored.error()));
    const std::string id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(lock.conn(), "allegati", "project_id", project_id));
    TRY(db::execute(lock.conn(),
                    "INSERT INTO allegati (id, project_id, nome, file, dimensione, categoria, "
                    "note, posizione, created_at)\n"
                    "         VALUES (?1,?2,?3,?4,?5,?6,'',?7,"
                    "strftime('%Y-%m-%dT%H:%M:%SZ','now'))",
                    {id, project_id, allegato_name_from_path(src.string()), file,
                     static_cast<std::int64_t>(bytes.size()), categoria, posizione}));
    // The row is read back because its creation time is set by SQL.
    return reply(load_allegato(lock.conn(), id));
}

Result<JsonOut> cmd_update_allegato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const std::string nome = TRY(controlla_campo(Campo::AllegatoNome, TRY(arg_text(ctx, "nome"))));
    const std::string categoria = TRY(arg_text(ctx, "categoria"));
    const std::string note = TRY(arg_text(ctx, "note"));
    // The UPDATE rewrites all four fields, so a call without `voce` clears the one stored before.
    const std::string voce = TRY(arg_opt_text(ctx, "voce")).value_or("");
    DbLock lock(expect_db(ctx.app));
    TRY(db::execute(lock.conn(),
                    "UPDATE allegati SET nome=?2, categoria=?3, note=?4, voce=?5 WHERE id=?1",
                    {id, clean_allegato_name(nome), categoria, note, voce}));
    return json_null();
}

Result<JsonOut> cmd_delete_allegato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    DbLock lock(expect_db(ctx.app));
    // Read before the DELETE, as the name is gone with the row.
    const std::vector<std::string> file =
        TRY(db::query_all(lock.conn(), "SELECT file FROM allegati WHERE id=?1", {id},
                          [](const db::Row& row) { return db::get_text(row, 0); }));
    TRY(db::execute(lock.conn(), "DELETE FROM allegati WHERE id=?1", {id}));
    if (file.empty()) return json_null();
    db::Statement count =
        TRY(db::Statement::prepare(lock.conn(), "SELECT COUNT(*) FROM allegati WHERE file=?1"));
    // Counted after the DELETE, so the row just removed does not count. With two rows on one file,
    // the first deletion finds 1 and keeps it, the second finds 0 and removes it.
    const std::int64_t users = TRY(db::query_opt_int(count, file.front())).value_or(0);
    // A name that is not a plain file name came from outside the program: it is left alone.
    if (users == 0 && is_safe_file_name(file.front())) {
        const fs::path dir = TRY(allegati_dir(ctx.app));
        (void)remove_content_file(dir / file.front());
    }
    return json_null();
}

// The system gets a copy, so an edit made in the opened program does not alter the stored file,
// which is named after its content and may serve other rows.
Result<JsonOut> cmd_open_allegato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const FileAllegato stored = TRY(resolve_allegato_file(ctx.app, id));
    // The id names the copy's folder: only a plain file name may do that.
    if (!is_safe_file_name(id)) return fail(refusal("riferimento allegato non valido"));
    // The folder's failures read "cartella temporanea: " and the cause, as a refusal.
    Result<fs::path> temp = radice_temporanea();
    if (!temp) return fail(refusal(temp.error().cause));
    Result<fs::path> root = cartella_temporanea_privata(*temp, kCartellaCopie);
    if (!root) return fail(refusal(root.error().cause));
    const fs::path dir = *root / id;
    // An existing folder is accepted: opening the same attachment again reuses it. Mode 0700 keeps
    // a new one to its owner.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(refusal("cartella temporanea: " + AppError::io_errno(errno).cause));
    // A typed name may hold "/" or "\" (a reference "n. 12/2025"): as a file name they become "_".
    const fs::path copy = dir / allegato_copy_name(stored.nome);
    const std::string bytes = TRY(read_stored(stored.path, "apertura allegato: "));
    if (Status written = write_output_file(copy, bytes); !written)
        return fail(with_cause("apertura allegato: ", written.error()));
    if (Status opened = open_path(copy); !opened)
        return fail(with_cause("apertura allegato: ", opened.error()));
    return json_null();
}

Result<JsonOut> cmd_export_allegato(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const fs::path out = TRY(arg_output_path(ctx, "outPath"));
    const FileAllegato stored = TRY(resolve_allegato_file(ctx.app, id));
    // The whole content is in memory before the output is touched, so a failed read leaves the
    // destination as it was.
    const std::string bytes = TRY(read_stored(stored.path, "salvataggio copia: "));
    if (Status written = write_output_file(out, bytes); !written)
        return fail(with_cause("salvataggio copia: ", written.error()));
    return json_null();
}

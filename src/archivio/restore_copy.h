// Putting a safety copy back in place of the whole archive.
//
// Owns: `restore_safety_copy`, the protective copies' names and the end of a stopped restore.
// Guarantees: (1) the chosen archive is read, parsed and checked whole (format, version, every
// row of every listed table against its column's declared type) before anything is written, and
// restored from the bytes already read, so restoring the protective copy itself brings back the
// state it held; (2) a refusal, also one of the database during the replacement, leaves the
// database, the data folders and the existing protective copy untouched: the protective copy is
// written under a temporary name and renamed into place, and the content files, checked and
// copied under temporary names before the lock, renamed into place, only once every row went
// in, just before the commit; (3) the user's data are replaced in one
// transaction: a failure rolls all of it back, and a restore stopped at any moment (killed, the
// power gone) leaves no content file that no record names: the files it put where none stood
// are journaled first, and the next start takes them away unless the restore committed
// (`concludi_ripristino_interrotto`); (4) a content file goes into its data folder whole,
// under a temporary name renamed into place, and one whose name is a content digest only when its
// bytes match that digest; (5) catalogue price lists and their items are left as they are.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archivio/automatic_copy.h"
#include "archivio/safety_copy.h"
#include "core/app_error.h"
#include "db/db.h"

// The copy of the current state that a restore writes first, in the copies folder: each under
// a name of its own, this and the local time ("prima-del-ripristino.2026-03-01-101502"; "-2",
// "-3"… after it when that is taken) and ".tmelarchivio", so that a later restore never replaces
// the way back from an earlier one. Its name does not begin with "archivio-", so the pruning
// never counts it among the automatic copies.
inline constexpr std::string_view kProtectiveCopyPrefix = "prima-del-ripristino.";

// The hidden name the protective copy is written under, renamed to its own name once the
// restore went through.
inline constexpr std::string_view kPendingProtectiveCopyName =
    ".prima-del-ripristino.tmelarchivio.in-corso";

// The newest archive format this program reads.
inline constexpr std::int64_t kSafetyCopyVersion = 1;

// Restores the archive at `archive` (its content files in "contenuti" beside it) into the
// database and the data folders of `folders`, after writing the protective copy into
// `folders.copies`. The caller holds the copies' mutex from before the call to after it, not the
// `Db` lock: the restore takes it briefly for the tables' columns, reads the archive and checks
// and copies its content files without it, and holds it from the protective copy to the commit
// (the protective copy, the rows, the renames of the content files). Returns the summary: `file`
// the path as given, `progetti` and `prezzari_propri` the rows the archive holds, `contenuti` the
// files copied, `mancanti` those not taken (`assenti` of them found nowhere, the others refused:
// a link, not a regular file, above the attachment limit, a second name of another file), the
// first fifty named with their reasons in `non_presi`, `byte` the archive's size. Refusals (Other):
// "lettura della copia: ", "la copia non è leggibile: " with the parser's message or with the
// table, column, row and reason of a value that does not fit, or with the table and row of a
// link that leads to no record of the copy ("tabella T, riga N: rimanda a dati che non sono
// nella copia"), "questo file non è una copia di
// sicurezza di Tarvomelin", "questa copia viene da una versione più nuova di Tarvomelin (formato
// N): aggiorna l'app per ripristinarla", "copia incompleta: mancano i dati"; the protective copy's
// writer's errors; a database error of the replacement (Db kind) after a rollback.
Result<SafetyCopySummary> restore_safety_copy(Db& db, const SafetyCopyFolders& folders,
                                              const std::filesystem::path& archive);

// A payment certificate in the register that a copy does not hold: a restore of that copy
// keeps it in the register, marked as issued after the copy, but the copy lacks what it printed.
// When the copy lacks its whole project, the project comes back as it stood, without bills or
// statements, so that its register still lists every paper issued under it.
struct EmessoNonNellaCopia {
    std::string progetto;  // the project's name
    std::optional<std::int64_t> sal_numero;
    std::string nome_file;
    std::string emesso_il;  // the register's UTC time
    // The later registrations of the same certificate (its reprints) the copy lacks too.
    std::int64_t ristampe = 0;
};

// The payment certificates of the register whose rows the archive at `archive` does not hold,
// oldest first and each once (a certificate whose first registration the copy holds is not
// missing; the registrations after it are its `ristampe`), for the question asked before a
// restore. Reads the copy's register only,
// without the `Db` lock, which it takes briefly for the columns and for the register.
// Failures: those of reading the copy (see `restore_safety_copy`); a database error.
Result<std::vector<EmessoNonNellaCopia>> emessi_non_nella_copia(
    Db& db, const std::filesystem::path& archive);

// At start, before any command: the content files that a restore stopped before its commit put
// in the data folders go again (a restore that committed keeps them), and its journal goes.
// Failures are passed over: a file is kept rather than lost.
void concludi_ripristino_interrotto(sqlite3* conn, const std::filesystem::path& images,
                                    const std::filesystem::path& allegati);

// Tests only: `pausa` runs in every restore once its content files are in place, before the
// commit (none: no pause).
void pausa_ripristino_prima_del_commit(std::function<void()> pausa);

// The search tables of each price list: one FTS5 table over its items' codes and descriptions,
// and one of the pieces (every three characters) of its items' normalised codes.
//
// Owns: `nome_indice_prezzario`, `nome_indice_codici`, `build_indice_prezzario`,
// `nome_indice_parole`, `indice_parole_pronto`, `passo_indice_parole`, `build_indice_codici`,
// `indice_prezzario_exists`, `indice_codici_exists`, `indice_prezzario_superato`,
// `drop_indice_prezzario`, `indice_codici_superato`, `indice_codici_in_corso`,
// `indice_codici_pronto`, `avvia_indice_codici`, `passo_indice_codici`, `avvia_indice_prezzario`,
// `indice_testo_in_corso`, `passo_indice_prezzario`, `passo_fusioni_prezzario`,
// `CostruzioneAParte` with `reclama_costruzione_a_parte`, `costruisci_a_parte` and
// `passo_costruzione_a_parte`, `StatoIndici` with `read_stato_indici`, `rebuild_indici_prezzari`.
// Guarantees: (1) a list id reaches SQL text only after `nome_indice_prezzario` has accepted it
// (ASCII letters, digits and hyphens), both as the table name and inside the triggers' quoted
// literals; every other value is bound; (2) a build is one transaction (drop, create, fill,
// triggers): a build that fails leaves the previous state, never an empty table that would count as
// an index; (3) a table holds only its list's rows and is filled by one insert-from-select, never
// by FTS5's rebuild (which would read every item of every list); (4) only an editable list gets the
// triggers that carry item changes into its tables; (5) the two tables are built together and
// dropped together, and with them a read-only list's table of words, which holds every word of its
// search table (a list with triggers has none: its words change with its items); a table that a
// build in batches or apart replaces is set aside at once and dropped in steps
// (`db/tabelle_da_togliere.h`), never in the build's own hold; a table of words
// read in batches (a file made before it) is marked in `app_meta` until its last batch, and no
// search uses it meanwhile; (6) a table of code pieces built in batches is marked in `app_meta`
// until its last batch, and no search uses it meanwhile; a whole build or a drop removes the mark;
// (7) a table built in batches merges its segments in steps of its own (`db/fusioni_fts.h`), never
// inside a batch's commit, until it is merged; (8) a read-only list's tables built apart are made
// on a view of the file of their own, holding no one, and brought in in batches bounded by time;
// until the last batch the tables in the database are the empty ones they were made as, with their
// marks, and a build whose mark another build or a drop has changed is given up. The caller holds
// the `Db` lock and passes its connection (but for `costruisci_a_parte`, which holds nothing).
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "db/copia_tabelle.h"
#include "db/sqlite.h"

// How many price lists there are, and how many of them have their search table.
struct StatoIndici {
    std::int64_t prezzari = 0;
    std::uint64_t con_indice = 0;
};

namespace db {

// "pfts_" and the id without hyphens, which must then be 1 to 64 ASCII letters or digits.
// Refused: Other "identificativo di prezzario non utilizzabile per un indice: «ID»".
Result<std::string> nome_indice_prezzario(std::string_view id);

// "pcod_" and the same suffix: the name of the list's table of code pieces.
Result<std::string> nome_indice_codici(std::string_view id);

// "pvoc_" and the same suffix: the name of a read-only list's table of the words of its search
// table, one row a word (column `parola`, the primary key), as the search table's tokenizer gives
// them, with the number of the table's rows that hold it (column `righe`). The search reads in
// it the words a typed prefix stands for. A table built whole also holds, under keys no word
// takes (the tokenizer writes letters and digits only), the search table's rows
// (`kChiaveRighe`) and, for each ASCII letter or digit c, the rows holding a word that starts
// with c (`kChiaveRighe` followed by c); one read in batches has none of them.
Result<std::string> nome_indice_parole(std::string_view id);
inline constexpr std::string_view kChiaveRighe = "*";

// True when the list's table of words exists and is complete (not being read in batches).
Result<bool> indice_parole_pronto(sqlite3* conn, std::string_view id);

// One batch of the table of words of a read-only list whose search table was made without one
// (by an earlier version), in a transaction of its own: at most `parole` words, and no word more
// once `tempo` has passed since the batch began (a word costs the reading of its postings, so a
// batch is bounded by its time whatever its words' sizes: by one word's beyond it at most). The
// first call makes the table empty and marks it in `app_meta` until the last batch. Answers true
// when nothing is left to do (also for an editable list, a list without its search table, or a
// complete table).
Result<bool> passo_indice_parole(
    sqlite3* conn, std::string_view id, std::int64_t parole,
    std::chrono::steady_clock::duration tempo = std::chrono::steady_clock::duration::max());

// (Re)builds the list's two tables and answers the number of the list's items. Must not be
// called inside an open transaction (it opens its own).
Result<std::int64_t> build_indice_prezzario(sqlite3* conn, std::string_view id);

// (Re)builds the list's table of code pieces alone (for a file made before it existed), in a
// transaction of its own.
Status build_indice_codici(sqlite3* conn, std::string_view id);

// True when the list's table exists.
Result<bool> indice_prezzario_exists(sqlite3* conn, std::string_view id);

// True when the list's table of code pieces exists.
Result<bool> indice_codici_exists(sqlite3* conn, std::string_view id);

// True when the list's table of code pieces (which must exist) was made by an earlier version,
// without the index of its codes' lengths: it is then built again.
Result<bool> indice_codici_superato(sqlite3* conn, std::string_view id);

// True while the list's table of code pieces is being built in batches.
Result<bool> indice_codici_in_corso(sqlite3* conn, std::string_view id);

// The length (in characters) of the longest normalised code of the list when its table of code
// pieces exists, is complete and current; none otherwise (searches then read the items).
Result<std::optional<std::int64_t>> indice_codici_pronto(sqlite3* conn, std::string_view id);

// Starts building the list's table of code pieces in batches, for a file made before it: the
// table made empty with its triggers (so every change of an item from now on reaches it) and the
// mark of a build in course, in one transaction.
Status avvia_indice_codici(sqlite3* conn, std::string_view id);

// One batch of that build: the pieces of the list's items among the next `voci` rowids of the
// items' table put in, in one transaction, and no rowid more once `tempo` has passed since the
// batch began. Answers true when the table is complete (the mark then removed); true at once when
// no build is in course.
Result<bool> passo_indice_codici(
    sqlite3* conn, std::string_view id, std::int64_t voci,
    std::chrono::steady_clock::duration tempo = std::chrono::steady_clock::duration::max());

// Starts building the list's tables in batches, inside the caller's transaction, for a list
// whose items came in without them (a restore, a file made before them): its search table and
// its table of code pieces empty, each with the mark of a build in course, and no table of words
// (a read-only list's is made in batches once the search table is complete). An editable list's
// triggers carry into the search table only the changes of items already in it.
Status avvia_indice_prezzario(sqlite3* conn, std::string_view id);

// True while the list's search table is being filled in batches: no search uses it meanwhile.
Result<bool> indice_testo_in_corso(sqlite3* conn, std::string_view id);

// One batch of that build, in one transaction: the list's next items (in rowid order) put into
// its search table, at most `voci`, and no item more once `tempo` has passed since the batch
// began. Answers true when the table is complete (the mark then removed); true at once when no
// build is in course.
Result<bool> passo_indice_prezzario(
    sqlite3* conn, std::string_view id, std::int64_t voci,
    std::chrono::steady_clock::duration tempo = std::chrono::steady_clock::duration::max());

// One step of merging the segments of the list's tables filled in batches (see
// `db/fusioni_fts.h`), the search table's first, bounded by `tempo` and in transactions of their
// own. Answers true when neither table is left with its automatic merging off: each gets it back
// once its last batch is in and nothing is left to merge (true at once for an id that names no
// table).
Result<bool> passo_fusioni_prezzario(sqlite3* conn, std::string_view id,
                                     std::chrono::steady_clock::duration tempo);

// What a build apart makes: a list's three tables (its items came in without them: a restore, a
// table made by an earlier version), its table of code pieces alone, or its table of words alone
// (files made before them).
enum class PartiAParte { tutte, codici, parole };

// A build of a read-only list's tables made apart, on a connection of its own that reads one
// moment of the file and holds the tables in its temporary schema (gone with it), then copied in.
struct CostruzioneAParte {
    Connection vista;  // first: the statements below read on it and go before it
    std::string id;
    std::filesystem::path file;
    PartiAParte parti = PartiAParte::tutte;
    // The mark the build holds, and the value it gave it.
    std::string chiave;
    std::string segno;
    CopiaTabelle copia;
    // The records of each table as a whole and its settings, copied with the last batch.
    CopiaTabelle finali;
    bool avviata = false;
};

// Takes over the build a read-only list's marks ask for (its search table filled in batches, its
// table of code pieces built in batches, or a table of words missing, being read, or read in
// batches by an earlier version without its counts), giving the
// mark a value of this build's own. None (nothing changed) for an editable list, a list with
// nothing to build, or a database that is not a file in WAL mode (a build in batches then goes on
// in place).
Result<std::optional<CostruzioneAParte>> reclama_costruzione_a_parte(sqlite3* conn,
                                                                     std::string_view id);

// Holding nothing: opens the view, makes the tables in it from its moment of the items (words
// with their counts, as a whole build makes them), and readies their copy.
Status costruisci_a_parte(CostruzioneAParte& c);

// One batch of the copy, in one transaction: the first makes the list's tables empty again; each
// copies rows until `tempo` has passed or they hold `byte` bytes (one row at least, every row a
// page at most); the last
// copies the records of the whole and removes the marks. Answers true when the build is over:
// copied whole, or given up because a mark no longer holds its value.
Result<bool> passo_costruzione_a_parte(
    sqlite3* conn, CostruzioneAParte& c, std::chrono::steady_clock::duration tempo,
    std::int64_t byte = std::numeric_limits<std::int64_t>::max());

// True when the list's table exists but was made without the one-character prefix index (by an
// earlier version of the program), so that it should be built again.
Result<bool> indice_prezzario_superato(sqlite3* conn, std::string_view id);

// Drops the list's two tables and their triggers; nothing happens for a table that does not
// exist.
// Runs inside the caller's transaction when there is one.
Status drop_indice_prezzario(sqlite3* conn, std::string_view id);

// Counts the lists and, list by list (by name), those whose table exists. A list whose test
// fails (an id that cannot name a table, a database error) counts as one without a table; only a
// failure to count or to list them is returned.
Result<StatoIndici> read_stato_indici(sqlite3* conn);

// Rebuilds the table of every list, in the order the database gives them, and answers the status
// afterwards. A list whose build fails is left as it is and the next one follows; only a failure
// to list them or to read the status is returned. The caller holds the lock for the whole work.
Result<StatoIndici> rebuild_indici_prezzari(sqlite3* conn);

}  // namespace db

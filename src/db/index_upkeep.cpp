#include "db/index_upkeep.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "core/memoria_libera.h"
#include "db/db.h"
#include "db/indice_prezzario.h"
#include "db/ordine_codici.h"
#include "db/sqlite.h"
#include "db/tabelle_da_togliere.h"
#include "db/transaction.h"

namespace db {
namespace {

// The most items a batch of a search table or of a table of code pieces reads, which stops before
// them once its time is spent.
constexpr std::int64_t kBatchMax = 200'000;
constexpr auto kBatchPause = std::chrono::milliseconds(2);
// The longest a batch waits after its pause for the commands waiting for the lock to have it.
constexpr auto kCedeAlPiu = std::chrono::milliseconds(50);
// The most words read into a table of words by one batch, which stops before them once its
// time is spent.
constexpr std::int64_t kParoleBatchMax = 20'000;
// A batch of the upkeep aims at this many milliseconds under the lock, well inside the 50 ms a
// command may wait also on a busy machine.
constexpr auto kBatchTarget = std::chrono::milliseconds(10);
// The items put into a search table or a table of code pieces, the rows copied into a table made
// apart and the items placed in code order by one batch stop sooner: what a batch wrote is
// written again at its commit, which costs about as much again as writing it.
constexpr auto kTestoTarget = std::chrono::milliseconds(3);
// The rows copied into a table made apart by one batch hold at most this many bytes: what the
// batch's commit writes again, a few dozen pages.
constexpr std::int64_t kCopiaByte = 64 * 1024;
// A batch of items placed in code order aims at this, its commit included, and takes between
// these many items.
constexpr auto kPosaTarget = std::chrono::milliseconds(4);
constexpr std::int64_t kPosaMinimo = 32;
constexpr std::int64_t kPosaMassimo = 4096;
// The merge work of a step stops sooner too: the pages it wrote are written again at its commit.
constexpr auto kFusioneTarget = std::chrono::milliseconds(4);

// One step of merging the list's tables under the lock, then the pause; true when nothing is left
// (or the merging failed).
bool merge_step(Db& db, const std::string& id) {
    Result<bool> done = true;
    {
        DbLock lock(db);
        done = passo_fusioni_prezzario(lock.conn(), id, kFusioneTarget);
    }
    cedi_il_passo(db, kBatchPause, kCedeAlPiu);
    if (done) return *done;
    std::fprintf(stderr, "indice non riordinato per %s: %s\n", id.c_str(),
                 format_app_error(done.error()).c_str());
    return true;
}

// A read-only list's pending build made apart, holding no one, then copied in in batches bounded
// by time. False when the list asks for none or the file allows no view: its build then goes on
// in place. A failure is written to standard error and ends the build (the searches keep reading
// the items until the next start).
bool build_apart(Db& db, const std::string& id) {
    std::optional<CostruzioneAParte> build;
    {
        DbLock lock(db);
        Result<std::optional<CostruzioneAParte>> claimed =
            reclama_costruzione_a_parte(lock.conn(), id);
        if (!claimed || !*claimed) return false;
        build = std::move(**claimed);
    }
    Status made = costruisci_a_parte(*build);
    for (bool done = !made; !done;) {
        {
            DbLock lock(db);
            Result<bool> step =
                passo_costruzione_a_parte(lock.conn(), *build, kTestoTarget, kCopiaByte);
            done = !step || *step;
            if (!step) made = fail(step.error());
        }
        cedi_il_passo(db, kBatchPause, kCedeAlPiu);
    }
    if (!made)
        std::fprintf(stderr, "indice non costruito per %s: %s\n", id.c_str(),
                     format_app_error(made.error()).c_str());
    return true;
}

// The tables set aside (replaced by an earlier step, or left by an earlier run) emptied and
// dropped, in steps bounded by time. A failure is written to standard error and ends it: what is
// left goes at the next start.
void drop_set_aside(Db& db) {
    for (bool done = false; !done;) {
        {
            DbLock lock(db);
            const Result<bool> step = passo_tabelle_da_togliere(lock.conn(), kTestoTarget);
            done = !step || *step;
            if (!step)
                std::fprintf(stderr, "vecchio indice non rimosso: %s\n",
                             format_app_error(step.error()).c_str());
        }
        cedi_il_passo(db, kBatchPause, kCedeAlPiu);
    }
}

// The list's items without their place in code order placed, in batches bounded by time, their
// commit included: a batch's commit writes every page its items changed, a page or more for each
// item when their places fall all over the index of places, several times the time of placing
// them. So each batch takes as many items as the batches before it placed in `kPosaTarget`, the
// commit counted, and its own time bound stays as a guard.
void place_in_code_order(Db& db, const std::string& id) {
    std::int64_t per_lotto = kPosaMinimo;
    for (bool more = true; more;) {
        {
            DbLock lock(db);
            more = [&]() -> Result<bool> {
                const auto start = std::chrono::steady_clock::now();
                Transaction tx = TRY(Transaction::begin(lock.conn()));
                const std::int64_t placed =
                    TRY(riempi_chiavi_codice(lock.conn(), id, per_lotto, kTestoTarget));
                TRY(tx.commit());
                const auto spent = std::chrono::steady_clock::now() - start;
                if (placed > 0 && spent.count() > 0)
                    per_lotto = std::clamp<std::int64_t>(
                        placed *
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                kPosaTarget)
                                .count() /
                            spent.count(),
                        kPosaMinimo, kPosaMassimo);
                return placed > 0;
            }()
                                .value_or(false);
        }
        cedi_il_passo(db, kBatchPause, kCedeAlPiu);
    }
}

Result<std::vector<std::string>> list_prezzari(sqlite3* conn) {
    auto stmt = TRY(Statement::prepare(conn, "SELECT id FROM prezzari"));
    std::vector<std::string> ids;
    while (TRY(stmt.step())) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (text == nullptr)
            return fail(AppError::db("Invalid column type Null at index: 0, name: id"));
        ids.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
    }
    return ids;
}

}  // namespace

bool upkeep_price_list_index(sqlite3* conn, const std::string& prezzario_id) {
    // The ids were read under an earlier hold of the lock: a list deleted since then must not
    // get a table that nothing would ever remove.
    {
        auto still = Statement::prepare(conn, "SELECT 1 FROM prezzari WHERE id=?1");
        if (!still) return false;
        still->bind(1, prezzario_id);
        if (auto row = still->step(); !row || !*row) return false;
    }
    const Result<bool> exists = indice_prezzario_exists(conn, prezzario_id);
    if (!exists) return false;
    bool whole = !*exists;
    if (*exists) {
        // A build in batches left unfinished goes on.
        const Result<bool> in_corso = indice_testo_in_corso(conn, prezzario_id);
        if (!in_corso) return false;
        if (*in_corso) return true;
        const Result<bool> superato = indice_prezzario_superato(conn, prezzario_id);
        if (!superato) return false;
        whole = *superato;
    }
    Status built;
    if (whole) {
        // In batches: a list's tables made in one piece would hold every command for as long
        // as its items take (seconds for a regional list).
        built = [&]() -> Status {
            Transaction tx = TRY(Transaction::begin(conn));
            TRY(avvia_indice_prezzario(conn, prezzario_id));
            return tx.commit();
        }();
        if (built) return true;
    } else {
        // A file made before the table of code pieces (or before its index of lengths) gets it
        // in batches, the word table being sound; a build left unfinished goes on.
        const Result<bool> codici = indice_codici_exists(conn, prezzario_id);
        if (!codici) return false;
        if (*codici) {
            const Result<bool> in_corso = indice_codici_in_corso(conn, prezzario_id);
            if (!in_corso) return false;
            if (*in_corso) return true;
            const Result<bool> superato = indice_codici_superato(conn, prezzario_id);
            if (!superato || !*superato) return false;
        }
        built = avvia_indice_codici(conn, prezzario_id);
        if (built) return true;
    }
    if (!built)
        std::fprintf(stderr, "indice non costruito per %s: %s\n", prezzario_id.c_str(),
                     format_app_error(built.error()).c_str());
    return false;
}

bool upkeep_batch(sqlite3* conn, const std::string& prezzario_id, std::int64_t voci) {
    // The search table first, each batch bounded by its time, then the code pieces.
    const Result<bool> testo = indice_testo_in_corso(conn, prezzario_id);
    if (testo && *testo) {
        const Result<bool> filled = passo_indice_prezzario(conn, prezzario_id, voci, kTestoTarget);
        if (filled) return false;
        std::fprintf(stderr, "indice non costruito per %s: %s\n", prezzario_id.c_str(),
                     format_app_error(filled.error()).c_str());
        return true;
    }
    const Result<bool> done = passo_indice_codici(conn, prezzario_id, voci, kTestoTarget);
    if (!done) {
        std::fprintf(stderr, "indice non costruito per %s: %s\n", prezzario_id.c_str(),
                     format_app_error(done.error()).c_str());
        return true;
    }
    return *done;
}

void remove_obsolete_item_index(sqlite3* conn) {
    // Its triggers also when the table went without them: they would make every change of an
    // item fail, and every table set aside with them.
    auto stmt = Statement::prepare(
        conn,
        "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE (type='table' AND name='voci_fts') OR "
        "(type='trigger' AND name IN ('voci_ai', 'voci_ad', 'voci_au')))");
    if (!stmt) return;
    auto row = stmt->step();
    if (!row || !*row || sqlite3_column_int64(stmt->get(), 0) != 1) return;
    *stmt = Statement();
    // Set aside, its rows then dropped in steps beside the commands (`drop_set_aside`).
    Status done = exec(conn,
                       "DROP TRIGGER IF EXISTS voci_ai;\n"
                       "         DROP TRIGGER IF EXISTS voci_ad;\n"
                       "         DROP TRIGGER IF EXISTS voci_au;");
    if (done) done = metti_da_parte(conn, "voci_fts");
    if (done)
        std::fputs("vecchio indice di ricerca rimosso\n", stderr);
    else
        std::fprintf(stderr, "vecchio indice non rimosso: %s\n",
                     format_app_error(done.error()).c_str());
}

namespace {

// Marks the upkeep under way for as long as it lives, and gives back at its end what its batches
// left in SQLite's page cache and the heap: memory given back while they run would be taken again
// by the next batch, and each return slows the batch that holds the lock meanwhile (its pages
// faulted in again, the heap shared with the return), and every command waiting behind it.
struct LavoroALotti {
    Db& db;
    explicit LavoroALotti(Db& d) : db(d) { db.lavori_a_lotti.fetch_add(1); }
    ~LavoroALotti() {
        {
            DbLock lock(db);
            (void)sqlite3_db_release_memory(lock.conn());
        }
        (void)restituisci_memoria_libera();
        db.lavori_a_lotti.fetch_sub(1);
    }
    LavoroALotti(const LavoroALotti&) = delete;
    LavoroALotti& operator=(const LavoroALotti&) = delete;
};

}  // namespace

void run_index_upkeep(Db& db) {
    const LavoroALotti lavoro(db);
    std::vector<std::string> ids;
    {
        DbLock lock(db);
        auto listed = list_prezzari(lock.conn());
        if (!listed) return;
        ids = std::move(*listed);
    }
    // Items without their place in code order (a file made before the index, a restore, or items
    // a program of ours did not write) get it first, in batches each stopping at its time: until
    // a list's last item is placed, every page of it in code order sorts the whole list, and the
    // page asks for one as soon as the list is opened.
    for (const std::string& id : ids) place_in_code_order(db, id);
    // The single item index of earlier versions goes before the lists' tables are built: triggers
    // of it that outlived their table would stop every table from being set aside.
    {
        DbLock lock(db);
        remove_obsolete_item_index(lock.conn());
    }
    drop_set_aside(db);
    for (const std::string& id : ids) {
        bool batches = false;
        {
            DbLock lock(db);
            batches = upkeep_price_list_index(lock.conn(), id);
        }
        drop_set_aside(db);
        if (batches && build_apart(db, id)) batches = false;
        while (batches) {
            {
                DbLock lock(db);
                batches = !upkeep_batch(lock.conn(), id, kBatchMax);
            }
            // The lock is not fair: the waiting commands have it before the next batch.
            cedi_il_passo(db, kBatchPause, kCedeAlPiu);
            // The segments each batch wrote are merged as they come, in a hold of their own.
            (void)merge_step(db, id);
        }
        while (!merge_step(db, id)) {
        }
        // A read-only list whose search table was made before its table of words gets it made
        // apart, or where the file allows none in batches of words, each bounded by its time: a
        // word's cost is the reading of its postings, from a few bytes to one entry for every
        // item, so no count of words fits.
        if (build_apart(db, id)) continue;
        for (bool more = true; more;) {
            {
                DbLock lock(db);
                const Result<bool> done =
                    passo_indice_parole(lock.conn(), id, kParoleBatchMax, kBatchTarget);
                more = done && !*done;
            }
            cedi_il_passo(db, kBatchPause, kCedeAlPiu);
        }
    }
    drop_set_aside(db);
}

}  // namespace db

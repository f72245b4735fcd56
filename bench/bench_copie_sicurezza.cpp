// A safety copy of a large archive: 50 projects with 2,000 bill rows and 200,000 items of the
// user's own price lists, the content files already in place. Target: the copy under 3 s.
//
// The second benchmark kills (SIGKILL) a process writing that copy at several moments, then
// checks what a kill may never leave: a database that no longer opens intact, or a file named
// "*.tmelarchivio" that is not a complete archive. A violation fails the benchmark.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "archivio/safety_copy.h"
#include "bench_support.h"
#include "db/connection.h"
#include "db/sqlite.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProgetti = 50;
constexpr int kRighe = 2'000;
constexpr int kVoci = 200'000;
// Attachment i belongs to project 'p' || i, so this must not exceed kProgetti, or attachments
// would name projects that do not exist.
constexpr int kContenuti = 20;

// The base class is built first, so `dir` is ready when these paths are derived from it. `target`
// lies beside `data`, not inside it.
struct Archivio : bench::Started {
    fs::path images = dir / "data" / "images";
    fs::path allegati = dir / "data" / "allegati";
    fs::path target = dir / "copie";

    Archivio() : Started("copie-sicurezza") {
        DbLock lock(*app.db);
        // The start of a counter from 0. Each use appends its last index and the closing
        // parenthesis, so kProgetti - 1 = 49 gives i = 0..49, fifty rows.
        const std::string n =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < ";
        // One transaction holds every insert, parents before the rows that name them. The 2,000
        // bill rows are shared out by i % kProgetti, 40 to a bill: row 0 and row 50 both go to
        // 'c0', row 1999 to 'c49'.
        const std::string sql =
            "BEGIN;" + n + std::to_string(kProgetti - 1) +
            ") INSERT INTO projects (id, name, created_at, updated_at) SELECT 'p' || i, "
            "'Progetto ' || i, 't', 't' FROM n;" +
            n + std::to_string(kProgetti - 1) +
            ") INSERT INTO computi (id, project_id, titolo) SELECT 'c' || i, 'p' || i, 'Opere' "
            "FROM n;" +
            n + std::to_string(kRighe - 1) +
            ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, qty, "
            "prezzo_unitario, posizione) SELECT 'r' || i, 'c' || (i % " +
            std::to_string(kProgetti) +
            "), 'A.' || i, 'Scavo a sezione obbligata eseguito con mezzi meccanici, compreso il "
            "carico sui mezzi di trasporto' || i, 1.5 + i, 12.3, i FROM n;"
            "INSERT INTO prezzari (id, nome, created_at) VALUES ('mio', 'Elenco mio', 't');" +
            n + std::to_string(kVoci - 1) +
            ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo) "
            "SELECT 'v' || i, 'mio', 'E.' || i, 'Fornitura e posa in opera di tubazione in PVC "
            "rigido per scarichi, diametro ' || (i % 400) || ' mm, compresi i pezzi speciali e "
            "ogni onere per dare il lavoro finito a regola d''arte', 'm', 10 + i % 90 FROM n;" +
            n + std::to_string(kContenuti - 1) +
            ") INSERT INTO allegati (id, project_id, nome, file, created_at) SELECT 'a' || i, "
            "'p' || i, 'Allegato ' || i, 'allegato-' || i || '.pdf', 't' FROM n;"
            "COMMIT;";
        // Throwing from the constructor keeps a benchmark from measuring a half-filled archive.
        if (!db::exec(lock.conn(), sql)) throw std::runtime_error("fixture failed");
        fs::create_directories(allegati);
        fs::create_directories(target / "contenuti");
        const std::string pdf(200'000, 'x');
        for (int i = 0; i < kContenuti; ++i) {
            const std::string name = "allegato-" + std::to_string(i) + ".pdf";
            // Source and copy get the same name and the same bytes, 20 files of 200,000 bytes on
            // each side. The temporary streams close at the end of their statements, so nothing is
            // left buffered when the copy starts.
            std::ofstream(allegati / name, std::ios::binary) << pdf;
            std::ofstream(target / "contenuti" / name, std::ios::binary) << pdf;
        }
    }

    fs::path database() const { return dir / "data" / "tarvomelin.sqlite"; }
};

void BM_SafetyCopy(benchmark::State& state) {
    Archivio a;
    for (auto _ : state) {
        // The copies' mutex is taken before the database lock; code that needs both must keep this
        // order, since the opposite one could deadlock. Both are released at the end of each
        // iteration.
        const std::lock_guard guard(safety_copies_mutex());
        DbLock lock(*a.app.db);
        const auto summary = write_safety_copy(lock.conn(), a.images, a.allegati, a.target);
        // The project count is compared with the fixture, so a copy that reports success but
        // covers fewer projects also stops the run.
        if (!summary || summary->progetti != kProgetti) {
            state.SkipWithError("write_safety_copy failed");
            break;
        }
        state.counters["MiB"] = static_cast<double>(summary->byte) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_SafetyCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file is a complete archive when it parses whole and names its format.
bool archivio_completo(const fs::path& file) {
    // A file that cannot be opened leaves the text empty, which is not valid JSON, so it counts as
    // incomplete.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = parse_json(text.str());
    // An object cut short lacks its closing brace and does not parse. The field is looked up only
    // after the result is known to be an object.
    return parsed && parsed->is_object() && parsed->value("format", "") == "tarvomelin-archivio";
}

bool database_intatto(const fs::path& file) {
    auto conn = db::open_database(file);
    if (!conn) return false;
    std::string esito;
    // SQLite answers with the single row "ok", or with rows describing the problems. The callback
    // joins the rows, so anything besides a lone "ok" fails the comparison; it returns 0 because
    // another value would abort the query.
    const int rc = sqlite3_exec(
        conn->get(), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            return 0;
        },
        &esito, nullptr);
    return rc == SQLITE_OK && esito == "ok";
}

// Forks a writer of the copy on a connection of its own and kills it after `dopo`.
bool scrivi_e_uccidi(const Archivio& a, std::chrono::milliseconds dopo) {
    // A SQLite connection must not be carried across a fork, so the child opens its own instead of
    // using the one in `a.app`.
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        auto conn = db::open_database(a.database());
        if (!conn) _exit(2);
        (void)write_safety_copy(conn->get(), a.images, a.allegati, a.target);
        // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
        // from the benchmark process.
        _exit(0);
    }
    std::this_thread::sleep_for(dopo);
    // A child that has already finished remains a zombie until waitpid, so its pid cannot have
    // passed to another process.
    kill(pid, SIGKILL);
    int status = 0;
    // Once the child is reaped it can write no more and its file locks are gone, so the checks see
    // a settled state. True means started and reaped, not that the copy was interrupted.
    return waitpid(pid, &status, 0) == pid;
}

void BM_SafetyCopyKilled(benchmark::State& state) {
    Archivio a;
    for (auto _ : state) {
        // The delays run from the fork, so they include opening the database. All five writers
        // share one fixture, and each starts from what the killed ones before it left. The sleeps
        // alone add up to 2,055 ms, so the reported time says little about the copy's speed.
        for (const int ms : {5, 50, 200, 600, 1200}) {
            if (!scrivi_e_uccidi(a, std::chrono::milliseconds(ms))) {
                state.SkipWithError("the writer could not be started");
                return;
            }
            if (!database_intatto(a.database())) {
                state.SkipWithError("the database is not intact after a kill");
                return;
            }
            // Only the final extension is judged: leftovers under other names are allowed, and so
            // is a folder with no archive at all.
            for (const auto& entry : fs::directory_iterator(a.target))
                if (entry.path().extension() == ".tmelarchivio" &&
                    !archivio_completo(entry.path())) {
                    state.SkipWithError("a killed copy left an incomplete archive");
                    return;
                }
        }
    }
}
BENCHMARK(BM_SafetyCopyKilled)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

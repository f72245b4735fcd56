// The schedule of a bill of 2,000 rows in one chain of links (each row start-to-start with a lag
// of 0 or 1 day to the row before, every twentieth finish-to-start), durations of 1 to 20 days
// and 10 suspensions, in 40 chapters. Targets: `crono_leggi` with its reply under 50 ms,
// `crono_proponi` under 50 ms, and the printed schedule in monthly periods over about two years
// (`export_cronoprogramma_pdf`, file written and registered) under 1 s.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "obiettivi.h"

namespace {

// Row i lasts 1 + i % 20 days with a lag of i % 2: row 20 lasts 1 day and follows the end of row
// 19 with no lag, row 21 lasts 2 days and starts one day after row 20 does. Row 0 has no
// predecessor and hangs on the delivery date. Suspension i begins 60 * i days after 2025-02-01 and
// its resumption comes ten days later, so the second runs from 2 to 12 April; positions 2i and 2i
// + 1 keep each pair together. The ids are fixed, so fill a fresh database once.
void fill(App& app) {
    DbLock lock(*app.db);
    (void)db::exec(lock.conn(), R"SQL(
        BEGIN;
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');
        INSERT INTO cronoprogrammi (computo_id, consegna, tempo_utile_gg)
            VALUES ('c','2025-01-07',900);
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, posizione,
                                   capitolo, sicurezza)
            SELECT 'r' || i, 'c', 'Lavorazione ' || i, 1 + i % 7, 10.5 + i % 300, i,
                   'Capitolo ' || (i / 50), i % 97 = 0 FROM n;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
        INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, verso, genere,
                                 scarto_gg)
            SELECT 'r' || i, 'c', 1 + i % 20, CASE WHEN i = 0 THEN 'consegna' ELSE 'legame' END,
                   CASE WHEN i = 0 THEN NULL ELSE 'r' || (i - 1) END,
                   CASE WHEN i % 20 = 0 THEN 'FS' ELSE 'SS' END, i % 2 FROM n;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
        INSERT INTO dl_atti (id, project_id, tipo, data, posizione)
            SELECT 's' || i, 'p', 'sospensione', date('2025-02-01', '+' || (i * 60) || ' days'),
                   2 * i FROM n
            UNION ALL
            SELECT 'q' || i, 'p', 'ripresa', date('2025-02-11', '+' || (i * 60) || ' days'),
                   2 * i + 1 FROM n;
        COMMIT;
    )SQL");
}

void BM_crono_leggi(benchmark::State& state) {
    bench::Started started("crono_leggi");
    // Filling happens before the loop, so the time covers only the command and its reply.
    fill(started.app);
    const Json args = {{"computoId", "c"}};
    for (auto _ : state) {
        const Answer a = started.call("crono_leggi", args);
        // Every row dated: the chain resolved.
        if (!a.ok || a.body.find("\"senzaDurata\":0,") == std::string::npos) {
            state.SkipWithError("crono_leggi failed");
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
}
BENCHMARK(BM_crono_leggi)->Unit(benchmark::kMillisecond);

void BM_crono_proponi(benchmark::State& state) {
    bench::Started started("crono_proponi");
    fill(started.app);
    const Json args = {{"computoId", "c"}};
    for (auto _ : state) {
        const Answer a = started.call("crono_proponi", args);
        // Only success is checked here, not what the proposal contains.
        if (!a.ok) {
            state.SkipWithError("crono_proponi failed");
            break;
        }
    }
}
BENCHMARK(BM_crono_proponi)->Unit(benchmark::kMillisecond);

void BM_export_cronoprogramma_pdf(benchmark::State& state) {
    bench::Started started("crono_pdf");
    fill(started.app);
    {
        // The inner block gives the lock back before the loop; otherwise this thread would still
        // hold it while the command runs. The UPDATE needs no WHERE because `fill` inserts a
        // single schedule.
        DbLock lock(*started.app.db);
        (void)db::exec(lock.conn(), "UPDATE cronoprogrammi SET scala = 'mesi'");
    }
    // The path is the same for every iteration, so from the second one on the export meets the
    // file written before.
    const Json args = {{"computoId", "c"}, {"outPath", (started.dir / "crono.pdf").string()}};
    for (auto _ : state) {
        const Answer a = started.call("export_cronoprogramma_pdf", args);
        if (!a.ok) {
            state.SkipWithError("export_cronoprogramma_pdf failed");
            break;
        }
    }
}
BENCHMARK(BM_export_cronoprogramma_pdf)->Unit(benchmark::kMillisecond);

}  // namespace

// Targets are tied to benchmarks by name, as plain strings: renaming a function above means
// renaming it here too. The limits are in milliseconds.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_crono_leggi", bench::kTempoMs, 50),
                      bench::sotto("BM_crono_proponi", bench::kTempoMs, 50),
                      bench::sotto("BM_export_cronoprogramma_pdf", bench::kTempoMs, 1000));

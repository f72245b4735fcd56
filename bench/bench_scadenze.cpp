// The legal deadlines of the project list, asked each time the list opens: 500 projects with
// 2,000 certificates and 10,000 works-direction acts. Target: `scadenze_prossime` under 20 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_support.h"
#include "core/clock.h"
#include "obiettivi.h"
#include "scadenze/scadenze.h"

namespace {

// Dates spread over two years, so that some deadlines fall in the window, many are overdue and
// many lie ahead; every fourth act is of a kind that gives no deadline.
void fill(App& app) {
    DbLock lock(*app.db);
    (void)db::exec(lock.conn(), R"SQL(
        BEGIN;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499)
        INSERT INTO projects (id, name, archived, created_at, updated_at)
            SELECT 'p' || i, 'Progetto ' || i, i % 10 = 0, 't', 't' FROM n;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
        INSERT INTO certificati (id, project_id, tipo, data_consegna, data_ultimazione,
                                 giorni_contratto, giorni_proroga, lavorazioni_residue,
                                 termine_residue, created_at)
            SELECT 'c' || i, 'p' || (i % 500),
                   CASE WHEN i % 7 = 0 THEN 'regolare_esecuzione' ELSE 'ultimazione' END,
                   date('2025-01-01', '+' || (i % 700) || ' days'),
                   CASE WHEN i % 3 = 0 THEN date('2025-06-01', '+' || (i % 500) || ' days') END,
                   200 + i % 100, i % 30, CASE WHEN i % 5 = 0 THEN 'finiture' ELSE '' END,
                   date('2026-01-01', '+' || (i % 400) || ' days'), 't' FROM n;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
        INSERT INTO dl_atti (id, project_id, tipo, data, ris_termine)
            SELECT 'a' || i, 'p' || (i % 500),
                   CASE i % 4 WHEN 0 THEN 'proroga' WHEN 1 THEN 'sinistro'
                              WHEN 2 THEN 'rup_invito_firma' ELSE 'ordine_servizio' END,
                   date('2025-01-01', '+' || (i % 730) || ' days'), NULL FROM n;
        COMMIT;
    )SQL");
}

void BM_scadenze_prossime(benchmark::State& state) {
    bench::Started started("scadenze");
    fill(started.app);
    const Json args = {{"preavviso", 5}};
    // Page faults per call: fresh pages of a megabyte-long list and reply, each one a fault,
    // once cost more than the computation itself.
    struct rusage r0 {};
    getrusage(RUSAGE_SELF, &r0);
    for (auto _ : state) {
        const Answer a = started.call("scadenze_prossime", args);
        if (!a.ok || a.body.size() < 1000) {
            state.SkipWithError("scadenze_prossime failed");
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
    struct rusage r1 {};
    getrusage(RUSAGE_SELF, &r1);
    state.counters["faults"] =
        static_cast<double>(r1.ru_minflt - r0.ru_minflt) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_scadenze_prossime)->Unit(benchmark::kMillisecond);

// The computation alone, without the reply's JSON: how the time splits.
void BM_scadenze_prossime_calcolo(benchmark::State& state) {
    bench::Started started("scadenze-calcolo");
    fill(started.app);
    for (auto _ : state) {
        DbLock lock(*started.app.db);
        auto elenco = scadenze_prossime(lock.conn(), 5, local_today());
        if (!elenco) {
            state.SkipWithError("scadenze_prossime failed");
            break;
        }
        state.counters["voci"] = static_cast<double>(elenco->voci.size());
    }
}
BENCHMARK(BM_scadenze_prossime_calcolo)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_scadenze_prossime", bench::kTempoMs, 20));

// The safety-plan summary. Targets: three bills of 500 dated rows each (chains of links plus
// five rows lasting the whole works per bill) under 100 ms; 1,000 dated works that all overlap
// (499,500 pairs) under 1 s. Both time `compute_quadro_psc` under the lock, as the command runs it.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "db/sqlite.h"
#include "export/quadro_psc.h"
#include "obiettivi.h"

namespace {

void progetto(App& app) {
    DbLock lock(*app.db);
    (void)db::exec(lock.conn(), R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO psc (project_id, costo_orario, ore_giorno) VALUES ('p', 27.5, 8);
    )SQL");
}

// Three bills: per bill 5 rows of 400 days from delivery, then 495 rows in a chain
// (finish-to-start every tenth, else start-to-start with a lag of 1 day) of 1 to 6 days each,
// in 10 chapters.
void tre_computi(App& app) {
    progetto(app);
    DbLock lock(*app.db);
    for (const char* c : {"c1", "c2", "c3"}) {
        const std::string k(c);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('" +
                k + "','p','" + k + "'," + k.substr(1) +
                ");"
                "INSERT INTO cronoprogrammi (computo_id, consegna, tempo_utile_gg) VALUES ('" +
                k +
                "','2025-01-07',400);"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                "INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, "
                "incidenza_mdo, posizione, capitolo) SELECT '" +
                k + "r' || i, '" + k +
                "', 'Lavorazione n. ' || i, 1 + i % 7, 10.5 + i % 300, 30, i, 'Capitolo ' || (i / "
                "50) "
                "FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                "INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, verso, "
                "genere, "
                "scarto_gg) SELECT '" +
                k + "r' || i, '" + k +
                "', "
                "CASE WHEN i < 5 THEN 400 ELSE 1 + i % 6 END, "
                "CASE WHEN i <= 5 THEN 'consegna' ELSE 'legame' END, "
                "CASE WHEN i <= 5 THEN NULL ELSE '" +
                k +
                "r' || (i - 1) END, "
                "CASE WHEN i % 10 = 0 THEN 'FS' ELSE 'SS' END, 1 FROM n;"
                "COMMIT;");
    }
}

// One bill of 1,000 rows all starting on the same day, 10 to 19 days each.
void mille_sovrapposte(App& app) {
    progetto(app);
    DbLock lock(*app.db);
    (void)db::exec(lock.conn(), R"SQL(
        BEGIN;
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario,
                                   incidenza_mdo, posizione, capitolo)
            SELECT 'r' || i, 'c', 'Lavorazione n. ' || i, 1, 100, 40, i, 'Capitolo ' || (i / 50)
            FROM n;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
        INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, inizio_data)
            SELECT 'r' || i, 'c', 10 + i % 10, 'data', '2025-03-03' FROM n;
        COMMIT;
    )SQL");
}

void misura(benchmark::State& state, App& app, std::size_t coppie_minime) {
    for (auto _ : state) {
        DbLock lock(*app.db);
        Result<QuadroPsc> q = compute_quadro_psc(lock.conn(), "p");
        if (!q || q->interferenze.size() < coppie_minime) {
            state.SkipWithError("compute_quadro_psc failed");
            break;
        }
        benchmark::DoNotOptimize(q->interferenze.data());
    }
}

void BM_quadro_psc_tre_computi(benchmark::State& state) {
    bench::Started started("psc_tre");
    tre_computi(started.app);
    misura(state, started.app, 15 * 1485);  // each whole-time row meets every other row
}
BENCHMARK(BM_quadro_psc_tre_computi)->Unit(benchmark::kMillisecond);

void BM_quadro_psc_mille_sovrapposte(benchmark::State& state) {
    bench::Started started("psc_mille");
    mille_sovrapposte(started.app);
    misura(state, started.app, 499500);
}
BENCHMARK(BM_quadro_psc_mille_sovrapposte)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_quadro_psc_tre_computi", bench::kTempoMs, 100),
                      bench::sotto("BM_quadro_psc_mille_sovrapposte", bench::kTempoMs, 1000));

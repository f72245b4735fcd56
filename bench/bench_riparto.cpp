// Cost sharing on a real database file: a condominium of 200 units and 2,000 expenses, each with
// exception rows for 10 units and the four criteria in turn. Target: sharing every one of the
// 2,000 expenses, one after the other, under 100 ms in all.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "obiettivi.h"
#include "riparto/riparto.h"

namespace {

constexpr int kUnita = 200;
constexpr int kRiparti = 2000;

// The base class is constructed first, so `app.db` is ready when the constructor body fills it.
// `ids` holds the keys of the expenses in insertion order.
struct Condominio : bench::Started {
    std::vector<std::string> ids;

    Condominio() : Started("riparto") {
        DbLock lock(*app.db);
        // Each recursive query counts from 0 to its constant minus one, giving 200 units and 2,000
        // expenses. The last insert joins units and expenses whose positions agree modulo 20, so
        // each expense gets 200 / 20 = 10 exception rows: `r7` takes `u7`, `u27` and so on up to
        // `u187`. The literal 200 there keeps it at 10 even if `kUnita` grows.
        const std::string sql =
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','x','x');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kUnita - 1) +
            ") INSERT INTO condominio_unita (id, project_id, nome, proprietario, millesimi, "
            "millesimi_uso, altezza, posizione) SELECT 'u' || i, 'p', 'Interno ' || i, "
            "'Proprietario ' || i, 3 + (i % 7) * 0.5, 2 + (i % 5), (i % 10) * 3, i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kRiparti - 1) +
            ") INSERT INTO riparti (id, project_id, titolo, criterio, spesa, posizione) SELECT "
            "'r' || i, 'p', 'Spesa ' || i, CASE i % 4 WHEN 0 THEN 'millesimi' WHEN 1 THEN 'uso' "
            "WHEN 2 THEN 'scale' ELSE 'lastrico' END, 1000 + i * 13.37, i FROM n;"
            "INSERT INTO riparto_unita (id, riparto_id, unita_id, serve, uso_esclusivo) "
            "SELECT r.id || '-' || u.id, r.id, u.id, (u.posizione % 2), 1 - (u.posizione % 2) "
            "FROM riparti r JOIN condominio_unita u ON u.posizione % 20 = r.posizione % 20 "
            "AND u.posizione < 200;"
            "COMMIT;";
        // A failed script throws, so no timing is taken on a partly filled database.
        if (!db::exec(lock.conn(), sql)) throw std::runtime_error("fixture failed");
        // These keys must match the `'r' || i` built in the SQL above.
        for (int i = 0; i < kRiparti; ++i) ids.push_back("r" + std::to_string(i));
    }
};

void BM_ComputeEveryRiparto(benchmark::State& state) {
    Condominio c;
    for (auto _ : state) {
        // One lock covers the whole pass over the expenses, so its cost is spread over 2,000
        // calculations, and all of them share the statements and memo it hands out.
        DbLock lock(*c.app.db);
        for (const std::string& id : c.ids) {
            auto calcolo = compute_riparto(lock.conn(), lock.statements(), lock.memo(), id);
            if (!calcolo) {
                state.SkipWithError("compute_riparto failed");
                break;
            }
            // Using the total keeps the compiler from dropping the calculation as unused.
            benchmark::DoNotOptimize(calcolo->totale);
        }
    }
}

BENCHMARK(BM_ComputeEveryRiparto)->Unit(benchmark::kMillisecond);

}  // namespace

// The limit applies to one iteration, which is all 2,000 expenses: 100 ms leaves 0.05 ms for each
// on average.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ComputeEveryRiparto", bench::kTempoMs, 100));

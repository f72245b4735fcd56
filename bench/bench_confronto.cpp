// The comparison of five offers of 5,000 rows each (one bill per firm, the same codes priced
// differently, every fifth row left out by one of the firms). Targets: `confronto_preventivi`
// < 100 ms; its PDF/A < 1 s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/confronto_pdf.h"
#include "obiettivi.h"

namespace {

// Generates competing bills for one project and times their comparison at three levels: the whole
// command, the grouped reading of the bills alone, and the PDF export. Each benchmark builds its
// own `Offerte`, whose `ids` list names the bills to compare. The command goes through the
// dispatcher, while the other two call their functions directly and take the database lock
// themselves.
constexpr int kOfferte = 5;

struct Offerte : bench::Started {
    std::vector<std::string> ids;
    explicit Offerte(int righe) : bench::Started("confronto") {
        DbLock lock(*app.db);
        // The whole script is gathered in one string and run as a single transaction.
        std::string sql =
            "BEGIN;INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p', 'P', 'x', 'x');";
        for (int k = 0; k < kOfferte; ++k) {
            const std::string id = "c" + std::to_string(k);
            ids.push_back(id);
            sql += "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('" + id +
                   "', 'p', 'Impresa " + std::to_string(k) + "', " + std::to_string(k) + ");";
            // Firm k leaves out the rows whose number has remainder k by 5, except firm 0, whose
            // condition ends in "0 = 0" and keeps them all. With 5,000 rows firm 0 has 5,000 and
            // the others 4,000 each. Row 7 is missing from firm 2 and costs 12.34 for firm 0 and
            // 12.64 for firm 3. The 5 in the SQL goes with `kOfferte`.
            sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(righe - 1) +
                   ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                   "prezzo_unitario, posizione) SELECT '" +
                   id + "-' || i, '" + id +
                   "', 'A.01.' || i, 'Fornitura e posa in opera di materiale secondo le "
                   "prescrizioni del capitolato ' || i, 'm2', 1.5 + i % 40, 12.34 + " +
                   std::to_string(k) + " * 0.1, i FROM n WHERE i % 5 <> " + std::to_string(k) +
                   " OR " + std::to_string(k) + " = 0;";
        }
        sql += "COMMIT;";
        (void)db::exec(lock.conn(), sql);
    }
};

void BM_ConfrontoPreventivi(benchmark::State& state) {
    Offerte o(static_cast<int>(state.range(0)));
    Json args = {{"computoIds", o.ids}};
    for (auto _ : state) {
        const Answer a = o.call("confronto_preventivi", args);
        if (!a.ok) state.SkipWithError("confronto_preventivi failed");
        benchmark::DoNotOptimize(a.body.size());
    }
}

// The grouped reading of the five bills alone: most of the command's time.
void BM_LoadVoci(benchmark::State& state) {
    Offerte o(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Locked once per iteration, for the reading of all the bills.
        DbLock lock(*o.app.db);
        for (const std::string& id : o.ids)
            if (!load_voci_offerta(lock.conn(), id)) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadVoci)->Arg(bench::taglia(5000, 100))->Unit(benchmark::kMillisecond);

void BM_ConfrontoPdf(benchmark::State& state) {
    Offerte o(static_cast<int>(state.range(0)));
    // Each iteration writes to the same path, so from the second on the file already exists.
    const auto out = o.dir / "confronto.pdf";
    for (auto _ : state) {
        DbLock lock(*o.app.db);
        if (!export_confronto_pdf(lock.conn(), "p", o.ids, out))
            state.SkipWithError("export failed");
    }
}

BENCHMARK(BM_ConfrontoPreventivi)->Arg(bench::taglia(5000, 100))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfrontoPdf)
    ->Arg(bench::taglia(5000, 100))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

// `BM_LoadVoci` has no limit here: it only shows how much of the command's time goes into reading.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ConfrontoPreventivi", bench::kTempoMs, 100),
                      bench::sotto("BM_ConfrontoPdf", bench::kTempoMs, 1000));

// Price revision on a real database file: a bill of 10,000 rows over the twenty
// categories (waste shares and safety rows among them), 20 progress statements
// of 10,000 rows each and an archive of 240 months. Target: the weights, the
// proposal of statement 20 and the computation over its months, answered
// together in under 200 ms; the revision statement over three months, as PDF/A
// or as Word, written in under 300 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "db/sqlite.h"
#include "obiettivi.h"

namespace {

// Fills a bill by SQL, then times the revision commands on it. One benchmark chains the weights,
// the proposal for sal20 and the computation fed by that proposal; the other prints a revision
// from fixed inputs. Both write the fixture before their loop, so it is not timed. Each of the 20
// categories gets 500 rows. The 400 safety rows fall in categories 1, 6, 11 and 16 and the 2,500
// rows with a waste share in 4, 9, 10, 18 and 19, so no row is both. Statement k holds k/20 of
// each quantity, hence sal20 the whole.
constexpr const char* kFixture = R"(
BEGIN;
INSERT INTO projects(id, name, created_at, updated_at, mese_aggiudicazione)
  VALUES ('P', 'p', '2026-01-01', '2026-01-01', '2026-01');
INSERT INTO computi(id, project_id, titolo) VALUES ('C', 'P', 't');
INSERT INTO righe_computo(id, computo_id, descrizione, qty, prezzo_unitario, tol, sicurezza,
                          quota_rifiuti)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
  SELECT 'r' || i, 'C', 'voce', 1 + i % 7, 10.25 + i % 13, 1 + i % 20,
         CASE WHEN i % 25 = 0 THEN 1 ELSE 0 END,
         CASE WHEN (1 + i % 20) IN (4, 9, 10, 18, 19) THEN 15 ELSE NULL END FROM n;
INSERT INTO sal(id, computo_id, numero, data, created_at)
  WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < 20)
  SELECT 'sal' || k, 'C', k, date('2026-01-15', '+' || k || ' months'), '2026-01-01' FROM s;
INSERT INTO sal_righe(id, sal_id, riga_id, descrizione, prezzo, qta_totale, qta_eseguita)
  WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < 20)
  SELECT 's' || k || '_' || r.id, 'sal' || k, r.id, r.descrizione, r.prezzo_unitario, r.qty,
         r.qty * k / 20.0 FROM s, righe_computo r;
INSERT INTO indici_tol(mese, tol, valore, base, preso_il)
  WITH RECURSIVE m(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM m WHERE j < 239),
       t(tol) AS (SELECT 1 UNION ALL SELECT tol + 1 FROM t WHERE tol < 20)
  SELECT strftime('%Y-%m', date('2010-01-01', '+' || j || ' months')), tol,
         100 + j * 0.1 + tol * 0.01, 'INDTOL_CST_2021', '2026-01-01T00:00:00Z' FROM m, t;
COMMIT;
)";

void BM_revisione_sal_20(benchmark::State& state) {
    bench::Started started("revisione");
    {
        // The braces end the lock's scope before the first command is called.
        DbLock lock(*started.app.db);
        if (!db::exec(lock.conn(), kFixture)) {
            state.SkipWithError("fixture not written");
            return;
        }
    }
    for (auto _ : state) {
        Answer pesi = started.call("pesi_tol_computo", Json{{"computoId", "C"}});
        // sal20 is dated 2027-09-15, twenty months after 2026-01-15. The archive runs from 2010-01
        // to 2029-12 and must keep covering that date if either is changed.
        Answer proposta = started.call("revisione_sal_proposta", Json{{"salId", "sal20"}});
        if (!pesi.ok || !proposta.ok) {
            state.SkipWithError("weights or proposal failed");
            break;
        }
        // The months and the period amount found here are the computation's input, so the proposal
        // is checked before its body is parsed. The parsing is part of the measured time.
        const Json p = Json::parse(proposta.body);
        Answer calcolo =
            started.call("revisione_sal_calcola", Json{{"projectId", "P"},
                                                       {"computoId", "C"},
                                                       {"mesi", p["mesi"]},
                                                       {"salContrattuale", p["importoPeriodo"]}});
        // A null `calcolo` counts as a failure even in an ok answer; otherwise an iteration that
        // computed nothing would be timed as a good one.
        if (!calcolo.ok || Json::parse(calcolo.body)["calcolo"].is_null()) {
            state.SkipWithError("computation failed");
            break;
        }
    }
}

// Argument 0 prints the PDF/A statement, 1 the Word one.
void BM_export_revisione(benchmark::State& state) {
    bench::Started started("revisione-stampa");
    {
        DbLock lock(*started.app.db);
        if (!db::exec(lock.conn(), kFixture)) {
            state.SkipWithError("fixture not written");
            return;
        }
    }
    const bool pdf = state.range(0) == 0;
    const std::string out = (started.dir / (pdf ? "rev.pdf" : "rev.docx")).string();
    for (auto _ : state) {
        // The three months follow the award month 2026-01 and lie inside the archive, where the
        // index has moved: for category 1, from 119.21 in 2026-01 to 119.41 in 2026-03.
        Answer a = started.call(pdf ? "export_revisione_pdf" : "export_revisione_docx",
                                Json{{"projectId", "P"},
                                     {"computoId", "C"},
                                     {"mesi", {"2026-03", "2026-04", "2026-05"}},
                                     {"salContrattuale", 100000},
                                     {"outPath", out}});
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_revisione_sal_20)->Unit(benchmark::kMillisecond);
// Runs as BM_export_revisione/0 and BM_export_revisione/1, so each format has its own time.
BENCHMARK(BM_export_revisione)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_revisione_sal_20", bench::kTempoMs, 200),
                      bench::sotto("BM_export_revisione", bench::kTempoMs, 300));

// The measurements book (three lines a row) and the project documents of 2,000 rows on a real
// database file. Targets: each DOCX < 0.3 s, each XLSX < 0.2 s, the PDF book < 0.5 s, the
// project PDF of the rows spread over three bills < 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/libretto.h"
#include "export/progetto.h"
#include "obiettivi.h"

namespace {

// Fills the database of a started application with one project 'p', one bill 'c', rows r0, r1 and
// so on, and measures named after their row, such as m7-2 for the third measure of r7. The exports
// find their data by these fixed ids, so a renamed id must change in the benchmarks below too.
struct Bill {
    bench::Started started{"libretto"};

    // Needs righe of at least 1, since the recursive query yields 0 before it tests its limit. For
    // 2,000 rows n is 1999, the integer division i / 50 gives chapters 0 to 39, and the join with
    // k gives 6,000 measures. The third measure of a row has negativo 1 and a NULL hpeso, so the
    // documents meet those values too. The qty of a row is 1.5 + i and is not computed from its
    // measures.
    explicit Bill(int righe) {
        DbLock lock(*started.app.db);
        const std::string n = std::to_string(righe - 1);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c', 'p', 'C', 0);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                n +
                ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                "prezzo_unitario, capitolo, iva, posizione) SELECT 'r' || i, 'c', 'A.01.' || i, "
                "'Fornitura e posa in opera di materiale da costruzione secondo le prescrizioni "
                "del capitolato speciale, compreso ogni onere ' || i, 'm2', 1.5 + i, 12.34, "
                "'Capitolo ' || (i / 50), 22, i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                n +
                "), k(j) AS (VALUES (0), (1), (2)) INSERT INTO misure (id, riga_id, descrizione, "
                "parti, lung, larg, hpeso, negativo, posizione) SELECT 'm' || i || '-' || j, "
                "'r' || i, 'Parete ' || j, 2, 3.25 + j, 0.3, CASE j WHEN 2 THEN NULL ELSE 2.7 "
                "END, j = 2, j FROM n, k;"
                "COMMIT;");
    }

    // Spreads the rows over three bills of the quadro economico, a third each.
    void tre_computi() {
        // The new bills go in before the update points rows at them. With posizione 0 to 1999, c
        // keeps 667 rows, c1 gets 667 and c2 gets 666. Posizione is not renumbered, so c holds 0,
        // 3, 6 and so on; the measures follow their row through riga_id.
        DbLock lock(*started.app.db);
        (void)db::exec(lock.conn(),
                       "INSERT INTO computi (id, project_id, titolo, posizione) VALUES "
                       "('c1', 'p', 'C1', 1), ('c2', 'p', 'C2', 2);"
                       "UPDATE righe_computo SET computo_id = CASE posizione % 3 WHEN 1 THEN 'c1' "
                       "WHEN 2 THEN 'c2' ELSE 'c' END;");
    }
};

template <class F>
void run(benchmark::State& state, F export_fn, const char* id, const char* name) {
    // Filled before time_export receives the state, so that call starts from a complete database.
    Bill bill(static_cast<int>(state.range(0)));
    bench::time_export(state, bill.started, export_fn, id, name);
}

void BM_LibrettoDocx(benchmark::State& s) {
    run(s, export_libretto_docx, "c", "l.docx");
}
void BM_LibrettoXlsx(benchmark::State& s) {
    run(s, export_libretto_xlsx, "c", "l.xlsx");
}
void BM_ProjectDocx(benchmark::State& s) {
    run(s, export_project_docx, "p", "p.docx");
}
void BM_ProjectXlsx(benchmark::State& s) {
    run(s, export_project_xlsx, "p", "p.xlsx");
}
void BM_LibrettoPdf(benchmark::State& s) {
    run(s, export_libretto_pdf, "c", "l.pdf");
}
void BM_ProjectPdf(benchmark::State& s) {
    // Does not go through run, because the rows must be spread after the fill and before the
    // export.
    Bill bill(static_cast<int>(s.range(0)));
    bill.tre_computi();
    bench::time_export(s, bill.started, export_project_pdf, "p", "p.pdf");
}

BENCHMARK(BM_LibrettoDocx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibrettoXlsx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectDocx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectXlsx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibrettoPdf)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectPdf)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

// The limits are the targets above in milliseconds, 300 for 0.3 s, so both places change together.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_LibrettoDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_ProjectDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_LibrettoXlsx", bench::kTempoMs, 200),
                      bench::sotto("BM_ProjectXlsx", bench::kTempoMs, 200),
                      bench::sotto("BM_LibrettoPdf", bench::kTempoMs, 500),
                      bench::sotto("BM_ProjectPdf", bench::kTempoMs, 500));

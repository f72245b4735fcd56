// The project-level estimates of a project whose bill in the quadro economico has 2,000 rows
// (long descriptions, labour shares, a safety row in every ten with its category) and 50 sums at
// the disposal of the authority. Targets: each DOCX < 0.3 s, each XLSX < 0.2 s, each PDF/A
// < 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/elenco_prezzi.h"
#include "export/incidenze.h"
#include "export/quadro_economico_doc.h"
#include "obiettivi.h"

namespace {

// Fills one project with a bill and times eight exports of it. Each benchmark passes its export
// function and file name to run, which builds a new Progetto and hands it to bench::time_export,
// so the filling stays outside the timed loop. The base class has started the program before the
// constructor here uses its database. The constructor's lock ends with it, before time_export
// takes the lock again for each run.
struct Progetto : bench::Started {
    // Generates the rows inside SQLite with recursive queries, in one transaction. Row 10, for
    // example, gets quantity 11.5, sicurezza 1, sic_voce 'd' (97 + 3) and iva 22; row 30 gets iva
    // 10, since 30 is divisible by 3. In qe_somme only the first sum has an iva_pct, the other 49
    // store NULL.
    explicit Progetto(int righe) : bench::Started("stime") {
        DbLock lock(*app.db);
        // Index of the last row: the recursion starts at 0 and adds one while i is below this, so
        // 2000 gives rows 0 to 1999. The starting row is always produced, so a count of 0 would
        // still insert one row.
        const std::string n = std::to_string(righe - 1);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', 'x');"
            "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
            "('c', 'p', 'C', 0, 1);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                n +
                ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                "prezzo_unitario, incidenza_mdo, sicurezza, sic_voce, iva, posizione) SELECT "
                "'r' || i, 'c', 'A.01.' || i, 'Fornitura e posa in opera di materiale da "
                "costruzione secondo le prescrizioni del capitolato speciale, compreso ogni "
                "onere ' || i, 'm2', 1.5 + i, 12.34, 27.5, i % 10 = 0, "
                "char(97 + i % 7), CASE WHEN i % 3 = 0 THEN 10 ELSE 22 END, i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
                "INSERT INTO qe_somme (id, project_id, descrizione, importo, iva_pct, posizione) "
                "SELECT 's' || i, 'p', 'Spese tecniche per la progettazione, la direzione dei "
                "lavori e il coordinamento della sicurezza in fase di esecuzione ' || i, 1000 + i, "
                "CASE WHEN i = 0 THEN 22 END, i FROM n;"
                "COMMIT;");
    }
};

// The export function must accept a connection, a record id and an output path, and return
// something that tests false on failure.
template <class F>
void run(benchmark::State& state, F export_fn, const char* name) {
    // The row count is the Arg given at registration. The project lives until this function
    // returns, and its folder goes with it.
    Progetto progetto(static_cast<int>(state.range(0)));
    // "p" is the project id inserted by Progetto, so the two must change together. Each iteration
    // writes to the same path.
    bench::time_export(state, progetto, export_fn, "p", name);
}

void BM_QuadroEconomicoDocx(benchmark::State& s) {
    run(s, export_quadro_economico_docx, "qe.docx");
}
void BM_QuadroEconomicoXlsx(benchmark::State& s) {
    run(s, export_quadro_economico_xlsx, "qe.xlsx");
}
void BM_QuadroEconomicoPdf(benchmark::State& s) {
    run(s, write_quadro_economico_pdf, "qe.pdf");
}
void BM_ElencoPrezziDocx(benchmark::State& s) {
    run(s, export_elenco_prezzi_docx, "elenco.docx");
}
void BM_IncidenzaMdoDocx(benchmark::State& s) {
    run(s, export_incidenza_mdo_docx, "mdo.docx");
}
void BM_IncidenzaMdoPdf(benchmark::State& s) {
    run(s, export_incidenza_mdo_pdf, "mdo.pdf");
}
void BM_IncidenzaSicurezzaDocx(benchmark::State& s) {
    run(s, export_incidenza_sicurezza_docx, "sic.docx");
}
void BM_IncidenzaSicurezzaPdf(benchmark::State& s) {
    run(s, export_incidenza_sicurezza_pdf, "sic.pdf");
}

// The size is fixed here and not passed through taglia, so a reduced run also fills 2,000 rows.
BENCHMARK(BM_QuadroEconomicoDocx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadroEconomicoXlsx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadroEconomicoPdf)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElencoPrezziDocx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncidenzaMdoDocx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncidenzaMdoPdf)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncidenzaSicurezzaDocx)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncidenzaSicurezzaPdf)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

// Google Benchmark adds the argument to the reported name, as in BM_ElencoPrezziDocx/2000; the
// names here are given without it.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ElencoPrezziDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_IncidenzaMdoDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_IncidenzaSicurezzaDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_QuadroEconomicoDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_QuadroEconomicoXlsx", bench::kTempoMs, 200),
                      bench::sotto("BM_IncidenzaMdoPdf", bench::kTempoMs, 500),
                      bench::sotto("BM_IncidenzaSicurezzaPdf", bench::kTempoMs, 500),
                      bench::sotto("BM_QuadroEconomicoPdf", bench::kTempoMs, 500));

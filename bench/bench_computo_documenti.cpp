// The bill documents of a bill of 2,000 rows (chapters, long descriptions, price-list labels)
// on a real database file. Targets: PDF/A < 0.5 s, DOCX < 0.3 s, XLSX < 0.2 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/computo_docx.h"
#include "export/computo_pdf.h"
#include "export/computo_xlsx.h"
#include "obiettivi.h"

namespace {

// Fills a bill of the requested size and times its export to PDF/A, DOCX and XLSX. Each benchmark
// calls `run` with its export function; `run` builds a new database, then leaves the measuring to
// `bench::time_export`. The id "c" passed there is the bill inserted by the script, not the
// project. All rows point to the one price-list item "v", which ties them to the list "Prezzario
// Regione" of 2025.
struct Bill : bench::Started {
    explicit Bill(int righe) : bench::Started("cdoc") {
        // The script below generates rows 0 to righe - 1 and opens a chapter every 50: 2,000 rows
        // give 40 chapters, 20,000 give 400. Quantities rise from 1.5 by one per row.
        DbLock lock(*app.db);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', 'x');"
            "INSERT INTO prezzari (id, nome, anno, created_at) VALUES ('z', 'Prezzario Regione', "
            "2025, 'x');"
            "INSERT INTO voci_prezzo (id, prezzario_id, descrizione) VALUES ('v', 'z', 'V');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c', 'p', 'C', 0);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(righe - 1) +
                ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                "prezzo_unitario, capitolo, iva, voce_prezzo_id, posizione) SELECT 'r' || i, "
                "'c', 'A.01.' || i, 'Fornitura e posa in opera di materiale da costruzione "
                "secondo le prescrizioni del capitolato speciale, compreso ogni onere ' || i, "
                "'m2', 1.5 + i, 12.34, 'Capitolo ' || (i / 50), 22, 'v', i FROM n;"
                "COMMIT;");
    }
};

template <class F>
void run(benchmark::State& state, F export_fn, const char* name) {
    // A new database for each call, so one format's export cannot affect the data of another.
    Bill bill(static_cast<int>(state.range(0)));
    bench::time_export(state, bill, export_fn, "c", name);
}

void BM_ComputoPdf(benchmark::State& s) {
    run(s, export_computo_pdf, "c.pdf");
}
void BM_ComputoDocx(benchmark::State& s) {
    run(s, export_computo_docx, "c.docx");
}
void BM_ComputoXlsx(benchmark::State& s) {
    run(s, export_computo_xlsx, "c.xlsx");
}

// The PDF is also run on ten times as many rows, which shows how its time grows with the length of
// the bill.
BENCHMARK(BM_ComputoPdf)
    ->Arg(bench::taglia(2000, 50))
    ->Arg(bench::taglia(20000, 100))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputoDocx)->Arg(bench::taglia(2000, 50))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputoXlsx)->Arg(bench::taglia(2000, 50))->Unit(benchmark::kMillisecond);

}  // namespace

// The limits are in milliseconds, and the names must match the functions registered above.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ComputoPdf", bench::kTempoMs, 500),
                      bench::sotto("BM_ComputoDocx", bench::kTempoMs, 300),
                      bench::sotto("BM_ComputoXlsx", bench::kTempoMs, 200));

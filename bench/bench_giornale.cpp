// The printed works diary of 1,000 days, each with five matters of about 300 characters, on a
// real database file. Targets: PDF/A < 1 s, DOCX < 0.5 s.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/giornale.h"
#include "obiettivi.h"

namespace {

// Times the PDF and DOCX exports of a works diary whose length is the benchmark's argument. The
// fixture writes one project, `p`, with a row for each day, and `run` builds it, then hands it to
// `bench::time_export` with the writer under test.
struct Diario : bench::Started {
    // `giorni` must be at least 1: the recursion yields day 0 before testing its bound, so 0 would
    // still write one day.
    explicit Diario(int giorni) : bench::Started("giornale") {
        // About 300 characters of words, with a line break, different on every day.
        const std::string testo =
            "'Getto del calcestruzzo delle travi di fondazione del blocco ' || i || ' con "
            "pompa autocarrata, vibrazione e controllo delle riprese;' || char(10) || 'posa "
            "delle armature dei pilastri del piano terra secondo i disegni esecutivi, verifica "
            "dei copriferri e dei distanziatori prima del getto, pulizia dei casseri e del piano'";
        DbLock lock(*app.db);
        // `testo` is an SQL expression, not a finished text: SQLite evaluates it on each row,
        // putting in that day's `i`. With 1000 days `i` ends at 999, dated 2022-09-26.
        const Status fatto = db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', 'x');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(giorni - 1) +
                ") INSERT INTO giornale_giorni (id, project_id, data, lavorazioni, operai, "
                "operai_n, attrezzatura, meteo, ordini, note, created_at) SELECT 'g' || i, 'p', "
                "date('2020-01-01', '+' || i || ' days'), " +
                testo + ", '2 muratori, 1 manovale', 3, " + testo + ", " + testo + ", " + testo +
                ", " + testo + ", 'x' FROM n;COMMIT;");
        // Stops here, since otherwise the export would be timed on a missing diary.
        if (!fatto) throw std::runtime_error("fixture: " + fatto.error().cause);
    }
};

template <class F>
void run(benchmark::State& state, F export_fn, const char* name) {
    Diario diario(static_cast<int>(state.range(0)));
    // "p" must match the project id the fixture inserts.
    bench::time_export(state, diario, export_fn, "p", name);
}

void BM_GiornalePdf(benchmark::State& s) {
    run(s, write_giornale_pdf, "g.pdf");
}
void BM_GiornaleDocx(benchmark::State& s) {
    run(s, write_giornale_docx, "g.docx");
}

// The argument reaches `run` as `state.range(0)`, the number of days.
BENCHMARK(BM_GiornalePdf)->Arg(bench::taglia(1000, 30))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiornaleDocx)->Arg(bench::taglia(1000, 30))->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_GiornalePdf", bench::kTempoMs, 1000),
                      bench::sotto("BM_GiornaleDocx", bench::kTempoMs, 500));

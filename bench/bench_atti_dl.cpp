// The works-direction acts document of 500 acts with bodies of about 2,000 characters in a few
// paragraphs, on a real database file. Targets: PDF/A < 1 s, DOCX < 0.5 s.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/atti_dl.h"
#include "obiettivi.h"

namespace {

// Builds a project of generated acts and times its export to PDF/A and DOCX. Both benchmarks go
// through `run`, which creates a new database for the requested number of acts, then passes it to
// `bench::time_export` with the export function, the project id and the output name. The id "p" is
// written both in the SQL script and in `run`, so the two must agree.
struct Atti : bench::Started {
    explicit Atti(int atti) : bench::Started("attidl") {
        // Four paragraphs of about 500 characters each, different in every act.
        const std::string paragrafo =
            "'Il giorno ' || i || ' il direttore dei lavori, presente l''esecutore, ha "
            "accertato lo stato delle opere eseguite e ha disposto la prosecuzione delle "
            "lavorazioni secondo il cronoprogramma, con le cautele necessarie alla sicurezza del "
            "cantiere e alla conservazione delle opere gia'' eseguite; l''esecutore ha preso "
            "atto delle disposizioni e si e'' impegnato a darvi corso nei tempi indicati, "
            "riservandosi ogni osservazione nei termini di legge e di contratto per quanto "
            "riguarda i maggiori oneri.'";
        // This joins SQL expressions, not finished text: SQLite evaluates them for each row, so
        // act 7 reads "Il giorno 7 il direttore…". One char(10) breaks the line, two leave an
        // empty line between the halves.
        const std::string corpo = paragrafo + " || char(10) || " + paragrafo +
                                  " || char(10) || char(10) || " + paragrafo + " || char(10) || " +
                                  paragrafo;
        DbLock lock(*app.db);
        // One statement generates all the acts, numbered from 0 to atti - 1. The remainder of i by
        // 3 chooses the type, and only suspensions get a `sosp_stato`. Dates advance a day per
        // act: number 366 falls on 2021-01-01, as 2020 is a leap year.
        const Status fatto = db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', 'x');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(atti - 1) +
                ") INSERT INTO dl_atti (id, project_id, tipo, data, oggetto, corpo, posizione, "
                "sosp_stato) SELECT 'a' || i, 'p', CASE i % 3 WHEN 0 THEN 'ordine_servizio' WHEN "
                "1 THEN 'verbale' ELSE 'sospensione' END, date('2020-01-01', '+' || i || ' "
                "days'), 'Atto numero ' || i, " +
                corpo + ", i, CASE i % 3 WHEN 2 THEN 'opere ferme' ELSE '' END FROM n;COMMIT;");
        // Stops here so that no export is timed on an empty project.
        if (!fatto) throw std::runtime_error("fixture: " + fatto.error().cause);
    }
};

template <class F>
void run(benchmark::State& state, F export_fn, const char* name) {
    Atti atti(static_cast<int>(state.range(0)));
    bench::time_export(state, atti, export_fn, "p", name);
}

void BM_AttiDlPdf(benchmark::State& s) {
    run(s, write_atti_dl_pdf, "a.pdf");
}
void BM_AttiDlDocx(benchmark::State& s) {
    run(s, write_atti_dl_docx, "a.docx");
}

// The argument reaches `run` as state.range(0) and becomes the number of acts.
BENCHMARK(BM_AttiDlPdf)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttiDlDocx)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_AttiDlPdf", bench::kTempoMs, 1000),
                      bench::sotto("BM_AttiDlDocx", bench::kTempoMs, 500));

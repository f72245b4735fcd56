// The measurements book of the works on a large bill: 10,000 rows with 100,000 dated lines.
// Targets: a statement that takes its quantities from the book within twice the time of the same
// statement of a bill whose quantities are typed (the same 10,000 rows, no book); the book's PDF
// of the 100,000 lines within twice the time of the bill's measurements PDF of the same 100,000
// lines. Each pair is measured side by side here, so the two times compare on one machine.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_support.h"
#include "commands/sal_stati.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/libretto.h"
#include "export/libro_lavori.h"
#include "obiettivi.h"

namespace {

// Two bills of the same rows: "c" measured in the book (ten lines a row, dated through March),
// "d" with the same lines as the estimate's measurements and quantities typed in its statements.
struct Libro {
    bench::Started started{"libro-lavori"};

    explicit Libro(int righe) {
        DbLock lock(*started.app.db);
        const std::string n = std::to_string(righe - 1);
        const auto righe_di = [&](const char* computo) {
            return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
                   ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                   "prezzo_unitario, posizione) SELECT '" +
                   computo + "' || i, '" + computo +
                   "', 'A.01.' || i, 'Muratura in blocchi di laterizio, compreso ogni onere ' || "
                   "i, 'm2', 100, 12.34, i FROM n;";
        };
        const std::string linee =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
            "), k(j) AS (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) ";
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','x','x');"
            "INSERT INTO computi (id, project_id, titolo, posizione) VALUES ('c','p','C',0), "
            "('d','p','D',1);" +
                righe_di("c") + righe_di("d") + linee +
                "INSERT INTO libretto_misure (id, riga_id, data, descrizione, parti, lung, hpeso, "
                "negativo, numero, pagina, created_at) SELECT 'l' || i || '-' || j, 'c' || i, "
                "printf('2026-03-%02d', 1 + (i * 10 + j) % 28), 'Parete ' || j, 2, 3.25 + j, "
                "2.7, j = 9, i * 10 + j + 1, (i * 10 + j) / 20 + 1, 'x' FROM n, k;" +
                linee +
                "INSERT INTO misure (id, riga_id, descrizione, parti, lung, hpeso, negativo, "
                "posizione) SELECT 'm' || i || '-' || j, 'd' || i, 'Parete ' || j, 2, 3.25 + j, "
                "2.7, j = 9, j FROM n, k;"
                "COMMIT;");
    }
};

void time_sal(benchmark::State& state, const char* computo) {
    Libro libro(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DbLock lock(*libro.started.app.db);
        auto sal = create_sal(lock, computo, std::string("2026-03-31"));
        if (!sal) {
            state.SkipWithError("create_sal failed");
            break;
        }
        state.PauseTiming();
        (void)db::execute(lock.conn(), "DELETE FROM sal WHERE id=?1", {sal->id});
        state.ResumeTiming();
    }
}

void BM_SalDalLibretto(benchmark::State& s) {
    time_sal(s, "c");
}
void BM_SalDigitato(benchmark::State& s) {
    time_sal(s, "d");
}

void BM_LibroLavoriPdf(benchmark::State& s) {
    Libro libro(static_cast<int>(s.range(0)));
    bench::time_export(
        s, libro.started,
        [](sqlite3* conn, std::string_view id, const std::filesystem::path& out) {
            return export_libro_lavori_pdf(conn, id, std::nullopt, out);
        },
        "c", "libro.pdf");
}
void BM_MisureComputoPdf(benchmark::State& s) {
    Libro libro(static_cast<int>(s.range(0)));
    bench::time_export(s, libro.started, export_libretto_pdf, "d", "misure.pdf");
}

const int kRighe = bench::taglia(10000, 200);

BENCHMARK(BM_SalDalLibretto)->Arg(kRighe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalDigitato)->Arg(kRighe)->Unit(benchmark::kMillisecond);
// Three papers each: the first of a run is the slowest of the two, and one alone made the ratio
// swing by a fifth from run to run.
BENCHMARK(BM_LibroLavoriPdf)->Arg(kRighe)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MisureComputoPdf)->Arg(kRighe)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::rapporto_sotto("BM_SalDalLibretto", "BM_SalDigitato", bench::kTempoMs,
                                            2),
                      bench::rapporto_sotto("BM_LibroLavoriPdf", "BM_MisureComputoPdf",
                                            bench::kTempoMs, 2));

// The accounts register and the final account of a bill with 20 statements of 2,000 rows each,
// on a real database file. Target: the register PDF/A of statement 20 under 2 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "conti/dati_registro.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/conto_finale.h"
#include "export/registro.h"
#include "obiettivi.h"

namespace {

// Times three exports of one bill: the register of its last statement as PDF and as Word, and the
// final account as PDF. Each benchmark builds its own Registro before the timing loop, so filling
// the database is not measured. The Word and final-account loops take the database lock, load the
// data and render it in every iteration, so all three steps count. The register is asked for by
// statement id, the final account by bill id.
constexpr int kSal = 20;
constexpr int kRighe = 2000;

// Project "p", bill "c" with 2,000 rows in 40 chapters, statements s1 … s20 of every row, each
// statement's quantities a little above the previous one's.
struct Registro : bench::Started {
    Registro() : Started("registro") {
        DbLock lock(*app.db);
        // The recursion starts at 0, so it stops at 1999: rows r0 to r1999, whose i / 50 in
        // integer division gives chapters 0 to 39.
        const std::string n = std::to_string(kRighe - 1);
        std::string sql =
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','x','x');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Opere edili');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            n +
            ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, capitolo, posizione) SELECT 'r' || i, 'c', 'A.01.' || i, "
            "'Fornitura e posa in opera di materiale da costruzione secondo le prescrizioni del "
            "capitolato speciale, compreso ogni onere ' || i, 'm2', 100, 12.345, 'Capitolo ' || "
            "(i / 50), i FROM n;";
        // The statements copy the bill's rows, so their inserts must follow those. With qty 100,
        // s1 holds 5.123 and s20 100.123, just over the bill's quantity. The divisor 20.0 and the
        // id "s20" below don't follow kSal: change them together.
        for (int s = 1; s <= kSal; ++s) {
            const std::string id = "'s" + std::to_string(s) + "'";
            sql += "INSERT INTO sal (id, computo_id, numero, data, created_at) VALUES (" + id +
                   ",'c'," + std::to_string(s) +
                   ",'2026-01-01','x');"
                   "INSERT INTO sal_righe (id, sal_id, riga_id, codice, descrizione, um, prezzo, "
                   "qta_totale, qta_eseguita, posizione) SELECT " +
                   id + " || '-' || id, " + id +
                   ", id, codice, descrizione, um, prezzo_unitario, qty, qty * " +
                   std::to_string(s) + " / 20.0 + 0.123, posizione FROM righe_computo;";
        }
        sql += "COMMIT;";
        // A failed insert throws, so no benchmark times a half-filled bill.
        if (!db::exec(lock.conn(), sql)) throw std::runtime_error("fixture failed");
    }
};

void BM_RegistroPdf(benchmark::State& state) {
    Registro r;
    bench::time_export(state, r, write_registro_pdf, "s20", "registro.pdf");
}

void BM_RegistroDocx(benchmark::State& state) {
    Registro r;
    for (auto _ : state) {
        DbLock lock(*r.app.db);
        auto dati = load_dati_registro(lock.conn(), "s20");
        if (!dati || !build_registro_docx(*dati)) state.SkipWithError("export failed");
    }
}

void BM_ContoFinalePdf(benchmark::State& state) {
    Registro r;
    const auto out = r.dir / "conto.pdf";
    for (auto _ : state) {
        DbLock lock(*r.app.db);
        auto dati = load_dati_conto_finale(lock.conn(), "c");
        // *dati is read only once the load has succeeded; every iteration writes to the same path.
        if (!dati || !write_conto_finale_pdf(*dati, out)) state.SkipWithError("export failed");
    }
}

BENCHMARK(BM_RegistroPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistroDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContoFinalePdf)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_RegistroPdf", bench::kTempoMs, 2000));

// Progress statements on a large bill: 10,000 rows with 50,000 measurement lines.
// Targets: creating a statement that carries 10,000 rows over from the previous one, under
// 100 ms; loading that statement's certificate data with the chain of amounts and the quotas of
// 5 subcontracts covering 2,000 rows, under 100 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "commands/sal_stati.h"
#include "conti/dati_sal.h"
#include "db/connection.h"
#include "db/db.h"
#include "obiettivi.h"

namespace {

// These four set the size of the data: 10,000 × 5 gives 50,000 measurement lines, and 5 × 400
// gives the 2,000 rows under subcontract. That product must not exceed `kRows`, or quota lines
// would name rows that do not exist.
constexpr int kRows = 10000;
constexpr int kMisurePerRow = 5;
constexpr int kSubappalti = 5;
constexpr int kRowsPerSubappalto = 400;

// Holds a database on disk with the bill, the subcontracts and one existing statement. Each
// benchmark function builds its own copy before its timed loop, so neither sees the other's
// changes.
struct SalFixture {
    std::filesystem::path dir;
    Db database;
    std::string previous;  // the statement whose quantities the new ones carry over

    SalFixture() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("tm-bench-sal-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        database.connection = db::open_and_prepare_database(dir / "bench.sqlite").value();
        sqlite3* conn = database.connection.get();
        (void)db::exec(conn,
                       "INSERT INTO projects (id, name, created_at, updated_at, "
                       "anticipazione_pct, garanzia_importo) VALUES ('p','P','t','t',20,50000);"
                       "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');");
        (void)db::exec(conn, "BEGIN");
        // The bill, its measurements and the subcontract quotas are all written in a single
        // transaction, which spares a commit for each of the more than 60,000 inserts.
        auto riga = db::Statement::prepare(
                        conn,
                        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, "
                        "qty, prezzo_unitario, posizione) VALUES (?1,'c',?2,?3,'m3',?4,?5,?6)")
                        .value();
        auto misura = db::Statement::prepare(conn,
                                             "INSERT INTO misure (id, riga_id, lung, posizione) "
                                             "VALUES (?1, ?2, 1.5, ?3)")
                          .value();
        for (int i = 0; i < kRows; ++i) {
            const std::string id = "riga-" + std::to_string(i);
            // The quantity is 1.5 × 5 = 7.5, the sum of the five measurement lengths of 1.5
            // inserted below, so the row and its lines agree. Change one and the other must
            // follow. Prices run from 17.35 to 23.35 in a cycle of seven.
            riga.bind(1, id)
                .bind(2, "A." + std::to_string(i))
                .bind(3, "Scavo di sbancamento in terreno di qualsiasi natura, riga " +
                             std::to_string(i))
                .bind(4, 1.5 * kMisurePerRow)
                .bind(5, 17.35 + i % 7)
                .bind(6, i);
            (void)riga.run();
            (void)riga.reset();
            // The row number is part of the measurement id, as in `riga-12-m3`, because `m` alone
            // repeats for every row.
            for (int m = 0; m < kMisurePerRow; ++m) {
                misura.bind(1, id + "-m" + std::to_string(m)).bind(2, id).bind(3, m);
                (void)misura.run();
                (void)misura.reset();
            }
        }
        for (int s = 0; s < kSubappalti; ++s) {
            const std::string sub = "sub-" + std::to_string(s);
            (void)db::exec(conn,
                           "INSERT INTO subappalti (id, project_id, subappaltatore, "
                           "posizione) VALUES ('" +
                               sub + "','p','Impresa " + std::to_string(s) + "'," +
                               std::to_string(s) + ")");
            auto voce = db::Statement::prepare(conn,
                                               "INSERT INTO subappalto_voci (id, subappalto_id, "
                                               "riga_id, quota_pct) VALUES (?1,?2,?3,60)")
                            .value();
            for (int k = 0; k < kRowsPerSubappalto; ++k) {
                // Gives each subcontract its own block of rows with no overlap: subcontract 0
                // covers rows 0 to 399 and subcontract 4 covers 1600 to 1999. The other 8,000 rows
                // have no quota.
                const int row = s * kRowsPerSubappalto + k;
                voce.bind(1, sub + "-" + std::to_string(k))
                    .bind(2, sub)
                    .bind(3, "riga-" + std::to_string(row));
                (void)voce.run();
                (void)voce.reset();
            }
        }
        (void)db::exec(conn, "COMMIT");
        // The lock is taken only after the commit, since `create_sal` asks for one, and is
        // released when the constructor ends, so the benchmarks can take their own.
        DbLock lock(database);
        // The first statement is created and then every one of its rows is set to half of its
        // total, so the later statements have executed quantities to carry over. The update needs
        // no filter because no other statement exists yet.
        previous = create_sal(lock, "c", std::string("2026-05-10")).value().id;
        (void)db::exec(conn, "UPDATE sal_righe SET qta_eseguita = qta_totale / 2");
    }
    // The connection must go before the directory: the members outlive this body, so the database
    // file would otherwise still be open during removal.
    ~SalFixture() {
        database.connection = db::Connection();
        std::filesystem::remove_all(dir);
    }
};

// Times the creation of a statement dated after the one in the fixture. Each iteration removes
// what it created, so the next one again starts from `previous` rather than from a growing chain.
void BM_create_sal_carrying_10000_rows(benchmark::State& state) {
    SalFixture f;
    for (auto _ : state) {
        DbLock lock(f.database);
        auto sal = create_sal(lock, "c", std::string("2026-06-10"));
        if (!sal) {
            state.SkipWithError("create_sal failed");
            break;
        }
        // The clean-up is kept out of the measured time. Preparing the delete falls within the
        // pause too.
        state.PauseTiming();
        auto del = db::Statement::prepare(lock.conn(), "DELETE FROM sal WHERE id=?1").value();
        del.bind(1, sal->id);
        (void)del.run();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_create_sal_carrying_10000_rows)->Unit(benchmark::kMillisecond);

// Only reads, so each iteration sees the same stored statement and nothing has to be undone
// between passes.
void BM_load_dati_sal_with_chain_and_quotas(benchmark::State& state) {
    SalFixture f;
    for (auto _ : state) {
        DbLock lock(f.database);
        auto dati = load_dati_sal(lock.conn(), f.previous);
        // Checking for five subcontractor quotas makes sure the timed load really included them; a
        // result without them would look fast for the wrong reason.
        if (!dati || dati->quote_subappaltatori.size() != kSubappalti) {
            state.SkipWithError("load_dati_sal failed");
            break;
        }
        // The amounts are calculated inside the loop, so the limit covers loading and calculation
        // together.
        const ImportiCertificato importi = calc_importi_certificato(*dati);
        benchmark::DoNotOptimize(importi.acconto);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_load_dati_sal_with_chain_and_quotas)->Unit(benchmark::kMillisecond);

}  // namespace

// Each limit names its benchmark by text, so a renamed function must be renamed here as well.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_create_sal_carrying_10000_rows", bench::kTempoMs, 100),
                      bench::sotto("BM_load_dati_sal_with_chain_and_quotas", bench::kTempoMs, 100));

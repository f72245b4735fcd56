// The bill commands on a large real database file: one project with a bill of 10,000 rows and
// 50,000 measurement lines in 40 chapters, through the dispatcher as the page calls them.
// Targets: list_righe < 50 ms; quadro_economico < 20 ms; create_riga, move_riga, delete_riga and
// create_misura (with its recompute) < 5 ms each (create_riga and delete_riga are timed as one
// pair, under 10 ms); move_capitolo < 50 ms; eval_formula over a
// million simple formulas a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "ipc/dispatch.h"
#include "app/setup.h"
#include "db/db.h"
#include "db/rows.h"
#include "formula/formula.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"
#include "obiettivi.h"

namespace {

// Sends the bill commands through `dispatch_command` to one large database that all the command
// benchmarks share. `BigBill` fills it in a temporary folder, `bill()` keeps the single instance,
// and `main` has it built ahead of the measurements. Since the benchmarks write to the same data,
// most undo their changes: the created row is deleted and moves alternate up and down. The
// measurement lines added by `BM_create_misura` stay, so its row grows during the run.
// `BM_eval_formula` alone needs no database.
constexpr int kRighe = 10000;
constexpr int kMisurePerRiga = 5;

struct BigBill {
    std::filesystem::path dir;
    App app;

    BigBill() {
        // The random suffix keeps the folder apart from that of another run.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("tm-bench-computi-" + std::to_string(rd()));
        // The paths must be set before `setup_app`, which prepares the application from them.
        app.paths.data_dir = dir / "data";
        app.paths.documents_dir = dir / "docs";
        app.paths.resource_dir = dir / "res";
        if (!setup_app(app)) throw std::runtime_error("setup_app failed");
        DbLock lock(*app.db);
        sqlite3* conn = lock.conn();
        (void)db::exec(conn,
                       "BEGIN;"
                       "INSERT INTO projects (id, name, created_at, updated_at) "
                       "VALUES ('p','P','t','t');"
                       "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');"
                       "INSERT INTO qe_somme (id, project_id, descrizione, importo, posizione, "
                       "iva_pct) VALUES ('s22','p','IVA',0,0,22), ('s10','p','IVA',0,1,10);");
        // Prepared once and reused for all the rows: the loop binds ?1 to ?8, while the bill, unit
        // price and labour share are constants in the SQL.
        auto riga = db::Statement::prepare(
                        conn,
                        "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                        "prezzo_unitario, capitolo, sicurezza, incidenza_mdo, iva, posizione) "
                        "VALUES (?1,'c',?2,?3,'m3',?4,17.35,?5,?6,12.5,?7,?8)")
                        .value();
        auto misura =
            db::Statement::prepare(conn,
                                   "INSERT INTO misure (id, riga_id, parti, lung, larg, posizione) "
                                   "VALUES (?1,?2,2,1.5,?3,?4)")
                .value();
        // The 60,000 inserts share the transaction opened above; committing each one separately
        // would make the setup far slower.
        for (int i = 0; i < kRighe; ++i) {
            // The benchmarks name rows by this pattern ("riga-5025", "riga-777"), so changing it
            // means changing them too.
            const std::string id = "riga-" + std::to_string(i);
            // Blocks of 50 rows cycle through 40 chapters: rows 0 to 49 and 2000 to 2049 are both
            // in "Capitolo 0". Each chapter thus has five separate blocks, 250 rows in all. Every
            // tenth row is a safety item and every third has VAT at 10 instead of 22, the two
            // rates of the `qe_somme` rows.
            riga.bind(1, id)
                .bind(2, "A." + std::to_string(i))
                .bind(3, "Scavo di sbancamento in terreno di qualsiasi natura, riga " +
                             std::to_string(i))
                .bind(4, 15.0 * (i % 7 + 1))
                // Chapters interleaved in blocks, as a bill edited over time.
                .bind(5, "Capitolo " + std::to_string((i / 50) % 40))
                .bind(6, i % 10 == 0 ? 1 : 0)
                .bind(7, i % 3 == 0 ? 10.0 : 22.0)
                .bind(8, i);
            (void)riga.run();
            (void)riga.reset();
            for (int m = 0; m < kMisurePerRiga; ++m) {
                misura.bind(1, id + "-m" + std::to_string(m))
                    .bind(2, id)
                    .bind(3, 1.0 + m)
                    .bind(4, m);
                (void)misura.run();
                (void)misura.reset();
            }
        }
        (void)db::exec(conn, "COMMIT");
    }
    ~BigBill() {
        // The pool's work (the price lists' upkeep) still uses the database: joined first.
        app.pool.reset();
        // The database is released before its folder is deleted.
        app.db.reset();
        std::filesystem::remove_all(dir);
    }

    // Returns the size of the answer and throws if the command fails. The callback writes to local
    // variables by reference, so this suits only commands that answer before `dispatch_command`
    // returns.
    std::size_t call(std::string_view name, const Json& args) {
        std::size_t size = 0;
        bool ok = false;
        dispatch_command(app, name, args, [&](Answer a) {
            ok = a.ok;
            size = a.body.size();
        });
        if (!ok) throw std::runtime_error(std::string(name) + " failed");
        return size;
    }
};

// Built on the first call and destroyed at program exit, which removes the folder.
BigBill& bill() {
    static BigBill b;
    return b;
}

void BM_list_righe(benchmark::State& state) {
    const Json args = {{"computoId", "c"}};
    for (auto _ : state) benchmark::DoNotOptimize(bill().call("list_righe", args));
}
BENCHMARK(BM_list_righe)->Unit(benchmark::kMillisecond);

void BM_quadro_economico(benchmark::State& state) {
    const Json args = {{"projectId", "p"}};
    for (auto _ : state) benchmark::DoNotOptimize(bill().call("quadro_economico", args));
}
BENCHMARK(BM_quadro_economico)->Unit(benchmark::kMillisecond);

// Deleting the new row keeps the bill at 10,000 rows, so each iteration starts from the same size.
// The lookup of the id between the two commands is timed as well.
void BM_create_and_delete_riga(benchmark::State& state) {
    const Json create = {{"computoId", "c"},
                         {"input", {{"descrizione", "Nuova"}, {"capitolo", "Capitolo 3"}}}};
    for (auto _ : state) {
        bill().call("create_riga", create);
        std::string id;
        {
            // `call` gives back only a size, so the id is read from the database. The description
            // "Nuova" belongs to one row at a time. The inner block releases the lock before the
            // next command.
            DbLock lock(*bill().app.db);
            auto stmt = db::Statement::prepare(
                            lock.conn(), "SELECT id FROM righe_computo WHERE descrizione='Nuova'")
                            .value();
            id = db::query_text_no_params(stmt).value();
        }
        bill().call("delete_riga", Json{{"id", id}});
    }
}
BENCHMARK(BM_create_and_delete_riga)->Unit(benchmark::kMillisecond);

// Row 5025 lies inside the block 5000 to 5049, so its neighbours are in the same chapter.
// Alternating the direction brings it back every two iterations instead of letting it drift to an
// edge.
void BM_move_riga(benchmark::State& state) {
    bool up = true;
    for (auto _ : state) {
        bill().call("move_riga", Json{{"id", "riga-5025"}, {"up", up}});
        up = !up;
    }
}
BENCHMARK(BM_move_riga)->Unit(benchmark::kMillisecond);

// Nothing is deleted here: the row starts with five lines, and after 100 iterations it has 105 to
// recompute.
void BM_create_misura(benchmark::State& state) {
    const Json args = {{"rigaId", "riga-777"}, {"input", {{"parti", 2}, {"lung", 1.25}}}};
    for (auto _ : state) benchmark::DoNotOptimize(bill().call("create_misura", args));
}
BENCHMARK(BM_create_misura)->Unit(benchmark::kMillisecond);

void BM_move_capitolo(benchmark::State& state) {
    bool up = true;
    for (auto _ : state) {
        bill().call("move_capitolo",
                    Json{{"computoId", "c"}, {"capitolo", "Capitolo 7"}, {"up", up}});
        up = !up;
    }
}
BENCHMARK(BM_move_capitolo)->Unit(benchmark::kMillisecond);

// The three texts cover a product, brackets with "x" as the multiplication sign, and a thousands
// point. In Italian notation they are worth 7.5, 3 and 1234.5.
void BM_eval_formula(benchmark::State& state) {
    const char* const formule[] = {"2,50*3", "(1,20+0,30)x2", "1.234,5"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(eval_formula(formule[i++ % 3]));
    // Makes the library report `items_per_second`, the counter that the target in `main` reads.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_eval_formula);

}  // namespace

// The database is built before any timing starts.
int main(int argc, char** argv) {
    // All are upper limits in milliseconds except the last, a lower limit: a million formulas a
    // second, or one microsecond each.
    static constexpr bench::Obiettivo obiettivi[] = {
        bench::sotto("BM_list_righe", bench::kTempoMs, 50),
        bench::sotto("BM_quadro_economico", bench::kTempoMs, 20),
        bench::sotto("BM_create_and_delete_riga", bench::kTempoMs, 10),
        bench::sotto("BM_move_riga", bench::kTempoMs, 5),
        bench::sotto("BM_create_misura", bench::kTempoMs, 5),
        bench::sotto("BM_move_capitolo", bench::kTempoMs, 50),
        bench::almeno("BM_eval_formula", "items_per_second", 1e6),
    };
    // Without this callback the first benchmark to call `bill()` would pay for building the
    // database inside its timed loop.
    return bench::esegui(argc, argv, obiettivi, [] { (void)bill(); });
}

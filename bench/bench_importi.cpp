// Exact amounts under load: calc_importo alone, and the sum of a million bill rows in SQL with
// imp() against the plain floating-point product.
//
// Targets: calc_importo ≥ 10 million calls per second on one core; SUM(imp(qty, prezzo)) within
// 3× of SUM(qty*prezzo) on the same table. The connection is set up as start-up sets it up
// (imp, imp_pct and the compensated sum/total); one more run uses SQLite's own sum for scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "db/sql_functions.h"
#include "db/sqlite.h"
#include "db/sum_aggregates.h"
#include "importi/importi.h"
#include "obiettivi.h"

namespace {

constexpr int kRows = 1'000'000;

struct Pair {
    double qty;
    double prezzo;
};

// Quantities with up to three decimals and prices with two, as typed in a bill.
std::vector<Pair> typed_pairs(std::size_t n) {
    std::mt19937_64 random(12345);
    std::vector<Pair> pairs(n);
    for (auto& p : pairs) {
        p.qty = static_cast<double>(random() % 1'000'000) / 1000.0;
        p.prezzo = static_cast<double>(random() % 10'000'000) / 100.0;
    }
    return pairs;
}

// Quantities computed from measurements (length × width × height), which carry binary noise
// and so take the full shortest-digits conversion.
std::vector<Pair> measured_pairs(std::size_t n) {
    std::mt19937_64 random(54321);
    std::vector<Pair> pairs(n);
    for (auto& p : pairs) {
        const double l = static_cast<double>(random() % 10'000) / 100.0;
        const double w = static_cast<double>(random() % 1'000) / 100.0;
        const double h = static_cast<double>(random() % 500) / 100.0;
        p.qty = l * w * h;
        p.prezzo = static_cast<double>(random() % 10'000'000) / 100.0;
    }
    return pairs;
}

void run_calc(benchmark::State& state, const std::vector<Pair>& pairs) {
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i];
        benchmark::DoNotOptimize(calc_importo(p.qty, p.prezzo));
        if (++i == pairs.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CalcImporto_typed(benchmark::State& state) {
    static const auto pairs = typed_pairs(1 << 16);
    run_calc(state, pairs);
}
BENCHMARK(BM_CalcImporto_typed);

void BM_CalcImporto_measured(benchmark::State& state) {
    static const auto pairs = measured_pairs(1 << 16);
    run_calc(state, pairs);
}
BENCHMARK(BM_CalcImporto_measured);

void BM_CalcImportoPct(benchmark::State& state) {
    static const auto pairs = typed_pairs(1 << 16);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calc_importo_pct(pairs[i].prezzo, 22));
        if (++i == pairs.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcImportoPct);

// The plain product, for scale.
void BM_FloatProduct(benchmark::State& state) {
    static const auto pairs = typed_pairs(1 << 16);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairs[i].qty * pairs[i].prezzo);
        if (++i == pairs.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatProduct);

void check(const Status& done, const char* what) {
    if (!done) {
        std::fprintf(stderr, "%s: %s\n", what, debug_app_error(done.error()).c_str());
        std::exit(1);
    }
}

// An in-memory table of a million typed rows; `production` registers what start-up registers.
db::Connection make_table(bool production) {
    auto conn = db::open_connection(":memory:");
    if (!conn) {
        std::fprintf(stderr, "open: %s\n", debug_app_error(conn.error()).c_str());
        std::exit(1);
    }
    check(register_imp(conn->get()), "imp");
    check(register_imp_pct(conn->get()), "imp_pct");
    if (production) check(db::register_sum_aggregates(conn->get()), "sum");
    check(db::exec(conn->get(), "CREATE TABLE righe(qty REAL, prezzo REAL); BEGIN"), "table");
    auto insert = db::Statement::prepare(conn->get(), "INSERT INTO righe VALUES (?1, ?2)");
    if (!insert) std::exit(1);
    for (const auto& p : typed_pairs(kRows)) {
        insert->bind(1, p.qty).bind(2, p.prezzo);
        check(insert->run(), "insert");
        check(insert->reset(), "reset");
    }
    check(db::exec(conn->get(), "COMMIT"), "commit");
    return std::move(*conn);
}

sqlite3* production_table() {
    static const db::Connection conn = make_table(true);
    return conn.get();
}

sqlite3* builtin_sum_table() {
    static const db::Connection conn = make_table(false);
    return conn.get();
}

void run_query(benchmark::State& state, sqlite3* conn, const char* sql) {
    auto stmt = db::Statement::prepare(conn, sql);
    if (!stmt) {
        state.SkipWithError("prepare failed");
        return;
    }
    for (auto _ : state) {
        auto row = stmt->step();
        if (!row || !*row) {
            state.SkipWithError("step failed");
            return;
        }
        benchmark::DoNotOptimize(sqlite3_column_double(stmt->get(), 0));
        check(stmt->reset(), "reset");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqlSumImp(benchmark::State& state) {
    run_query(state, production_table(), "SELECT SUM(imp(qty, prezzo)) FROM righe");
}
BENCHMARK(BM_SqlSumImp)->Unit(benchmark::kMillisecond);

void BM_SqlSumProduct(benchmark::State& state) {
    run_query(state, production_table(), "SELECT SUM(qty*prezzo) FROM righe");
}
BENCHMARK(BM_SqlSumProduct)->Unit(benchmark::kMillisecond);

// The same two queries with SQLite 3.40's own uncompensated sum.
void BM_SqlSumImp_builtin_sum(benchmark::State& state) {
    run_query(state, builtin_sum_table(), "SELECT SUM(imp(qty, prezzo)) FROM righe");
}
BENCHMARK(BM_SqlSumImp_builtin_sum)->Unit(benchmark::kMillisecond);

void BM_SqlSumProduct_builtin_sum(benchmark::State& state) {
    run_query(state, builtin_sum_table(), "SELECT SUM(qty*prezzo) FROM righe");
}
BENCHMARK(BM_SqlSumProduct_builtin_sum)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::almeno("BM_CalcImporto_typed", "items_per_second", 10e6),
                      bench::almeno("BM_CalcImporto_measured", "items_per_second", 10e6),
                      bench::rapporto_sotto("BM_SqlSumImp", "BM_SqlSumProduct", bench::kTempoMs,
                                            3));

// The ISTAT index download on a real database file. Target: a reply of 10 MiB (about 60,000
// observations) read and written into an archive that already holds them, under 0.5 s from the
// received body to the answered state.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "istat/codici_istat.h"
#include "istat/scarica_indici.h"

namespace {

constexpr std::size_t kRisposta = 10u * 1024 * 1024;
constexpr int kOsservazioni = 60'000;

// 60,000 lines over the months 2000-01 to 2100-12 (some months twice), padded to 10 MiB with a
// column the reader ignores.
std::string risposta() {
    std::string body =
        "DATAFLOW,FREQ,REF_AREA,DATA_TYPE,HOM_TYPE_WORK,ADJUSTMENT,TIME_PERIOD,OBS_VALUE,NOTE\n";
    const std::size_t per_riga = (kRisposta - body.size()) / kOsservazioni;
    for (int i = 0; i < kOsservazioni; ++i) {
        const int mese = (i / 20) % (101 * 12);
        const std::string m = std::to_string(2000 + mese / 12) + (mese % 12 < 9 ? "-0" : "-") +
                              std::to_string(mese % 12 + 1);
        std::string riga = "IT1:145_362_DCSC_INDICITOL_1(1.0),M,IT,INDTOL_CST_2021," +
                           std::string(kCodiciIstat[i % 20]) + ",N," + m + "," +
                           std::to_string(100 + (i % 997) / 10.0) + ",";
        riga.append(per_riga - 1 - riga.size(), 'x');
        body += riga + "\n";
    }
    return body;
}

void BM_scarica_indici_10MiB(benchmark::State& state) {
    bench::Started started("istat");
    const std::string body = risposta();
    auto prima = leggi_risposta_istat(body);
    if (!prima || !scrivi_indici_istat(*started.app.db, *prima)) {
        state.SkipWithError("the archive could not be filled");
        return;
    }
    for (auto _ : state) {
        auto osservazioni = leggi_risposta_istat(body);
        if (!osservazioni) state.SkipWithError("reply not read");
        auto esito = scrivi_indici_istat(*started.app.db, *osservazioni);
        if (!esito || esito->lette != kOsservazioni) state.SkipWithError("reply not written");
        benchmark::DoNotOptimize(esito);
    }
    state.counters["byte"] = static_cast<double>(body.size());
}

}  // namespace

BENCHMARK(BM_scarica_indici_10MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

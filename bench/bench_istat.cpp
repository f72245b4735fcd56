// The ISTAT index download on a real database file. Target: a reply of 10 MiB (about 60,000
// observations) read and written into an archive that already holds them, under 0.5 s from the
// received body to the answered state. The reading alone of that reply, and of a reply of the
// same size whose header is ten million empty columns before the usual names: the latter must
// raise the peak resident size by less than 32 MiB (counter "peak_extra_MiB") and take no
// longer than the valid reply's reading.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "istat/codici_istat.h"
#include "istat/scarica_indici.h"
#include "obiettivi.h"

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

// The reading of `body`, with the peak's rise over it.
void leggi(benchmark::State& state, const std::string& body, std::size_t attese) {
    double extra_mib = 0;
    for (auto _ : state) {
        const bench::PiccoMemoria picco;
        auto osservazioni = leggi_risposta_istat(body);
        extra_mib = std::max(extra_mib, picco.extra_mib());
        if (!osservazioni || osservazioni->size() != attese) state.SkipWithError("reply misread");
        benchmark::DoNotOptimize(osservazioni);
    }
    state.counters["byte"] = static_cast<double>(body.size());
    state.counters["peak_extra_MiB"] = extra_mib;
}

void BM_leggi_risposta_10MiB(benchmark::State& state) {
    leggi(state, risposta(), kOsservazioni);
}

void BM_leggi_intestazione_di_dieci_milioni_di_colonne(benchmark::State& state) {
    const std::string testa = "DATA_TYPE,HOM_TYPE_WORK,TIME_PERIOD,OBS_VALUE\n";
    const std::string riga = "INDTOL_CST_2021,RAIL_INFR,2025-01,101.5\n";
    std::string body(kRisposta - testa.size() - riga.size(), ',');
    body += testa + riga;
    leggi(state, body, 0);
}

}  // namespace

BENCHMARK(BM_leggi_risposta_10MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_leggi_intestazione_di_dieci_milioni_di_colonne)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_scarica_indici_10MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_scarica_indici_10MiB", bench::kTempoMs, 500),
                      bench::sotto("BM_leggi_intestazione_di_dieci_milioni_di_colonne",
                                   "peak_extra_MiB", 32),
                      bench::rapporto_sotto("BM_leggi_intestazione_di_dieci_milioni_di_colonne",
                                            "BM_leggi_risposta_10MiB", bench::kTempoMs, 1));

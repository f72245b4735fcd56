// The targets a benchmark's header states, judged on its runs: after the runs each benchmark
// prints every target's figure beside it and "ok" or "manca", so that a target lost shows in
// the output of `make bench` and not only to whoever reads the counters against the header.
//
// A target names a run (its name, or the start of it up to a "/": "BM_x" judges "BM_x/2000"
// and "BM_x/iterations:3"; every run it names is judged; an empty name judges every run that
// has the counter), what is measured (a counter, or counters through one "*": "*_su_limite";
// or `kTempoMs` / `kCpuMs`, the wall or CPU milliseconds of one iteration) and the bound, fixed
// or read from another counter of the same run. A run that reports an error misses its targets.
// At the small size (`ridotto()`) the figures are printed but not judged. When
// TARVOMELIN_BENCH_OBIETTIVI names a file, the lines are also appended to it: `make bench`
// prints them all together at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"

namespace bench {

inline constexpr std::string_view kTempoMs = "tempo_ms";
inline constexpr std::string_view kCpuMs = "cpu_ms";

// Whether the figure must stay at or under the bound, or reach it.
enum class Verso { sotto, almeno };

struct Obiettivo {
    std::string_view benchmark;
    std::string_view misura;
    Verso verso;
    double limite;
    // A counter of the same run that holds the bound instead of `limite` (empty: `limite`).
    std::string_view limite_da = {};
    // Another run (named as `benchmark` names): the figure is then this run's over that run's,
    // both of `misura`, for a target set against an anchor measured in the same process.
    std::string_view su = {};
};

constexpr Obiettivo sotto(std::string_view benchmark, std::string_view misura, double limite) {
    return {benchmark, misura, Verso::sotto, limite};
}
constexpr Obiettivo almeno(std::string_view benchmark, std::string_view misura, double limite) {
    return {benchmark, misura, Verso::almeno, limite};
}
// The figure of `benchmark` over that of `ancora`, at most `limite`.
constexpr Obiettivo rapporto_sotto(std::string_view benchmark, std::string_view ancora,
                                   std::string_view misura, double limite) {
    return {benchmark, misura, Verso::sotto, limite, {}, ancora};
}
constexpr Obiettivo sotto_contatore(std::string_view benchmark, std::string_view misura,
                                    std::string_view contatore) {
    return {benchmark, misura, Verso::sotto, 0, contatore};
}

namespace detail {

using Run = benchmark::BenchmarkReporter::Run;

// The console's own report, each run also kept for the table.
class Raccolta : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                corse.push_back(run);
    }
    std::vector<Run> corse;
};

inline bool nomina(std::string_view target, const std::string& run) {
    return run.starts_with(target) && (run.size() == target.size() || run[target.size()] == '/');
}

// Whether `name` matches `pattern`, which may hold one "*" standing for any text.
inline bool combacia(std::string_view pattern, std::string_view name) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == name;
    const std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    return name.size() >= head.size() + tail.size() && name.starts_with(head) &&
           name.ends_with(tail);
}

// The figures of `run` that `misura` names, each with its name: the time of one iteration, or
// the counters it matches.
inline std::vector<std::pair<std::string, double>> figure(const Run& run, std::string_view misura) {
    if (misura == kTempoMs || misura == kCpuMs) {
        const double t = misura == kTempoMs ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        return {{std::string(misura), t / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000}};
    }
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [nome, counter] : run.counters)
        if (combacia(misura, nome)) out.emplace_back(nome, counter.value);
    return out;
}

inline std::string numero(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, v != 0 && (v < 0.01 && v > -0.01) ? "%.3g" : "%.2f", v);
    return buf;
}

inline std::string riga(const std::string& programma, std::string_view corsa,
                        std::string_view misura, const std::string& valore, Verso verso,
                        double limite, std::string_view esito) {
    char out[768];
    std::snprintf(out, sizeof out, "%-24s %-56s %-34s %12s %s %-10s %s", programma.c_str(),
                  std::string(corsa).c_str(), std::string(misura).c_str(), valore.c_str(),
                  verso == Verso::sotto ? "<=" : ">=", numero(limite).c_str(),
                  std::string(esito).c_str());
    return out;
}

// The lines of `o` judged on `corse`, missed ones counted in `mancati`.
inline void giudica(const Obiettivo& o, const std::vector<Run>& corse, const std::string& programma,
                    std::vector<std::string>& righe, int& mancati) {
    bool vista = false;
    for (const Run& run : corse) {
        const std::string nome = run.benchmark_name();
        std::vector<std::pair<std::string, double>> valori = figure(run, o.misura);
        if (o.benchmark.empty() ? valori.empty() : !nomina(o.benchmark, nome)) continue;
        vista = true;
        if (valori.empty() || run.error_occurred) {
            ++mancati;
            righe.push_back(
                riga(programma, nome, o.misura, "-", o.verso, o.limite,
                     "manca (" + (run.error_occurred ? run.error_message : "non misurato") + ")"));
            continue;
        }
        for (auto& [misura, valore] : valori) {
            double limite = o.limite;
            bool misurata = true;
            if (!o.limite_da.empty()) {
                const auto da = figure(run, o.limite_da);
                misurata = da.size() == 1;
                if (misurata) limite = da[0].second;
            }
            if (misurata && !o.su.empty()) {
                misurata = false;
                for (const Run& altra : corse) {
                    if (!nomina(o.su, altra.benchmark_name()) || altra.error_occurred) continue;
                    const auto ancora = figure(altra, o.misura);
                    if (ancora.size() == 1 && ancora[0].second > 0) {
                        valore /= ancora[0].second;
                        misura += " su " + std::string(o.su);
                        misurata = true;
                        break;
                    }
                }
            }
            std::string esito;
            if (!misurata)
                esito = "manca (non misurato)";
            else if (ridotto())
                esito = "non giudicato (taglia ridotta)";
            else if (o.verso == Verso::sotto ? valore <= limite : valore >= limite)
                esito = "ok";
            else
                esito = "manca";
            if (esito.starts_with("manca")) ++mancati;
            righe.push_back(riga(programma, nome, misura, misurata ? numero(valore) : "-", o.verso,
                                 limite, esito));
        }
    }
    // Filtered out (--benchmark_filter) or skipped at this size: neither met nor missed.
    if (!vista)
        righe.push_back(
            riga(programma, o.benchmark, o.misura, "-", o.verso, o.limite, "non eseguito"));
}

}  // namespace detail

// Runs the benchmarks as BENCHMARK_MAIN does, then prints the table of `obiettivi`. Returns
// what BENCHMARK_MAIN would: a missed target is shown, not turned into a failed run.
// `prima`, when given, runs before the benchmarks (what they all share, built untimed).
inline int esegui(int argc, char** argv, std::span<const Obiettivo> obiettivi,
                  void (*prima)() = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (prima) prima();
    detail::Raccolta raccolta;
    benchmark::RunSpecifiedBenchmarks(&raccolta);
    benchmark::Shutdown();

    const std::string percorso = argv[0];
    const std::string programma = percorso.substr(percorso.rfind('/') + 1);
    std::vector<std::string> righe;
    int mancati = 0;
    for (const Obiettivo& o : obiettivi)
        detail::giudica(o, raccolta.corse, programma, righe, mancati);
    std::printf("\nObiettivi (%d mancati di %zu):\n", mancati, righe.size());
    for (const std::string& r : righe) std::printf("%s\n", r.c_str());
    std::fflush(stdout);
    if (const char* file = std::getenv("TARVOMELIN_BENCH_OBIETTIVI"); file && *file)
        if (std::FILE* f = std::fopen(file, "a")) {
            for (const std::string& r : righe) std::fprintf(f, "%s\n", r.c_str());
            std::fclose(f);
        }
    return 0;
}

}  // namespace bench

// The `main` of a benchmark with its targets: BENCHMARK_MAIN, then the table.
#define TARVOMELIN_BENCH_MAIN(...)                                     \
    int main(int argc, char** argv) {                                  \
        static constexpr bench::Obiettivo obiettivi[] = {__VA_ARGS__}; \
        return bench::esegui(argc, argv, obiettivi);                   \
    }

// Memory given back after large work: three imports of the shared 50,000-item list (the
// developer's CSV import) and one XPWE bill of about 30 MB, one after the other in one process,
// through the command table on a real database file. Left alone, the first import leaves about
// 38 MiB more: a few of the heap's free pages and SQLite's page cache, filled by the import's
// writes, which is plain heap memory too (the memory map is what is backed by the file). After each
// command the benchmark does what both fronts do once an answer has gone out
// (`restituisci_memoria_dopo`), and it prints the process's anonymous resident memory (RssAnon,
// from /proc/self/status) before and after each. Target: after each command, RssAnon within 32 MiB
// of its value before it (counter `crescita_max_MiB`, the largest growth); the check after a small
// command costs a few microseconds (counter `controllo_us`). And what another thread meets while
// the memory goes back: see `BM_AttesaDuranteRestituzione`.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/memoria.h"
#include "bench_support.h"
#include "core/memoria_libera.h"
#include "listino_realistico.h"
#include "obiettivi.h"
#include "xpwe_generato.h"

namespace {

// RssAnon of this process in MiB, or -1 when the kernel does not report it.
double rss_anon_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("RssAnon:")) return std::stod(line.substr(8)) / 1024.0;
    return -1;
}

struct Passo {
    const char* nome;
    const char* comando;
    Json args;
};

void BM_MemoriaDopoImport(benchmark::State& state) {
    limita_arene_heap();
    bench::Started s("memoria");
    const std::string csv = bench::scrivi_csv(s.dir, bench::voci_realistiche()).string();
    const std::string xpwe = (s.dir / "computo.xpwe").string();
    std::ofstream(xpwe, std::ios::binary)
        << bench::generate_bill(5000, bench::taglia(20'000, 200), 8);
    const Answer progetto = s.call("create_project", {{"input", {{"name", "Memoria"}}}});
    if (!progetto.ok) {
        state.SkipWithError(progetto.body.c_str());
        return;
    }
    const std::string project_id = parse_json(progetto.body).value().at("id").get<std::string>();
    const Passo passi[] = {
        {"CSV 1", "dev_import_csv", {{"path", csv}, {"nome", "Listino 1"}}},
        {"CSV 2", "dev_import_csv", {{"path", csv}, {"nome", "Listino 2"}}},
        {"CSV 3", "dev_import_csv", {{"path", csv}, {"nome", "Listino 3"}}},
        {"XPWE", "import_xpwe_commit", {{"projectId", project_id}, {"path", xpwe}}},
    };
    // The generated list's memory given back first, so that no import fits in its free pages.
    (void)malloc_trim(0);
    MemoriaRestituita memoria;  // as a front holds it
    double crescita_max = 0;
    for (auto _ : state) {
        for (const Passo& passo : passi) {
            const double prima = rss_anon_mib();
            std::size_t inviati = 0;
            {
                // On a thread of its own, as the fronts run commands: a thread's heap is what a
                // command leaves behind.
                Answer a;
                std::thread([&] { a = s.call(passo.comando, passo.args); }).join();
                if (!a.ok) {
                    state.SkipWithError(a.body.c_str());
                    return;
                }
                inviati = a.body.size();
            }
            restituisci_memoria_dopo(inviati, memoria, s.app.db.get());
            const double dopo = rss_anon_mib();
            crescita_max = std::max(crescita_max, dopo - prima);
            std::printf("%-6s RssAnon %7.1f MiB before, %7.1f MiB after (%+.1f)\n", passo.nome,
                        prima, dopo, dopo - prima);
        }
    }
    state.counters["crescita_max_MiB"] = crescita_max;
    state.counters["RssAnon_MiB"] = rss_anon_mib();
    // What every small command pays for the check, on the heaps these imports left behind.
    constexpr int kControlli = 1000;
    const auto inizio = std::chrono::steady_clock::now();
    for (int i = 0; i < kControlli; ++i) restituisci_memoria_dopo(0, memoria, s.app.db.get());
    state.counters["controllo_us"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inizio)
            .count() /
        kControlli;
}
BENCHMARK(BM_MemoriaDopoImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// What another thread meets while the memory goes back: the heap a large restore leaves (its free
// memory in the middle, between blocks still in use: 150 MiB in blocks of 120 KiB, 15 MiB at the
// small size), given back
// while a second thread allocates and frees blocks of 2 to 64 KiB (above the sizes each thread
// keeps for itself, so every one takes the heap's lock) without pause. Argument 0: the C
// library's `malloc_trim`, which walks the whole heap under its lock; 1: the return in steps
// (`restituisci_memoria_libera`), as the fronts give memory back. Counters: the longest one
// allocation of the second thread waited (`attesa_max_ms`, to stay well under the 50 ms a command
// may wait), the return's own time (`durata_ms`) and what it gave back (`resi_MiB`, RssAnon before
// less after).
void BM_AttesaDuranteRestituzione(benchmark::State& state) {
    limita_arene_heap();
    const std::size_t kBlocchi = bench::taglia<std::size_t>(2560, 256);
    constexpr std::size_t kGrande = 120 << 10;
    const bool a_passi = state.range(0) != 0;
    state.SetLabel(a_passi ? "a passi" : "malloc_trim");
    double attesa_max = 0, durata_max = 0, resi = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<char*> blocchi(kBlocchi);
        for (char*& p : blocchi) {
            p = static_cast<char*>(std::malloc(kGrande));
            std::memset(p, 1, kGrande);
        }
        for (std::size_t i = 0; i < kBlocchi; i += 2) std::free(blocchi[i]);
        std::atomic<bool> fine{false};
        std::atomic<bool> pronto{false};
        double attesa = 0;
        std::thread altro([&] {
            for (std::size_t n = 0; !fine.load(std::memory_order_relaxed); ++n) {
                const auto prima = std::chrono::steady_clock::now();
                void* p = std::malloc(std::size_t{2048} << (n % 6));
                static_cast<volatile char*>(p)[0] = 1;
                std::free(p);
                attesa = std::max(attesa, std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - prima)
                                              .count());
                pronto = true;
            }
        });
        while (!pronto) std::this_thread::yield();
        state.ResumeTiming();
        const double rss_prima = rss_anon_mib();
        const auto inizio = std::chrono::steady_clock::now();
        if (a_passi)
            (void)restituisci_memoria_libera();
        else
            (void)malloc_trim(0);
        durata_max = std::max(durata_max, std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - inizio)
                                              .count());
        resi = std::max(resi, rss_prima - rss_anon_mib());
        state.PauseTiming();
        // A few milliseconds more, so that a wait that began at the return's end is counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fine = true;
        altro.join();
        attesa_max = std::max(attesa_max, attesa);
        for (std::size_t i = 1; i < kBlocchi; i += 2) std::free(blocchi[i]);
        (void)malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["attesa_max_ms"] = attesa_max;
    state.counters["durata_ms"] = durata_max;
    state.counters["resi_MiB"] = resi;
}
BENCHMARK(BM_AttesaDuranteRestituzione)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_MemoriaDopoImport", "crescita_max_MiB", 32),
                      bench::sotto("BM_AttesaDuranteRestituzione/1", "attesa_max_ms", 50));

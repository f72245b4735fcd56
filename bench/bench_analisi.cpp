// Price analyses on a real database file. Targets: `import_analisi_prezzario` of a CSV of 10,000
// analyses with 60,000 component lines into a list of 10,000 coded items (read, decode, parse,
// link, one transaction) under 1.5 s; `search_analisi` with two words in mode "all" over 20,000
// analyses under 10 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ipc/dispatch.h"
#include "app/setup.h"
#include "bench_support.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"
#include "obiettivi.h"

namespace {

// Small when the suite tries the benchmark once.
const int kAnalisi = bench::taglia(10'000, 300);
// Ten thousand analyses of six lines each make the 60,000 component lines. The line number also
// indexes `tipi` in Fixture, which has six entries, so this must not go above 6.
constexpr int kRighePerAnalisi = 6;

// The search benchmark asks for "malta" and "cemento", so both must stay here: without them its
// answer would be empty and the run would end in an error.
constexpr const char* kWords[] = {"muratura", "mattoni", "malta",    "cemento",   "intonaco",
                                  "civile",   "scavo",   "terreno",  "trasporto", "armato",
                                  "acciaio",  "legno",   "massetto", "pavimento", "guaina"};

struct Started : bench::Started {
    Started() : bench::Started("analisi") {}
};

// Stored items and CSV lines both take their codes from here, which makes them match. Each i has
// its own code: 1234 splits into 12 and 34 and gives "AN.12.34".
std::string codice(int i) {
    return "AN." + std::to_string(i / 100) + "." + std::to_string(i % 100);
}

// Draws with repetition and advances the caller's generator, so successive calls continue one
// repeatable sequence. No word holds a semicolon, so the text can stand unquoted in a CSV field.
std::string words(std::mt19937& rng, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        if (k > 0) out += ' ';
        out += kWords[rng() % std::size(kWords)];
    }
    return out;
}

// A list of 10,000 coded items and the analyses file that matches them.
struct Fixture {
    Started s;
    std::string list;
    std::filesystem::path csv;

    Fixture() {
        std::mt19937 rng(5);
        std::vector<VoceImportata> items(kAnalisi);
        for (int i = 0; i < kAnalisi; ++i) {
            items[static_cast<std::size_t>(i)].codice = codice(i);
            items[static_cast<std::size_t>(i)].descrizione = words(rng, 6);
        }
        {
            DbLock lock(*s.app.db);
            auto stored = db::insert_prezzario(lock.conn(), {"Listino", {}, {}, {}}, items);
            if (!stored) throw std::runtime_error("insert_prezzario failed");
            list = stored->id;
        }
        csv = s.folder.path / "analisi.csv";
        // The stream closes when the constructor ends, so the file is complete on disk before an
        // import reads it.
        std::ofstream out(csv, std::ios::binary);
        out << "CodiceVoce;DescrizioneVoce;SpeseGeneraliPct;UtilePct;PrezzoVoce;Tipo;"
               "CodiceComponente;DescrizioneComponente;UM;Quantita;PrezzoUnitario\n";
        const char* tipi[] = {"Manodopera", "Materiali", "Noli", "Trasporti", "altro", "materiale"};
        // The lines of one analysis are consecutive and share its code, while the descriptions are
        // drawn afresh on each. Numbers use the decimal comma and the quantity is a product,
        // 1,5*2.
        for (int i = 0; i < kAnalisi; ++i)
            for (int r = 0; r < kRighePerAnalisi; ++r)
                out << codice(i) << ';' << words(rng, 8) << ";15;10;123,45;" << tipi[r] << ";C" << r
                    << ';' << words(rng, 5) << ";h;1,5*2;12,34\n";
    }
};

void BM_import_analisi_prezzario_10000(benchmark::State& state) {
    Fixture f;
    const Json args = {{"prezzarioId", f.list}, {"path", f.csv.string()}};
    for (auto _ : state) {
        Answer answer = f.s.call("import_analisi_prezzario", args);
        // SkipWithError only marks the run as failed; the loop has to be left explicitly.
        if (!answer.ok) {
            state.SkipWithError(answer.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.body.data());
    }
}
// With a fixed count the function runs once. Otherwise the library would call it again while
// looking for a count, building the fixture each time.
BENCHMARK(BM_import_analisi_prezzario_10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(3, 1));

void BM_search_analisi_20000(benchmark::State& state) {
    Fixture f;
    // Two imports into two lists: 20,000 analyses.
    std::string second;
    {
        DbLock lock(*f.s.app.db);
        std::vector<VoceImportata> items(kAnalisi);
        // The same codes as in the first list, so that one CSV serves both imports.
        for (int i = 0; i < kAnalisi; ++i) items[static_cast<std::size_t>(i)].codice = codice(i);
        auto stored = db::insert_prezzario(lock.conn(), {"Secondo", {}, {}, {}}, items);
        if (!stored) throw std::runtime_error("insert_prezzario failed");
        second = stored->id;
    }
    for (const std::string& id : {f.list, second})
        if (!f.s.call("import_analisi_prezzario", {{"prezzarioId", id}, {"path", f.csv.string()}})
                 .ok)
            throw std::runtime_error("import failed");
    const Json args = {{"query", "malta cemento"}, {"mode", "all"}, {"ambito", "tutte"}};
    for (auto _ : state) {
        Answer answer = f.s.call("search_analisi", args);
        // An empty result counts as a failure, since a search that finds nothing would give a
        // meaningless time.
        if (!answer.ok || answer.body == "[]") {
            state.SkipWithError(("no hits: " + answer.body).c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.body.data());
    }
}
BENCHMARK(BM_search_analisi_20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(200, 5));

}  // namespace

// The benchmark names are plain strings that the compiler does not check: rename a function and
// its target together.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_import_analisi_prezzario_10000", bench::kTempoMs, 1500),
                      bench::sotto("BM_search_analisi_20000", bench::kTempoMs, 10));

// The shared document writers under load.
//
// Targets: `render_tabella_docx` of 2,000 rows of seven cells, packed into bytes, under 0.3 s;
// `verifica_file` of a 100 MB file against 100 registered fingerprints (all of other lengths,
// so every one is a candidate prefix) under 1 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/docx_blocchi.h"
#include "export/registro_emessi.h"

namespace {

void BM_render_tabella_docx_2000x7(benchmark::State& state) {
    IntestazioneDocumento h;
    h.oggetto = "Lavori di manutenzione straordinaria";
    const std::vector<std::string> headers = {"N.",       "Codice", "Descrizione", "U.M.",
                                              "Quantità", "Prezzo", "Importo"};
    const std::vector<unsigned> widths = {500, 1200, 4200, 600, 1000, 1000, 1200};
    const std::vector<bool> right = {false, false, false, false, true, true, true};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({std::to_string(i + 1), "A.01.0" + std::to_string(i % 97),
                        "Scavo a sezione obbligata in terreno di qualsiasi natura\ncompreso il "
                        "carico su automezzo",
                        "m³", "12,500", "1.234,56", "15.432,00"});
    std::size_t bytes = 0;
    for (auto _ : state) {
        Result<std::string> doc =
            render_tabella_docx("Revisione dei prezzi", "SAL n. 3", h, "Progetto", headers, widths,
                                right, rows, {{"Totale", "1.000.000,00", true}});
        if (!doc) state.SkipWithError(doc.error().cause.c_str());
        bytes = doc ? doc->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_render_tabella_docx_2000x7)->Unit(benchmark::kMillisecond);

void BM_verifica_100MB_100_rows(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "tarvomelin-bench-verifica.pdf";
    {
        std::mt19937_64 random(7);
        std::string block(1 << 20, '\0');
        std::ofstream out(path, std::ios::binary);
        out << "%PDF-1.7\n";
        for (int i = 0; i < 100; ++i) {
            for (char& c : block) c = static_cast<char>(random());
            out << block;
        }
        out << "%%EOF\n";
    }
    std::vector<ImprontaRegistrata> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back({"Libretto delle misure", "x.pdf", "2026-01-01T00:00:00Z",
                        std::string(64, 'a'), static_cast<std::int64_t>(i + 1) * 1'000'000});
    for (auto _ : state) {
        Result<EsitoVerifica> esito = verifica_file(rows, path);
        if (!esito) state.SkipWithError(esito.error().cause.c_str());
        benchmark::DoNotOptimize(esito);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_verifica_100MB_100_rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// Lists that spread an item over several rows, imported end to end through the command table on
// a real database file: the shared 50,000 items written one a row ("righe"), as an estimating
// program prints them (the code and the text, then the price in words, the unit and the price,
// then a blank row: 150,000 rows, "continua"), and under 10,000 article headings whose text the
// sub-items carry ("gerarchica"). Targets: each structure within 1.3 × the time of the same items
// one a row (counters `continua_su_righe`, `gerarchica_su_righe`), and its peak memory beside
// that of the rows (`picco_*_mib`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "ipc/dispatch.h"
#include "listino_realistico.h"

namespace {

struct Started : bench::Started {
    Started() : bench::Started("import-strutture") {}
};

std::filesystem::path scrivi_righe(const std::filesystem::path& dir,
                                   const std::vector<VoceImportata>& voci) {
    const auto path = dir / "righe.csv";
    std::ofstream out(path, std::ios::binary);
    out << "Codice;Descrizione;UM;Prezzo\n";
    for (const VoceImportata& v : voci)
        out << *v.codice << ';' << bench::csv_quoted(v.descrizione) << ';' << *v.um << ';'
            << bench::prezzo_virgola(v.prezzo) << '\n';
    return path;
}

std::filesystem::path scrivi_continua(const std::filesystem::path& dir,
                                      const std::vector<VoceImportata>& voci) {
    const auto path = dir / "continua.csv";
    std::ofstream out(path, std::ios::binary);
    out << "Codice;Descrizione;UM;Prezzo\n";
    for (const VoceImportata& v : voci)
        out << *v.codice << ';' << bench::csv_quoted(v.descrizione) << ";;\n"
            << ";euro (duecentotrentaquattro/50);" << *v.um << ';'
            << bench::prezzo_virgola(v.prezzo) << "\n;;;\n";
    return path;
}

// Five sub-items under each article ("A.01.001" heads "A.01.001.a" to "A.01.001.e"), the
// article's text the first item's, each sub-item a short text of its own.
std::filesystem::path scrivi_gerarchica(const std::filesystem::path& dir,
                                        const std::vector<VoceImportata>& voci) {
    const auto path = dir / "gerarchica.csv";
    std::ofstream out(path, std::ios::binary);
    out << "Codice;Descrizione;UM;Prezzo\n";
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const VoceImportata& v = voci[i];
        const std::string& code = *v.codice;
        if (i % 5 == 0)
            out << code.substr(0, code.rfind('.')) << ';' << bench::csv_quoted(v.descrizione)
                << ";;\n";
        out << code << ";per spessori fino a " << (i % 5 + 1) * 10 << " cm:;" << *v.um << ';'
            << bench::prezzo_virgola(v.prezzo) << '\n';
    }
    return path;
}

void BM_import_strutture_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const struct {
        const char* nome;
        std::filesystem::path path;
    } files[] = {{"righe", scrivi_righe(s.dir, voci)},
                 {"continua", scrivi_continua(s.dir, voci)},
                 {"gerarchica", scrivi_gerarchica(s.dir, voci)}};
    // One import first, untimed: the database's caches and the allocator's pools are then as
    // large for the first structure measured as for the others.
    {
        const Json mapping = {{"headerRows", 1},
                              {"colCodice", 0},
                              {"colDescrizione", 1},
                              {"colUm", 2},
                              {"colPrezzo", 3}};
        Answer a = s.call("import_commit", {{"path", files[0].path.string()},
                                            {"mapping", mapping},
                                            {"meta", {{"nome", "riscaldamento"}}}});
        if (a.ok) (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
    }
    double secondi[3] = {0, 0, 0};
    double picco[3] = {0, 0, 0};
    for (auto _ : state) {
        for (std::size_t f = 0; f < 3; ++f) {
            const Json args = {{"path", files[f].path.string()},
                               {"mapping",
                                {{"headerRows", 1},
                                 {"colCodice", 0},
                                 {"colDescrizione", 1},
                                 {"colUm", 2},
                                 {"colPrezzo", 3},
                                 {"struttura", files[f].nome}}},
                               {"meta", {{"nome", files[f].nome}}}};
            const bench::PiccoMemoria memoria;
            const auto start = std::chrono::steady_clock::now();
            Answer a = s.call("import_commit", args);
            secondi[f] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            picco[f] = std::max(picco[f], memoria.extra_mib());
            if (!a.ok || Json::parse(a.body)["vociCount"] != bench::kVociRealistiche) {
                state.SkipWithError((std::string(files[f].nome) + ": " + a.body).c_str());
                return;
            }
            state.PauseTiming();
            (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
            state.ResumeTiming();
        }
    }
    state.counters["continua_su_righe"] = secondi[1] / secondi[0];
    state.counters["gerarchica_su_righe"] = secondi[2] / secondi[0];
    state.counters["picco_righe_mib"] = picco[0];
    state.counters["picco_continua_mib"] = picco[1];
    state.counters["picco_gerarchica_mib"] = picco[2];
}
BENCHMARK(BM_import_strutture_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

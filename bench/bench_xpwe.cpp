// XPWE import: a generated bill of 2,500 items and 10,000 lines with a price list of 5,000 items,
// from the file to the committed database (target: under 0.5 s); and the tokenizer on a generated
// 100 MB file (target: over 100 MB/s, peak memory under 800 MiB, shown as the "peak_MiB"
// counter: run this benchmark alone to read it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "db/connection.h"
#include "db/db.h"
#include "xpwe/import_computo.h"
#include "xpwe/xml_tree.h"

namespace {

std::filesystem::path temp_dir(const char* name) {
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A bill as estimating programs write it: categories, a price list, bill items with lines.
std::string generate_bill(int price_items, int bill_items, int lines_per_item) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento>\n"
        "<FileNameDocumento>Generato</FileNameDocumento>\n<PweDatiGenerali>"
        "<PweDGCapitoliCategorie><PweDGCategorie>\n";
    for (int k = 1; k <= 20; ++k)
        out += "<DGCategorieItem ID=\"" + std::to_string(k) + "\"><DesSintetica>Categoria " +
               std::to_string(k) + "</DesSintetica></DGCategorieItem>\n";
    out +=
        "</PweDGCategorie></PweDGCapitoliCategorie></PweDatiGenerali>\n<PweMisurazioni>"
        "<PweElencoPrezzi>\n";
    for (int i = 1; i <= price_items; ++i) {
        const std::string n = std::to_string(i);
        out += "<EPItem ID=\"" + n + "\"><TipoEP>0</TipoEP><Tariffa>A." + n +
               "</Tariffa><DesEstesa>Scavo di sbancamento in terreno di qualsiasi natura e "
               "consistenza, compreso il carico sugli automezzi, voce " +
               n +
               "</DesEstesa><UnMisura>m³</UnMisura><Prezzo1>17,35</Prezzo1><Flags>1024</Flags>"
               "<IncMDO>12,5</IncMDO></EPItem>\n";
    }
    out += "</PweElencoPrezzi>\n<PweVociComputo>\n";
    for (int i = 1; i <= bill_items; ++i) {
        out += "<VCItem ID=\"" + std::to_string(i) + "\"><IDEP>" +
               std::to_string(i % price_items + 1) + "</IDEP><Quantita>0</Quantita><IDCat>" +
               std::to_string(i % 20 + 1) + "</IDCat><PweVCMisure>";
        for (int j = 1; j <= lines_per_item; ++j)
            out += "<RGItem ID=\"" + std::to_string(j) + "\"><Descrizione>piano terra, vano " +
                   std::to_string(j) +
                   "</Descrizione><PartiUguali>2</PartiUguali><Lunghezza>3,50</Lunghezza>"
                   "<Larghezza>1,20+0,30</Larghezza><HPeso>0,8</HPeso></RGItem>";
        out += "</PweVCMisure></VCItem>\n";
    }
    out += "</PweVociComputo>\n</PweMisurazioni>\n</PweDocumento>\n";
    return out;
}

void BM_ImportXpweCommit(benchmark::State& state) {
    const auto dir = temp_dir("tm-bench-xpwe-");
    const auto path = dir / "bill.xpwe";
    std::ofstream(path, std::ios::binary) << generate_bill(5000, 2500, 4);
    Db db;
    db.connection = db::open_and_prepare_database(dir / "bench.sqlite").value();
    (void)db::exec(db.connection.get(),
                   "INSERT INTO projects (id, name, created_at, updated_at) "
                   "VALUES ('p','P','t','t')");
    for (auto _ : state) {
        Result<EsitoImportXpwe> esito = insert_computo_xpwe(db, "p", path, std::nullopt);
        if (!esito) state.SkipWithError(esito.error().cause.c_str());
        benchmark::DoNotOptimize(esito);
    }
    db.connection = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportXpweCommit)->Unit(benchmark::kMillisecond);

void BM_ParseXmlTree100MB(benchmark::State& state) {
    const std::string text = generate_bill(5000, 64000, 8);  // about 100 MB
    for (auto _ : state) {
        Result<XpweElemento> tree = parse_xml_tree(text);
        if (!tree) state.SkipWithError(tree.error().cause.c_str());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ParseXmlTree100MB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

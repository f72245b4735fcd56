// XPWE import, preview, price-list import and export (targets beside each benchmark). Import: a
// generated bill of 2,500 items and 10,000 lines with a price list of 5,000 items, from the file to
// the committed database (target: under 0.5 s); and the tokenizer on a generated 100 MB file
// (target: over 100 MB/s, peak memory under 800 MiB, shown as the "peak_MiB" counter: run this
// benchmark alone to read it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_support.h"
#include "commands/xpwe_import.h"
#include "db/connection.h"
#include "db/db.h"
#include "files/output_file.h"
#include "obiettivi.h"
#include "xpwe/export_computo.h"
#include "xpwe/import_computo.h"
#include "xpwe/import_prezzario.h"
#include "xpwe/xml_tree.h"
#include "xpwe_generato.h"

namespace {

// Times reading, importing, previewing and exporting XPWE files that it generates itself. Apart
// from the XML tokenizer benchmark, which works on a string in memory, each benchmark takes a
// randomly numbered folder from temp_dir, writes its input there before the timed loop and removes
// the folder afterwards. Those that need a database create it in the same folder and let go of the
// connection before the folder is deleted. Nothing is cleared between iterations, so repeated
// imports go into the same database.
std::filesystem::path temp_dir(const char* name) {
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The import is given the path, not a parsed document, so each iteration also pays for reading the
// file.
void BM_ImportXpweCommit(benchmark::State& state) {
    const auto dir = temp_dir("tm-bench-xpwe-");
    const auto path = dir / "bill.xpwe";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before anything reads it. A reduced run writes 100 items of 4 lines instead
    // of 2,500.
    std::ofstream(path, std::ios::binary)
        << bench::generate_bill(5000, bench::taglia(2500, 100), 4);
    Db db;
    // The import below names project 'p', which is why its row is inserted first.
    db.connection = db::open_and_prepare_database(dir / "bench.sqlite").value();
    (void)db::exec(db.connection.get(),
                   "INSERT INTO projects (id, name, created_at, updated_at) "
                   "VALUES ('p','P','t','t')");
    for (auto _ : state) {
        Result<EsitoImportXpwe> esito = insert_computo_xpwe(db, "p", path, std::nullopt);
        if (!esito) state.SkipWithError(esito.error().cause.c_str());
        benchmark::DoNotOptimize(esito);
    }
    // Drops the connection first, so that SQLite does not still hold bench.sqlite when its folder
    // is removed.
    db.connection = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportXpweCommit)->Unit(benchmark::kMillisecond);

// The import benchmark's bill (2,500 items, 10,000 lines) read back and written as a file
// (target: under 0.3 s).
void BM_ExportComputoXpwe(benchmark::State& state) {
    const auto dir = temp_dir("tm-bench-xpwe-export-");
    const auto path = dir / "bill.xpwe";
    std::ofstream(path, std::ios::binary)
        << bench::generate_bill(5000, bench::taglia(2500, 100), 4);
    Db db;
    db.connection = db::open_and_prepare_database(dir / "bench.sqlite").value();
    (void)db::exec(db.connection.get(),
                   "INSERT INTO projects (id, name, created_at, updated_at) "
                   "VALUES ('p','P','t','t')");
    // The import runs once, before the loop, and serves only to put the bill in the database; its
    // computo_id tells the export which bill to load.
    const std::string id = insert_computo_xpwe(db, "p", path, std::nullopt).value().computo_id;
    for (auto _ : state) {
        // Held to the end of the iteration, so the lock covers writing the file as well as loading
        // the bill.
        DbLock lock(db);
        Result<XpweExport> x = load_export_xpwe(lock.conn(), id);
        // The else matters: *x may be read only when the load succeeded. The Status declared in
        // the second condition is then tested for the write itself.
        if (!x)
            state.SkipWithError(x.error().cause.c_str());
        else if (Status w = write_output_file(dir / "out.xpwe", write_xpwe(*x)); !w)
            state.SkipWithError(w.error().cause.c_str());
    }
    db.connection = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExportComputoXpwe)->Unit(benchmark::kMillisecond);

// The preview of that bill's file (target: under 0.5 s).
void BM_PreviewXpwe(benchmark::State& state) {
    const auto dir = temp_dir("tm-bench-xpwe-preview-");
    const auto path = dir / "bill.xpwe";
    std::ofstream(path, std::ios::binary)
        << bench::generate_bill(5000, bench::taglia(2500, 100), 4);
    // No database is involved. Each iteration parses the file again, computes the total that
    // anteprima_xpwe takes as an argument, and turns the preview into JSON text.
    for (auto _ : state) {
        Result<XpweDocumento> doc = read_xpwe(path);
        if (!doc)
            state.SkipWithError(doc.error().cause.c_str());
        else
            benchmark::DoNotOptimize(
                write_json(anteprima_xpwe(*doc, totale_computo_xpwe(*doc).value())));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreviewXpwe)->Unit(benchmark::kMillisecond);

// A bill of `rows` rows, each in a category of its own, on one price item.
std::string bill_un_capitolo_per_riga(int rows) {
    // Builds the file as text in the order categories, price list, rows. Categories and rows are
    // numbered alike from 1, so that each row can name its own category.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento><PweDatiGenerali>"
        "<PweDGCapitoliCategorie><PweDGCategorie>\n";
    for (int k = 1; k <= rows; ++k)
        out += "<DGCategorieItem ID=\"" + std::to_string(k) + "\"><DesSintetica>C" +
               std::to_string(k) + "</DesSintetica></DGCategorieItem>\n";
    // The single price item keeps the price list tiny, so the size of the file comes from the
    // categories and the rows.
    out +=
        "</PweDGCategorie></PweDGCapitoliCategorie></PweDatiGenerali>\n<PweMisurazioni>"
        "<PweElencoPrezzi><EPItem ID=\"1\"><Tariffa>A.1</Tariffa><DesEstesa>Scavo</DesEstesa>"
        "<Prezzo1>17,35</Prezzo1></EPItem></PweElencoPrezzi>\n<PweVociComputo>\n";
    // Row i points to category i through IDCat and to the one price item through IDEP. With rows =
    // 2 the file has categories 1 and 2 and two VCItem elements, one for each.
    for (int i = 1; i <= rows; ++i)
        out += "<VCItem><IDEP>1</IDEP><Quantita>2</Quantita><IDCat>" + std::to_string(i) +
               "</IDCat></VCItem>\n";
    out += "</PweVociComputo>\n</PweMisurazioni>\n</PweDocumento>\n";
    return out;
}

// The preview and the commit of a bill of 100,000 rows, each in its own chapter: the preview's
// chapter list must cost no more than the commit (counter `rapporto`, preview time over commit
// time: at most 1).
void BM_PreviewControCommitCapitoli_100000(benchmark::State& state) {
    const auto dir = temp_dir("tm-bench-xpwe-capitoli-");
    const auto path = dir / "capitoli.xpwe";
    std::ofstream(path, std::ios::binary)
        << bill_un_capitolo_per_riga(bench::taglia(100'000, 1'000));
    Db db;
    db.connection = db::open_and_prepare_database(dir / "bench.sqlite").value();
    (void)db::exec(db.connection.get(),
                   "INSERT INTO projects (id, name, created_at, updated_at) "
                   "VALUES ('p','P','t','t')");
    // Seconds summed over the iterations, kept apart because the framework's own time covers both
    // halves together.
    double anteprima = 0, commit = 0;
    for (auto _ : state) {
        // The preview's share includes reading the file, as the import's does, since
        // insert_computo_xpwe starts from the path too. The ratio therefore compares two complete
        // operations.
        auto start = std::chrono::steady_clock::now();
        Result<XpweDocumento> doc = read_xpwe(path);
        if (!doc) {
            // Leaving the loop here keeps the failed result from being dereferenced just below.
            state.SkipWithError(doc.error().cause.c_str());
            break;
        }
        benchmark::DoNotOptimize(
            write_json(anteprima_xpwe(*doc, totale_computo_xpwe(*doc).value())));
        anteprima +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The clock is restarted after the preview's time has been added, so the import does not
        // include it.
        start = std::chrono::steady_clock::now();
        Result<EsitoImportXpwe> esito = insert_computo_xpwe(db, "p", path, std::nullopt);
        commit += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!esito) {
            state.SkipWithError(esito.error().cause.c_str());
            break;
        }
    }
    // If the first preview fails, the loop ends with commit still 0; the test then avoids a
    // division by zero and the counter is left out. For example, 1.2 s of previews over 2.0 s of
    // imports gives 0.6.
    if (commit > 0) state.counters["rapporto"] = anteprima / commit;
    db.connection = {};
    std::filesystem::remove_all(dir);
}
// Two iterations are fixed because each one reads the large file twice and stores a whole bill;
// otherwise the framework would choose the count.
BENCHMARK(BM_PreviewControCommitCapitoli_100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A price list of 5,000 items, 1,000 of them with a three-component analysis, stored with its
// search table (target: under 1 s).
void BM_ImportPrezzarioXpwe(benchmark::State& state) {
    const auto dir = temp_dir("tm-bench-xpwe-listino-");
    const auto path = dir / "listino.xpwe";
    {
        // The inner block frees this text before the measurement starts.
        std::string elenco;
        // The three components get the ids 100001 to 100003, well above the items' 1 to 5000, so
        // the two ranges cannot collide. The analyses below refer to them by these ids.
        for (int r = 1; r <= 3; ++r)
            elenco += "<EPItem ID=\"" + std::to_string(100000 + r) +
                      "\"><TipoEP>1</TipoEP><DesEstesa>Risorsa " + std::to_string(r) +
                      "</DesEstesa><Prezzo1>10</Prezzo1><IncMDO>100</IncMDO></EPItem>\n";
        // The count is written out rather than taken from taglia, so a reduced run also imports
        // all 5,000 items.
        for (int i = 1; i <= 5000; ++i) {
            elenco += "<EPItem ID=\"" + std::to_string(i) + "\"><Tariffa>B." + std::to_string(i) +
                      "</Tariffa><DesEstesa>Massetto in calcestruzzo alleggerito, voce " +
                      std::to_string(i) +
                      "</DesEstesa><UnMisura>m²</UnMisura><Prezzo1>30</Prezzo1>";
            // Every fifth item has an analysis, 1,000 in all. Its three components at quantity 1
            // and price 10 add up to 30, the same as the item's Prezzo1; a change to one of these
            // figures should keep them in step.
            if (i % 5 == 0)
                elenco +=
                    "<PweEPAnalisi><PweEPAR><EPARItem><IDEP>100001</IDEP><Qt>1</Qt></EPARItem>"
                    "<EPARItem><IDEP>100002</IDEP><Qt>1</Qt></EPARItem><EPARItem><IDEP>100003"
                    "</IDEP><Qt>1</Qt></EPARItem></PweEPAR></PweEPAnalisi>";
            elenco += "</EPItem>\n";
        }
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento><PweMisurazioni>"
               "<PweElencoPrezzi>\n"
            << elenco << "</PweElencoPrezzi></PweMisurazioni></PweDocumento>\n";
    }
    Db db;
    db.connection = db::open_and_prepare_database(dir / "bench.sqlite").value();
    // Only the name is set, and the same meta is used in every iteration.
    PrezzarioMeta meta;
    meta.nome = "Listino";
    for (auto _ : state) {
        Result<EsitoImportPrezzarioXpwe> esito = insert_prezzario_xpwe(db, path, meta);
        if (!esito) state.SkipWithError(esito.error().cause.c_str());
        benchmark::DoNotOptimize(esito);
    }
    db.connection = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportPrezzarioXpwe)->Unit(benchmark::kMillisecond);

void BM_ParseXmlTree100MB(benchmark::State& state) {
    // Built before the loop, so neither generating the text nor any disk access is timed. It stays
    // in memory throughout and is part of the peak reported below.
    const std::string text =
        bench::generate_bill(5000, bench::taglia(64000, 640), 8);  // about 100 MB
    // The tree is destroyed at the end of each iteration, so freeing it counts in the time and two
    // trees are never held at once.
    for (auto _ : state) {
        Result<XpweAlbero> tree = parse_xml_tree(text);
        if (!tree) state.SkipWithError(tree.error().cause.c_str());
        benchmark::DoNotOptimize(tree);
    }
    // Total bytes over all iterations, from which the framework derives bytes_per_second; two
    // passes over 100 MB count as 200 MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    rusage usage{};
    // Linux gives ru_maxrss in KiB, hence the division by 1024: 819,200 becomes 800. It is the
    // highest value since the process started and never falls, so benchmarks run earlier in the
    // same process can raise it.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ParseXmlTree100MB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The limits follow the unit of what they judge: milliseconds for the times, a plain ratio for
// rapporto, MiB for peak_MiB, and decimal bytes for the throughput, where 100e6 is 100 MB/s. The
// tokenizer has two entries, one for speed and one for memory.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ImportXpweCommit", bench::kTempoMs, 500),
                      bench::sotto("BM_ExportComputoXpwe", bench::kTempoMs, 300),
                      bench::sotto("BM_PreviewXpwe", bench::kTempoMs, 500),
                      bench::sotto("BM_PreviewControCommitCapitoli_100000", "rapporto", 1),
                      bench::sotto("BM_ImportPrezzarioXpwe", bench::kTempoMs, 1000),
                      bench::almeno("BM_ParseXmlTree100MB", "bytes_per_second", 100e6),
                      bench::sotto("BM_ParseXmlTree100MB", "peak_MiB", 800));

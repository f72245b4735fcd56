// Reading a price list's workbook: a 50,000-row, 6-column XLSX (as libxlsxwriter writes it,
// with shared strings) read into its grid, analysed as the import wizard does after each edit
// (target under 0.5 s), and imported end to end into a real database with its search table
// (target under 1 s).
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"

namespace {

constexpr int kRows = 50'000;

// The workbook, written once per process into `dir`.
std::filesystem::path listino_xlsx(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / "listino.xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Prezzi");
    // The developer's import's columns (code, description, unit, price, labour), then a chapter.
    const char* header[] = {"Codice", "Descrizione", "UM", "Prezzo", "MdO", "Capitolo"};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
    for (int i = 0; i < kRows; ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        const std::string code = "01.A" + std::to_string(i / 100) + ".0" + std::to_string(i % 100);
        const std::string text =
            "Scavo di sbancamento in terreno di qualsiasi natura, voce " + std::to_string(i);
        const std::string chapter = "Capitolo " + std::to_string(i / 1000);
        worksheet_write_string(ws, r, 0, code.c_str(), nullptr);
        worksheet_write_string(ws, r, 1, text.c_str(), nullptr);
        worksheet_write_string(ws, r, 2, "m3", nullptr);
        worksheet_write_number(ws, r, 3, 12.5 + i % 700, nullptr);
        worksheet_write_number(ws, r, 4, 25.5, nullptr);
        worksheet_write_string(ws, r, 5, chapter.c_str(), nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
    return path;
}

void BM_read_foglio_xlsx_50000(benchmark::State& state) {
    bench::Folder dir("foglio");
    const auto path = listino_xlsx(dir.path);
    for (auto _ : state) {
        auto read = read_foglio(path, std::nullopt);
        if (!read || read->rows.size() != kRows + 1) {
            state.SkipWithError("read_foglio failed");
            break;
        }
        benchmark::DoNotOptimize(read->rows.data());
    }
}
BENCHMARK(BM_read_foglio_xlsx_50000)->Unit(benchmark::kMillisecond);

// What import_analyze does: the grid, then every row parsed.
void BM_analizza_xlsx_50000(benchmark::State& state) {
    bench::Folder dir("foglio");
    const auto path = listino_xlsx(dir.path);
    const ColumnMapping m = mapping_dev_import_csv();
    for (auto _ : state) {
        auto read = read_foglio(path, m.sheet);
        if (!read) {
            state.SkipWithError("read_foglio failed");
            break;
        }
        const auto voci = voci_da_righe(read->rows, m);
        if (voci.size() != kRows) {
            state.SkipWithError("wrong item count");
            break;
        }
        benchmark::DoNotOptimize(voci.data());
    }
}
BENCHMARK(BM_analizza_xlsx_50000)->Unit(benchmark::kMillisecond);

// What import_commit does: the valid items of the file, then the list stored with its index.
void BM_importa_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const auto path = listino_xlsx(s.dir);
    const ColumnMapping m = mapping_dev_import_csv();
    for (auto _ : state) {
        auto voci = read_voci_importabili(path, m);
        if (!voci || voci->size() != kRows) {
            state.SkipWithError("read_voci_importabili failed");
            break;
        }
        DbLock lock(*s.app.db);
        auto stored = db::insert_prezzario(lock.conn(), {"Bench", {}, {}, {}}, *voci);
        if (!stored) {
            state.SkipWithError("insert_prezzario failed");
            break;
        }
        state.PauseTiming();
        (void)db::delete_prezzario_completo(lock.conn(), stored->id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_importa_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

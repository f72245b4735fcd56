// Lists that spread an item over several rows, imported end to end through the command table on
// a real database file: the shared 50,000 items written one a row ("righe"), as an estimating
// program prints them (the code and the text, then the price in words, the unit and the price,
// then a blank row: 150,000 rows, "continua"), and under 10,000 article headings whose text the
// sub-items carry ("gerarchica"). Targets: each structure within 1.3 × the time of the same items
// one a row (counters `continua_su_righe`, `gerarchica_su_righe`), and its peak memory beside
// that of the rows (`picco_*_mib`). Also the guess of the mapping on each file, hostile shapes
// against the memory bound of 64 MiB plus twice the file's size, and lists of real regional size
// (a workbook of 100,000 items, the same beside a 60 MB picture, a CSV of 60 MB) against the bound
// of their reading, and a workbook of 20 sheets read as one list beside the same items on one
// sheet. Tried once small (`bench::taglia`), every list and file is cut to a few thousand rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "ipc/dispatch.h"
#include "bench_support.h"
#include "listino_realistico.h"
#include "obiettivi.h"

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
BENCHMARK(BM_import_strutture_50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(3, 1));

// The guess on each 50,000-item file beside one analysis of it with the mapping it proposes
// (target: `indovina_su_analisi_*` at most 1), each the median of its runs, and the guess's rise
// of the peak memory.
void BM_indovina_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const std::filesystem::path files[] = {scrivi_righe(s.dir, voci), scrivi_continua(s.dir, voci),
                                           scrivi_gerarchica(s.dir, voci)};
    const char* nomi[] = {"righe", "continua", "gerarchica"};
    std::vector<double> indovina[3], analisi[3];
    double picco[3] = {0, 0, 0};
    Json mappe[3];
    bool errore = false;
    auto misura = [&](const char* comando, const Json& args, std::vector<double>* secondi,
                      double* mib = nullptr) {
        const bench::PiccoMemoria memoria;
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call(comando, args);
        const auto fine = std::chrono::steady_clock::now();
        if (secondi) secondi->push_back(std::chrono::duration<double>(fine - start).count());
        if (mib) *mib = std::max(*mib, memoria.extra_mib());
        if (!a.ok && !errore) {
            state.SkipWithError(a.body.c_str());
            errore = true;
        }
        return a;
    };
    // A first round, untimed: the mapping each file is analysed with, and the allocator's pools
    // grown once to the size of these files rather than within the first run measured.
    for (std::size_t f = 0; f < 3 && !errore; ++f) {
        Answer g = misura("import_guess_mapping", {{"path", files[f].string()}}, nullptr);
        if (errore) return;
        mappe[f] = Json::parse(g.body);
        misura("import_analyze", {{"path", files[f].string()}, {"mapping", mappe[f]}}, nullptr);
    }
    // The command that reads a file first after another file may pay for pages the allocator then
    // keeps: the two take turns at going first.
    std::size_t giro = 0;
    for (auto _ : state) {
        for (std::size_t f = 0; f < 3 && !errore; ++f) {
            auto guess = [&] {
                misura("import_guess_mapping", {{"path", files[f].string()}}, &indovina[f],
                       &picco[f]);
            };
            auto analyze = [&] {
                misura("import_analyze", {{"path", files[f].string()}, {"mapping", mappe[f]}},
                       &analisi[f]);
            };
            bench::a_turno(giro, guess, analyze);
        }
        ++giro;
    }
    if (errore) return;
    for (std::size_t f = 0; f < 3; ++f) {
        const double g = bench::mediana(indovina[f]), a = bench::mediana(analisi[f]);
        state.counters[std::string("indovina_su_analisi_") + nomi[f]] = g / a;
        state.counters[std::string("indovina_") + nomi[f] + "_ms"] = 1000 * g;
        state.counters[std::string("analisi_") + nomi[f] + "_ms"] = 1000 * a;
        state.counters[std::string("picco_indovina_") + nomi[f] + "_mib"] = picco[f];
    }
}
BENCHMARK(BM_indovina_50000)->Unit(benchmark::kMillisecond)->Iterations(bench::taglia(6, 2));

// Hostile shapes beside a plain list of the same size: a heading of 1 MiB over 2,000 items, and
// one line of ten million separators. Each command's memory rise must stay within 64 MiB plus
// twice the file's size (`*_oltre_limite_mib` at most 0), its time near the plain list's.
void BM_forme_ostili(benchmark::State& state) {
    Started s;
    const std::size_t kSeparatori = bench::taglia(10'000'000, 100'000);
    const auto intestazione = s.dir / "intestazione.csv";
    {
        std::ofstream out(intestazione, std::ios::binary);
        out << "1;" << std::string(bench::taglia(1u << 20, 1u << 14), 'x') << ";;\n";
        for (int i = 0; i < 2000; ++i) out << "1." << i << ";voce " << i << ";cad;1,00\n";
    }
    const auto separatori = s.dir / "separatori.csv";
    {
        std::ofstream out(separatori, std::ios::binary);
        out << "Codice;Descrizione;UM;Prezzo\nA.1;voce;cad;1,00\n"
            << std::string(kSeparatori, ';') << "\n";
    }
    // As large as the file of separators, of ordinary rows.
    const auto piana = s.dir / "piana.csv";
    {
        std::ofstream out(piana, std::ios::binary);
        out << "Codice;Descrizione;UM;Prezzo\n";
        const std::string testo(100, 'x');
        for (std::size_t size = 0; size < kSeparatori; size += testo.size() + 20)
            out << "A." << size << ';' << testo << ";cad;1,00\n";
    }
    const Json gerarchica = {{"headerRows", 0}, {"colCodice", 0}, {"colDescrizione", 1},
                             {"colUm", 2},      {"colPrezzo", 3}, {"struttura", "gerarchica"}};
    const Json righe = {
        {"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2}, {"colPrezzo", 3}};
    const struct {
        const char* nome;
        std::filesystem::path path;
        Json mapping;
    } files[] = {{"intestazione", intestazione, gerarchica},
                 {"separatori", separatori, righe},
                 {"piana", piana, righe}};
    std::map<std::string, double> counters;
    for (auto _ : state)
        for (const auto& f : files) {
            const double limite =
                64.0 + 2.0 * static_cast<double>(std::filesystem::file_size(f.path)) / (1 << 20);
            const struct {
                const char* comando;
                Json args;
            } comandi[] = {
                {"import_guess_mapping", {{"path", f.path.string()}}},
                {"import_preview", {{"path", f.path.string()}}},
                {"import_analyze", {{"path", f.path.string()}, {"mapping", f.mapping}}},
                {"import_commit",
                 {{"path", f.path.string()}, {"mapping", f.mapping}, {"meta", {{"nome", "x"}}}}},
            };
            for (const auto& c : comandi) {
                const bench::PiccoMemoria memoria;
                const auto start = std::chrono::steady_clock::now();
                (void)s.call(c.comando, c.args);
                const double t =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const std::string chiave = std::string(f.nome) + "_" + c.comando;
                counters[chiave + "_s"] = std::max(counters[chiave + "_s"], t);
                counters[chiave + "_oltre_limite_mib"] =
                    std::max(counters[chiave + "_oltre_limite_mib"], memoria.extra_mib() - limite);
            }
        }
    for (const auto& [k, v] : counters) state.counters[k] = v;
}
BENCHMARK(BM_forme_ostili)->Unit(benchmark::kMillisecond)->Iterations(1);

// The bytes the parts a workbook's reading inflates hold: its sheet and its shared strings, as
// the archive declares them.
double parti_lette_mib(const std::filesystem::path& path) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!z) return 0;
    double bytes = 0;
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        zip_stat_t st;
        if (zip_stat(z, part, ZIP_FL_NOCASE, &st) == 0) bytes += static_cast<double>(st.size);
    }
    zip_discard(z);
    return bytes / (1 << 20);
}

// `count` items of the shared list, their codes unique past its 50,000 (each further round of
// it a level deeper).
std::vector<VoceImportata> voci_grandi(int count) {
    std::vector<VoceImportata> voci = bench::voci_realistiche(count);
    for (int i = 0; i < count; ++i) {
        std::string code = bench::codice_realistico(i % bench::kVociRealistiche);
        if (i >= bench::kVociRealistiche) code += "." + std::to_string(i / bench::kVociRealistiche);
        voci[static_cast<std::size_t>(i)].codice = code;
        voci[static_cast<std::size_t>(i)].capitolo =
            "Capitolo " +
            std::string(1, static_cast<char>('A' + (i % bench::kVociRealistiche) / 2000));
    }
    return voci;
}

// A copy of the workbook `from` holding beside its parts a picture of `mib` MiB that does not
// compress (as a photograph does): a part the reading never needs.
std::filesystem::path con_immagine(const std::filesystem::path& from, int mib) {
    const std::filesystem::path path = from.parent_path() / "con_immagine.xlsx";
    std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing);
    // Kept until the archive is closed, which is when it is written.
    std::string immagine(static_cast<std::size_t>(mib) << 20, '\0');
    std::mt19937_64 caso(7);
    for (std::size_t i = 0; i + 8 <= immagine.size(); i += 8) {
        const std::uint64_t x = caso();
        std::memcpy(immagine.data() + i, &x, 8);
    }
    int error = 0;
    zip_t* z = zip_open(path.c_str(), 0, &error);
    if (!z) throw std::runtime_error("zip_open failed");
    zip_source_t* source = zip_source_buffer(z, immagine.data(), immagine.size(), 0);
    const zip_int64_t index = zip_file_add(z, "xl/media/image1.png", source, ZIP_FL_OVERWRITE);
    if (index < 0 ||
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0 ||
        zip_close(z) != 0)
        throw std::runtime_error("the picture was not added");
    return path;
}

// Lists as large as real regional ones, end to end through the command table: a workbook of
// 100,000 items (as libxlsxwriter writes it, shared strings), the same workbook holding a picture
// of 60 MB besides (`immagine`: the picture is no part the reading needs, so its bound is the
// plain workbook's, and its rise should be the plain one's), and a CSV of about 60 MB. For each
// step (guess, preview, analysis, commit) its rise of the peak memory (`*_mib`) beside the bound
// of the reading (`*_su_limite`, at most 1: 64 MiB plus twice the sheet and shared strings
// inflated, or twice the CSV), and its time beside one analysis of the same items as CSV
// (`*_su_analisi_csv`); the workbook's commit also beside storing its items in one go
// (`cartella_commit_su_scrittura_in_blocco`). Run it alone: memory an earlier benchmark left to the
// process hides a rise.
void BM_listini_grandi(benchmark::State& state) {
    Started s;
    const int kVoci = bench::taglia(100'000, 2'000), kVociCsv = bench::taglia(140'000, 2'800);
    const std::filesystem::path cartella_dir = s.dir / "cartella", csv_dir = s.dir / "csv",
                                grande_dir = s.dir / "grande";
    for (const auto& d : {cartella_dir, csv_dir, grande_dir})
        std::filesystem::create_directories(d);
    std::filesystem::path xlsx, stesso_csv, grande;
    // Storing the same items in one go (`insert_prezzario`, every identifier sorted), the least a
    // commit does: the commit writes them a batch at a time as it reads them.
    double riferimento = 0;
    {
        const std::vector<VoceImportata> voci = voci_grandi(kVoci);
        xlsx = bench::scrivi_xlsx(cartella_dir, voci);
        stesso_csv = bench::scrivi_csv(csv_dir, voci);
        riferimento = bench::secondi_riferimento(s, voci, 1);
    }
    {
        const std::vector<VoceImportata> voci = voci_grandi(kVociCsv);
        grande = bench::scrivi_csv(grande_dir, voci);
    }
    const Json mapping = bench::mapping_realistico();
    const double csv_mib = static_cast<double>(std::filesystem::file_size(grande)) / (1 << 20);
    const struct {
        const char* nome;
        std::filesystem::path path;
        double limite_mib;
        int voci;
    } files[] = {{"cartella", xlsx, 64 + 2 * parti_lette_mib(xlsx), kVoci},
                 {"immagine", con_immagine(xlsx, bench::taglia(60, 1)),
                  64 + 2 * parti_lette_mib(xlsx), kVoci},
                 {"csv60", grande, 64 + 2 * csv_mib, kVociCsv}};
    std::map<std::string, double> counters;
    bool errore = false;
    auto passo = [&](const char* comando, const Json& args, double* mib) {
        (void)malloc_trim(0);
        const bench::PiccoMemoria memoria;
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call(comando, args);
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (mib) *mib = memoria.extra_mib();
        if (!a.ok && !errore) {
            state.SkipWithError((std::string(comando) + ": " + a.body.substr(0, 200)).c_str());
            errore = true;
        }
        return std::pair(t, std::move(a));
    };
    // One import first, unmeasured: the database file's pages a commit writes are then mapped
    // already, as in a program that has stored lists before, and each commit's rise is its own.
    {
        Answer a = s.call("import_commit", {{"path", stesso_csv.string()},
                                            {"mapping", mapping},
                                            {"meta", {{"nome", "riscaldamento"}}}});
        if (a.ok) (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
    }
    for (auto _ : state) {
        const double analisi_csv =
            passo("import_analyze", {{"path", stesso_csv.string()}, {"mapping", mapping}}, nullptr)
                .first;
        counters["analisi_csv_100000_s"] = analisi_csv;
        for (const auto& f : files) {
            const std::string path = f.path.string();
            const struct {
                const char* comando;
                Json args;
            } passi[] = {
                {"import_guess_mapping", {{"path", path}}},
                {"import_preview", {{"path", path}}},
                {"import_analyze", {{"path", path}, {"mapping", mapping}}},
                {"import_commit",
                 {{"path", path}, {"mapping", mapping}, {"meta", {{"nome", f.nome}}}}},
            };
            counters[std::string(f.nome) + "_limite_mib"] = f.limite_mib;
            for (const auto& p : passi) {
                double mib = 0;
                auto [t, a] = passo(p.comando, p.args, &mib);
                if (errore) return;
                const std::string chiave = std::string(f.nome) + "_" + p.comando;
                counters[chiave + "_mib"] = mib;
                counters[chiave + "_su_limite"] = mib / f.limite_mib;
                counters[chiave + "_su_analisi_csv"] = t / analisi_csv;
                if (std::string_view(p.comando) == "import_commit" && f.voci == kVoci)
                    counters["cartella_commit_su_scrittura_in_blocco"] = t / riferimento;
                if (std::string_view(p.comando) == "import_commit") {
                    const Json stored = Json::parse(a.body);
                    if (stored["vociCount"] != f.voci) {
                        state.SkipWithError((std::string(f.nome) + ": " + a.body).c_str());
                        return;
                    }
                    state.PauseTiming();
                    (void)s.call("delete_prezzario", {{"id", stored["id"]}});
                    state.ResumeTiming();
                }
            }
        }
    }
    for (const auto& [k, v] : counters) state.counters[k] = v;
}
BENCHMARK(BM_listini_grandi)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 100,000 items of `voci` in a workbook of `fogli` sheets of one header each ("Capitolo 1",
// ...), as libxlsxwriter writes it (one table of shared strings for all); their names in order.
std::vector<std::string> scrivi_fogli(const std::filesystem::path& path,
                                      const std::vector<VoceImportata>& voci, int fogli) {
    lxw_workbook* wb = workbook_new(path.c_str());
    std::vector<std::string> nomi;
    const std::size_t per_foglio = (voci.size() + fogli - 1) / static_cast<std::size_t>(fogli);
    const char* header[] = {"Codice", "Descrizione", "UM", "Prezzo", "MdO", "Capitolo"};
    for (int f = 0; f < fogli; ++f) {
        nomi.push_back("Capitolo " + std::to_string(f + 1));
        lxw_worksheet* ws = workbook_add_worksheet(wb, nomi.back().c_str());
        for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
        const std::size_t from = static_cast<std::size_t>(f) * per_foglio;
        for (std::size_t i = from; i < std::min(voci.size(), from + per_foglio); ++i) {
            bench::scrivi_voce_foglio(ws, static_cast<lxw_row_t>(i - from + 1), voci[i]);
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
    return nomi;
}

// A workbook whose 100,000 items stand on 20 sheets of one header, read as one list, beside the
// same items on one sheet: the analysis's and the commit's time (`fogli20_*_su_un_foglio`, near
// 1 when the workbook is opened and its shared strings read once for all sheets) and memory rise
// (`fogli20_*_mib`, beside `un_foglio_*_mib`); the guess's too, which looks at every sheet's
// header. Run it alone, as the benchmark above.
void BM_cartella_20_fogli(benchmark::State& state) {
    Started s;
    const int kVoci = bench::taglia(100'000, 2'000);
    const std::vector<VoceImportata> voci = voci_grandi(kVoci);
    const std::filesystem::path fogli = s.dir / "fogli.xlsx", uno = s.dir / "uno.xlsx";
    const std::vector<std::string> nomi = scrivi_fogli(fogli, voci, 20);
    (void)scrivi_fogli(uno, voci, 1);
    Json mapping_fogli = bench::mapping_realistico();
    mapping_fogli["sheet"] = nomi.front();
    mapping_fogli["fogli"] = nomi;
    const struct {
        const char* nome;
        std::filesystem::path path;
        Json mapping;
    } files[] = {{"un_foglio", uno, bench::mapping_realistico()},
                 {"fogli20", fogli, mapping_fogli}};
    // One import first, unmeasured, as in the benchmark above.
    {
        Answer a = s.call("import_commit", {{"path", uno.string()},
                                            {"mapping", bench::mapping_realistico()},
                                            {"meta", {{"nome", "riscaldamento"}}}});
        if (a.ok) (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
    }
    std::map<std::string, double> counters;
    bool errore = false;
    for (auto _ : state) {
        for (const auto& f : files) {
            const Json analisi = {{"path", f.path.string()}, {"mapping", f.mapping}};
            const Json commit = {
                {"path", f.path.string()}, {"mapping", f.mapping}, {"meta", {{"nome", f.nome}}}};
            const Json guess = {{"path", f.path.string()}};
            for (const auto& [comando, args] :
                 {std::pair{"import_guess_mapping", guess}, std::pair{"import_analyze", analisi},
                  std::pair{"import_commit", commit}}) {
                (void)malloc_trim(0);
                const bench::PiccoMemoria memoria;
                const auto start = std::chrono::steady_clock::now();
                Answer a = s.call(comando, args);
                const double t =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const std::string chiave = std::string(f.nome) + "_" + comando;
                counters[chiave + "_s"] = t;
                counters[chiave + "_mib"] = memoria.extra_mib();
                const Json body = a.ok ? Json::parse(a.body) : Json();
                const std::string_view c = comando;
                const bool tutte = c == "import_commit"    ? body["vociCount"] == kVoci
                                   : c == "import_analyze" ? body["total"] == kVoci
                                                           : body["colPrezzo"] == 3;
                if (!a.ok || !tutte) {
                    if (!errore)
                        state.SkipWithError(
                            (std::string(chiave) + ": " + a.body.substr(0, 200)).c_str());
                    errore = true;
                    return;
                }
                if (std::string_view(comando) == "import_commit") {
                    state.PauseTiming();
                    (void)s.call("delete_prezzario", {{"id", body["id"]}});
                    state.ResumeTiming();
                }
            }
        }
    }
    for (const char* comando : {"import_guess_mapping", "import_analyze", "import_commit"})
        counters[std::string("fogli20_") + comando + "_su_un_foglio"] =
            counters[std::string("fogli20_") + comando + "_s"] /
            counters[std::string("un_foglio_") + comando + "_s"];
    for (const auto& [k, v] : counters) state.counters[k] = v;
}
BENCHMARK(BM_cartella_20_fogli)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_import_strutture_50000", "continua_su_righe", 1.3),
                      bench::sotto("BM_import_strutture_50000", "gerarchica_su_righe", 1.3),
                      bench::sotto("BM_indovina_50000", "indovina_su_analisi_*", 1),
                      bench::sotto("BM_forme_ostili", "*_oltre_limite_mib", 0),
                      bench::sotto("BM_listini_grandi", "*_su_limite", 1));

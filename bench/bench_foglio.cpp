// Reading a price list's workbook: the shared 50,000-item list (descriptions as long as real
// ones) in a 6-column XLSX as libxlsxwriter writes it, with shared strings. Its grid alone;
// `import_analyze` of it, as the wizard calls it after each edit (target under 0.5 s); and
// `import_commit` of it end to end into a real database with its search table (target at most
// 2 × storing and indexing the same items, counter `rapporto`); the guess of its mapping; the
// memory each raises beside 64 MiB and twice the file. The guess beside one analysis of the
// same workbook, in XLSX and ODS (also as LibreOffice saves it) and in the wide layout of the
// regions' open data (target: at most one analysis). A list over 16 sheets analysed and imported as
// ODS beside XLSX.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foglio/foglio.h"
#include "listino_realistico.h"
#include "obiettivi.h"

namespace {

const int kRows = bench::kVociRealistiche;

// The rise of the peak resident size over one command (`picco_mib`) beside the bound of
// reading the file: 64 MiB and twice its size (`limite_mib`).
void riporta_memoria(benchmark::State& state, double picco, const Json& path) {
    const double file_mib =
        static_cast<double>(std::filesystem::file_size(path.get<std::string>())) / (1 << 20);
    state.counters["file_mib"] = file_mib;
    state.counters["picco_mib"] = picco;
    state.counters["limite_mib"] = 64 + 2 * file_mib;
}

// `cmd` with `args`, timed: its rise of the peak resident size kept in `picco` when higher, its
// seconds added to `secondi` when given.
Answer chiama_misurando(benchmark::State& state, bench::Started& s, const char* cmd,
                        const Json& args, double& picco, double* secondi = nullptr) {
    state.PauseTiming();
    (void)malloc_trim(0);
    const bench::PiccoMemoria memoria;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    Answer a = s.call(cmd, args);
    if (secondi)
        *secondi += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    picco = std::max(picco, memoria.extra_mib());
    return a;
}

void BM_read_foglio_xlsx_50000(benchmark::State& state) {
    bench::Folder dir("foglio");
    const auto path = bench::scrivi_xlsx(dir.path, bench::voci_realistiche());
    for (auto _ : state) {
        auto read = read_foglio(path, std::nullopt);
        if (!read || read->grid.rows.size() != static_cast<std::size_t>(kRows) + 1) {
            state.SkipWithError("read_foglio failed");
            break;
        }
        benchmark::DoNotOptimize(read->grid.rows.data());
    }
}
BENCHMARK(BM_read_foglio_xlsx_50000)->Unit(benchmark::kMillisecond);

void BM_import_analyze_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const Json args = {{"path", bench::scrivi_xlsx(s.dir, voci).string()},
                       {"mapping", bench::mapping_realistico()}};
    double picco = 0;
    for (auto _ : state) {
        Answer a = chiama_misurando(state, s, "import_analyze", args, picco);
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
    state.counters["descrizione_media"] = bench::descrizione_media(voci);
    riporta_memoria(state, picco, args["path"]);
}
BENCHMARK(BM_import_analyze_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The guess of the mapping, as the wizard asks it when the file is chosen: the same mapping as
// the one the benchmarks above give, within the memory of the file.
void BM_import_guess_mapping_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const Json args = {{"path", bench::scrivi_xlsx(s.dir, bench::voci_realistiche()).string()}};
    double picco = 0;
    for (auto _ : state) {
        Answer a = chiama_misurando(state, s, "import_guess_mapping", args, picco);
        if (!a.ok || Json::parse(a.body)["colDescrizione"] != 1) {
            state.SkipWithError(a.body.c_str());
            break;
        }
    }
    riporta_memoria(state, picco, args["path"]);
}
BENCHMARK(BM_import_guess_mapping_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_import_commit_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const Json args = {{"path", bench::scrivi_xlsx(s.dir, voci).string()},
                       {"mapping", bench::mapping_realistico()},
                       {"meta", {{"nome", "Bench"}}}};
    const double riferimento = bench::secondi_riferimento(s, voci);
    double secondi = 0, picco = 0;
    int runs = 0;
    for (auto _ : state) {
        Answer a = chiama_misurando(state, s, "import_commit", args, picco, &secondi);
        ++runs;
        if (!a.ok || Json::parse(a.body)["vociCount"] != kRows) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        state.PauseTiming();
        (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
        state.ResumeTiming();
    }
    bench::riporta_rapporto(state, secondi, runs, riferimento, voci);
    riporta_memoria(state, picco, args["path"]);
}
BENCHMARK(BM_import_commit_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The name of sheet `f` of `fogli`: "Prezzi" for a workbook of one sheet.
std::string nome_foglio_bench(std::size_t f, std::size_t fogli) {
    return fogli == 1 ? std::string("Prezzi") : "Capitolo " + std::to_string(f + 1);
}

std::string testo_xml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The six columns of `scrivi_xlsx` in an OpenDocument spreadsheet, as an office suite writes it
// (a cell's text beside its value), the items spread over `fogli` sheets of their own header.
std::filesystem::path scrivi_ods(const std::filesystem::path& dir,
                                 const std::vector<VoceImportata>& voci, std::size_t fogli = 1) {
    const auto testo = [](std::string_view t) {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + testo_xml(t) +
               "</text:p></table:table-cell>";
    };
    const auto numero = [](double x) {
        const std::string v = std::to_string(x);
        return "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" +
               v + "</text:p></table:table-cell>";
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:spreadsheet>";
    for (std::size_t f = 0; f < fogli; ++f) {
        xml += "<table:table table:name=\"" + nome_foglio_bench(f, fogli) + "\"><table:table-row>";
        for (const char* h : {"Codice", "Descrizione", "UM", "Prezzo", "MdO", "Capitolo"})
            xml += testo(h);
        xml += "</table:table-row>";
        for (std::size_t i = f; i < voci.size(); i += fogli) {
            const VoceImportata& v = voci[i];
            xml += "<table:table-row>" + testo(*v.codice) + testo(v.descrizione) + testo(*v.um) +
                   numero(v.prezzo) + numero(v.incidenza_mdo) + testo(*v.capitolo) +
                   "</table:table-row>";
        }
        xml += "</table:table>";
    }
    xml += "</office:spreadsheet></office:body></office:document-content>";
    const std::filesystem::path path = dir / "listino.ods";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open failed");
    const std::string mime = "application/vnd.oasis.opendocument.spreadsheet";
    zip_file_add(z, "mimetype", zip_source_buffer(z, mime.data(), mime.size(), 0), 0);
    zip_file_add(z, "content.xml", zip_source_buffer(z, xml.data(), xml.size(), 0), 0);
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
    return path;
}

// The layout of the regions' open data, one item a row in 23 columns: the codes and texts of
// each level (type, chapter, article, item: the article's long text, then the item's own), the
// unit, a survey column holding text, the shares of equipment, labour and products as amounts
// and as percentages, the cost, overheads, profit and the price.
std::filesystem::path scrivi_xlsx_livelli(const std::filesystem::path& dir,
                                          const std::vector<VoceImportata>& voci) {
    const std::filesystem::path path = dir / "livelli.xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Prezzario");
    const char* header[] = {"codice_listino",
                            "NP",
                            "codice_tipologia",
                            "tipologia",
                            "codice_capitolo",
                            "capitolo",
                            "codice_voce",
                            "voce",
                            "codice_articolo",
                            "articolo",
                            "um",
                            "rilev_prezzo",
                            "TOTALE_AT",
                            "TOTALE_RU",
                            "TOTALE_PR",
                            "INCIDENZA_AT",
                            "INCIDENZA_RU",
                            "INCIDENZA_PR",
                            "TOTALE_PARZIALE",
                            "SPESE_GENERALI",
                            "UTILE_DI_IMPRESA",
                            "TOTALE_GENERALE",
                            "TOL"};
    for (lxw_col_t c = 0; c < std::size(header); ++c)
        worksheet_write_string(ws, 0, c, header[c], nullptr);
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        const VoceImportata& v = voci[i];
        const std::string& code = *v.codice;
        const std::string articolo = code.substr(0, code.rfind('.'));
        const std::string capitolo = code.substr(0, 4);
        const double prezzo = v.prezzo, ru = v.incidenza_mdo;
        worksheet_write_string(ws, r, 0, ("LST/" + code).c_str(), nullptr);
        worksheet_write_string(ws, r, 2, code.substr(0, 1).c_str(), nullptr);
        worksheet_write_string(ws, r, 3, "EDILIZIA", nullptr);
        worksheet_write_string(ws, r, 4, capitolo.c_str(), nullptr);
        worksheet_write_string(ws, r, 5, v.capitolo->c_str(), nullptr);
        worksheet_write_string(ws, r, 6, articolo.c_str(), nullptr);
        worksheet_write_string(ws, r, 7, voci[i - i % 5].descrizione.c_str(), nullptr);
        worksheet_write_string(ws, r, 8, code.c_str(), nullptr);
        worksheet_write_string(
            ws, r, 9, ("per spessori fino a " + std::to_string((i % 5 + 1) * 10) + " cm").c_str(),
            nullptr);
        worksheet_write_string(ws, r, 10, v.um->c_str(), nullptr);
        worksheet_write_string(ws, r, 11, "Analisi", nullptr);
        const double costo = prezzo / 1.265;
        const double at = (100 - ru) / 2, pr = (100 - ru) / 2;
        worksheet_write_number(ws, r, 12, costo * at / 100, nullptr);
        worksheet_write_number(ws, r, 13, costo * ru / 100, nullptr);
        worksheet_write_number(ws, r, 14, costo * pr / 100, nullptr);
        worksheet_write_number(ws, r, 15, at, nullptr);
        worksheet_write_number(ws, r, 16, ru, nullptr);
        worksheet_write_number(ws, r, 17, pr, nullptr);
        worksheet_write_number(ws, r, 18, costo, nullptr);
        worksheet_write_number(ws, r, 19, costo * 0.15, nullptr);
        worksheet_write_number(ws, r, 20, costo * 0.115, nullptr);
        worksheet_write_number(ws, r, 21, prezzo, nullptr);
        worksheet_write_number(ws, r, 22, 4, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
    return path;
}

// `xlsx` converted to ODS by LibreOffice in a profile of its own, into `dir`/libreoffice.
std::filesystem::path ods_di_libreoffice(const std::filesystem::path& dir,
                                         const std::filesystem::path& xlsx) {
    const std::filesystem::path out = dir / "libreoffice";
    std::filesystem::create_directories(out);
    const std::string comando = "soffice -env:UserInstallation=file://" +
                                (dir / "profilo").string() +
                                " --headless --convert-to ods --outdir '" + out.string() + "' '" +
                                xlsx.string() + "' >/dev/null 2>&1";
    const std::filesystem::path ods = out / xlsx.filename().replace_extension(".ods");
    if (std::system(comando.c_str()) != 0 || !std::filesystem::exists(ods))
        throw std::runtime_error("soffice non riuscito");
    return ods;
}

// The guess of each workbook beside one analysis of it with the mapping the guess proposes, as
// the wizard runs them one after the other (target: `indovina_su_analisi_*` at most 1, each the
// median of its runs, the two taking turns at going first), the same list also as LibreOffice
// saves it in ODS; `carico` is the machine's load average over the last minute at the end.
void BM_indovina_su_analisi(benchmark::State& state) {
    bench::Started s("foglio");
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const std::filesystem::path xlsx_dir = s.dir / "xlsx", ods_dir = s.dir / "ods";
    std::filesystem::create_directories(xlsx_dir);
    std::filesystem::create_directories(ods_dir);
    struct File {
        const char* nome;
        std::filesystem::path path;
    };
    std::vector<File> files = {
        {"xlsx", bench::scrivi_xlsx(xlsx_dir, voci)},
        {"ods", scrivi_ods(ods_dir, voci)},
        {"livelli_xlsx",
         scrivi_xlsx_livelli(s.dir, bench::voci_realistiche(bench::taglia(16'686, 500)))},
    };
    // The same workbook saved as ODS by LibreOffice, whose files differ from the one above (its
    // styles, a cell's text and value written its own way, repeated rows and columns); left out
    // at the small size, as LibreOffice is by every benchmark.
    if (!bench::ridotto())
        files.push_back({"ods_libreoffice", ods_di_libreoffice(s.dir, files[0].path)});
    const std::size_t n = files.size();
    std::vector<std::vector<double>> indovina(n), analisi(n);
    std::vector<Json> mappe(n);
    bool errore = false;
    auto misura = [&](const char* comando, const Json& args, std::vector<double>* secondi) {
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call(comando, args);
        if (secondi)
            secondi->push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!a.ok && !errore) {
            state.SkipWithError((std::string(comando) + ": " + a.body.substr(0, 200)).c_str());
            errore = true;
        }
        return a;
    };
    // A first round, untimed: the mapping each file is analysed with, the allocator's pools grown.
    for (std::size_t f = 0; f < n && !errore; ++f) {
        Answer g = misura("import_guess_mapping", {{"path", files[f].path.string()}}, nullptr);
        if (errore) return;
        mappe[f] = Json::parse(g.body);
        misura("import_analyze", {{"path", files[f].path.string()}, {"mapping", mappe[f]}},
               nullptr);
    }
    std::size_t giro = 0;
    for (auto _ : state) {
        for (std::size_t f = 0; f < n && !errore; ++f) {
            const std::string path = files[f].path.string();
            auto guess = [&] { misura("import_guess_mapping", {{"path", path}}, &indovina[f]); };
            auto analyze = [&] {
                misura("import_analyze", {{"path", path}, {"mapping", mappe[f]}}, &analisi[f]);
            };
            bench::a_turno(giro, guess, analyze);
        }
        ++giro;
    }
    if (errore) return;
    for (std::size_t f = 0; f < n; ++f) {
        const double g = bench::mediana(indovina[f]), a = bench::mediana(analisi[f]);
        state.counters[std::string("indovina_su_analisi_") + files[f].nome] = g / a;
        state.counters[std::string("indovina_") + files[f].nome + "_ms"] = 1000 * g;
        state.counters[std::string("analisi_") + files[f].nome + "_ms"] = 1000 * a;
    }
    double carico[1] = {0};
    if (getloadavg(carico, 1) == 1) state.counters["carico"] = carico[0];
}
BENCHMARK(BM_indovina_su_analisi)->Unit(benchmark::kMillisecond)->Iterations(bench::taglia(6, 1));

// The items of `scrivi_ods(dir, voci, fogli)` in a workbook as libxlsxwriter writes it.
std::filesystem::path scrivi_xlsx_fogli(const std::filesystem::path& dir,
                                        const std::vector<VoceImportata>& voci, std::size_t fogli) {
    const std::filesystem::path path = dir / "fogli.xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    for (std::size_t f = 0; f < fogli; ++f) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, nome_foglio_bench(f, fogli).c_str());
        const char* header[] = {"Codice", "Descrizione", "UM", "Prezzo", "MdO", "Capitolo"};
        for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
        lxw_row_t r = 1;
        for (std::size_t i = f; i < voci.size(); i += fogli)
            bench::scrivi_voce_foglio(ws, r++, voci[i]);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
    return path;
}

// A list of 16,686 items over 16 sheets, as XLSX and as ODS: `import_analyze` with the mapping
// the guess proposes (every sheet one list), as the wizard runs it after each change, and
// `import_commit`, the median of each (target: `ods_su_xlsx_analisi` at most 1.5, each sheet
// read once); the guess of each beside its analysis, the two taking turns at going first (target:
// `indovina_su_analisi_fogli_*` at most 1: the wizard's first step costs no more than a reading).
void BM_fogli_ods_su_xlsx(benchmark::State& state) {
    bench::Started s("foglio");
    const std::vector<VoceImportata> voci = bench::voci_realistiche(bench::taglia(16'686, 800));
    constexpr std::size_t kFogli = 16;
    const std::filesystem::path xlsx_dir = s.dir / "xlsx", ods_dir = s.dir / "ods";
    std::filesystem::create_directories(xlsx_dir);
    std::filesystem::create_directories(ods_dir);
    const std::filesystem::path files[] = {scrivi_xlsx_fogli(xlsx_dir, voci, kFogli),
                                           scrivi_ods(ods_dir, voci, kFogli)};
    Json mappe[2];
    for (std::size_t f = 0; f < 2; ++f) {
        Answer g = s.call("import_guess_mapping", {{"path", files[f].string()}});
        mappe[f] = g.ok ? Json::parse(g.body) : Json();
        if (!g.ok || mappe[f]["fogli"].size() != kFogli) {
            state.SkipWithError(("guess: " + g.body.substr(0, 200)).c_str());
            return;
        }
    }
    std::vector<double> analisi[2], import[2], indovina[2];
    bool errore = false;
    const auto misura = [&](const char* comando, const Json& args, std::vector<double>& secondi) {
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call(comando, args);
        secondi.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!a.ok && !errore) {
            state.SkipWithError((std::string(comando) + ": " + a.body.substr(0, 200)).c_str());
            errore = true;
        }
        return a;
    };
    std::size_t giro = 0;
    for (auto _ : state) {
        for (std::size_t f = 0; f < 2 && !errore; ++f) {
            const Json args = {{"path", files[f].string()}, {"mapping", mappe[f]}};
            bench::a_turno(
                giro, [&] { misura("import_analyze", args, analisi[f]); },
                [&] {
                    misura("import_guess_mapping", {{"path", files[f].string()}}, indovina[f]);
                });
            Json commit = args;
            commit["meta"] = {{"nome", "Bench"}};
            Answer a = misura("import_commit", commit, import[f]);
            if (a.ok) {
                state.PauseTiming();
                (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
                state.ResumeTiming();
            }
        }
        ++giro;
    }
    if (errore) return;
    const double ax = bench::mediana(analisi[0]), ao = bench::mediana(analisi[1]);
    const double ix = bench::mediana(import[0]), io = bench::mediana(import[1]);
    state.counters["analisi_xlsx_ms"] = 1000 * ax;
    state.counters["analisi_ods_ms"] = 1000 * ao;
    state.counters["import_xlsx_ms"] = 1000 * ix;
    state.counters["import_ods_ms"] = 1000 * io;
    state.counters["ods_su_xlsx_analisi"] = ao / ax;
    state.counters["ods_su_xlsx_import"] = io / ix;
    state.counters["indovina_fogli_xlsx_ms"] = 1000 * bench::mediana(indovina[0]);
    state.counters["indovina_fogli_ods_ms"] = 1000 * bench::mediana(indovina[1]);
    state.counters["indovina_su_analisi_fogli_xlsx"] = bench::mediana(indovina[0]) / ax;
    state.counters["indovina_su_analisi_fogli_ods"] = bench::mediana(indovina[1]) / ao;
}
BENCHMARK(BM_fogli_ods_su_xlsx)->Unit(benchmark::kMillisecond)->Iterations(bench::taglia(3, 1));

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_import_analyze_xlsx_50000", bench::kTempoMs, 500),
                      bench::sotto("BM_import_commit_xlsx_50000", "rapporto", 2),
                      bench::sotto_contatore("", "picco_mib", "limite_mib"),
                      bench::sotto("BM_indovina_su_analisi", "indovina_su_analisi_*", 1),
                      bench::sotto("BM_fogli_ods_su_xlsx", "ods_su_xlsx_analisi", 1.5),
                      bench::sotto("BM_fogli_ods_su_xlsx", "indovina_su_analisi_fogli_*", 1));

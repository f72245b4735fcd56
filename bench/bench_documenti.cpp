// The shared document writers under load.
//
// Targets: `render_tabella_docx` of 2,000 rows of seven cells, packed into bytes, under 0.3 s;
// `verifica_file` of a 100 MB file against 100 registered fingerprints (all of other lengths,
// so every one is a candidate prefix) under 1 s.
//
// Generate-all of the sample project in PDF, as the page runs it (each document awaited before
// the next, through the command table, each request under the front's command lock as the
// browser front takes it): four clients generating at once take at most 1.5x one
// (`quattro_su_uno` <= 1.5), a document costs the process no more processor time when four
// clients generate than when one does (`cpu_documento_quattro_su_uno`, the process's processor
// time of the four runs over four times that of one, <= 1.2), and one client is at least 150x
// LibreOffice converting the same documents' Word files to PDF, measured in the same run
// (`libreoffice_su_uno` >= 150). The LibreOffice peer is left out at the small size. The heaps
// are capped before anything starts, as the program caps them, so that the documents' threads
// share the one heap as they do in the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/memoria.h"
#include "bench_support.h"
#include "export/docx_blocchi.h"
#include "export/registro_emessi.h"
#include "obiettivi.h"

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

// One document of generate-all: its command and arguments, `outPath` apart.
struct DaGenerare {
    std::string comando;
    Json argomenti;
};

// What the page's generate-all writes for `project` in `formato` ("pdf" or "docx"), in its order
// (the documents made once per project, every report, the day-work and rebar lists, the quotes,
// each bill's measurement book and schedule), as far as the format has a version of each.
std::vector<DaGenerare> documenti_del_progetto(bench::Started& s, const std::string& project,
                                               const std::string& formato) {
    const bool pdf = formato == "pdf";
    const Json p = {{"projectId", project}};
    auto elenco = [&](const char* comando) {
        const Answer a = s.call(comando, p);
        if (!a.ok) throw std::runtime_error(std::string(comando) + ": " + a.body);
        return Json::parse(a.body);
    };
    std::vector<DaGenerare> out;
    out.push_back({"export_elenco_elaborati_" + formato, p});
    for (const Json& r : elenco("list_relazioni"))
        out.push_back(
            {pdf ? "export_relazione_rich_pdf" : "export_relazione_rich_docx",
             {{"relazioneId", r["id"]},
              {"blocks", Json::array({{{"kind", "paragraph"},
                                       {"runs", Json::array({{{"text", r["titolo"]}}})}}})}}});
    for (const char* d : {"project", "elenco_prezzi", "incidenza_mdo", "incidenza_sicurezza",
                          "relazione_materiali", "quadro_economico", "fascicolo_opera", "congruita",
                          "psc", "giustificativi", "piano_manutenzione"})
        out.push_back({"export_" + std::string(d) + "_" + formato, p});
    for (const Json& l : elenco("list_liste_economia"))
        out.push_back({"export_economia_" + formato, {{"listaId", l["id"]}}});
    for (const Json& l : elenco("list_ferri_liste"))
        out.push_back({"export_ferri_" + formato, {{"listaId", l["id"]}}});
    const Json computi = elenco("list_computi");
    if (pdf)
        for (const Json& q : elenco("list_preventivi"))
            out.push_back({"export_preventivo_pdf", {{"preventivoId", q["id"]}}});
    for (const Json& c : computi)
        out.push_back({"export_libretto_" + formato, {{"computoId", c["id"]}}});
    if (pdf)
        for (const Json& c : computi)
            out.push_back({"export_cronoprogramma_pdf", {{"computoId", c["id"]}}});
    return out;
}

// The processor time of the whole process so far (every thread, user and system), in seconds.
double cpu_del_processo() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double secondi_da(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One client of the front: its requests dispatched one at a time under the front's command lock,
// each answer awaited outside it (an asynchronous command's work runs on the pool).
struct Client {
    bench::Started& s;
    std::mutex& comandi;

    void genera(const std::vector<DaGenerare>& documenti, const std::filesystem::path& cartella,
                const std::string& formato) {
        std::filesystem::create_directories(cartella);
        int n = 0;
        for (const DaGenerare& d : documenti) {
            Json argomenti = d.argomenti;
            argomenti["outPath"] =
                (cartella / (std::to_string(++n) + " - " + d.comando + "." + formato)).string();
            std::promise<Answer> answer;
            {
                std::lock_guard serial(comandi);
                (void)dispatch_command(s.app, d.comando, std::move(argomenti),
                                       [&](Answer a) { answer.set_value(std::move(a)); });
            }
            const Answer a = answer.get_future().get();
            if (!a.ok) throw std::runtime_error(d.comando + ": " + a.body);
        }
    }
};

double mediana(std::vector<double> v) {
    std::ranges::sort(v);
    return v.empty() ? 0 : v[v.size() / 2];
}

// LibreOffice converting every Word file of `cartella` to PDF, in one run of its own profile.
double libreoffice_converte(const std::filesystem::path& cartella,
                            const std::filesystem::path& profilo) {
    std::string comando = "soffice -env:UserInstallation=file://" + profilo.string() +
                          " --headless --convert-to pdf --outdir '" + (cartella / "pdf").string() +
                          "'";
    for (const auto& f : std::filesystem::directory_iterator(cartella))
        if (f.path().extension() == ".docx") comando += " '" + f.path().string() + "'";
    comando += " >/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("soffice non riuscito");
    return secondi_da(t0);
}

void BM_genera_tutti_pdf(benchmark::State& state) {
    bench::Started s("genera-tutti");
    // The program's own pool of four threads for the asynchronous commands.
    s.app.pool = std::make_unique<TaskPool>(4);
    const Answer demo = s.call("create_demo_data", Json::object());
    if (!demo.ok) return state.SkipWithError(demo.body.c_str());
    const std::string project = Json::parse(demo.body)["id"].get<std::string>();
    const std::vector<DaGenerare> pdf = documenti_del_progetto(s, project, "pdf");
    std::mutex comandi;

    std::vector<double> uno;
    std::vector<double> quattro;
    std::vector<double> cpu_uno;
    std::vector<double> cpu_quattro;
    int giro = 0;
    for (auto _ : state) {
        ++giro;
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpu_del_processo();
        Client{s, comandi}.genera(pdf, s.dir / ("uno-" + std::to_string(giro)), "pdf");
        uno.push_back(secondi_da(t0));
        cpu_uno.push_back(cpu_del_processo() - c0);
        state.SetIterationTime(uno.back());

        t0 = std::chrono::steady_clock::now();
        c0 = cpu_del_processo();
        std::vector<std::thread> clienti;
        std::vector<std::string> errori(4);
        for (int c = 0; c < 4; ++c)
            clienti.emplace_back([&, c] {
                try {
                    Client{s, comandi}.genera(
                        pdf, s.dir / ("quattro-" + std::to_string(giro) + "-" + std::to_string(c)),
                        "pdf");
                } catch (const std::exception& e) {
                    errori[c] = e.what();
                }
            });
        for (std::thread& t : clienti) t.join();
        quattro.push_back(secondi_da(t0));
        cpu_quattro.push_back(cpu_del_processo() - c0);
        for (const std::string& e : errori)
            if (!e.empty()) return state.SkipWithError(e.c_str());
    }
    state.counters["documenti"] = static_cast<double>(pdf.size());
    state.counters["uno_ms"] = mediana(uno) * 1000;
    state.counters["quattro_ms"] = mediana(quattro) * 1000;
    state.counters["quattro_su_uno"] = mediana(quattro) / mediana(uno);
    // The processor time of a document when four clients generate, over when one does.
    state.counters["cpu_uno_ms"] = mediana(cpu_uno) * 1000;
    state.counters["cpu_quattro_ms"] = mediana(cpu_quattro) * 1000;
    state.counters["cpu_documento_quattro_su_uno"] = mediana(cpu_quattro) / (4 * mediana(cpu_uno));
    if (bench::ridotto()) return;

    // The peer: the same documents' Word files, as generate-all in Word writes them.
    const std::filesystem::path word = s.dir / "word";
    Client{s, comandi}.genera(documenti_del_progetto(s, project, "docx"), word, "docx");
    std::vector<double> lo;
    for (int i = 0; i < 3; ++i) lo.push_back(libreoffice_converte(word, s.dir / "profilo-lo"));
    state.counters["libreoffice_ms"] = mediana(lo) * 1000;
    state.counters["libreoffice_su_uno"] = mediana(lo) / mediana(uno);
}
BENCHMARK(BM_genera_tutti_pdf)
    ->Iterations(bench::taglia(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The documents page's own requests, each awaited before the next, through the browser front as
// the page sends them: generate-all in PDF and in Word, then every progress statement's
// certificate and register and every payment certificate. Four clients at once must take at most
// 1.5x one (`quattro_su_uno`), measured in the same run: the synchronous documents (certificates,
// registers) run on the one command thread, the others on the pool.
void BM_pagina_documenti_tutti(benchmark::State& state) {
    bench::Started s("pagina-documenti");
    s.app.pool = std::make_unique<TaskPool>(4);
    const Answer demo = s.call("create_demo_data", Json::object());
    if (!demo.ok) return state.SkipWithError(demo.body.c_str());
    const std::string project = Json::parse(demo.body)["id"].get<std::string>();
    std::vector<DaGenerare> tutti = documenti_del_progetto(s, project, "pdf");
    for (DaGenerare& d : documenti_del_progetto(s, project, "docx")) tutti.push_back(std::move(d));
    const Answer computi = s.call("list_computi", {{"projectId", project}});
    for (const Json& c : Json::parse(computi.body)) {
        const Answer sal = s.call("list_sal", {{"computoId", c["id"]}});
        for (const Json& x : Json::parse(sal.body)) {
            tutti.push_back({"export_sal_pdf", {{"salId", x["id"]}}});
            tutti.push_back({"export_registro_pdf", {{"salId", x["id"]}}});
        }
    }
    const Answer certificati = s.call("list_certificati", {{"projectId", project}});
    for (const Json& c : Json::parse(certificati.body))
        tutti.push_back({"export_certificato_pdf", {{"id", c["id"]}}});
    const bench::Fronte fronte(s.app);

    // One client: its requests one after the other on its own connection.
    auto genera = [&](const std::filesystem::path& cartella) {
        std::filesystem::create_directories(cartella);
        bench::Fronte::Pagina pagina(fronte);
        int n = 0;
        for (const DaGenerare& d : tutti) {
            Json argomenti = d.argomenti;
            const std::string estensione = d.comando.ends_with("docx") ? "docx" : "pdf";
            argomenti["outPath"] =
                (cartella / (std::to_string(++n) + " - " + d.comando + "." + estensione)).string();
            const Answer a = pagina.call(d.comando, argomenti);
            if (!a.ok) throw std::runtime_error(d.comando + ": " + a.body);
        }
    };
    std::vector<double> uno;
    std::vector<double> quattro;
    int giro = 0;
    for (auto _ : state) {
        ++giro;
        try {
            auto t0 = std::chrono::steady_clock::now();
            genera(s.dir / ("uno-" + std::to_string(giro)));
            uno.push_back(secondi_da(t0));
            state.SetIterationTime(uno.back());
            t0 = std::chrono::steady_clock::now();
            std::vector<std::thread> clienti;
            std::vector<std::string> errori(4);
            for (int c = 0; c < 4; ++c)
                clienti.emplace_back([&, c] {
                    try {
                        genera(s.dir /
                               ("quattro-" + std::to_string(giro) + "-" + std::to_string(c)));
                    } catch (const std::exception& e) {
                        errori[c] = e.what();
                    }
                });
            for (std::thread& t : clienti) t.join();
            quattro.push_back(secondi_da(t0));
            for (const std::string& e : errori)
                if (!e.empty()) return state.SkipWithError(e.c_str());
        } catch (const std::exception& e) {
            return state.SkipWithError(e.what());
        }
    }
    state.counters["richieste"] = static_cast<double>(tutti.size());
    state.counters["uno_ms"] = mediana(uno) * 1000;
    state.counters["quattro_ms"] = mediana(quattro) * 1000;
    state.counters["quattro_su_uno"] = mediana(quattro) / mediana(uno);
}
BENCHMARK(BM_pagina_documenti_tutti)
    ->Iterations(bench::taglia(3, 1))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// As the program does before any thread starts: its heaps capped (`limita_arene_heap`), so that
// the documents' threads allocate as they do in the program.
int main(int argc, char** argv) {
    static constexpr bench::Obiettivo obiettivi[] = {
        bench::sotto("BM_render_tabella_docx_2000x7", bench::kTempoMs, 300),
        bench::sotto("BM_verifica_100MB_100_rows", bench::kTempoMs, 1000),
        bench::sotto("", "quattro_su_uno", 1.5),
        bench::sotto("BM_genera_tutti_pdf", "cpu_documento_quattro_su_uno", 1.2),
        bench::almeno("BM_genera_tutti_pdf", "libreoffice_su_uno", 150)};
    return bench::esegui(argc, argv, obiettivi, limita_arene_heap);
}

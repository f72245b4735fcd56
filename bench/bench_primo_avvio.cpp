// The first start on a file made before the items' order index and the table of code pieces: one
// own price list of 300,000 items with its word table, without the table of code pieces and
// without the column of code keys (its indexes and trigger), as an older version left it, and no
// safety copy yet, so that the automatic one is due. The program starts (setup_app and its
// browser front), and the page sends a command at once: the time from the start to its answer
// (`primo_ms`) must stay under 1 s. Every request from then on goes through the front as the
// page's own do. The page does what it does at start and when the list is opened: it asks for the
// automatic copy, the list's first page in code order and a search, while a second client sends
// cheap commands (`list_projects`, `lingua_ui`) every few milliseconds from the first answer on,
// until the build and the copy are over and a second more has passed (what the work leaves to do
// after its last batch, a checkpoint or memory given back, holds the user as much): the longest
// any of them waits must stay under 50 ms (`attesa_obiettivo_ms`): the median over the runs of
// each run's longest (`attesa_mediana_ms`) and the longest of all (`attesa_max_ms`). Also: the
// list's pages in code order (`elenco_max_ms`) and the code fragment's searches (`ricerca_max_ms`)
// sent by the second client meanwhile, the page's first listing and search (`elenco_primo_ms`,
// `ricerca_ms`), the copy's whole time (`copia_s`) and the build's (`costruzione_s`). The same
// from a file made also before the table of words, which the first start makes apart, holding no
// one, and copies in in batches bounded by time, whatever its words' sizes (a number found in one
// item beside words found in all of them), and from a file whose search table an earlier version
// made without its one-character prefix index, which is made again while the old one is dropped in
// steps. And a restore of a safety copy of the same list: see
// `BM_ripristino_poi_ricerca_300000`. Each also with half the machine's cores kept busy by other
// work (second argument 1, `occupata` in the label), as a user's machine often is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/memoria.h"
#include "app/setup.h"
#include "bench_support.h"
#include "db/connection.h"
#include "db/db.h"
#include "db/indice_prezzario.h"
#include "db/ordine_codici.h"
#include "db/sqlite.h"
#include "ipc/app.h"
#include "ipc/dispatch.h"
#include "obiettivi.h"

namespace {

int items() {
    return bench::taglia(300'000, 3'000);
}
constexpr double kAttesaObiettivoMs = 50;
constexpr const char* kList = "7d1e2c3b-4a5f-4e6d-8c7b-9a0f1e2d3c4b";

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void run_or_die(sqlite3* c, const std::string& sql) {
    if (Status done = db::exec(c, sql); !done) {
        std::fprintf(stderr, "file vecchio: %s\n%s\n", format_app_error(done.error()).c_str(),
                     sql.c_str());
        std::abort();
    }
}

// The list of the older file: read-only, its items' descriptions the same few words and a
// number each, so that its table of words holds one word for each item and a dozen words in
// every item.
void store_list(sqlite3* c) {
    run_or_die(c, std::string("INSERT INTO prezzari (id, nome, created_at) VALUES ('") + kList +
                      "', 'Regione 2024', 't')");
    run_or_die(c, std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM "
                              "n WHERE i < ") +
                      std::to_string(items() - 1) +
                      ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, "
                      "um, prezzo, capitolo) SELECT 'v' || i, '" +
                      kList +
                      "', printf('%02d.A%02d.R%02d.%03d', i % 25 + 1, (i / 25) % 20 + 1, "
                      "(i / 7) % 60 + 1, i % 1000), 'Fornitura e posa in opera di "
                      "pavimento in gres porcellanato, spessore ' || (i % 40) || ' mm, voce "
                      "n. ' || i, 'm2', 10 + i % 500, 'Capitolo ' || (i / 5000) FROM n");
    // A few projects with bills, as a user's file holds beside its lists.
    run_or_die(c,
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19) "
               "INSERT INTO projects (id, name, created_at, updated_at) "
               "SELECT 'p' || i, 'Lavori ' || i, 't', 't' FROM n");
}

// What the older file was made before, beside the items' order index and the table of code
// pieces: nothing more, the table of words (read at the first start in batches), or the search
// table's one-character prefix index (its search table, as an earlier version made it, is then
// replaced whole, and the old one dropped).
enum class Forma { con_parole = 0, senza_parole = 1, ricerca_superata = 2 };

// The older file, made once for each form; each run starts on a copy of it.
struct OlderFile {
    bench::Folder folder{"primo-avvio"};
    fs::path file = folder.path / "vecchio.sqlite";

    explicit OlderFile(Forma forma) {
        auto conn = db::open_and_prepare_database(file).value();
        sqlite3* c = conn.get();
        store_list(c);
        (void)db::build_indice_prezzario(c, kList);
        if (forma == Forma::senza_parole)
            run_or_die(c, "DROP TABLE " + db::nome_indice_parole(kList).value());
        if (forma == Forma::ricerca_superata) {
            const std::string t = db::nome_indice_prezzario(kList).value();
            run_or_die(c, "DROP TABLE " + t + "; CREATE VIRTUAL TABLE " + t +
                              " USING fts5(codice, descrizione, content='voci_prezzo', "
                              "content_rowid='rowid', tokenize='unicode61 remove_diacritics 2'); "
                              "INSERT INTO " +
                              t + "(" + t + ") VALUES ('rebuild')");
        }
        const std::string t = db::nome_indice_codici(kList).value();
        run_or_die(c, "DROP TRIGGER IF EXISTS " + t + "_ai; DROP TRIGGER IF EXISTS " + t +
                          "_ad; DROP TRIGGER IF EXISTS " + t + "_au; DROP TABLE " + t);
        // What the items' order index added is not there yet.
        run_or_die(c,
                   "DROP TRIGGER voci_ordine_au; DROP TRIGGER voci_ordine_prime_ai; "
                   "DROP TRIGGER voci_ordine_prime_au; DROP TABLE voci_ordine_prime; "
                   "DROP INDEX idx_voci_ordine_codice; "
                   "DROP INDEX idx_voci_ordine_da_fare; "
                   "ALTER TABLE voci_prezzo DROP COLUMN codice_ord; "
                   "DELETE FROM app_meta WHERE key = 'ordine_codici_version'");
        run_or_die(c, "VACUUM");
        run_or_die(c, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    static OlderFile& get(Forma forma) {
        static OlderFile con_parole(Forma::con_parole);
        if (forma == Forma::con_parole) return con_parole;
        if (forma == Forma::senza_parole) {
            static OlderFile senza_parole(Forma::senza_parole);
            return senza_parole;
        }
        static OlderFile superata(Forma::ricerca_superata);
        return superata;
    }
};

bool building(Db& db) {
    DbLock lock(db);
    const Result<bool> text = db::indice_testo_in_corso(lock.conn(), kList);
    const Result<bool> pieces = db::indice_codici_in_corso(lock.conn(), kList);
    const Result<bool> keys = db::chiavi_codice_complete(lock.conn(), kList);
    const Result<bool> words = db::indice_parole_pronto(lock.conn(), kList);
    return !text || *text || !pieces || *pieces || !keys || !*keys || !words || !*words;
}

// The second client: cheap commands every 5 ms through the front, a page in code order and a
// search every few rounds, each one's longest time kept, until told to stop.
struct SecondClient {
    std::atomic<bool> stop{false};
    double attesa = 0, elenco = 0, ricerca = 0;
    std::string errore;
    std::thread thread;

    explicit SecondClient(const bench::Fronte& fronte) {
        thread = std::thread([this, &fronte] {
            try {
                bench::Fronte::Pagina pagina(fronte);
                for (int round = 0; !stop; ++round) {
                    const auto asked = Clock::now();
                    (void)pagina.call(round % 2 ? "lingua_ui" : "list_projects",
                                      round % 2 ? Json::object() : Json{{"includeArchived", true}});
                    attesa = std::max(attesa, ms_since(asked));
                    if (round % 10 == 5) {
                        const auto listed = Clock::now();
                        (void)pagina.call("list_voci", {{"prezzarioId", kList}, {"limit", 200}});
                        elenco = std::max(elenco, ms_since(listed));
                    }
                    if (round % 10 == 9) {
                        const auto searched = Clock::now();
                        (void)pagina.call("search_voci",
                                          {{"query", "R17.2"}, {"prezzarioId", kList}});
                        ricerca = std::max(ricerca, ms_since(searched));
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            } catch (const std::exception& e) {
                errore = e.what();
            }
        });
    }
    void finish() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    ~SecondClient() { finish(); }
};

// Waits until the lists' tables are built, then the tail in which what the work leaves behind
// runs: the second client goes on sending meanwhile.
void attendi_fine_lavori(Db& db) {
    while (building(db)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
constexpr auto kCoda = std::chrono::seconds(1);

// The second client's longest waits over the runs, and their counters: the longest wait of each
// run, their median (`attesa_mediana_ms`) and the longest of all, with the machine's load beside
// them (`carico`, over the last minute, at the end).
struct Attese {
    double attesa = 0, elenco = 0, ricerca = 0;
    std::vector<double> per_giro;

    // False, and the benchmark failed, when the second client's requests went unanswered.
    bool add(SecondClient& second, benchmark::State& state) {
        second.finish();
        if (!second.errore.empty()) {
            state.SkipWithError(second.errore.c_str());
            return false;
        }
        attesa = std::max(attesa, second.attesa);
        per_giro.push_back(second.attesa);
        elenco = std::max(elenco, second.elenco);
        ricerca = std::max(ricerca, second.ricerca);
        return true;
    }
    void report(benchmark::State& state) {
        state.counters["attesa_max_ms"] = attesa;
        if (!per_giro.empty()) {
            std::sort(per_giro.begin(), per_giro.end());
            const std::size_t m = per_giro.size() / 2;
            state.counters["attesa_mediana_ms"] =
                per_giro.size() % 2 ? per_giro[m] : (per_giro[m - 1] + per_giro[m]) / 2;
        }
        state.counters["attesa_obiettivo_ms"] = kAttesaObiettivoMs;
        state.counters["elenco_max_ms"] = elenco;
        state.counters["ricerca_max_ms"] = ricerca;
        double carico[1] = {0};
        if (getloadavg(carico, 1) == 1) state.counters["carico"] = carico[0];
    }
};

// Arguments: the older file's form (`Forma`); 1 for the machine half busy.
void BM_primo_avvio_file_vecchio_300000(benchmark::State& state) {
    const auto forma = static_cast<Forma>(state.range(0));
    OlderFile& older = OlderFile::get(forma);
    const bench::MezzaMacchina occupata(state.range(1) != 0);
    const char* etichette[] = {"con tabella delle parole", "senza tabella delle parole",
                               "tabella di ricerca superata"};
    state.SetLabel(std::string(etichette[state.range(0)]) +
                   (state.range(1) != 0 ? ", occupata" : ""));
    Attese attese;
    double primo = 0, costruzione = 0, ricerca = 0, elenco_primo = 0, copia = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::Folder run("primo-avvio-giro");
        fs::create_directories(run.path / "data");
        fs::copy_file(older.file, run.path / "data" / "tarvomelin.sqlite");
        state.ResumeTiming();
        {
            App app;
            app.paths.data_dir = run.path / "data";
            app.paths.documents_dir = run.path / "docs";
            app.paths.resource_dir = run.path / "res";
            const auto start = Clock::now();
            if (auto done = setup_app(app); !done) {
                state.SkipWithError(format_app_error(done.error()).c_str());
                break;
            }
            const bench::Fronte fronte(app);
            bench::Fronte::Pagina pagina(fronte);
            const Answer first = pagina.call("list_prezzari", Json::object());
            primo = std::max(primo, ms_since(start));
            if (!first.ok) {
                state.SkipWithError(first.body.c_str());
                break;
            }
            SecondClient second(fronte);
            // The page at start: the automatic copy (due: there is none), then the list opened;
            // the copy is asked on a connection of its own, as the browser sends requests side by
            // side.
            const auto copy_start = Clock::now();
            std::atomic<double> copy_ms{0};
            std::future<Answer> copied = std::async(std::launch::async, [&] {
                bench::Fronte::Pagina sua(fronte);
                Answer a = sua.call("copia_sicurezza_se_serve", Json::object());
                copy_ms = ms_since(copy_start);
                return a;
            });
            const auto listed = Clock::now();
            (void)pagina.call("list_voci", {{"prezzarioId", kList}, {"limit", 1000}});
            elenco_primo = std::max(elenco_primo, ms_since(listed));
            const auto cerca = Clock::now();
            (void)pagina.call("search_voci", {{"query", "R50.1"}, {"prezzarioId", kList}});
            ricerca = std::max(ricerca, ms_since(cerca));
            const Answer copy = copied.get();
            if (!copy.ok || copy.body == "null") {
                state.SkipWithError(("copia automatica non fatta: " + copy.body).c_str());
                break;
            }
            attendi_fine_lavori(*app.db);
            costruzione = std::max(costruzione, ms_since(start) / 1000);
            copia = std::max(copia, copy_ms.load() / 1000);
            std::this_thread::sleep_for(kCoda);
            if (!attese.add(second, state)) break;
        }
    }
    attese.report(state);
    state.counters["primo_ms"] = primo;
    state.counters["elenco_primo_ms"] = elenco_primo;
    state.counters["ricerca_ms"] = ricerca;
    state.counters["copia_s"] = copia;
    state.counters["costruzione_s"] = costruzione;
}
BENCHMARK(BM_primo_avvio_file_vecchio_300000)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(3, 1))
    ->UseRealTime();

// The texts the page's search panel sends as a user types, one after the other: words, a word
// typed in full, a code's start and a letter with a digit.
constexpr const char* kDigitati[] = {
    "pav",     "pavimento", "pavimento porc", "pavimento porcellanato",
    "gres 40", "01.A01",    "R17.2",          "m 2"};

// A safety copy holding the same list (its search tables left out, as copies leave them), restored
// through the front in a started program: from the restore's answer on, the page searches the
// list as its panel does while the user types (the texts of `kDigitati` in turn, each as the
// panel asks it, 110 ms after the previous answer) while the second client sends its commands,
// until the list's tables are built, in batches (`costruzione_s`, from the restore's answer), and
// a second more: the longest any of the second client's cheap commands waits (`attesa_max_ms`)
// must stay under 50 ms (`attesa_obiettivo_ms`), the page's searches beside them. The page's
// first search (`ricerca_primo_ms`), the longest of its searches (`ricerca_pagina_max_ms`) and
// their number (`ricerche_pagina`). The restore's own time beside them (`ripristino_s`), which
// holds every command as it always has. Argument: 1 for the machine half busy.
void BM_ripristino_poi_ricerca_300000(benchmark::State& state) {
    bench::Started s("ripristino-grande");
    {
        DbLock lock(*s.app.db);
        store_list(lock.conn());
        if (!db::build_indice_prezzario(lock.conn(), kList)) {
            state.SkipWithError("indice non costruito");
            return;
        }
    }
    const Answer copia = s.call("copia_sicurezza_in", Json{{"cartella", s.dir / "scelta"}});
    if (!copia.ok) {
        state.SkipWithError(copia.body.c_str());
        return;
    }
    const std::string file = Json::parse(copia.body)["file"].get<std::string>();
    const bench::Fronte fronte(s.app);
    bench::Fronte::Pagina pagina(fronte);
    const bench::MezzaMacchina occupata(state.range(0) != 0);
    if (state.range(0) != 0) state.SetLabel("occupata");
    Attese attese;
    double costruzione = 0, ricerca = 0, ricerca_max = 0, ripristino = 0;
    std::size_t ricerche = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const Answer restored = pagina.call("ripristina_copia_sicurezza", {{"percorso", file}});
        ripristino = std::max(ripristino, ms_since(start) / 1000);
        if (!restored.ok) {
            state.SkipWithError(restored.body.c_str());
            break;
        }
        const auto after = Clock::now();
        SecondClient second(fronte);
        // What the page asks at once after a restore: the copies listed again, and their folder.
        (void)pagina.call("elenco_copie_sicurezza", Json::object());
        (void)pagina.call("cartella_copie_sicurezza", Json::object());
        bool fallita = false;
        for (std::size_t giro = 0; !fallita && (giro == 0 || building(*s.app.db)); ++giro) {
            const auto cerca = Clock::now();
            const Answer found =
                pagina.call("search_voci", {{"query", kDigitati[giro % std::size(kDigitati)]},
                                            {"prezzarioIds", {kList}},
                                            {"mode", "all"},
                                            {"field", "both"},
                                            {"limit", 80}});
            const double ms = ms_since(cerca);
            if (!found.ok) {
                state.SkipWithError(found.body.c_str());
                fallita = true;
            }
            if (giro == 0) ricerca = std::max(ricerca, ms);
            ricerca_max = std::max(ricerca_max, ms);
            ++ricerche;
            std::this_thread::sleep_for(std::chrono::milliseconds(110));
        }
        if (fallita) break;
        attendi_fine_lavori(*s.app.db);
        costruzione = std::max(costruzione, ms_since(after) / 1000);
        std::this_thread::sleep_for(kCoda);
        if (!attese.add(second, state)) break;
    }
    attese.report(state);
    state.counters["ripristino_s"] = ripristino;
    state.counters["ricerca_primo_ms"] = ricerca;
    state.counters["ricerca_pagina_max_ms"] = ricerca_max;
    state.counters["ricerche_pagina"] = static_cast<double>(ricerche);
    state.counters["costruzione_s"] = costruzione;
}
BENCHMARK(BM_ripristino_poi_ricerca_300000)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(3, 1))
    ->UseRealTime();

}  // namespace

// As the program does before any thread starts: one heap for every thread (`limita_arene_heap`).
// Without it the pool's threads, started here before the front caps the heaps, would each keep a
// heap of their own, and what the heap's return of memory holds (the lock of the heap it walks)
// would hold none of the front's threads.
int main(int argc, char** argv) {
    limita_arene_heap();
    static constexpr bench::Obiettivo obiettivi[] = {
        bench::sotto("BM_primo_avvio_file_vecchio_300000", "primo_ms", 1000),
        bench::sotto_contatore("", "attesa_mediana_ms", "attesa_obiettivo_ms"),
        bench::sotto_contatore("", "attesa_max_ms", "attesa_obiettivo_ms"),
    };
    return bench::esegui(argc, argv, obiettivi);
}

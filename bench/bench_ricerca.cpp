// Price-list search on a real database file of 200,000 items in 10 lists of 20,000, every search
// table built. Targets: `search_voci` over one list and over all ten, for one word, two words,
// a phrase and the codes "A.01.002" and "0012", p50 under 5 ms and p99 under 20 ms (counters
// p50_ms and p99_ms); `indici_prezzari_ricostruisci` of the 200,000 items under 3 s; the
// start-up step of one 50,000-item list (the longest a command waits for it) under 1 s. And the
// shared 50,000-item list with descriptions as long as real ones, searched with a mix of words,
// a one-letter word, a phrase and codes: over the mix p50 under 5 ms and p99 under 20 ms, no
// query's median above 15 ms (counter `mediana_max_ms`). And fragments from the middle of codes
// ("R50", "05.001", "3.a.1") over a 50,000-item list whose codes they start none of: p50 under
// 5 ms and p99 under 20 ms; the same list without its table of code pieces shows, for
// comparison, the full read they cost without it. Fragments of 100, 1,000 and 100,000
// characters over that list: the same targets. And one word found in 50,000 of the 300,000
// items of a list, searched for the panel's first screen (80 hits) through the browser front
// while a second client lists the 200 rows of a bill: the search's p99 under 20 ms, and the
// row list's p99 beside it under 20 ms more than alone (counters `ricerca_p99_ms`,
// `righe_accanto_p99_ms`, `righe_sole_p99_ms`). The same for the two letters "la", the start of
// most words, whose prefix the index reads by merging the lists of every word it starts. And a
// letter and a digit ("h 2", "m 2", "a 1"), over lists of 50,000 and 300,000 items: p99 under
// 20 ms and the median within 2× bare FTS5 given the same terms, in the same run.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ipc/dispatch.h"
#include "app/front/http_front.h"
#include "app/setup.h"
#include "bench_support.h"
#include "db/db.h"
#include "db/index_upkeep.h"
#include "db/indice_prezzario.h"
#include "db/prezzari_store.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"
#include "listino_realistico.h"
#include "obiettivi.h"
#include "text/termini_ricerca.h"

namespace {

constexpr int kLists = 10;
const int kPerList = bench::taglia(20'000, 400);

// Words of price-list descriptions; an item takes a run of them, so each word is in a few
// percent of the items and a phrase of three in fewer.
constexpr const char* kWords[] = {
    "fornitura",  "posa",         "opera",
    "muratura",   "mattoni",      "pieni",
    "forati",     "malta",        "cemento",
    "calce",      "intonaco",     "civile",
    "rustico",    "scavo",        "sbancamento",
    "terreno",    "natura",       "consistenza",
    "trasporto",  "discarica",    "calcestruzzo",
    "armato",     "classe",       "resistenza",
    "acciaio",    "barre",        "tondino",
    "casseforme", "legno",        "pannelli",
    "isolante",   "polistirene",  "spessore",
    "massetto",   "sottofondo",   "pavimento",
    "gres",       "porcellanato", "rivestimento",
    "ceramica",   "tubazione",    "pvc",
    "pozzetto",   "chiusino",     "ghisa",
    "muro",       "contenimento", "drenaggio",
    "ghiaia",     "sabbia",       "tinteggiatura",
    "pittura",    "lavabile",     "serramento",
    "alluminio",  "vetrocamera",  "impermeabilizzazione",
    "guaina",     "bituminosa",   "demolizione",
    "rimozione",  "compreso",     "onere",
    "magistero",  "finito",       "regola",
    "arte",
};
constexpr int kWordCount = static_cast<int>(std::size(kWords));

struct Started : bench::Started {
    Started() : bench::Started("ricerca") {}
};

// Items of list `list`: letter codes (A.01.002.003) in even lists, number codes (00.12.03) in odd
// ones, as regional lists write them.
std::vector<VoceImportata> items(int list, int count, std::mt19937& rng) {
    std::uniform_int_distribution<int> word(0, kWordCount - 1), length(6, 14);
    std::vector<VoceImportata> out(static_cast<std::size_t>(count));
    char code[32];
    for (int i = 0; i < count; ++i) {
        VoceImportata& v = out[static_cast<std::size_t>(i)];
        if (list % 2 == 0)
            std::snprintf(code, sizeof code, "%c.%02d.%03d.%03d", 'A' + (i / 2000) % 26,
                          (i / 100) % 20 + 1, (i / 5) % 20 + 1, i % 5 + 1);
        else
            std::snprintf(code, sizeof code, "%02d.%02d.%02d", i / 1000, (i / 10) % 100, i % 10);
        v.codice = code;
        const int n = length(rng);
        int w = word(rng);
        for (int k = 0; k < n; ++k) {
            if (k > 0) v.descrizione += ' ';
            v.descrizione += kWords[w];
            // Mostly the next word of the vocabulary, sometimes a jump: recurring phrases.
            w = (rng() % 4 == 0) ? word(rng) : (w + 1) % kWordCount;
        }
        v.descrizione += " n. " + std::to_string(i);
        v.um = "m2";
        v.prezzo = 10.0 + i % 500;
        v.capitolo = "Capitolo " + std::to_string(i / 2000);
        v.incidenza_mdo = 30;
    }
    return out;
}

// The 200,000-item file, made once for all the benchmarks that read it.
struct Archive {
    Started s;
    std::vector<std::string> lists;

    Archive() {
        std::mt19937 rng(17);
        DbLock lock(*s.app.db);
        for (int l = 0; l < kLists; ++l) {
            auto stored = db::insert_prezzario(
                lock.conn(), {"Regione " + std::to_string(l), {}, {}, {}}, items(l, kPerList, rng));
            if (!stored) throw std::runtime_error("insert_prezzario failed");
            lists.push_back(stored->id);
        }
    }
    static Archive& get() {
        static Archive archive;
        return archive;
    }
};

// `list`: the list searched alone (letter codes in even lists, number codes in odd ones).
struct Query {
    const char* name;
    const char* text;
    const char* mode;
    int list;
};
constexpr Query kQueries[] = {
    {"word", "muratura", "all", 1},           {"two_words", "malta cemento", "all", 1},
    {"phrase", "malta cemento", "phrase", 1}, {"code", "A.01.002", "all", 0},
    {"code_zeros", "0012", "all", 1},
};

// The quantile `q` of per-call times in ms.
double percentile(std::vector<double>& ms, double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
}

// The highest of the queries' medians, from each query's per-call times in ms.
double mediana_peggiore(std::vector<std::vector<double>>& per_query) {
    double worst = 0;
    for (std::vector<double>& times : per_query) {
        if (times.empty()) continue;
        std::sort(times.begin(), times.end());
        worst = std::max(worst, times[times.size() / 2]);
    }
    return worst;
}

// Per-call times in ms, reported as the p50 and p99 counters.
void report_percentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

void BM_search_voci(benchmark::State& state) {
    Archive& a = Archive::get();
    const Query& q = kQueries[state.range(0)];
    const bool all = state.range(1) != 0;
    Json args = {{"query", q.text}, {"mode", q.mode}};
    if (all)
        args["prezzarioIds"] = a.lists;
    else
        args["prezzarioId"] = a.lists[static_cast<std::size_t>(q.list)];
    state.SetLabel(std::string(q.name) + (all ? " / 10 lists" : " / 1 list"));
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Answer answer = a.s.call("search_voci", args);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!answer.ok || answer.body == "[]") {
            state.SkipWithError(("no hits: " + answer.body).c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.body.data());
    }
    report_percentiles(state, ms);
}
BENCHMARK(BM_search_voci)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(200, 5));

struct QueryMix {
    const char* text;
    const char* mode;
};
constexpr QueryMix kMix[] = {
    {"scavo sezione", "all"},
    {"calcestruzzo classe", "all"},
    {"intonaco civile", "all"},
    {"pavimento gres porcellanato", "all"},
    {"scavo a sezione obbligata", "phrase"},
    {"scavo a sezione", "all"},
    {"A.01", "all"},
    {"C.12.003", "all"},
    {"D.07.021.b", "all"},
    {"0012", "all"},
};

void BM_search_voci_realistico_50000(benchmark::State& state) {
    Started s;
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Realistico", {}, {}, {}},
                                  bench::voci_realistiche(bench::taglia(50'000, 2'000)))
                 .value()
                 .id;
    }
    std::vector<std::vector<double>> per_query(std::size(kMix));
    std::vector<double> all;
    std::size_t turn = 0;
    for (auto _ : state) {
        const QueryMix& q = kMix[turn % std::size(kMix)];
        const Json args = {{"query", q.text}, {"mode", q.mode}, {"prezzarioId", id}};
        const auto start = std::chrono::steady_clock::now();
        Answer answer = s.call("search_voci", args);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!answer.ok) {
            state.SkipWithError(answer.body.c_str());
            break;
        }
        per_query[turn % std::size(kMix)].push_back(ms);
        all.push_back(ms);
        ++turn;
        benchmark::DoNotOptimize(answer.body.data());
    }
    state.counters["mediana_max_ms"] = mediana_peggiore(per_query);
    report_percentiles(state, all);
}
BENCHMARK(BM_search_voci_realistico_50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(500, 10));

// Codes of three styles regional lists use, none starting with a searched fragment:
// 07.A12.R50.123, 3.01.3.a.1., C.12.005.001.
std::string codice_frammenti(int i) {
    const int j = i / 3;
    char code[40];
    switch (i % 3) {
        case 0:
            std::snprintf(code, sizeof code, "%02d.A%02d.%c%02d.%03d", j % 25 + 1,
                          (j / 25) % 20 + 1, "RST"[j % 3], (j / 7) % 60 + 1, j % 1000);
            break;
        case 1:
            std::snprintf(code, sizeof code, "%d.%02d.%d.%c.%d.", j % 9 + 1, (j / 9) % 30 + 1,
                          (j / 270) % 9 + 1, 'a' + j % 5, (j / 5) % 7 + 1);
            break;
        default:
            std::snprintf(code, sizeof code, "%c.%02d.%03d.%03d", 'A' + j % 20, j % 30 + 1,
                          (j / 30) % 40 + 1, j % 50 + 1);
            break;
    }
    return code;
}

constexpr const char* kFrammenti[] = {"R50", "05.001", "3.a.1", "A12.S0", "2.a.4"};

// Argument: 1 with the table of code pieces, 0 without it (the full read it spares).
void BM_search_voci_frammenti_50000(benchmark::State& state) {
    Started s;
    // Whole also when small: the fragments searched are in codes of the whole list only.
    std::vector<VoceImportata> voci = bench::voci_realistiche(50'000);
    for (std::size_t i = 0; i < voci.size(); ++i)
        voci[i].codice = codice_frammenti(static_cast<int>(i));
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Frammenti", {}, {}, {}}, voci).value().id;
        if (state.range(0) == 0)
            (void)db::exec(lock.conn(), "DROP TABLE " + db::nome_indice_codici(id).value());
    }
    state.SetLabel(state.range(0) != 0 ? "pieces" : "full read");
    std::vector<double> all;
    std::size_t turn = 0;
    for (auto _ : state) {
        const char* text = kFrammenti[turn++ % std::size(kFrammenti)];
        const Json args = {{"query", text}, {"prezzarioId", id}};
        const auto start = std::chrono::steady_clock::now();
        Answer answer = s.call("search_voci", args);
        all.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!answer.ok || answer.body == "[]") {
            state.SkipWithError((std::string("no hits for ") + text + ": " + answer.body).c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.body.data());
    }
    report_percentiles(state, all);
}
BENCHMARK(BM_search_voci_frammenti_50000)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(500, 10));

// Fragments of 100, 1,000 and 100,000 characters over the same 50,000-item list: digits alone,
// a code's pieces repeated ("3.a.1" and its separators), and letters; none is in a code. Each
// must answer within the search's targets (p50 under 5 ms, p99 under 20 ms): a fragment longer
// than every code finds no code at once, and the words are looked for in its start.
void BM_search_voci_frammenti_lunghi_50000(benchmark::State& state) {
    Started s;
    std::vector<VoceImportata> voci = bench::voci_realistiche(bench::taglia(50'000, 2'000));
    for (std::size_t i = 0; i < voci.size(); ++i)
        voci[i].codice = codice_frammenti(static_cast<int>(i));
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Lunghi", {}, {}, {}}, voci).value().id;
    }
    const auto length = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> texts;
    for (const std::string_view piece : {"1", "3.a.1", "R", "0"}) {
        std::string text;
        while (text.size() < length) text += piece;
        text.resize(length);
        texts.push_back(text);
    }
    state.SetLabel(std::to_string(length) + " characters");
    std::vector<double> all;
    std::size_t turn = 0;
    for (auto _ : state) {
        const Json args = {{"query", texts[turn++ % texts.size()]}, {"prezzarioId", id}};
        const auto start = std::chrono::steady_clock::now();
        Answer answer = s.call("search_voci", args);
        all.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!answer.ok) {
            state.SkipWithError(answer.body.substr(0, 200).c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.body.data());
    }
    report_percentiles(state, all);
}
BENCHMARK(BM_search_voci_frammenti_lunghi_50000)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(bench::taglia(100'000, 1'000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(200, 5));

// Codes of a list with a small vocabulary of pieces, 300,000 items: half as "A.01.003.a.2"
// (25 letters, 16, 25, 5 letters, 6), half as "3.a.13.a.1" (9, 5 letters, 20, 5 letters, 9 and a
// count), so that each piece stands in thousands of codes and a typed piece's prefix stands for
// several of them. Descriptions as long as real ones.
std::vector<VoceImportata> voci_pezzi_comuni(int count) {
    std::vector<VoceImportata> voci = bench::voci_realistiche(bench::kVociRealistiche);
    std::vector<VoceImportata> tutte;
    tutte.reserve(static_cast<std::size_t>(count));
    char code[48];
    for (int i = 0; i < count; ++i) {
        VoceImportata v = voci[static_cast<std::size_t>(i) % voci.size()];
        const int j = i / 2;
        if (i % 2 == 0)
            std::snprintf(code, sizeof code, "%c.%02d.%03d.%c.%d", 'A' + j % 25, (j / 25) % 16 + 1,
                          (j / 400) % 25 + 1, 'a' + (j / 10'000) % 5, j / 50'000 + 1);
        else
            std::snprintf(code, sizeof code, "%d.%c.%d.%c.%d.%d", j % 9 + 1, 'a' + (j / 9) % 5,
                          (j / 45) % 20 + 1, 'a' + (j / 900) % 5, (j / 4'500) % 9 + 1,
                          j / 40'500 + 1);
        v.codice = code;
        tutte.push_back(std::move(v));
    }
    return tutte;
}

// Full codes, code starts and long fragments from the middle of codes, of several pieces each.
constexpr const char* kCodiciInteri[] = {
    "A.01.003.a", "C.12.003", "D.07.021.b.3", "3.a.13.a.1", "7.c.2.e.4.1",
    "13.a.1",     "01.003.a", "a.13.a",       "3.a.13",     "B.16.025.e.1",
    "9.e.20.e.9", "a.1",      "12.0",         "05.001.a.1", "2.b",
};

// Argument 0: the search (`search_voci`); 1: bare FTS5 given the same terms as the search's
// full-text query (`"A"* "01"* "003"* "a"*`), its items read by rank up to the same limit, in the
// same run. Over the queries: p50, p99 (the search's target: p99 under 20 ms and within 2× of
// bare FTS5's) and the worst query's median.
void BM_search_voci_codici_interi_300000(benchmark::State& state) {
    static const int count = bench::taglia(300'000, 6'000);
    static Started s;
    static const std::string id = [] {
        DbLock lock(*s.app.db);
        return db::insert_prezzario(lock.conn(), {"Pezzi comuni", {}, {}, {}},
                                    voci_pezzi_comuni(count))
            .value()
            .id;
    }();
    const bool bare = state.range(0) != 0;
    state.SetLabel(bare ? "bare FTS5" : "search_voci");
    const std::string table = db::nome_indice_prezzario(id).value();
    std::vector<std::vector<double>> per_query(std::size(kCodiciInteri));
    std::vector<double> all;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t k = turn++ % std::size(kCodiciInteri);
        const char* text = kCodiciInteri[k];
        const auto start = std::chrono::steady_clock::now();
        bool found = false;
        if (bare) {
            DbLock lock(*s.app.db);
            auto stmt = db::Statement::prepare(
                lock.conn(), "SELECT v.* FROM " + table +
                                 " JOIN voci_prezzo v ON v.rowid = " + table + ".rowid WHERE " +
                                 table + " MATCH ?1 ORDER BY rank LIMIT 50");
            if (!stmt) {
                state.SkipWithError("bare statement");
                break;
            }
            stmt->bind(1, build_fts_query(text, SearchMode::All, SearchField::Both));
            while (true) {
                auto row = stmt->step();
                if (!row || !*row) break;
                found = true;
            }
        } else {
            const Answer answer = s.call("search_voci", {{"query", text}, {"prezzarioId", id}});
            if (!answer.ok) {
                state.SkipWithError(answer.body.substr(0, 200).c_str());
                break;
            }
            found = answer.body != "[]";
            benchmark::DoNotOptimize(answer.body.data());
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // The small list holds only some of the codes.
        if (!found && !bench::ridotto()) {
            state.SkipWithError((std::string("no hits for ") + text).c_str());
            break;
        }
        per_query[k].push_back(ms);
        all.push_back(ms);
    }
    state.counters["mediana_max_ms"] = mediana_peggiore(per_query);
    state.counters["obiettivo_p99_ms"] = 20;
    report_percentiles(state, all);
}
BENCHMARK(BM_search_voci_codici_interi_300000)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(600, 30));

// The shared list `count / 50,000` times over (at least once), each copy's codes after its own
// number ("1.A.01.001.a").
std::vector<VoceImportata> voci_ripetute(int count) {
    const std::vector<VoceImportata> voci =
        bench::voci_realistiche(std::min(count, bench::kVociRealistiche));
    std::vector<VoceImportata> tutte;
    tutte.reserve(static_cast<std::size_t>(count));
    for (int giro = 0; static_cast<int>(tutte.size()) < count; ++giro)
        for (std::size_t i = 0; i < voci.size() && static_cast<int>(tutte.size()) < count; ++i) {
            VoceImportata v = voci[i];
            v.codice = std::to_string(giro) + "." + v.codice.value_or("");
            tutte.push_back(std::move(v));
        }
    return tutte;
}

// A letter and a digit, as units are typed ("h 2", "m 2") and as codes hold them ("a 1").
constexpr const char* kBrevi[] = {"h 2", "m 2", "a 1"};

// The short searches over a list of `range(0)` items, the search and bare FTS5 given the same
// terms as its full-text query (its items read by rank up to the same limit) taking turns in the
// same run. Counters: the search's p50 and p99 (target: p99 under 20 ms), bare FTS5's
// (`fts5_p50_ms`, `fts5_p99_ms`) and the one over the other (`su_fts5`, of the medians: at most
// 2).
void BM_search_voci_brevi(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Started s;
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Brevi", {}, {}, {}}, voci_ripetute(count))
                 .value()
                 .id;
    }
    const std::string table = db::nome_indice_prezzario(id).value();
    std::vector<double> ricerca, nudo;
    std::size_t turn = 0;
    const auto ms_da = [](auto start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    for (auto _ : state) {
        const char* text = kBrevi[turn % std::size(kBrevi)];
        const auto cerca = [&] {
            const auto start = std::chrono::steady_clock::now();
            const Answer answer = s.call("search_voci", {{"query", text}, {"prezzarioId", id}});
            ricerca.push_back(ms_da(start));
            if (!answer.ok) state.SkipWithError(answer.body.substr(0, 200).c_str());
            benchmark::DoNotOptimize(answer.body.data());
        };
        const auto fts5 = [&] {
            const auto start = std::chrono::steady_clock::now();
            DbLock lock(*s.app.db);
            auto stmt = db::Statement::prepare(
                lock.conn(), "SELECT v.* FROM " + table +
                                 " JOIN voci_prezzo v ON v.rowid = " + table + ".rowid WHERE " +
                                 table + " MATCH ?1 ORDER BY rank LIMIT 50");
            if (!stmt) {
                state.SkipWithError("bare statement");
                return;
            }
            stmt->bind(1, build_fts_query(text, SearchMode::All, SearchField::Both));
            while (true) {
                auto row = stmt->step();
                if (!row || !*row) break;
            }
            nudo.push_back(ms_da(start));
        };
        bench::a_turno(turn, cerca, fts5);
        ++turn;
    }
    state.counters["fts5_p50_ms"] = percentile(nudo, 0.50);
    state.counters["fts5_p99_ms"] = percentile(nudo, 0.99);
    const double nudo_p50 = state.counters["fts5_p50_ms"];
    report_percentiles(state, ricerca);
    if (nudo_p50 > 0) state.counters["su_fts5"] = percentile(ricerca, 0.50) / nudo_p50;
}
BENCHMARK(BM_search_voci_brevi)
    ->Arg(bench::taglia(50'000, 2'000))
    ->Arg(bench::taglia(300'000, 6'000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(600, 12));

// The shared list six times over, 300,000 items with codes of their own; in the second sixth
// every description holds "laterizio" (some twice, at varying places), so that the word is in
// 50,000 items of descriptions as long as real ones.
std::vector<VoceImportata> voci_laterizio_300000() {
    const std::vector<VoceImportata> voci = bench::voci_realistiche(bench::taglia(50'000, 1'000));
    std::vector<VoceImportata> tutte;
    tutte.reserve(6 * voci.size());
    for (int giro = 0; giro < 6; ++giro)
        for (std::size_t i = 0; i < voci.size(); ++i) {
            VoceImportata v = voci[i];
            v.codice = std::to_string(giro) + "." + v.codice.value_or("");
            if (giro == 1) {
                const std::size_t at = v.descrizione.find(' ', (i * 37) % v.descrizione.size());
                v.descrizione.insert(at == std::string::npos ? v.descrizione.size() : at,
                                     " in laterizio");
                if (i % 7 == 0) v.descrizione += ", con blocchi di laterizio forato";
            }
            tutte.push_back(std::move(v));
        }
    return tutte;
}

// Milliseconds of one POST of `command` with `body` on `client`; negative when it failed.
double ipc_ms(httplib::Client& client, const char* command, const std::string& body) {
    static const httplib::Headers headers = {{"X-Tarvomelin-Token", "bench-token"}};
    const auto start = std::chrono::steady_clock::now();
    auto res = client.Post(std::string("/ipc/") + command, headers, body, "application/json");
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!res || res->status != 200 || !res->body.starts_with("{\"ok\":")) return -1;
    return ms;
}

// The item search panel's first screen of a word in 50,000 items, as the page asks it, and a
// second client's `list_righe` of a 200-row bill through the same front meanwhile, each call of
// which starts at a random moment of the searches.
void BM_search_voci_parola_comune_300000(benchmark::State& state) {
    Started s;
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Grande", {}, {}, {}}, voci_laterizio_300000())
                 .value()
                 .id;
        (void)db::exec(
            lock.conn(),
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, capitolo, sicurezza, incidenza_mdo, iva, posizione) "
            "SELECT 'r' || i, 'c', 'A.' || i, 'Muratura in blocchi di laterizio, riga ' || i, "
            "'m3', 1.5, 17.35, 'Capitolo ' || (i / 20), 0, 12.5, 22, i FROM n");
    }
    auto front = start_http_front(s.app, {0, "bench-token", false, {}});
    if (!front) {
        state.SkipWithError("cannot start the browser front");
        return;
    }
    const int port = http_front_port(**front);
    const char* parola = state.range(0) == 0 ? "laterizio" : "la";
    state.SetLabel(parola);
    const std::string cerca = Json{{"query", parola}, {"prezzarioIds", {id}}, {"limit", 80}}.dump();
    const std::string righe = R"({"computoId":"c"})";

    httplib::Client pagina("127.0.0.1", port);
    pagina.set_keep_alive(true);
    pagina.set_tcp_nodelay(true);
    // The first calls after a large store pay for giving its memory back.
    for (int i = 0; i < 20; ++i) (void)ipc_ms(pagina, "list_righe", righe);
    std::vector<double> sole;
    for (int i = 0; i < 200; ++i) sole.push_back(ipc_ms(pagina, "list_righe", righe));

    std::atomic<bool> fine{false};
    std::vector<double> accanto;
    std::thread secondo([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> pausa_us(0, 20'000);
        while (!fine.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(pausa_us(rng)));
            accanto.push_back(ipc_ms(client, "list_righe", righe));
        }
    });
    std::vector<double> ricerche;
    for (auto _ : state) {
        const double ms = ipc_ms(pagina, "search_voci", cerca);
        if (ms < 0) {
            state.SkipWithError("search_voci failed");
            break;
        }
        ricerche.push_back(ms);
    }
    fine = true;
    secondo.join();
    if (std::any_of(accanto.begin(), accanto.end(), [](double ms) { return ms < 0; }) ||
        std::any_of(sole.begin(), sole.end(), [](double ms) { return ms < 0; }))
        state.SkipWithError("list_righe failed");
    state.counters["ricerca_p50_ms"] = percentile(ricerche, 0.50);
    state.counters["ricerca_p99_ms"] = percentile(ricerche, 0.99);
    state.counters["righe_sole_p50_ms"] = percentile(sole, 0.50);
    state.counters["righe_sole_p99_ms"] = percentile(sole, 0.99);
    state.counters["righe_sole_max_ms"] = percentile(sole, 1.0);
    state.counters["righe_accanto_p50_ms"] = percentile(accanto, 0.50);
    state.counters["righe_accanto_p99_ms"] = percentile(accanto, 0.99);
    state.counters["righe_accanto_n"] = static_cast<double>(accanto.size());
    state.counters["righe_accanto_oltre_ms"] =
        state.counters["righe_accanto_p99_ms"] - state.counters["righe_sole_p99_ms"];
    state.counters["obiettivo_ms"] = 20;
}
BENCHMARK(BM_search_voci_parola_comune_300000)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(300, 10))
    ->UseRealTime();

void BM_indici_prezzari_ricostruisci_200000(benchmark::State& state) {
    Archive& a = Archive::get();
    for (auto _ : state) {
        Answer answer = a.s.call("indici_prezzari_ricostruisci", Json::object());
        if (!answer.ok) {
            state.SkipWithError(answer.body.c_str());
            break;
        }
    }
}
BENCHMARK(BM_indici_prezzari_ricostruisci_200000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_upkeep_step_50000(benchmark::State& state) {
    Started s;
    std::mt19937 rng(5);
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Grande", {}, {}, {}},
                                  items(0, bench::taglia(50'000, 1'000), rng))
                 .value()
                 .id;
    }
    std::string table = "pfts_" + id;
    std::erase(table, '-');
    for (auto _ : state) {
        state.PauseTiming();
        {
            DbLock lock(*s.app.db);
            (void)db::exec(lock.conn(), "DROP TABLE " + table);
        }
        state.ResumeTiming();
        // What a command waits for at most: one hold of the lock for one list.
        DbLock lock(*s.app.db);
        db::upkeep_price_list_index(lock.conn(), id);
    }
}
BENCHMARK(BM_upkeep_step_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_search_voci", "p50_ms", 5),
                      bench::sotto("BM_search_voci", "p99_ms", 20),
                      bench::sotto("BM_search_voci_realistico_50000", "p50_ms", 5),
                      bench::sotto("BM_search_voci_realistico_50000", "p99_ms", 20),
                      bench::sotto("BM_search_voci_realistico_50000", "mediana_max_ms", 15),
                      bench::sotto("BM_search_voci_frammenti_50000/1", "p50_ms", 5),
                      bench::sotto("BM_search_voci_frammenti_50000/1", "p99_ms", 20),
                      bench::sotto("BM_search_voci_frammenti_lunghi_50000", "p50_ms", 5),
                      bench::sotto("BM_search_voci_frammenti_lunghi_50000", "p99_ms", 20),
                      bench::sotto("BM_search_voci_codici_interi_300000/0", "p99_ms", 20),
                      bench::sotto("BM_search_voci_brevi", "p99_ms", 20),
                      bench::sotto("BM_search_voci_brevi", "su_fts5", 2),
                      bench::rapporto_sotto("BM_search_voci_codici_interi_300000/0",
                                            "BM_search_voci_codici_interi_300000/1", "p99_ms", 2),
                      bench::sotto("BM_search_voci_parola_comune_300000", "ricerca_p99_ms", 20),
                      bench::sotto("BM_search_voci_parola_comune_300000", "righe_accanto_oltre_ms",
                                   20),
                      bench::sotto("BM_indici_prezzari_ricostruisci_200000", bench::kTempoMs, 3000),
                      bench::sotto("BM_upkeep_step_50000", bench::kTempoMs, 1000));

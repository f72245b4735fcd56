// The price-list catalogue on a real database file: installing a downloaded package of the
// shared 50,000-item list, descriptions as long as real ones (inflate, read, store, index;
// target at most 1.5 × storing and indexing the same items, counter `rapporto`), and the
// catalogue's view of 300 editions against 100 installed lists (under 10 ms).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "app/setup.h"
#include "bench_support.h"
#include "core/json.h"
#include "db/catalogo_prezzari.h"
#include "db/db.h"
#include "db/installa_prezzario.h"
#include "db/prezzari_store.h"
#include "foglio/pacchetto_prezzario.h"
#include "ipc/app.h"
#include "listino_realistico.h"
#include "obiettivi.h"

namespace {

// Times two operations on the price-list catalogue. For the installation, a package is built and
// zipped in memory, then each iteration reads it, stores it and deletes it again, and the time is
// set against a reference measured beforehand on the same database. For the view, 100 installed
// lists are inserted by SQL and a catalogue text naming the same lists is turned into the view on
// each iteration, under the database lock.
struct Started : bench::Started {
    Started() : bench::Started("catalogo") {}
};

std::string zip_of(const std::string& content) {
    return bench::zip_in_memoria("prezzario.json", content);
}

void BM_installa_pacchetto_50000(benchmark::State& state) {
    const std::vector<VoceImportata> items = bench::voci_realistiche();
    Json voci = Json::array();
    // Code, unit and chapter are optional fields dereferenced without a check, so
    // `voci_realistiche` must fill them for each item.
    for (const VoceImportata& v : items)
        voci.push_back({{"codice", *v.codice},
                        {"descrizione", v.descrizione},
                        {"um", *v.um},
                        {"prezzo", v.prezzo},
                        {"capitolo", *v.capitolo},
                        {"incidenzaMdo", v.incidenza_mdo}});
    Json p = {{"formato", 1},
              {"listinoId", "LAZ"},
              {"edizione", "2026"},
              {"revisione", 1},
              {"meta", {{"nome", "Lazio 2026"}}},
              {"voci", voci}};
    // Serialising and zipping happen once, before the loop, so only the reading side of the
    // package is timed.
    const std::string zip = zip_of(p.dump());
    Started s;
    // Measured before the loop, while the database holds no installed package.
    const double riferimento = bench::secondi_riferimento(s, items);
    // The total and `runs` grow together and only after a complete installation, so a run that
    // fails halfway does not enter the ratio.
    double secondi = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto pacchetto = read_pacchetto_prezzario(zip);
        if (!pacchetto) {
            state.SkipWithError("package refused");
            break;
        }
        // Held until the iteration ends, so it covers the deletion too. The wait for the lock
        // falls inside the measured time.
        DbLock lock(*s.app.db);
        auto installed = db::installa_prezzario(
            lock.conn(), {pacchetto->listino_id, pacchetto->edizione, pacchetto->revisione, false},
            pacchetto->meta, pacchetto->voci);
        if (!installed) {
            state.SkipWithError("installation failed");
            break;
        }
        // Read before the deletion, which must not count as installation time. This clock feeds
        // the ratio; the benchmark's own timer is paused separately below.
        secondi += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        // Each run installs an edition the catalogue does not hold, as the other imports each
        // store a new list: replacing an installed revision also deletes its items.
        state.PauseTiming();
        (void)db::delete_prezzario_completo(lock.conn(), installed->id);
        state.ResumeTiming();
    }
    bench::riporta_rapporto(state, secondi, runs, riferimento, items);
}
// Few fixed iterations, because each one stores and deletes 50,000 items.
BENCHMARK(BM_installa_pacchetto_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_catalogo_vista_300(benchmark::State& state) {
    Started s;
    Json listini = Json::array();
    {
        DbLock lock(*s.app.db);
        // List 7 is stored as "pL7" with `listino_id` "L7", the same id the catalogue text gives
        // it below. Each list is installed in edition 2025, revision 1.
        for (int l = 0; l < 100; ++l) {
            std::string id = "L" + std::to_string(l);
            std::string sql =
                "INSERT INTO prezzari(id, nome, created_at, listino_id, edizione, "
                "revisione, valido_fino) VALUES ('p" +
                id + "', 'x', 't', '" + id + "', '2025', 1, '2026-12-31')";
            sqlite3_exec(lock.conn(), sql.c_str(), nullptr, nullptr, nullptr);
        }
    }
    // Three editions for each of 100 lists make the 300: one before the installed 2025, that one,
    // and one after.
    for (int l = 0; l < 100; ++l) {
        Json edizioni = Json::array();
        for (const char* e : {"2024", "2025", "2026"})
            edizioni.push_back({{"edizione", e},
                                {"file", "https://x/" + std::to_string(l) + e},
                                {"valido_fino", "2026-06-30"},
                                {"proroga_atto", "DGR 1"}});
        listini.push_back({{"id", "L" + std::to_string(l)},
                           {"nome", "Prezzario " + std::to_string(l)},
                           {"edizioni", edizioni}});
    }
    const std::string text = Json{{"schema", 1}, {"listini", listini}}.dump();
    for (auto _ : state) {
        // Taken anew in each iteration, so its cost is part of the measured time.
        DbLock lock(*s.app.db);
        auto view = build_catalogo_vista(lock.conn(), text, true, std::nullopt);
        if (!view) state.SkipWithError("view failed");
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_catalogo_vista_300)->Unit(benchmark::kMillisecond);

}  // namespace

// The first limit applies to the counter `rapporto`, a ratio without unit; the second is in
// milliseconds.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_installa_pacchetto_50000", "rapporto", 1.5),
                      bench::sotto("BM_catalogo_vista_300", bench::kTempoMs, 10));

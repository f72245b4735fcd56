// A safety copy of 50 projects (each with a bill of 40 rows) and one own price list of 200,000
// items, its content files in place (target < 3 s), and restoring it, the protective copy of the
// current state included (target < 5 s).
//
// Then restoring the copy of an archive with a 10,000-row bill and 50,000 own price-list items
// beside its peer, a plain loader of the same archive: it reads the file whole, parses it into
// one JSON document and inserts the same rows into an empty database of the program's schema
// (indexes and triggers included) in one transaction, then runs `PRAGMA integrity_check`. The
// restore does that work and more: it checks every value against its column before it writes,
// writes the protective copy of the current state and deletes that state. Target: the restore,
// protective copy included, at most 1.0 times the peer in CPU time (counter "rapporto", from
// "ripristino_s" and "pari_s", the best of each over the iterations, every thread of the process
// counted). The same in wall time is shown beside it ("rapporto_muro"): on a machine shared with
// other work it moves with the disk, since only the restore syncs a file (its protective copy).
// Measured with callgrind, which counts instructions whatever the load (the inclusive costs of
// `restore_safety_copy` and of `carica_e_verifica`, three iterations each): 19.8 against 20.9
// billion instructions, 0.95.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archivio/safety_copy.h"
#include "backup/table_rows.h"
#include "bench_support.h"
#include "db/connection.h"
#include "db/db.h"
#include "db/indice_prezzario.h"
#include "db/migrations.h"
#include "db/ordine_codici.h"
#include "db/rows.h"
#include "db/schema.h"
#include "obiettivi.h"

namespace {

// The sizes, small when the suite tries the benchmark once.
const int kVoci = bench::taglia(200'000, 2'000);
const int kRighePari = bench::taglia(10'000, 100);
const int kVociPari = bench::taglia(50'000, 500);

struct Archivio : bench::Started {
    std::string file;

    Archivio() : bench::Started("copie") {
        {
            DbLock lock(*app.db);
            (void)db::exec(
                lock.conn(),
                std::string("BEGIN;") +
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
                    "INSERT INTO projects (id, name, created_at, updated_at) SELECT 'p' || i, "
                    "'Progetto ' || i, 'x', 'x' FROM n;"
                    "INSERT INTO computi (id, project_id, titolo) SELECT 'c' || id, id, 'Lavori' "
                    "FROM projects;"
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                    "INSERT INTO righe_computo (id, computo_id, descrizione, posizione) SELECT "
                    "c.id || '-' || n.i, c.id, 'Scavo di sbancamento ' || n.i, n.i FROM computi c, "
                    "n;"
                    "INSERT INTO prezzari (id, nome, created_at, editable) VALUES "
                    "('mio', 'Prezzario utente grande', 'x', 1);"
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(kVoci - 1) +
                    ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, "
                    "prezzo) SELECT 'v' || i, 'mio', 'A.' || i, 'Fornitura e posa in opera di "
                    "materiale da costruzione, voce ' || i, 'm2', 10.5 + i % 100 FROM n;"
                    "COMMIT;");
        }
        const Answer copia = call("copia_sicurezza_in", Json{{"cartella", dir / "scelta"}});
        if (!copia.ok) throw std::runtime_error("copia: " + copia.body);
        file = Json::parse(copia.body)["file"].get<std::string>();
    }
};

void BM_RipristinoCopia(benchmark::State& state) {
    Archivio archivio;
    for (auto _ : state) {
        const Answer a =
            archivio.call("ripristina_copia_sicurezza", Json{{"percorso", archivio.file}});
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
    }
}

void BM_CopiaSicurezza(benchmark::State& state) {
    Archivio archivio;
    for (auto _ : state) {
        const Answer a =
            archivio.call("copia_sicurezza_in", Json{{"cartella", archivio.dir / "scelta"}});
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
    }
}

// The archive of the comparison: one project with a 10,000-row bill, one own list of 50,000
// items, the list's search table built.
struct ArchivioPari : bench::Started {
    ArchivioPari() : bench::Started("copie-pari") {
        DbLock lock(*app.db);
        (void)db::exec(
            lock.conn(),
            std::string("BEGIN;") +
                "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'Scuola', "
                "'x', "
                "'x');"
                "INSERT INTO computi (id, project_id, titolo) VALUES ('c', 'p', 'Lavori');"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kRighePari - 1) +
                ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                "prezzo_unitario, capitolo, posizione) SELECT 'r' || i, 'c', 'A.01.' || i, "
                "'Scavo di sbancamento eseguito con mezzi meccanici, compreso il carico sugli "
                "automezzi, voce ' || i, 'm3', 1.5 + i % 40, 12.34 + i % 7, 'Capitolo ' || (i / "
                "500), "
                "i FROM n;"
                "INSERT INTO prezzari (id, nome, created_at, editable) VALUES "
                "('mio', 'Prezzario utente', 'x', 1);"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kVociPari - 1) +
                ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo) "
                "SELECT "
                "'v' || i, 'mio', 'A.' || i, 'Fornitura e posa in opera di materiale da "
                "costruzione, voce ' || i, 'm2', 10.5 + i % 100 FROM n;"
                "COMMIT;");
        // The user's list has been searched: its search table is part of the archive's state.
        if (!db::build_indice_prezzario(lock.conn(), "mio"))
            throw std::runtime_error("indice del prezzario");
    }
};

// An empty database of the program's own schema, as its start makes it, without the user's
// list the start adds: every table, index and trigger of a restored archive.
db::Connection vuoto_con_schema(const std::filesystem::path& file) {
    Result<db::Connection> conn = db::open_database(file);
    if (!conn || !db::register_sql_functions(conn->get()) || !db::run_schema_script(conn->get()))
        throw std::runtime_error("schema del pari");
    db::run_migrations(conn->get());
    db::run_codice_norm_upkeep(conn->get());
    db::run_ordine_codici_upkeep(conn->get());
    db::run_analisi_fts_upkeep(conn->get());
    return std::move(*conn);
}

void esegui(sqlite3* conn, const char* sql) {
    if (sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(conn));
}

// One JSON value bound as it stands: numbers, texts (not copied: the document outlives the
// run), null; the rest (true and false, an object {"__b64__": …}) as the program converts them.
void lega(sqlite3_stmt* insert, int index, const Json& value) {
    using T = Json::value_t;
    switch (value.type()) {
        case T::null:
            sqlite3_bind_null(insert, index);
            return;
        case T::number_integer:
        case T::number_unsigned:
            sqlite3_bind_int64(insert, index, value.get<std::int64_t>());
            return;
        case T::number_float:
            sqlite3_bind_double(insert, index, value.get<double>());
            return;
        case T::string: {
            const std::string& text = value.get_ref<const std::string&>();
            sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_STATIC);
            return;
        }
        default:
            (void)bind_sql_value(insert, index, json_to_sql_value(value));
    }
}

// The peer: a plain loader of the same archive. The file read whole and parsed into one JSON
// document; into the empty database `conn`, in one transaction, the rows of each table in the
// order a restore takes them (parents first, as the foreign keys ask), one prepared INSERT per
// table and set of members; then `PRAGMA integrity_check`.
void carica_e_verifica(sqlite3* conn, const std::string& archivio) {
    std::ifstream in(archivio, std::ios::binary);
    const std::string testo((std::istreambuf_iterator<char>(in)), {});
    const Json documento = Json::parse(testo);
    const Json& tabelle = documento.at("tabelle");
    esegui(conn, "BEGIN");
    for (const SafetyCopyTable& tabella : kSafetyCopyTables) {
        const auto righe = tabelle.find(std::string(tabella.name));
        if (righe == tabelle.end()) continue;
        std::string colonne;
        sqlite3_stmt* insert = nullptr;
        for (const Json& riga : *righe) {
            std::string queste;
            for (const auto& [nome, _] : riga.items()) queste += nome + ',';
            if (queste != colonne || !insert) {
                sqlite3_finalize(insert);
                colonne = queste;
                std::vector<std::string_view> nomi;
                for (const auto& [nome, _] : riga.items()) nomi.push_back(nome);
                const std::string sql = insert_row_sql(tabella.name, nomi);
                if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
                    throw std::runtime_error(sqlite3_errmsg(conn));
            }
            int i = 0;
            for (const auto& [_, valore] : riga.items()) lega(insert, ++i, valore);
            const int rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE) {
                sqlite3_finalize(insert);
                throw std::runtime_error(sqlite3_errmsg(conn));
            }
        }
        sqlite3_finalize(insert);
    }
    esegui(conn, "COMMIT");
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(conn, "PRAGMA integrity_check", -1, &check, nullptr);
    const bool ok =
        sqlite3_step(check) == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!ok) throw std::runtime_error("integrity_check");
}

// The rows a table holds, to see that the peer loaded what the restore restored.
std::int64_t righe_in(sqlite3* conn, const char* tabella) {
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(conn, (std::string("SELECT COUNT(*) FROM ") + tabella).c_str(), -1, &count,
                       nullptr);
    const std::int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    return n;
}

// The CPU time of the whole process, every thread included (the restore runs on the pool's).
double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best CPU time and the best wall time over the iterations.
struct Tempi {
    double cpu = 1e9;
    double muro = 1e9;
    void conta(double c, double m) {
        cpu = std::min(cpu, c);
        muro = std::min(muro, m);
    }
};

void BM_RipristinoControPari(benchmark::State& state) {
    ArchivioPari archivio;
    const Answer copia =
        archivio.call("copia_sicurezza_in", Json{{"cartella", archivio.dir / "scelta"}});
    if (!copia.ok) {
        state.SkipWithError(copia.body.c_str());
        return;
    }
    const std::string file = Json::parse(copia.body)["file"].get<std::string>();
    using Clock = std::chrono::steady_clock;
    const auto secondi = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    Tempi ripristino;
    Tempi pari;
    for (auto _ : state) {
        {
            // As before each restore the user had searched the list again.
            DbLock lock(*archivio.app.db);
            if (!db::build_indice_prezzario(lock.conn(), "mio")) {
                state.SkipWithError("indice del prezzario");
                break;
            }
        }
        const double c0 = cpu_s();
        const auto t0 = Clock::now();
        const Answer a = archivio.call("ripristina_copia_sicurezza", Json{{"percorso", file}});
        const auto t1 = Clock::now();
        const double c1 = cpu_s();
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        const auto caricato = archivio.dir / ("pari-" + std::to_string(state.iterations()));
        std::filesystem::create_directories(caricato);
        {
            const db::Connection conn = vuoto_con_schema(caricato / "pari.sqlite");
            const double c2 = cpu_s();
            const auto t2 = Clock::now();
            carica_e_verifica(conn.get(), file);
            const auto t3 = Clock::now();
            const double c3 = cpu_s();
            if (righe_in(conn.get(), "righe_computo") != kRighePari ||
                righe_in(conn.get(), "voci_prezzo") != kVociPari) {
                state.SkipWithError("il pari non ha caricato l'archivio");
                break;
            }
            ripristino.conta(c1 - c0, secondi(t1 - t0));
            pari.conta(c3 - c2, secondi(t3 - t2));
        }
        std::filesystem::remove_all(caricato);
    }
    state.counters["ripristino_s"] = ripristino.cpu;
    state.counters["pari_s"] = pari.cpu;
    state.counters["rapporto"] = ripristino.cpu / pari.cpu;
    state.counters["ripristino_muro_s"] = ripristino.muro;
    state.counters["pari_muro_s"] = pari.muro;
    state.counters["rapporto_muro"] = ripristino.muro / pari.muro;
}

BENCHMARK(BM_CopiaSicurezza)->Iterations(bench::taglia(2, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoCopia)->Iterations(bench::taglia(2, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoControPari)->Iterations(bench::taglia(3, 1))->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_CopiaSicurezza", bench::kTempoMs, 3000),
                      bench::sotto("BM_RipristinoCopia", bench::kTempoMs, 5000),
                      bench::sotto("BM_RipristinoControPari", "rapporto", 1.0));

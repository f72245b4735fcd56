// A safety copy of 50 projects (each with a bill of 40 rows) and one own price list of 200,000
// items, its content files in place (target < 3 s), and restoring it, the protective copy of the
// current state included (target < 5 s).
//
// Then restoring the copy of an archive with a 10,000-row bill and 50,000 own price-list items
// beside its peer done with general tools: unpacking a ZIP of the same database file and running
// `PRAGMA integrity_check` on it. Target: the restore within 1.5 times the peer (counter
// "rapporto", the best of each over the iterations).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/indice_prezzario.h"
#include "db/rows.h"

namespace {

struct Archivio : bench::Started {
    std::string file;

    Archivio() : bench::Started("copie") {
        {
            DbLock lock(*app.db);
            (void)db::exec(
                lock.conn(),
                "BEGIN;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
                "INSERT INTO projects (id, name, created_at, updated_at) SELECT 'p' || i, "
                "'Progetto ' || i, 'x', 'x' FROM n;"
                "INSERT INTO computi (id, project_id, titolo) SELECT 'c' || id, id, 'Lavori' "
                "FROM projects;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                "INSERT INTO righe_computo (id, computo_id, descrizione, posizione) SELECT "
                "c.id || '-' || n.i, c.id, 'Scavo di sbancamento ' || n.i, n.i FROM computi c, n;"
                "INSERT INTO prezzari (id, nome, created_at, editable) VALUES "
                "('mio', 'Prezzario utente grande', 'x', 1);"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                "199999) INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, "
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
// items; its safety copy, and a ZIP of the same database file.
struct ArchivioPari : bench::Started {
    std::string file;
    std::filesystem::path zip;

    ArchivioPari() : bench::Started("copie-pari") {
        DbLock lock(*app.db);
        (void)db::exec(
            lock.conn(),
            "BEGIN;"
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'Scuola', 'x', "
            "'x');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c', 'p', 'Lavori');"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
            "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
            "prezzo_unitario, capitolo, posizione) SELECT 'r' || i, 'c', 'A.01.' || i, "
            "'Scavo di sbancamento eseguito con mezzi meccanici, compreso il carico sugli "
            "automezzi, voce ' || i, 'm3', 1.5 + i % 40, 12.34 + i % 7, 'Capitolo ' || (i / 500), "
            "i FROM n;"
            "INSERT INTO prezzari (id, nome, created_at, editable) VALUES "
            "('mio', 'Prezzario utente', 'x', 1);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
            "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo) SELECT "
            "'v' || i, 'mio', 'A.' || i, 'Fornitura e posa in opera di materiale da "
            "costruzione, voce ' || i, 'm2', 10.5 + i % 100 FROM n;"
            "COMMIT;");
        // The user's list has been searched: its search table is part of the archive's state.
        if (!db::build_indice_prezzario(lock.conn(), "mio"))
            throw std::runtime_error("indice del prezzario");
        const auto db_file = dir / "archivio.sqlite";
        (void)db::exec(lock.conn(), "VACUUM INTO '" + db_file.string() + "'");
        std::ifstream in(db_file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        zip = dir / "archivio.zip";
        std::ofstream(zip, std::ios::binary) << bench::zip_in_memoria("archivio.sqlite", bytes);
        std::filesystem::remove(db_file);
    }
};

// The peer: the database file unpacked from its ZIP to the disk, opened, checked whole.
void scompatta_e_verifica(const std::filesystem::path& zip, const std::filesystem::path& out) {
    int err = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY, &err);
    if (!archive) throw std::runtime_error("zip_open");
    zip_file_t* member = zip_fopen_index(archive, 0, 0);
    if (!member) throw std::runtime_error("zip_fopen");
    {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        std::string buf(1 << 20, '\0');
        for (zip_int64_t n; (n = zip_fread(member, buf.data(), buf.size())) > 0;)
            file.write(buf.data(), n);
    }
    zip_fclose(member);
    zip_close(archive);
    sqlite3* conn = nullptr;
    sqlite3_open_v2(out.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(conn, "PRAGMA integrity_check", -1, &check, nullptr);
    const bool ok =
        sqlite3_step(check) == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_close(conn);
    std::filesystem::remove(out);
    if (!ok) throw std::runtime_error("integrity_check");
}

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
    double ripristino = 1e9;
    double pari = 1e9;
    for (auto _ : state) {
        {
            // As before each restore the user had searched the list again.
            DbLock lock(*archivio.app.db);
            if (!db::build_indice_prezzario(lock.conn(), "mio")) {
                state.SkipWithError("indice del prezzario");
                break;
            }
        }
        const auto t0 = Clock::now();
        const Answer a = archivio.call("ripristina_copia_sicurezza", Json{{"percorso", file}});
        const auto t1 = Clock::now();
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        scompatta_e_verifica(archivio.zip, archivio.dir / "scompattato.sqlite");
        const auto t2 = Clock::now();
        ripristino = std::min(ripristino, std::chrono::duration<double>(t1 - t0).count());
        pari = std::min(pari, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ripristino_s"] = ripristino;
    state.counters["pari_s"] = pari;
    state.counters["rapporto"] = ripristino / pari;
}

BENCHMARK(BM_CopiaSicurezza)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoCopia)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoControPari)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

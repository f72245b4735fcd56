// A safety copy of 50 projects (each with a bill of 40 rows) and one own price list of 200,000
// items, its content files in place (target < 3 s), and restoring it, the protective copy of the
// current state included (target < 5 s).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "db/db.h"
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

BENCHMARK(BM_CopiaSicurezza)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoCopia)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

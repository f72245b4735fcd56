// The memory that large safety copies take, each measured on a freshly started program as the
// rise of the peak resident size over the resident size before the command (counter
// "peak_extra_MiB"):
// - restoring the program's copy plus own price-list items of about 64 MiB, plus one report
//   body of 100 MiB, plus one member of 260 MiB that the restore does not read: under 2.5 times
//   the archive's size plus 64 MiB (counter "limite_MiB");
// - the list of the copies, one copy's card and the pruning after a copy made now, with a copy
//   of about 98 MiB in the copies folder: under 64 MiB.
// A run over its limit is reported as an error.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// A folder of archives that outlives the programs that write and read them.
struct Archivi {
    bench::Folder folder{"copie-memoria"};

    // The copy that a program holding `sql` writes, moved to `name` in this folder.
    fs::path copia(const std::string& sql, const std::string& name) {
        bench::Started program("copie-memoria-sorgente");
        {
            DbLock lock(*program.app.db);
            if (!db::exec(lock.conn(), "BEGIN;" + sql + "COMMIT;"))
                throw std::runtime_error("the fixture's SQL failed");
        }
        const Answer a = program.call("copia_sicurezza_in", Json{{"cartella", folder.path}});
        if (!a.ok) throw std::runtime_error("copia: " + a.body);
        const fs::path target = folder.path / name;
        fs::rename(Json::parse(a.body)["file"].get<std::string>(), target);
        return target;
    }
};

const std::string kProgetto =
    "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','Villa','t','t');";

// Own price-list items, `count` of them, of about 240 bytes each in the archive.
std::string voci(int count) {
    return "INSERT INTO prezzari (id, nome, created_at, editable) VALUES ('mio','Mio','x',1);"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count - 1) +
           ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo) SELECT "
           "'v' || i, 'mio', 'A.' || i, 'Fornitura e posa in opera di materiale da costruzione, "
           "voce ' || i, 'm2', 10.5 + i % 100 FROM n;";
}

// The peak resident rise, in MiB, of running `name` with `args` on `program`.
double picco(benchmark::State& state, bench::Started& program, const char* name, const Json& args) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
    const long base = bench::status_kib("VmRSS:");
    const Answer a = program.call(name, args);
    const double rise = static_cast<double>(bench::status_kib("VmHWM:") - base) / 1024;
    if (!a.ok) state.SkipWithError((std::string(name) + ": " + a.body).c_str());
    return rise;
}

void misura_ripristino(benchmark::State& state, const fs::path& archivio) {
    const double file_mib = static_cast<double>(fs::file_size(archivio)) / kMiB;
    const double limite = 2.5 * file_mib + 64;
    double rise = 0;
    for (auto _ : state) {
        bench::Started program("copie-memoria-ripristino");
        rise = picco(state, program, "ripristina_copia_sicurezza", Json{{"percorso", archivio}});
    }
    state.counters["file_MiB"] = file_mib;
    state.counters["peak_extra_MiB"] = rise;
    state.counters["limite_MiB"] = limite;
    if (rise > limite) state.SkipWithError("over the limit");
}

void BM_RipristinoConVociProprie(benchmark::State& state) {
    Archivi archivi;
    misura_ripristino(state, archivi.copia(kProgetto + voci(212'000), "voci.tmelarchivio"));
}

void BM_RipristinoConUnaRelazioneDi100MiB(benchmark::State& state) {
    Archivi archivi;
    misura_ripristino(state,
                      archivi.copia(kProgetto + "INSERT INTO relazioni (id, project_id, titolo, "
                                                "corpo) VALUES ('r','p','Relazione', "
                                                "replace(hex(zeroblob(52428800)),'0','a'));",
                                    "relazione.tmelarchivio"));
}

void BM_RipristinoConUnMembroIgnotoDi260MiB(benchmark::State& state) {
    Archivi archivi;
    const fs::path piccola = archivi.copia(kProgetto, "piccola.tmelarchivio");
    std::string testo;
    {
        std::ifstream in(piccola, std::ios::binary);
        testo.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path grande = archivi.folder.path / "ignoto.tmelarchivio";
    {
        // The member first, before every member the restore reads.
        std::ofstream out(grande, std::ios::binary);
        out << R"({"appunti":")";
        const std::string pezzo(1 << 20, 'x');
        for (int i = 0; i < 260; ++i) out << pezzo;
        out << "\"," << testo.substr(1);
    }
    misura_ripristino(state, grande);
}

// The program with a copy of about 98 MiB in its copies folder.
struct ConCopiaGrande {
    Archivi archivi;
    fs::path grande = archivi.copia(kProgetto + voci(324'000), "grande.tmelarchivio");
    bench::Started program{"copie-memoria-cartella"};
    fs::path cartella;

    ConCopiaGrande() {
        const Answer a = program.call("cartella_copie_sicurezza", Json::object());
        if (!a.ok) throw std::runtime_error("cartella: " + a.body);
        cartella = Json::parse(a.body).get<std::string>();
        fs::copy_file(grande, cartella / "archivio-2026-01-01-0000.tmelarchivio");
    }
};

void misura_cartella(benchmark::State& state, const char* name, bool con_percorso) {
    ConCopiaGrande c;
    const double file_mib = static_cast<double>(fs::file_size(c.grande)) / kMiB;
    const Json args = con_percorso
                          ? Json{{"percorso", c.cartella / "archivio-2026-01-01-0000.tmelarchivio"}}
                          : Json::object();
    double rise = 0;
    for (auto _ : state) rise = picco(state, c.program, name, args);
    state.counters["file_MiB"] = file_mib;
    state.counters["peak_extra_MiB"] = rise;
    state.counters["limite_MiB"] = 64;
    if (rise > 64) state.SkipWithError("over the limit");
}

void BM_ElencoCopieConUnaCopiaDi98MiB(benchmark::State& state) {
    misura_cartella(state, "elenco_copie_sicurezza", false);
}

void BM_SchedaDiUnaCopiaDi98MiB(benchmark::State& state) {
    misura_cartella(state, "scheda_copia_sicurezza", true);
}

void BM_CopiaOraConUnaCopiaDi98MiB(benchmark::State& state) {
    misura_cartella(state, "copia_sicurezza_ora", false);
}

BENCHMARK(BM_RipristinoConVociProprie)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoConUnaRelazioneDi100MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoConUnMembroIgnotoDi260MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElencoCopieConUnaCopiaDi98MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchedaDiUnaCopiaDi98MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiaOraConUnaCopiaDi98MiB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

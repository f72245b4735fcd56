// The memory that large safety copies take, each measured on a freshly started program as the
// rise of the peak resident size over the resident size before the command (counter
// "peak_extra_MiB"):
// - restoring the program's copy plus own price-list items of about 64 MiB, plus one report
//   body of 100 MiB, plus one member of 260 MiB that the restore does not read: under 2.5 times
//   the archive's size plus 64 MiB (counter "limite_MiB");
// - the list of the copies, one copy's card and the pruning after a copy made now, with a copy
//   of about 98 MiB in the copies folder: under 64 MiB.
// - copies shaped by hand as a hostile file would shape them, of about 40 MB each (a list of
//   numbers in a column the table lacks, or as a project's name; 120.000 rows each with its own
//   set of columns; a member of millions of keys; "contenuti" of millions of names; an integer
//   past 64 bits, a byte that is not UTF-8 and a long number in a member nobody reads; one
//   number of megabytes; a content file above the attachment limit and a link to a file
//   outside): the restore (accepted or refused) under the same bound as the program's own copy
//   of that size, and the list of the copies with it among them under 64 MiB (counter
//   "elenco_extra_MiB"); the time of each under three times the time of the program's own copy
//   of about the same size plus a second. Each prints beside it that own copy's rise and time
//   ("propria_…" counters, and a line on the standard error).
// - project rows by their sets of columns: 120,000 rows each with its own ten of the 21 optional
//   columns, the same rows each with all of them, 40,000 rows each with its own set: each
//   restore under 2.5 times the archive plus 64 MiB, and the rows with their own sets within
//   twice the time of the rows with one set.
// A run over its limit is reported as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "obiettivi.h"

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
    misura_ripristino(
        state, archivi.copia(kProgetto + voci(bench::taglia(212'000, 2'000)), "voci.tmelarchivio"));
}

void BM_RipristinoConUnaRelazioneDi100MiB(benchmark::State& state) {
    Archivi archivi;
    misura_ripristino(
        state, archivi.copia(kProgetto +
                                 "INSERT INTO relazioni (id, project_id, titolo, "
                                 "corpo) VALUES ('r','p','Relazione', "
                                 "replace(hex(zeroblob(" +
                                 std::to_string(bench::taglia(52428800, 524288)) + ")),'0','a'));",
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
        for (int i = 0; i < bench::taglia(260, 3); ++i) out << pezzo;
        out << "\"," << testo.substr(1);
    }
    misura_ripristino(state, grande);
}

// The program with a copy of about 98 MiB in its copies folder.
struct ConCopiaGrande {
    Archivi archivi;
    fs::path grande =
        archivi.copia(kProgetto + voci(bench::taglia(324'000, 3'000)), "grande.tmelarchivio");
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

// Copies shaped as a hostile file would shape them, of about `kOstileMB` each, written by hand:
// `members` writes the archive's members (each followed by a comma) before "tabelle", and
// `tabelle` the members of "tabelle".
const std::size_t kOstileMB = bench::taglia(40, 1);

fs::path ostile(Archivi& archivi, const std::string& name,
                const std::function<void(std::ostream&)>& members,
                const std::function<void(std::ostream&)>& tabelle) {
    const fs::path file = archivi.folder.path / name;
    std::ofstream out(file, std::ios::binary);
    out << R"({"format":"tarvomelin-archivio","version":1,)";
    members(out);
    out << R"("tabelle":{)";
    tabelle(out);
    out << "}}";
    return file;
}

// Numbers written until about `kOstileMB` megabytes.
void numeri(std::ostream& out) {
    out << '[';
    for (std::size_t i = 0, written = 0; written < kOstileMB * 1'000'000; ++i) {
        const std::string n = (i ? "," : "") + std::to_string(i % 1'000'000);
        out << n;
        written += n.size();
    }
    out << ']';
}

void nulla(std::ostream&) {}

void progetto(std::ostream& out) {
    out << R"("projects":[{"id":"p","name":"Villa","created_at":"t","updated_at":"t"}])";
}

// The rise and the time of a restore of one archive (accepted or refused) and of the list of the
// copies with it among them, each on a freshly started program.
struct Misura {
    double file_mib = 0;
    double ripristino_mib = 0, ripristino_s = 0;
    double elenco_mib = 0, elenco_s = 0;
    std::string esito;  // the restore's answer, shortened
};

Misura misura_archivio(const fs::path& file) {
    Misura m;
    m.file_mib = static_cast<double>(fs::file_size(file)) / kMiB;
    bench::Started program("copie-memoria-ostile");
    const auto passo = [&](const char* name, const Json& args, double& mib, double& s) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long base = bench::status_kib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        Answer a = program.call(name, args);
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mib = static_cast<double>(bench::status_kib("VmHWM:") - base) / 1024;
        return a;
    };
    const Answer a = passo("ripristina_copia_sicurezza", Json{{"percorso", file}}, m.ripristino_mib,
                           m.ripristino_s);
    m.esito = (a.ok ? "ripristinata" : "rifiutata: " + a.body).substr(0, 110);
    const Answer dir = program.call("cartella_copie_sicurezza", Json::object());
    const fs::path cartella = Json::parse(dir.body).get<std::string>();
    fs::copy_file(file, cartella / "archivio-2026-01-01-0000.tmelarchivio",
                  fs::copy_options::overwrite_existing);
    (void)passo("elenco_copie_sicurezza", Json::object(), m.elenco_mib, m.elenco_s);
    return m;
}

// The bytes one own price-list item takes in the program's copy (measured on 324.000 items).
constexpr double kByteVoce = 317;

// The restore and the list of the crafted `file` beside those of the program's own copy of
// about the same size (its own price-list items), both printed with their bounds: the rise
// under 2.5 times the archive plus 64 MiB for the restore, under 64 MiB for the list; the time
// of the crafted copy, which must grow with its size as the own copy's does, under three times
// the own copy's plus a second.
void misura_ostile(benchmark::State& state, Archivi& archivi, const fs::path& file) {
    Misura ostile, propria;
    for (auto _ : state) {
        ostile = misura_archivio(file);
        const int count = static_cast<int>(static_cast<double>(fs::file_size(file)) / kByteVoce);
        const fs::path own = archivi.copia(kProgetto + voci(count), "propria.tmelarchivio");
        propria = misura_archivio(own);
    }
    const double limite = 2.5 * ostile.file_mib + 64;
    const double limite_propria = 2.5 * propria.file_mib + 64;
    const double limite_s = 3 * propria.ripristino_s + 1;
    const double limite_elenco_s = 3 * propria.elenco_s + 1;
    state.counters["file_MiB"] = ostile.file_mib;
    state.counters["peak_extra_MiB"] = ostile.ripristino_mib;
    state.counters["limite_MiB"] = limite;
    state.counters["s"] = ostile.ripristino_s;
    state.counters["elenco_extra_MiB"] = ostile.elenco_mib;
    state.counters["elenco_s"] = ostile.elenco_s;
    state.counters["propria_file_MiB"] = propria.file_mib;
    state.counters["propria_peak_MiB"] = propria.ripristino_mib;
    state.counters["propria_s"] = propria.ripristino_s;
    state.counters["propria_elenco_MiB"] = propria.elenco_mib;
    state.counters["propria_elenco_s"] = propria.elenco_s;
    std::fprintf(stderr,
                 "%s\n"
                 "  crafted %6.1f MiB: restore +%7.1f MiB (bound %6.1f) %6.2f s (bound %6.2f), "
                 "list +%5.1f MiB (bound 64) %6.2f s (bound %6.2f); %s\n"
                 "  own     %6.1f MiB: restore +%7.1f MiB (bound %6.1f) %6.2f s, "
                 "list +%5.1f MiB (bound 64) %6.2f s; %s\n",
                 file.filename().c_str(), ostile.file_mib, ostile.ripristino_mib, limite,
                 ostile.ripristino_s, limite_s, ostile.elenco_mib, ostile.elenco_s, limite_elenco_s,
                 ostile.esito.c_str(), propria.file_mib, propria.ripristino_mib, limite_propria,
                 propria.ripristino_s, propria.elenco_mib, propria.elenco_s, propria.esito.c_str());
    if (ostile.ripristino_mib > limite)
        state.SkipWithError("crafted restore over its memory bound");
    else if (ostile.elenco_mib > 64)
        state.SkipWithError("crafted list over its memory bound");
    else if (ostile.ripristino_s > limite_s)
        state.SkipWithError("crafted restore over its time bound");
    else if (ostile.elenco_s > limite_elenco_s)
        state.SkipWithError("crafted list over its time bound");
    else if (propria.ripristino_mib > limite_propria || propria.elenco_mib > 64)
        state.SkipWithError("own copy over its memory bound");
}

void BM_OstileColonnaIgnotaDiNumeri(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(state, archivi,
                  ostile(archivi, "colonna.tmelarchivio", nulla, [](std::ostream& out) {
                      out << R"("projects":[{"id":"p","name":"Villa","created_at":"t",)"
                             R"("updated_at":"t","ignota":)";
                      numeri(out);
                      out << "}]";
                  }));
}

void BM_OstileNomeListaDiNumeri(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(state, archivi,
                  ostile(archivi, "nome.tmelarchivio", nulla, [](std::ostream& out) {
                      out << R"("projects":[{"id":"p","created_at":"t","updated_at":"t","name":)";
                      numeri(out);
                      out << "}]";
                  }));
}

void BM_OstileRigheConColonneProprie(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(
        state, archivi, ostile(archivi, "righe.tmelarchivio", nulla, [](std::ostream& out) {
            // Each row its own set of the seven optional columns, and its own notes.
            const char* optional[] = {"client", "location", "ente", "oggetto", "cup", "cig", "rup"};
            out << R"("projects":[)";
            for (int i = 0; i < bench::taglia(120'000, 1'200); ++i) {
                out << (i ? "," : "") << R"({"id":"p)" << i
                    << R"(","name":"N","created_at":"t","updated_at":"t")";
                for (int bit = 0; bit < 7; ++bit)
                    if (i & (1 << bit)) out << ",\"" << optional[bit] << "\":\"x\"";
                out << R"(,"nota)" << i << R"(":1})";
            }
            out << "]";
        }));
}

void BM_OstileMembroDiMilioniDiChiavi(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(state, archivi,
                  ostile(
                      archivi, "chiavi.tmelarchivio",
                      [](std::ostream& out) {
                          out << R"("appunti":{)";
                          for (int i = 0; i < bench::taglia(3'000'000, 30'000); ++i)
                              out << (i ? "," : "") << "\"k" << i << "\":" << i % 10;
                          out << "},";
                      },
                      progetto));
}

void BM_OstileContenutiDiMilioniDiNomi(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(state, archivi,
                  ostile(
                      archivi, "nomi.tmelarchivio",
                      [](std::ostream& out) {
                          out << R"("contenuti":[)";
                          for (int i = 0; i < bench::taglia(3'000'000, 30'000); ++i)
                              out << (i ? "," : "") << "\"f" << i << ".png\"";
                          out << "],";
                      },
                      progetto));
}

void BM_OstileInteroOltre64Bit(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(state, archivi,
                  ostile(
                      archivi, "intero.tmelarchivio",
                      [](std::ostream& out) {
                          out << R"("appunti":[18446744073709551616,")"
                              << "\xff"
                              << R"(",0.)" << std::string(1100, '3') << R"(,")"
                              << std::string(kOstileMB * 1'000'000, 'x') << R"("],)";
                      },
                      progetto));
}

// A single number of about `kOstileMB` megabytes in a member nobody reads: read by its value.
void BM_OstileNumeroDiMegabyte(benchmark::State& state) {
    Archivi archivi;
    misura_ostile(state, archivi,
                  ostile(
                      archivi, "numero.tmelarchivio",
                      [](std::ostream& out) {
                          out << R"("appunti":[0.)" << std::string(kOstileMB * 1'000'000, '3')
                              << "],";
                      },
                      progetto));
}

// A content file of 900 MiB beside a small copy (sparse: it takes no room on the disk), and a
// content file that is a symbolic link to a file outside the copy: neither is read.
void BM_OstileContenutoOltreIlLimite(benchmark::State& state) {
    Archivi archivi;
    const fs::path contenuti = archivi.folder.path / "contenuti";
    fs::create_directories(contenuti);
    std::ofstream(contenuti / "grande.pdf").close();
    fs::resize_file(contenuti / "grande.pdf", 900ull << 20);
    std::ofstream(archivi.folder.path / "fuori.txt") << "segreto";
    fs::create_symlink(archivi.folder.path / "fuori.txt", contenuti / "doc.txt");
    misura_ostile(state, archivi,
                  ostile(
                      archivi, "grande.tmelarchivio",
                      [](std::ostream& out) {
                          out << R"("contenuti":["grande.pdf","doc.txt"],"appunti":")"
                              << std::string(10'000'000, 'x') << R"(",)";
                      },
                      progetto));
}

// The optional columns of a project row (those a row may leave out), each with a value it may
// hold.
const std::vector<std::pair<std::string, std::string>> kColonneFacoltative = {
    {"client", R"("Comune di Trento")"},
    {"location", R"("Via Roma 1")"},
    {"iva_default", "10"},
    {"status", R"("bozza")"},
    {"archived", "0"},
    {"ente", R"("Provincia")"},
    {"oggetto", R"("Manutenzione straordinaria della scuola")"},
    {"cup", R"("J41B21000010001")"},
    {"cig", R"("9000000000")"},
    {"rup", R"("Ing. Rossi")"},
    {"tecnico", R"("Arch. Bianchi")"},
    {"split_payment", "1"},
    {"doc_lang", R"("it")"},
    {"profilo", R"("it")"},
    {"avvio_procedura", R"("2024-01-15")"},
    {"mese_aggiudicazione", R"("2024-06")"},
    {"metodologia_revisione", R"("B")"},
    {"anticipazione_pct", "20"},
    {"garanzia_importo", "1500.5"},
    {"esecutore", R"("Edil Srl")"},
    {"pnrr", "1"},
};

// `rows` project rows, written as a file from elsewhere would be: with `own_sets`, each gives
// its own set of ten of the optional columns (no two rows the same set), else every row gives
// all of them.
void progetti_per_colonne(std::ostream& out, int rows, bool own_sets) {
    std::mt19937 random(42);
    std::set<std::uint32_t> used;
    const std::size_t n = kColonneFacoltative.size();
    out << R"("projects":[)";
    for (int i = 0; i < rows; ++i) {
        std::uint32_t set = (1u << n) - 1;
        while (own_sets) {
            std::vector<std::size_t> order(n);
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), random);
            set = 0;
            for (std::size_t k = 0; k < 10; ++k) set |= 1u << order[k];
            if (used.insert(set).second) break;
        }
        out << (i ? "," : "") << R"({"id":"p)" << i << R"(","name":"Progetto )" << i
            << R"(","created_at":"2024-01-01T00:00:00Z",)"
            << R"("updated_at":"2024-01-01T00:00:00Z")";
        for (std::size_t c = 0; c < n; ++c)
            if (set & (1u << c))
                out << ",\"" << kColonneFacoltative[c].first
                    << "\":" << kColonneFacoltative[c].second;
        out << '}';
    }
    out << ']';
}

// Project rows with their own sets of columns cost what rows with one set cost: 120,000 rows
// each with its own ten of the 21 optional columns, the same rows each with all of them, and
// 40,000 rows each with its own set, each restored on a fresh program under 2.5 times the
// archive plus 64 MiB; the rows with their own sets within twice the time of those with one.
void BM_RipristinoRigheSecondoLeColonne(benchmark::State& state) {
    Archivi archivi;
    const auto scrivi = [&](const char* name, int rows, bool own_sets) {
        return ostile(archivi, name, nulla,
                      [&](std::ostream& out) { progetti_per_colonne(out, rows, own_sets); });
    };
    const fs::path proprie = scrivi("proprie.tmelarchivio", bench::taglia(120'000, 1'200), true);
    const fs::path una = scrivi("una.tmelarchivio", bench::taglia(120'000, 1'200), false);
    const fs::path poche = scrivi("poche.tmelarchivio", bench::taglia(40'000, 400), true);
    // A busy machine stretches one restore more than another: the two compared take the best
    // time of three, and the most memory of them. At the suite's small size, where restores take
    // hundredths of a second, the times are shown and not judged, as every target.
    const auto migliore = [](const fs::path& file) {
        Misura best = misura_archivio(file);
        for (int i = 1; i < bench::taglia(3, 1) && best.esito == "ripristinata"; ++i) {
            const Misura m = misura_archivio(file);
            best.ripristino_s = std::min(best.ripristino_s, m.ripristino_s);
            best.ripristino_mib = std::max(best.ripristino_mib, m.ripristino_mib);
        }
        return best;
    };
    Misura m_proprie, m_una, m_poche;
    for (auto _ : state) {
        m_proprie = migliore(proprie);
        m_una = migliore(una);
        m_poche = misura_archivio(poche);
    }
    const auto limite = [](const Misura& m) { return 2.5 * m.file_mib + 64; };
    const auto riga = [&](const char* what, const Misura& m) {
        std::fprintf(stderr, "  %-36s %6.1f MiB: restore +%6.1f MiB (bound %6.1f) %6.2f s; %s\n",
                     what, m.file_mib, m.ripristino_mib, limite(m), m.ripristino_s,
                     m.esito.c_str());
    };
    riga("120,000 rows, each its own set", m_proprie);
    riga("120,000 rows, one set", m_una);
    riga("40,000 rows, each its own set", m_poche);
    std::fprintf(stderr, "  own sets against one set: %.2f s against %.2f s (bound %.2f s)\n",
                 m_proprie.ripristino_s, m_una.ripristino_s, 2 * m_una.ripristino_s);
    state.counters["proprie_MiB"] = m_proprie.ripristino_mib;
    state.counters["proprie_limite_MiB"] = limite(m_proprie);
    state.counters["proprie_s"] = m_proprie.ripristino_s;
    state.counters["una_MiB"] = m_una.ripristino_mib;
    state.counters["una_limite_MiB"] = limite(m_una);
    state.counters["una_s"] = m_una.ripristino_s;
    state.counters["poche_MiB"] = m_poche.ripristino_mib;
    state.counters["poche_limite_MiB"] = limite(m_poche);
    for (const Misura* m : {&m_proprie, &m_una, &m_poche})
        if (m->esito != "ripristinata") state.SkipWithError(("not restored: " + m->esito).c_str());
    if (m_proprie.ripristino_mib > limite(m_proprie) || m_una.ripristino_mib > limite(m_una) ||
        m_poche.ripristino_mib > limite(m_poche))
        state.SkipWithError("a restore over its memory bound");
    else if (!bench::ridotto() && m_proprie.ripristino_s > 2 * m_una.ripristino_s)
        state.SkipWithError("rows with their own sets over twice the time of one set");
}

BENCHMARK(BM_RipristinoConVociProprie)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoConUnaRelazioneDi100MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoConUnMembroIgnotoDi260MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElencoCopieConUnaCopiaDi98MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchedaDiUnaCopiaDi98MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiaOraConUnaCopiaDi98MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileColonnaIgnotaDiNumeri)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileNomeListaDiNumeri)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileRigheConColonneProprie)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileMembroDiMilioniDiChiavi)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileContenutiDiMilioniDiNomi)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileInteroOltre64Bit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileNumeroDiMegabyte)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OstileContenutoOltreIlLimite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipristinoRigheSecondoLeColonne)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto_contatore("", "peak_extra_MiB", "limite_MiB"),
                      bench::sotto("", "elenco_extra_MiB", 64),
                      bench::sotto_contatore("BM_RipristinoRigheSecondoLeColonne", "proprie_MiB",
                                             "proprie_limite_MiB"),
                      bench::sotto_contatore("BM_RipristinoRigheSecondoLeColonne", "una_MiB",
                                             "una_limite_MiB"),
                      bench::sotto_contatore("BM_RipristinoRigheSecondoLeColonne", "poche_MiB",
                                             "poche_limite_MiB"));

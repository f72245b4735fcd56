// The price list the import benchmarks share: 50,000 items as regional lists write them, with
// descriptions as long as real ones (100 to 600 characters, about 380 on average) made of
// price-list phrases, and the CSV, the 6-column XLSX and the catalogue package that hold them.
// The reference every import is measured against is storing and indexing the same items
// (`insert_prezzario`), the least an import does.
#pragma once

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/prezzari_store.h"
#include "db/records_prezzari.h"

namespace bench {

// Small when the suite tries the benchmarks once.
inline const int kVociRealistiche = taglia(50'000, 1'000);

// Pieces of real descriptions: an opening, then qualifiers and clauses until the length is met.
inline constexpr const char* kAperture[] = {
    "Scavo a sezione obbligata",
    "Scavo di sbancamento",
    "Fornitura e posa in opera di",
    "Calcestruzzo classe di resistenza C25/30",
    "Intonaco civile per interni",
    "Pavimento in gres porcellanato",
    "Tubazione in PVC rigido",
    "Muratura in blocchi",
    "Massetto di sottofondo",
    "Demolizione di muratura",
    "Tinteggiatura con pittura lavabile",
    "Impermeabilizzazione con guaina bituminosa",
    "Rivestimento in ceramica",
    "Serramento in alluminio con vetrocamera",
    "Pozzetto prefabbricato con chiusino in ghisa",
};
inline constexpr const char* kFrasi[] = {
    "in terreno di qualsiasi natura e consistenza",
    "compreso il carico, il trasporto e lo scarico a discarica autorizzata",
    "eseguito con mezzi meccanici e con l'ausilio di mano d'opera ove necessario",
    "a qualsiasi profondità, anche in presenza di acqua",
    "dato in opera a perfetta regola d'arte",
    "compreso ogni onere e magistero per dare il lavoro finito",
    "con malta di cemento dosata a 300 kg per metro cubo di sabbia",
    "di spessore non inferiore a 4 cm, tirato a frattazzo",
    "posto in opera su sottofondo preesistente",
    "escluse le armature metalliche da computarsi a parte",
    "misurato per il volume effettivo di scavo",
    "per altezze fino a 3,50 m dal piano di appoggio",
    "comprese le casseforme, i disarmanti e la vibratura",
    "con giunti sigillati e stuccati con materiale idoneo",
    "classe di esposizione XC2, consistenza S4",
    "compresi gli sfridi, i pezzi speciali e le opere provvisionali",
    "inclusa la pulizia finale e l'allontanamento dei materiali di risulta",
    "per ogni metro quadrato di superficie effettivamente eseguita",
    "nel rispetto delle norme di sicurezza vigenti",
    "secondo le indicazioni della direzione dei lavori",
};
inline constexpr const char* kUnita[] = {"m3", "m2", "m", "kg", "cad", "h", "t"};

// Item `i`'s code: A.01.001.a to Y.16.025.e, 2,000 items per letter, so that "A.01", "C.12.003"
// and "D.07.021.b" are codes of the list.
inline std::string codice_realistico(int i) {
    char code[32];
    std::snprintf(code, sizeof code, "%c.%02d.%03d.%c", 'A' + i / 2000, (i / 125) % 16 + 1,
                  (i / 5) % 25 + 1, 'a' + i % 5);
    return code;
}

inline std::vector<VoceImportata> voci_realistiche(int count = kVociRealistiche) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<VoceImportata> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        VoceImportata& v = out[static_cast<std::size_t>(i)];
        v.codice = codice_realistico(i);
        // 100 + 500 × u^0.8: from 100 to 600, about 380 on average.
        const auto target = static_cast<std::size_t>(100 + 500 * std::pow(u(rng), 0.8));
        std::string d = kAperture[rng() % std::size(kAperture)];
        while (d.size() < target) {
            d += d.size() % 3 == 0 ? ", " : " ";
            d += kFrasi[rng() % std::size(kFrasi)];
        }
        if (d.size() > 600) {
            d.resize(600);
            d.resize(std::max<std::size_t>(d.rfind(' '), 100));
        }
        v.descrizione = std::move(d);
        v.um = kUnita[i % std::size(kUnita)];
        v.prezzo = std::round((1.0 + (rng() % 250'000) / 100.0) * 100.0) / 100.0;
        v.capitolo = "Capitolo " + std::string(1, static_cast<char>('A' + i / 2000));
        v.incidenza_mdo = static_cast<double>(rng() % 60);
    }
    return out;
}

inline double descrizione_media(const std::vector<VoceImportata>& voci) {
    double total = 0;
    for (const VoceImportata& v : voci) total += static_cast<double>(v.descrizione.size());
    return voci.empty() ? 0.0 : total / static_cast<double>(voci.size());
}

// "1234,50": the decimal comma of Italian lists.
inline std::string prezzo_virgola(double prezzo) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", prezzo);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

inline std::string csv_quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Code, description, unit, price, labour share, chapter, separated by ";": the developer's
// import reads the first five as they stand.
inline std::filesystem::path scrivi_csv(const std::filesystem::path& dir,
                                        const std::vector<VoceImportata>& voci) {
    const std::filesystem::path path = dir / "listino.csv";
    std::ofstream out(path, std::ios::binary);
    out << "Codice;Descrizione;UM;Prezzo;MdO;Capitolo\n";
    for (const VoceImportata& v : voci)
        out << *v.codice << ';' << csv_quoted(v.descrizione) << ';' << *v.um << ';'
            << prezzo_virgola(v.prezzo) << ';' << prezzo_virgola(v.incidenza_mdo) << ';'
            << *v.capitolo << '\n';
    return path;
}

// One item on row `r` of a sheet headed Codice, Descrizione, UM, Prezzo, MdO, Capitolo.
inline void scrivi_voce_foglio(lxw_worksheet* ws, lxw_row_t r, const VoceImportata& v) {
    worksheet_write_string(ws, r, 0, v.codice->c_str(), nullptr);
    worksheet_write_string(ws, r, 1, v.descrizione.c_str(), nullptr);
    worksheet_write_string(ws, r, 2, v.um->c_str(), nullptr);
    worksheet_write_number(ws, r, 3, v.prezzo, nullptr);
    worksheet_write_number(ws, r, 4, v.incidenza_mdo, nullptr);
    worksheet_write_string(ws, r, 5, v.capitolo->c_str(), nullptr);
}

// The same six columns in a workbook as libxlsxwriter writes it (shared strings).
inline std::filesystem::path scrivi_xlsx(const std::filesystem::path& dir,
                                         const std::vector<VoceImportata>& voci) {
    const std::filesystem::path path = dir / "listino.xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Prezzi");
    const char* header[] = {"Codice", "Descrizione", "UM", "Prezzo", "MdO", "Capitolo"};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
    for (std::size_t i = 0; i < voci.size(); ++i) {
        scrivi_voce_foglio(ws, static_cast<lxw_row_t>(i + 1), voci[i]);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
    return path;
}

// The mapping of those six columns for `import_analyze` and `import_commit`.
inline Json mapping_realistico() {
    return {{"headerRows", 1}, {"colCodice", 0}, {"colDescrizione", 1}, {"colUm", 2},
            {"colPrezzo", 3},  {"colMdo", 4},    {"colCapitolo", 5},    {"decimal", ","}};
}

// Seconds of `insert_prezzario` of `voci` on `started`'s database (the best of `runs`), the new
// list deleted after each run.
inline double secondi_riferimento(Started& started, const std::vector<VoceImportata>& voci,
                                  int runs = 2) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        DbLock lock(*started.app.db);
        const auto start = std::chrono::steady_clock::now();
        auto stored = db::insert_prezzario(lock.conn(), {"Riferimento", {}, {}, {}}, voci);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!stored) throw std::runtime_error("insert_prezzario failed");
        (void)db::delete_prezzario_completo(lock.conn(), stored->id);
        if (i == 0 || s < best) best = s;
    }
    return best;
}

// The counters every import benchmark reports: its mean time over the reference's, and the mean
// description length of its data.
inline void riporta_rapporto(benchmark::State& state, double secondi_import, int iterazioni,
                             double riferimento, const std::vector<VoceImportata>& voci) {
    if (iterazioni > 0 && riferimento > 0)
        state.counters["rapporto"] = secondi_import / iterazioni / riferimento;
    state.counters["descrizione_media"] = descrizione_media(voci);
}

// The median of `v` (not empty).
inline double mediana(std::vector<double> v) {
    std::ranges::sort(v);
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Two commands on one file measured side by side, taking turns at going first from one round
// (`giro`) to the next: the command that reads a file first after another file may pay for pages
// the allocator then keeps.
template <class Primo, class Secondo>
void a_turno(std::size_t giro, Primo&& primo, Secondo&& secondo) {
    if (giro % 2 == 0) {
        primo();
        secondo();
    } else {
        secondo();
        primo();
    }
}

}  // namespace bench

#include "conti/validita_prezzari.h"

#include <map>
#include <optional>

#include "db/rows.h"
#include "db/sqlite.h"
#include "scadenze/calendario.h"

namespace {

struct ListaDelProgetto {
    std::string nome;
    std::int64_t anno = 0;
    std::optional<std::string> regione;
    std::optional<std::string> valido_fino;
};

// The months a list stays usable after the end of its validity.
constexpr std::int64_t kMesiUsoTransitorio = 6;

// A day that never comes: later than every today.
bool passato(const std::optional<std::int64_t>& giorno, std::int64_t oggi) {
    return giorno && oggi > *giorno;
}

}  // namespace

Result<std::vector<PrezzarioNonValido>> prezzari_non_validi(sqlite3* conn,
                                                            std::string_view project_id,
                                                            std::int64_t oggi) {
    const std::vector<ListaDelProgetto> liste = TRY(db::query_all(
        conn,
        "SELECT pz.nome, pz.anno, pz.regione, pz.valido_fino FROM project_prezzari pp "
        "JOIN prezzari pz ON pz.id = pp.prezzario_id "
        "WHERE pp.project_id = ?1 AND pz.anno IS NOT NULL ORDER BY pz.anno, pz.nome",
        {project_id}, [](const db::Row& row) -> Result<ListaDelProgetto> {
            return ListaDelProgetto{TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1)),
                                    TRY(db::get_opt_text(row, 2)), TRY(db::get_opt_text(row, 3))};
        }));
    // Regions are told apart by their exact text: "Lazio" and "lazio" are two regions.
    std::map<std::string, std::int64_t> ultimo_anno;
    const auto regioni = TRY(db::query_all(
        conn,
        "SELECT regione, MAX(anno) FROM prezzari WHERE anno IS NOT NULL AND regione IS NOT NULL "
        "GROUP BY regione",
        {}, [](const db::Row& row) -> Result<std::pair<std::string, std::int64_t>> {
            return std::pair{TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1))};
        }));
    for (const auto& [regione, anno] : regioni) ultimo_anno[regione] = anno;

    std::vector<PrezzarioNonValido> out;
    for (const ListaDelProgetto& lista : liste) {
        // The general rule: valid through 31 December of the year, usable through 30 June of
        // the next. A year whose 31 December is no usable day keeps the list valid forever.
        std::int64_t anno_dopo = 0;
        if (__builtin_add_overflow(lista.anno, std::int64_t{1}, &anno_dopo)) continue;
        const std::string fine_testo = std::to_string(lista.anno) + "-12-31";
        const std::string uso_testo = std::to_string(anno_dopo) + "-06-30";
        const std::optional<std::int64_t> fine0 = leggi_giorno(fine_testo);
        if (!fine0) continue;
        std::optional<std::int64_t> fine = fine0;
        std::optional<std::int64_t> uso = leggi_giorno(uso_testo);
        if (lista.valido_fino)
            if (const auto proroga = leggi_giorno(*lista.valido_fino);
                proroga && *proroga > *fine0) {
                fine = proroga;
                uso = add_months(*proroga, kMesiUsoTransitorio);
            }
        if (!passato(fine, oggi)) continue;

        const auto ultimo = lista.regione ? ultimo_anno.find(*lista.regione) : ultimo_anno.end();
        out.push_back({lista.nome, lista.anno, passato(uso, oggi) ? "scaduto" : "transitorio",
                       fine_testo, uso_testo,
                       ultimo == ultimo_anno.end() || lista.anno >= ultimo->second});
    }
    return out;
}

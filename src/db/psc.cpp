/*
 * Keeps one row per project: the save inserts or overwrites it in one statement, and the load
 * turns its absence into default values.
 */
#include "db/psc.h"

#include <utility>
#include <vector>

#include "db/rows.h"

Result<DatiPsc> load_dati_psc(sqlite3* conn, std::string_view project_id) {
    std::vector<DatiPsc> righe = TRY(db::query_all(
        conn, "SELECT piu_imprese, costo_orario, ore_giorno, note FROM psc WHERE project_id=?1",
        {project_id}, [](const db::Row& row) -> Result<DatiPsc> {
            // Columns are read by position, so this order must follow the SELECT list; any nonzero
            // integer in the first reads as true.
            return DatiPsc{TRY(db::get_i64(row, 0)) != 0, TRY(db::get_f64(row, 1)),
                           TRY(db::get_f64(row, 2)), TRY(db::get_text(row, 3))};
        }));
    if (righe.empty()) return DatiPsc{};
    return std::move(righe.front());
}

Status save_dati_psc(sqlite3* conn, std::string_view project_id, const DatiPsc& dati) {
    // The update reuses ?2 to ?5, so both branches write the same values.
    TRY(db::execute(
        conn,
        "INSERT INTO psc (project_id, piu_imprese, costo_orario, ore_giorno, note) "
        "VALUES (?1,?2,?3,?4,?5) ON CONFLICT(project_id) DO UPDATE SET "
        "piu_imprese=?2, costo_orario=?3, ore_giorno=?4, note=?5",
        {project_id, dati.piu_imprese ? 1 : 0, dati.costo_orario, dati.ore_giorno, dati.note}));
    return {};
}

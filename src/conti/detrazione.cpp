/*
 * Stores one row of tax-deduction data per project and looks up the starting values of a bonus by
 * its key. Loading and saving carry the same nine fields, matched by position with the SQL. The
 * presets stay apart from both: no function here copies them into a project's data.
 */
#include "conti/detrazione.h"

#include <array>
#include <utility>
#include <vector>

#include "db/rows.h"

namespace {

struct VocePreset {
    std::string_view bonus;
    PresetDetrazione valori;
};

// Positional values: rate, second rate, cap, instalments. The first three are all doubles, so
// swapping two of them still compiles. In the ecobonus entry the 0 is the cap, which stands for no
// cap.
constexpr std::array<VocePreset, 4> kPreset = {{
    {"det.bonus.ristrutturazione", {50, 36, 96000, 10}},
    {"det.bonus.ecobonus", {50, 36, 0, 10}},
    {"det.bonus.sismabonus", {50, 36, 96000, 10}},
    {"det.bonus.mobili", {50, 50, 5000, 10}},
}};

}  // namespace

std::optional<PresetDetrazione> preset_detrazione(std::string_view bonus) {
    for (const VocePreset& p : kPreset)
        if (p.bonus == bonus) return p.valori;
    return std::nullopt;
}

Result<DatiDetrazione> load_dati_detrazione(sqlite3* conn, std::string_view project_id) {
    std::vector<DatiDetrazione> righe = TRY(
        db::query_all(conn,
                      "SELECT bonus, anno, aliquota, massimale, rate, con_iva, tecnico, albo, note "
                      "FROM detrazione WHERE project_id=?1",
                      {project_id}, [](const db::Row& row) -> Result<DatiDetrazione> {
                          // The indexes follow the column order of the SELECT; a column added in
                          // the middle shifts every read after it.
                          DatiDetrazione d;
                          d.bonus = TRY(db::get_text(row, 0));
                          d.anno = TRY(db::get_i64(row, 1));
                          d.aliquota = TRY(db::get_f64(row, 2));
                          d.massimale = TRY(db::get_f64(row, 3));
                          d.rate = TRY(db::get_i64(row, 4));
                          d.con_iva = TRY(db::get_i64(row, 5)) != 0;
                          d.tecnico = TRY(db::get_text(row, 6));
                          d.albo = TRY(db::get_text(row, 7));
                          d.note = TRY(db::get_text(row, 8));
                          return d;
                      }));
    // No row gives the member initializers of `DatiDetrazione`, and a failed query has already
    // returned through `TRY`.
    if (righe.empty()) return DatiDetrazione{};
    return std::move(righe.front());
}

Status save_dati_detrazione(sqlite3* conn, std::string_view project_id, const DatiDetrazione& d) {
    // The update branch reuses the parameters of the insert, so a new column must be added to both
    // lists. The conflict clause needs `project_id` to be unique in the table.
    TRY(db::execute(conn,
                    "INSERT INTO detrazione (project_id, bonus, anno, aliquota, massimale, rate, "
                    "con_iva, tecnico, albo, note) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10) "
                    "ON CONFLICT(project_id) DO UPDATE SET bonus=?2, anno=?3, aliquota=?4, "
                    "massimale=?5, rate=?6, con_iva=?7, tecnico=?8, albo=?9, note=?10",
                    {project_id, d.bonus, d.anno, d.aliquota, d.massimale, d.rate,
                     d.con_iva ? 1 : 0, d.tecnico, d.albo, d.note}));
    return {};
}

/*
 * Collects a bill, its project, its rows and their measurement lines into one `XpweExport`. All
 * rows are loaded first, then the lines are queried row by row; the first failing query ends the
 * call, so no partial export is returned.
 */
#include "xpwe/export_computo.h"

#include "db/load.h"
#include "db/rows.h"

Result<XpweExport> load_export_xpwe(sqlite3* conn, std::string_view computo_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    XpweExport x;
    x.titolo = computo.titolo;
    x.comune = project.location.value_or(std::string());
    x.oggetto = filter_non_blank(project.oggetto).value_or(project.name);
    x.committente = project.client.value_or(std::string());

    db::Statement righe = TRY(db::Statement::prepare(
        conn,
        "SELECT id, codice, descrizione, um, qty, prezzo_unitario, incidenza_mdo, capitolo FROM "
        "righe_computo\n         WHERE computo_id=?1 ORDER BY posizione"));
    db::Rows rows = TRY(db::bind_one_param(righe, computo_id));
    std::vector<RigaXpweLetta> lette = TRY(load_righe_xpwe(rows));
    x.righe.reserve(lette.size());
    // One statement serves every row: reset between rows, it reads the same as a fresh one.
    db::Statement misure = TRY(db::Statement::prepare(
        conn,
        "SELECT descrizione, parti, lung, larg, hpeso, negativo FROM misure WHERE riga_id=?1 "
        "ORDER BY posizione"));
    for (RigaXpweLetta& letta : lette) {
        db::Rows linee = TRY(db::bind_one_param(misure, letta.id));
        // The lines must be attached before `riga` is moved out below. `letta.id` serves only to
        // find them and does not reach the export.
        letta.riga.misure = TRY(load_misure_xpwe(linee));
        x.righe.push_back(std::move(letta.riga));
    }
    return x;
}

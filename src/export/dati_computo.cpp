#include "export/dati_computo.h"

#include "db/load.h"
#include "db/sqlite.h"

const char* const kQueryRigheStampa =
    "SELECT rc.codice, rc.descrizione, rc.um, rc.qty, rc.prezzo_unitario, rc.capitolo,\n"
    "       rc.incidenza_mdo, rc.sicurezza, rc.iva,\n"
    // The year is added only when the name does not already carry it.
    "       CASE WHEN pz.nome IS NULL THEN NULL\n"
    "            WHEN pz.anno IS NULL OR pz.nome LIKE '%' || pz.anno THEN pz.nome\n"
    "            ELSE pz.nome || ' ' || pz.anno END AS prezzario,\n"
    "       rc.sic_voce\n"
    "FROM righe_computo rc\n"
    "LEFT JOIN voci_prezzo vp ON vp.id = rc.voce_prezzo_id\n"
    "LEFT JOIN prezzari  pz ON pz.id = vp.prezzario_id\n"
    "WHERE rc.computo_id=?1 ORDER BY rc.posizione";

Result<RigaStampa> map_riga_stampa(const db::Row& row) {
    RigaStampa r;
    r.codice = TRY(db::get_opt_text(row, 0));
    r.descrizione = TRY(db::get_text(row, 1));
    r.um = TRY(db::get_opt_text(row, 2));
    r.qty = TRY(db::get_f64(row, 3));
    r.prezzo_unitario = TRY(db::get_f64(row, 4));
    r.capitolo = TRY(db::get_opt_text(row, 5));
    r.incidenza_mdo = TRY(db::get_f64(row, 6));
    r.sicurezza = TRY(db::get_flag(row, 7));
    r.iva = TRY(db::get_opt_f64(row, 8));
    r.prezzario = TRY(db::get_opt_text(row, 9));
    r.sic_voce = db::or_default(db::get_opt_text(row, 10), std::optional<std::string>());
    return r;
}

Result<DatiProgetto> load_computi_qe(sqlite3* conn, std::string_view project_id) {
    const Project project = TRY(load_project(conn, project_id));
    struct IdTitolo {
        std::string id;
        std::string titolo;
    };
    const std::vector<IdTitolo> computi =
        TRY(db::query_all(conn,
                          "SELECT id, titolo FROM computi WHERE project_id=?1 AND nel_qe=1 "
                          "ORDER BY posizione, titolo",
                          {project_id}, [](const db::Row& row) -> Result<IdTitolo> {
                              return IdTitolo{TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1))};
                          }));
    DatiProgetto dati;
    dati.nome = project.name;
    db::Statement righe = TRY(db::Statement::prepare(conn, kQueryRigheStampa));
    for (const IdTitolo& c : computi) {
        ComputoStampa computo;
        computo.titolo = c.titolo;
        computo.righe = TRY(db::query_all(righe, {c.id}, map_riga_stampa));
        dati.computi.push_back(std::move(computo));
    }
    dati.intestazione = build_intestazione_documento(conn, project);
    dati.committente = project.client;
    dati.luogo = project.location;
    dati.iva_default = project.iva_default;
    dati.split_payment = project.split_payment;
    return dati;
}

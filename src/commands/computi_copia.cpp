#include "commands/computi_copia.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "commands/computi.h"
#include "commands/computi_righe.h"
#include "conti/catena.h"
#include "db/db.h"
#include "db/genitori.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "export/documento.h"
#include "i18n/i18n.h"
#include "i18n/lingua.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "ipc/rifiuti.h"

namespace {

// A bill row as a copy carries it: its fields, and its id and position in the source.
struct RigaDaCopiare {
    std::string id;
    RigaInput campi;
    std::int64_t posizione = 0;
    // Kept as the row has them, not read again from the price list: the category, the safety
    // letter and the waste share are the row's own choices.
    std::optional<std::int64_t> tol;
    std::optional<std::string> sic_voce;
    std::optional<double> quota_rifiuti;
};

Result<std::vector<RigaDaCopiare>> righe_da_copiare(sqlite3* conn, std::string_view computo_id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT id, codice, descrizione, um, qty, prezzo_unitario, voce_prezzo_id, capitolo, "
        "sicurezza, incidenza_mdo, iva, posizione, tol, sic_voce, quota_rifiuti FROM righe_computo "
        "WHERE computo_id=?1 "
        "ORDER BY posizione"));
    return db::query_all(stmt, {computo_id}, [](const db::Row& row) -> Result<RigaDaCopiare> {
        RigaDaCopiare r;
        r.id = TRY(db::get_text(row, 0));
        r.campi.codice = TRY(db::get_opt_text(row, 1));
        r.campi.descrizione = TRY(db::get_text(row, 2));
        r.campi.um = TRY(db::get_opt_text(row, 3));
        r.campi.qty = TRY(db::get_f64(row, 4));
        r.campi.prezzo_unitario = TRY(db::get_f64(row, 5));
        r.campi.voce_prezzo_id = TRY(db::get_opt_text(row, 6));
        r.campi.capitolo = TRY(db::get_opt_text(row, 7));
        r.campi.sicurezza = TRY(db::get_flag(row, 8));
        r.campi.incidenza_mdo = TRY(db::get_f64(row, 9));
        r.campi.iva = TRY(db::get_f64(row, 10));
        r.posizione = TRY(db::get_i64(row, 11));
        r.tol = TRY(db::get_opt_i64(row, 12));
        r.sic_voce = TRY(db::get_opt_text(row, 13));
        r.quota_rifiuti = TRY(db::get_opt_f64(row, 14));
        return r;
    });
}

struct MisuraDaCopiare {
    std::optional<std::string> descrizione;
    std::optional<double> parti, lung, larg, hpeso;
    std::int64_t negativo = 0;
    std::int64_t posizione = 0;
};

Result<std::vector<MisuraDaCopiare>> misure_da_copiare(db::Statement& stmt,
                                                       std::string_view riga_id) {
    return db::query_all(stmt, {riga_id}, [](const db::Row& row) -> Result<MisuraDaCopiare> {
        MisuraDaCopiare m;
        m.descrizione = TRY(db::get_opt_text(row, 0));
        m.parti = TRY(db::get_opt_f64(row, 1));
        m.lung = TRY(db::get_opt_f64(row, 2));
        m.larg = TRY(db::get_opt_f64(row, 3));
        m.hpeso = TRY(db::get_opt_f64(row, 4));
        m.negativo = TRY(db::get_i64(row, 5));
        m.posizione = TRY(db::get_i64(row, 6));
        return m;
    });
}

// The subcontract shares of the bill row `da` given to the row `a` as well.
Status copia_quote_subappalto(sqlite3* conn, std::string_view da, std::string_view a) {
    const std::vector<std::pair<std::string, double>> quote = TRY(db::query_all(
        conn,
        "SELECT subappalto_id, quota_pct FROM subappalto_voci WHERE riga_id=?1 ORDER BY rowid",
        {da}, [](const db::Row& row) -> Result<std::pair<std::string, double>> {
            return std::pair{TRY(db::get_text(row, 0)), TRY(db::get_f64(row, 1))};
        }));
    for (const auto& [subappalto, quota] : quote)
        TRY(db::execute(conn,
                        "INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) "
                        "VALUES (?1,?2,?3,?4)",
                        {db::new_uuid_v4(), subappalto, a, quota}));
    return {};
}

}  // namespace

Result<std::string> copy_computo(sqlite3* conn, std::string_view source_id,
                                 std::string_view target_project_id, std::string_view titolo,
                                 bool nel_qe, bool variante) {
    db::Statement source = TRY(db::Statement::prepare(
        conn, "SELECT fase, a_corpo, semplificata FROM computi WHERE id=?1"));
    struct Flags {
        std::optional<std::string> fase;
        std::int64_t a_corpo = 0, semplificata = 0;
    };
    const Flags flags =
        TRY(db::query_first(source, {source_id}, [](const db::Row& row) -> Result<Flags> {
            Flags f;
            f.fase = TRY(db::get_opt_text(row, 0));
            f.a_corpo = TRY(db::get_i64(row, 1));
            f.semplificata = TRY(db::get_i64(row, 2));
            return f;
        }));

    const std::string new_id = db::new_uuid_v4();
    const std::int64_t posizione =
        TRY(next_posizione(conn, "computi", "project_id", target_project_id));
    db::Statement insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO computi (id, project_id, titolo, fase, posizione, nel_qe, a_corpo, "
        "semplificata) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"));
    insert.bind(1, new_id)
        .bind(2, target_project_id)
        .bind(3, titolo)
        .bind(4, flags.fase)
        .bind(5, posizione)
        .bind(6, nel_qe ? 1 : 0)
        .bind(7, flags.a_corpo)
        .bind(8, flags.semplificata);
    TRY(insert.run());
    if (variante)
        // A variant takes its bill's place, in the contract too.
        TRY(db::execute(conn,
                        "UPDATE computi SET computo_variato_id=?2, contratto=(SELECT contratto "
                        "FROM computi WHERE id=?2) WHERE id=?1",
                        {new_id, source_id}));

    // All rows first: the inserts below must not feed the cursor that reads them.
    const std::vector<RigaDaCopiare> righe = TRY(righe_da_copiare(conn, source_id));
    db::Statement insert_riga = TRY(db::Statement::prepare(conn, kInsertRigaSql));
    db::Statement propri = TRY(db::Statement::prepare(
        conn,
        "UPDATE righe_computo SET tol=?2, sic_voce=?3, quota_rifiuti=?4, origine_id=?5 WHERE "
        "id=?1"));
    db::Statement read_misure = TRY(db::Statement::prepare(
        conn,
        "SELECT descrizione, parti, lung, larg, hpeso, negativo, posizione FROM misure WHERE "
        "riga_id=?1"));
    db::Statement insert_misura = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, negativo, "
        "posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
    for (const RigaDaCopiare& r : righe) {
        const std::string riga_id = db::new_uuid_v4();
        bind_nuova_riga(insert_riga, riga_id, new_id, r.campi, r.posizione);
        TRY(insert_riga.run());
        TRY(insert_riga.reset());
        propri.bind(1, riga_id)
            .bind(2, r.tol)
            .bind(3, r.sic_voce)
            .bind(4, r.quota_rifiuti)
            .bind(5, variante ? std::optional<std::string>(r.id) : std::nullopt);
        TRY(propri.run());
        TRY(propri.reset());
        const std::vector<MisuraDaCopiare> misure = TRY(misure_da_copiare(read_misure, r.id));
        for (const MisuraDaCopiare& m : misure) {
            insert_misura.bind(1, db::new_uuid_v4())
                .bind(2, riga_id)
                .bind(3, m.descrizione)
                .bind(4, m.parti)
                .bind(5, m.lung)
                .bind(6, m.larg)
                .bind(7, m.hpeso)
                .bind(8, m.negativo)
                .bind(9, m.posizione);
            TRY(insert_misura.run());
            TRY(insert_misura.reset());
        }
        // A variant carries its rows' subcontract shares on: the subcontractor's quota is
        // printed on the variant's certificates as on the contract's.
        if (variante) TRY(copia_quote_subappalto(conn, r.id, riga_id));
    }
    return new_id;
}

namespace {

// The source project's price lists that the target lacks go after the target's own, in the
// source's order; the lists the target has keep their place.
Status porta_prezzari(sqlite3* conn, std::string_view source_project,
                      std::string_view target_project) {
    db::Statement next = TRY(db::Statement::prepare(
        conn, "SELECT COALESCE(MAX(ordine), -1) + 1 FROM project_prezzari WHERE project_id=?1"));
    const std::int64_t ordine = TRY(db::query_first(
        next, {target_project}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    const std::vector<std::string> mancanti = TRY(db::query_all(
        conn,
        "SELECT prezzario_id FROM project_prezzari WHERE project_id=?1 AND prezzario_id NOT IN "
        "(SELECT prezzario_id FROM project_prezzari WHERE project_id=?2) ORDER BY ordine",
        {source_project, target_project}, [](const db::Row& row) { return db::get_text(row, 0); }));
    db::Statement insert = TRY(db::Statement::prepare(
        conn,
        "INSERT OR IGNORE INTO project_prezzari (project_id, prezzario_id, ordine) VALUES "
        "(?1,?2,?3)"));
    for (std::size_t i = 0; i < mancanti.size(); ++i) {
        insert.bind(1, target_project)
            .bind(2, mancanti[i])
            .bind(3, ordine + static_cast<std::int64_t>(i));
        TRY(insert.run());
        TRY(insert.reset());
    }
    return {};
}

// The title of an imported bill: the source title, with the source project's name in brackets
// when the target already has a bill of that exact title and the name is not empty.
Result<std::string> titolo_importato(sqlite3* conn, const Computo& source,
                                     std::string_view target_project) {
    // An unreadable name only costs the bracket: the title stays as it is.
    std::string nome;
    if (auto stmt = db::Statement::prepare(conn, "SELECT name FROM projects WHERE id=?1"))
        nome = db::query_text(*stmt, source.project_id).value_or("");
    db::Statement count = TRY(db::Statement::prepare(
        conn, "SELECT COUNT(*) FROM computi WHERE project_id=?1 AND titolo=?2"));
    const std::int64_t stessi = TRY(db::query_int_two_params(count, target_project, source.titolo));
    if (stessi > 0 && !nome.empty()) return source.titolo + " (" + nome + ")";
    return source.titolo;
}

}  // namespace

std::string titolo_copia(sqlite3* conn, const Project& project, std::string_view titolo) {
    const Lingua lingua = parse_lingua(resolve_doc_lang(conn, project));
    return translate_fmt(lingua, "com.copia", {titolo});
}

Result<JsonOut> cmd_duplicate_computo(CommandContext& ctx) {
    const std::string id = TRY(arg_text(ctx, "id"));
    const bool variante = TRY(arg_opt_bool(ctx, "variante")).value_or(false);
    const std::optional<std::string> progetto = TRY(arg_opt_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    const Computo source = TRY(load_computo(lock.conn(), id));
    if (variante) {
        // A variant carries on the accounts of a bill of the project it is made in, and only
        // from where they stand: a bill whose accounts went on in a variant is varied there.
        if (progetto && *progetto != source.project_id)
            return fail(rifiuto_variante_altro_progetto(source.titolo));
        if (const auto avviata = TRY(variante_avviata(lock.conn(), source.id)))
            return fail(rifiuto_variante_avviata(avviata->titolo, avviata->numero));
        // One line of variants: two variants of one bill would each carry its accounts on and
        // pay the same work twice.
        const std::vector<std::string> esistenti = TRY(db::query_all(
            lock.conn(),
            "SELECT titolo FROM computi WHERE computo_variato_id=?1 ORDER BY posizione, rowid "
            "LIMIT 1",
            {source.id}, [](const db::Row& row) { return db::get_text(row, 0); }));
        if (!esistenti.empty()) return fail(rifiuto_variante_esistente(esistenti.front()));
    }
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const Project project = TRY(load_project(lock.conn(), source.project_id));
    // A copy is where a variant starts: it stays out of the quadro economico until the user puts
    // it in, so the works are never counted twice without a word.
    const std::string titolo =
        variante ? translate_fmt(parse_lingua(resolve_doc_lang(lock.conn(), project)),
                                 "com.variante", {source.titolo})
                 : titolo_copia(lock.conn(), project, source.titolo);
    const std::string new_id =
        TRY(copy_computo(lock.conn(), source.id, source.project_id, titolo, false, variante));
    TRY(tx.commit());
    return reply(load_computo(lock.conn(), new_id));
}

Result<JsonOut> cmd_import_computo_in_project(CommandContext& ctx) {
    const std::string computo_id = TRY(arg_text(ctx, "computoId"));
    const std::string project_id = TRY(arg_text(ctx, "projectId"));
    DbLock lock(expect_db(ctx.app));
    TRY(db::richiedi_genitore(lock.conn(), db::kProgetto, project_id));
    const Computo source = TRY(load_computo(lock.conn(), computo_id));
    if (source.project_id == project_id)
        return fail(AppError::other("il computo appartiene già a questo progetto"));
    const std::string titolo = TRY(titolo_importato(lock.conn(), source, project_id));
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const std::string new_id = TRY(copy_computo(lock.conn(), source.id, project_id, titolo, false));
    TRY(porta_prezzari(lock.conn(), source.project_id, project_id));
    TRY(tx.commit());
    return reply(load_computo(lock.conn(), new_id));
}

#include "export/guardia_emessi.h"

#include "db/rows.h"
#include "export/registro_emessi.h"
#include "ipc/rifiuti.h"

namespace {

// The certificates that printed a statement (`t`, joined to its register rows `d`), ?2 and ?3
// the two kinds of payment certificate; each query below adds its own condition on ?1.
constexpr std::string_view kCertificati =
    "SELECT t.numero, d.nome_file, d.created_at FROM sal t JOIN documenti_emessi d ON "
    "d.sal_id = t.id AND d.tipo IN (?2, ?3) ";

// The bill of the statement ?1 (of the statement row ?1) and every variant made from it: a later
// statement of the account, in a variant too, deducts it.
constexpr std::string_view kSeguitoDelSal =
    "WITH RECURSIVE seguito(id) AS (SELECT computo_id FROM sal WHERE id = ?1 UNION SELECT c.id "
    "FROM computi c JOIN seguito k ON c.computo_variato_id = k.id) ";
constexpr std::string_view kSeguitoDellaRigaSal =
    "WITH RECURSIVE seguito(id) AS (SELECT s.computo_id FROM sal s JOIN sal_righe r ON r.sal_id "
    "= s.id WHERE r.id = ?1 UNION SELECT c.id FROM computi c JOIN seguito k ON "
    "c.computo_variato_id = k.id) ";

// A statement frozen by its own certificate or a later one of its account (its bill's, a
// variant's, or a statement of the project's contract, which deducts every statement before
// it); its own first.
constexpr std::string_view kDelSal =
    "JOIN sal s ON (t.computo_id IN seguito OR (t.contratto <> 0 AND t.computo_id IN (SELECT "
    "a.id FROM computi a JOIN computi b ON b.project_id = a.project_id WHERE b.id = "
    "s.computo_id))) AND t.numero >= s.numero WHERE s.id = ?1 ORDER BY t.id = s.id DESC, "
    "d.created_at, d.rowid LIMIT 1";
constexpr std::string_view kDellaRigaSal =
    "JOIN sal s ON (t.computo_id IN seguito OR (t.contratto <> 0 AND t.computo_id IN (SELECT "
    "a.id FROM computi a JOIN computi b ON b.project_id = a.project_id WHERE b.id = "
    "s.computo_id))) AND t.numero >= s.numero WHERE s.id = (SELECT sal_id FROM sal_righe "
    "WHERE id = ?1) ORDER BY t.id = s.id DESC, d.created_at, d.rowid LIMIT 1";
constexpr std::string_view kSeguitoDellaLista =
    "WITH RECURSIVE seguito(id) AS (SELECT s.computo_id FROM sal s JOIN liste_economia l ON "
    "l.sal_id = s.id WHERE l.id = ?1 UNION SELECT c.id FROM computi c JOIN seguito k ON "
    "c.computo_variato_id = k.id) ";
constexpr std::string_view kDellaLista =
    "JOIN sal s ON (t.computo_id IN seguito OR (t.contratto <> 0 AND t.computo_id IN (SELECT "
    "a.id FROM computi a JOIN computi b ON b.project_id = a.project_id WHERE b.id = "
    "s.computo_id))) AND t.numero >= s.numero WHERE s.id = (SELECT sal_id FROM liste_economia "
    "WHERE id = ?1) ORDER BY t.id = s.id DESC, d.created_at, d.rowid LIMIT 1";
// A bill's statements, and the contract's statements that hold its rows.
constexpr std::string_view kDelComputo =
    "WHERE t.computo_id = ?1 OR (t.contratto <> 0 AND EXISTS (SELECT 1 FROM sal_righe r JOIN "
    "righe_computo rc ON rc.id = r.riga_id WHERE r.sal_id = t.id AND rc.computo_id = ?1)) ORDER "
    "BY d.created_at, d.rowid LIMIT 1";
constexpr std::string_view kDelProgetto =
    "JOIN computi c ON c.id = t.computo_id WHERE c.project_id = ?1 ORDER BY d.created_at, "
    "d.rowid LIMIT 1";
// A certificate lists a subcontract with the share of the rows its statement executed.
constexpr std::string_view kDelSubappalto =
    "WHERE EXISTS (SELECT 1 FROM sal_righe r JOIN subappalto_voci v ON v.riga_id = r.riga_id "
    "WHERE r.sal_id = t.id AND r.qta_eseguita > 0 AND v.quota_pct > 0 AND v.subappalto_id = ?1) "
    "ORDER BY d.created_at, d.rowid LIMIT 1";
constexpr std::string_view kDellaRigaSubappaltata =
    "WHERE EXISTS (SELECT 1 FROM sal_righe r WHERE r.sal_id = t.id AND r.riga_id = ?1 AND "
    "r.qta_eseguita > 0) ORDER BY d.created_at, d.rowid LIMIT 1";

// A certificate printed the row's figures under a discount: its statement executed the row, in
// a project with a discount (and, for the labour share, with labour kept out of it).
constexpr std::string_view kDellaRigaRibassata =
    "WHERE EXISTS (SELECT 1 FROM sal_righe r WHERE r.sal_id = t.id AND r.riga_id = ?1 AND "
    "r.qta_eseguita > 0) AND EXISTS (SELECT 1 FROM computi c JOIN projects p ON p.id = "
    "c.project_id WHERE c.id = t.computo_id AND p.ribasso_pct > 0) ORDER BY d.created_at, "
    "d.rowid LIMIT 1";
constexpr std::string_view kDellaManodoperaRibassata =
    "WHERE EXISTS (SELECT 1 FROM sal_righe r WHERE r.sal_id = t.id AND r.riga_id = ?1 AND "
    "r.qta_eseguita > 0) AND EXISTS (SELECT 1 FROM computi c JOIN projects p ON p.id = "
    "c.project_id WHERE c.id = t.computo_id AND p.ribasso_pct > 0 AND "
    "p.manodopera_senza_ribasso <> 0) ORDER BY d.created_at, d.rowid LIMIT 1";

std::string_view condizione(Toccato cosa) {
    switch (cosa) {
        case Toccato::Sal:
        case Toccato::DataSal:
            return kDelSal;
        case Toccato::RigaSal:
            return kDellaRigaSal;
        case Toccato::Computo:
            return kDelComputo;
        case Toccato::Progetto:
            return kDelProgetto;
        case Toccato::Subappalto:
            return kDelSubappalto;
        case Toccato::RigaSubappalto:
            return kDellaRigaSubappaltata;
        case Toccato::SicurezzaRiga:
            return kDellaRigaRibassata;
        case Toccato::ManodoperaRiga:
            return kDellaManodoperaRibassata;
        case Toccato::ListaEconomia:
            return kDellaLista;
    }
    return kDelSal;
}

// The common table a condition reads, before the query.
std::string_view premessa(Toccato cosa) {
    switch (cosa) {
        case Toccato::Sal:
        case Toccato::DataSal:
            return kSeguitoDelSal;
        case Toccato::RigaSal:
            return kSeguitoDellaRigaSal;
        case Toccato::ListaEconomia:
            return kSeguitoDellaLista;
        default:
            return {};
    }
}

Result<CertificatoEmesso> read_certificato(const db::Row& row) {
    return CertificatoEmesso{TRY(db::get_i64(row, 0)), TRY(db::get_text(row, 1)),
                             TRY(db::get_text(row, 2))};
}

Result<std::optional<CertificatoEmesso>> primo(sqlite3* conn, Toccato cosa, std::string_view id) {
    const std::vector<CertificatoEmesso> trovati = TRY(db::query_all(
        conn,
        std::string(premessa(cosa)) + std::string(kCertificati) + std::string(condizione(cosa)),
        {id, kTipoCertificatoSal, kTipoCertificatoSalPrivato}, read_certificato));
    if (trovati.empty()) return std::optional<CertificatoEmesso>();
    return std::optional<CertificatoEmesso>(trovati.front());
}

// The number of the statement a refusal of `cosa` names: the frozen statement itself for its
// own figures, else the certificate's.
Result<std::int64_t> numero_toccato(sqlite3* conn, Toccato cosa, std::string_view id,
                                    const CertificatoEmesso& c) {
    if (cosa != Toccato::Sal && cosa != Toccato::DataSal && cosa != Toccato::RigaSal &&
        cosa != Toccato::ListaEconomia)
        return c.sal_numero;
    const std::vector<std::int64_t> numeri = TRY(db::query_all(
        conn,
        cosa == Toccato::RigaSal
            ? "SELECT s.numero FROM sal s JOIN sal_righe r ON r.sal_id = s.id WHERE r.id = ?1"
        : cosa == Toccato::ListaEconomia
            ? "SELECT s.numero FROM sal s JOIN liste_economia l ON l.sal_id = s.id WHERE l.id = ?1"
            : "SELECT numero FROM sal WHERE id = ?1",
        {id}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    return numeri.empty() ? c.sal_numero : numeri.front();
}

// The certificates of the bill `testa` names (a query of ?1) and of every variant made from it,
// each with the day its statement accounted the book up to (`fino_a`): recorded with the
// certificate, else its statement's date, else the day the statement was made.
std::string emessi_del_libro(std::string_view testa) {
    return "WITH RECURSIVE seguito(id) AS (" + std::string(testa) +
           " UNION SELECT c.id FROM computi c JOIN seguito k ON c.computo_variato_id = k.id), "
           "emessi AS (SELECT COALESCE(d.sal_numero, s.numero, 0) AS numero, d.nome_file, "
           "d.created_at, d.rowid AS ordine, COALESCE(CASE WHEN json_valid(d.stampa) THEN "
           "json_extract(d.stampa, '$.dataSal') END, s.data, substr(s.created_at, 1, 10)) AS "
           "fino_a FROM documenti_emessi d LEFT JOIN sal s ON s.id = d.sal_id WHERE d.tipo IN "
           "(?3, ?4) AND (d.computo_id IN seguito OR (s.contratto <> 0 AND EXISTS (SELECT 1 FROM "
           "computi b JOIN computi a ON a.project_id = b.project_id WHERE b.id IN seguito AND "
           "b.contratto <> 0 AND a.id = d.computo_id)))) ";
}

}  // namespace

Status controlla_emessi_libretto(sqlite3* conn, std::string_view riga_id, std::string_view data,
                                 bool esistente) {
    struct Trovato {
        CertificatoEmesso c;
        std::string fino_a;
    };
    const std::vector<Trovato> trovati = TRY(db::query_all(
        conn,
        emessi_del_libro("SELECT computo_id FROM righe_computo WHERE id = ?1") +
            "SELECT numero, nome_file, created_at, fino_a FROM emessi WHERE fino_a >= ?2 ORDER "
            "BY fino_a, created_at, ordine LIMIT 1",
        {riga_id, data, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
        [](const db::Row& row) -> Result<Trovato> {
            // Parenthesised: the lookup by argument would also find db::read_certificato.
            return Trovato{TRY((read_certificato)(row)), TRY(db::get_text(row, 3))};
        }));
    if (trovati.empty()) return {};
    const Trovato& t = trovati.front();
    const std::string giorno = t.c.emesso_il.substr(0, 10);
    if (esistente)
        return fail(
            rifiuto_libretto_certificato(data, t.c.sal_numero, t.c.nome_file, giorno, t.fino_a));
    return fail(
        rifiuto_libretto_data_certificata(data, t.c.sal_numero, t.c.nome_file, giorno, t.fino_a));
}

Result<std::optional<std::string>> data_certificata_libretto(sqlite3* conn,
                                                             std::string_view computo_id) {
    // ?2 is unused here: the two kinds keep their places.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, emessi_del_libro("SELECT ?1") + "SELECT MAX(fino_a) FROM emessi"));
    return db::query_first(stmt, {computo_id, 0, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
                           [](const db::Row& row) { return db::get_opt_text(row, 0); });
}

Status controlla_emessi(sqlite3* conn, Toccato cosa, std::string_view id) {
    const std::optional<CertificatoEmesso> c = TRY(primo(conn, cosa, id));
    if (!c) return {};
    const std::string giorno = c->emesso_il.substr(0, 10);
    const std::int64_t numero = TRY(numero_toccato(conn, cosa, id, *c));
    switch (cosa) {
        case Toccato::Sal:
        case Toccato::RigaSal:
            return fail(rifiuto_sal_certificato(numero, c->nome_file, giorno));
        case Toccato::DataSal:
            return fail(rifiuto_data_certificata(numero, c->nome_file, giorno));
        case Toccato::Computo:
            return fail(rifiuto_computo_certificato(numero, c->nome_file, giorno));
        case Toccato::Progetto:
            return fail(rifiuto_progetto_certificato(c->nome_file, giorno));
        case Toccato::Subappalto:
        case Toccato::RigaSubappalto:
            return fail(rifiuto_subappalto_certificato(numero, c->nome_file, giorno));
        case Toccato::SicurezzaRiga:
        case Toccato::ManodoperaRiga:
            return fail(rifiuto_riga_ribassata(numero, c->nome_file, giorno));
        case Toccato::ListaEconomia:
            return fail(rifiuto_economia_certificata(numero, c->nome_file, giorno));
    }
    return {};
}

Result<std::optional<CertificatoEmesso>> certificato_del_sal(sqlite3* conn,
                                                             std::string_view sal_id) {
    return primo(conn, Toccato::Sal, sal_id);
}

Result<std::vector<CertificatoEmesso>> certificati_del_progetto(sqlite3* conn,
                                                                std::string_view project_id) {
    return db::query_all(
        conn,
        "WITH c AS (SELECT sal_numero, nome_file, created_at, rowid AS r, "
        "COALESCE(sal_id, computo_id || '#' || sal_numero, id) AS chiave FROM documenti_emessi "
        "WHERE project_id = ?1 AND tipo IN (?2, ?3)), "
        "p AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY chiave ORDER BY created_at, r) AS n, "
        "COUNT(*) OVER (PARTITION BY chiave) AS volte FROM c) "
        "SELECT COALESCE(sal_numero, 0), nome_file, created_at, volte - 1 FROM p WHERE n = 1 "
        "ORDER BY created_at, r",
        {project_id, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
        [](const db::Row& row) -> Result<CertificatoEmesso> {
            return CertificatoEmesso{TRY(db::get_i64(row, 0)), TRY(db::get_text(row, 1)),
                                     TRY(db::get_text(row, 2)), TRY(db::get_i64(row, 3))};
        });
}

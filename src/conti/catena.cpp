/*
 * Follows the computo_variato_id links between a bill and its variants with recursive queries, to
 * find which progress records (sal) and certificates belong together. Two sets do the work: catena
 * climbs from a bill to those it varies, seguito goes down to its variants, and both include the
 * starting bill. The functions only read, on the caller's connection, and pass database errors up.
 */
#include "conti/catena.h"

#include "conti/tipi_certificato.h"
#include "db/rows.h"

// Finds the variant below this bill whose sal numbering starts lowest. The join drops variants
// without a sal, and the bill itself is excluded. If variant B has sal 4 and 5 and variant C has
// 6, the answer is B with 4.
Result<std::optional<VarianteAvviata>> variante_avviata(sqlite3* conn,
                                                        std::string_view computo_id) {
    const std::vector<VarianteAvviata> trovate = TRY(db::query_all(
        conn,
        std::string(kSeguitoSql) +
            "SELECT c.titolo, MIN(s.numero) FROM computi c JOIN sal s ON s.computo_id = c.id "
            "WHERE c.id IN seguito AND c.id <> ?1 GROUP BY c.id ORDER BY MIN(s.numero) LIMIT 1",
        {computo_id}, [](const db::Row& row) -> Result<VarianteAvviata> {
            return VarianteAvviata{TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1))};
        }));
    // No started variant is a normal answer, not an error.
    if (trovate.empty()) return std::optional<VarianteAvviata>();
    return std::optional<VarianteAvviata>(trovate.front());
}

// Climbs to the root and then searches down from it, so bills of one chain share an answer: if A
// has sal 1 and 2 and its variant B has 3, asking for either gives B.
Result<std::string> computo_di_chiusura(sqlite3* conn, std::string_view computo_id) {
    // The contract bill of the chain first, then every variant down from it.
    const std::vector<std::string> radici = TRY(
        db::query_all(conn,
                      std::string(kCatenaSql) + "SELECT k.id FROM catena k JOIN computi c ON c.id "
                                                "= k.id WHERE c.computo_variato_id IS NULL "
                                                "OR c.computo_variato_id NOT IN catena LIMIT 1",
                      {computo_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // No root is found when the id is unknown or the links form a loop; the search then starts
    // from the given bill.
    const std::string radice = radici.empty() ? std::string(computo_id) : radici.front();
    const std::vector<std::string> ultimi = TRY(db::query_all(
        conn,
        std::string(kSeguitoSql) +
            "SELECT s.computo_id FROM sal s WHERE s.computo_id IN seguito ORDER BY s.numero DESC, "
            "s.created_at DESC LIMIT 1",
        {radice}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // Without a sal below the root, the answer is the bill asked about, not the root.
    if (ultimi.empty()) return std::string(computo_id);
    return ultimi.front();
}

// Looks upwards only, so sal of later variants do not count. An aggregate without GROUP BY returns
// one row even over nothing, and COALESCE turns its NULL into 0.
Result<std::int64_t> ultimo_numero_catena(sqlite3* conn, std::string_view computo_id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, std::string(kCatenaSql) +
                  "SELECT COALESCE(MAX(s.numero),0) FROM sal s WHERE s.computo_id IN catena"));
    return db::query_first(stmt, {computo_id},
                           [](const db::Row& row) { return db::get_i64(row, 0); });
}

Result<std::vector<CertificatoDellaCatena>> certificati_della_catena(sqlite3* conn,
                                                                     std::string_view computo_id,
                                                                     std::int64_t fino_a) {
    // One row per sal, limit included; a sal without a certificate is left out by the join. SQLite
    // takes the plain columns from the row that supplies MIN(), so file name and type are those of
    // the first certificate issued. A second aggregate could break that link.
    return db::query_all(
        conn,
        std::string(kCatenaSql) +
            "SELECT s.numero, s.id, d.nome_file, MIN(d.created_at), d.tipo = ?4 FROM sal s JOIN "
            "documenti_emessi d ON d.sal_id = s.id AND d.tipo IN (?3, ?4) WHERE s.computo_id IN catena AND "
            "s.numero <= ?2 GROUP BY s.id ORDER BY s.numero",
        {computo_id, fino_a, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
        [](const db::Row& row) -> Result<CertificatoDellaCatena> {
            CertificatoDellaCatena c;
            c.numero = TRY(db::get_i64(row, 0));
            c.sal_id = TRY(db::get_text(row, 1));
            c.nome_file = TRY(db::get_text(row, 2));
            c.emesso_il = TRY(db::get_text(row, 3));
            c.privato = TRY(db::get_flag(row, 4));
            return c;
        });
}

Result<std::vector<CertificatoAltroComputo>> certificati_altri_computi(
    sqlite3* conn, std::string_view computo_id) {
    // UNION drops repeated ids, which ends the recursion even on a loop. The IS NOT NULL test
    // matters too: a NULL in catena would make NOT IN reject every bill. Sibling variants do count
    // as other bills: if B and C both vary A, asking for B skips A but lists C.
    return db::query_all(
        conn,
        "WITH RECURSIVE catena(id) AS (SELECT ?1 UNION SELECT c.computo_variato_id FROM computi c "
        "JOIN "
        "catena k ON c.id = k.id WHERE c.computo_variato_id IS NOT NULL), seguito(id) AS (SELECT "
        "?1 "
        "UNION SELECT c.id FROM computi c JOIN seguito k ON c.computo_variato_id = k.id) "
        "SELECT c.titolo, s.numero, d.nome_file, MIN(d.created_at) FROM sal s JOIN computi c ON "
        "c.id = s.computo_id JOIN documenti_emessi d ON d.sal_id = s.id AND d.tipo IN (?2, ?3) "
        "WHERE "
        "c.project_id = (SELECT project_id FROM computi WHERE id=?1) AND c.id NOT IN catena AND "
        "c.id NOT IN seguito GROUP BY s.id ORDER BY c.posizione, c.titolo, s.numero",
        {computo_id, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
        [](const db::Row& row) -> Result<CertificatoAltroComputo> {
            CertificatoAltroComputo c;
            c.titolo_computo = TRY(db::get_text(row, 0));
            c.numero = TRY(db::get_i64(row, 1));
            c.nome_file = TRY(db::get_text(row, 2));
            c.emesso_il = TRY(db::get_text(row, 3));
            return c;
        });
}

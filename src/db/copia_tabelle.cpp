/*
 * Copies query results from one SQLite connection into tables of another, in batches that can be
 * resumed. prepara_copia prepares the reading statements; each passo_copia goes on from the table
 * at corrente and the row where its statement stands, until it answers true.
 */
#include "db/copia_tabelle.h"

namespace db {

Result<CopiaTabelle> prepara_copia(
    sqlite3* sorgente, const std::vector<std::pair<std::string, std::string>>& query_e_tabelle) {
    CopiaTabelle copia;
    for (const auto& [query, tabella] : query_e_tabelle)
        copia.fonti.push_back({TRY(Statement::prepare(sorgente, query)), tabella});
    return copia;
}

Result<bool> passo_copia(CopiaTabelle& copia, sqlite3* destinazione,
                         std::chrono::steady_clock::duration tempo, std::int64_t byte) {
    const auto start = std::chrono::steady_clock::now();
    bool first = true;
    std::int64_t written = 0;
    while (copia.corrente < copia.fonti.size()) {
        CopiaTabelle::Fonte& fonte = copia.fonti[copia.corrente];
        const int columns = sqlite3_column_count(fonte.lettura.get());
        std::string sql = "INSERT OR REPLACE INTO " + fonte.destinazione + " VALUES (";
        // Three columns give VALUES (?, ?, ?).
        for (int c = 0; c < columns; ++c) sql += c == 0 ? "?" : ", ?";
        sql += ")";
        Statement insert = TRY(Statement::prepare(destinazione, sql));
        while (true) {
            // Tested before the next step, because a row already stepped to would be lost if the
            // batch stopped there: the following batch steps on past it.
            if (!first && (written >= byte || std::chrono::steady_clock::now() - start >= tempo))
                return false;
            first = false;
            if (!TRY(fonte.lettura.step())) break;
            // A value read on one connection is bound on the other as it is (type and bytes).
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_bind_value(insert.get(), c + 1,
                                       sqlite3_column_value(fonte.lettura.get(), c)) != SQLITE_OK)
                    return fail(last_error(destinazione));
                // Asked after the bind, since asking for the size may turn a number into text.
                written += sqlite3_column_bytes(fonte.lettura.get(), c);
            }
            TRY(insert.run());
            TRY(insert.reset());
            ++copia.righe;
        }
        fonte.lettura = Statement();
        ++copia.corrente;
    }
    return true;
}

}  // namespace db

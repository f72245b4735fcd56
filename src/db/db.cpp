/*
 * Rolls back what a previous holder of the lock left open, and lets waiting threads go ahead
 * between batches.
 */
#include "db/db.h"

#include <cstdio>
#include <thread>

void DbLock::roll_back_leftover() {
    sqlite3* conn = db_.connection.get();
    // Outside a transaction SQLite is in autocommit mode and answers nonzero, so there is nothing
    // to undo.
    if (conn == nullptr || sqlite3_get_autocommit(conn) != 0) return;
    std::fputs("transazione lasciata aperta da un'operazione fallita: annullata\n", stderr);
    if (auto done = db::exec(conn, "ROLLBACK"); !done)
        std::fprintf(stderr, "annullamento non riuscito: %s\n",
                     format_app_error(done.error()).c_str());
}

void cedi_il_passo(Db& db, std::chrono::milliseconds pausa, std::chrono::milliseconds massimo) {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(pausa);
    while (db.in_attesa.load() > 0 && std::chrono::steady_clock::now() - start < massimo)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

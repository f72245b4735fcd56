#include "db/db.h"

#include <cstdio>

void DbLock::roll_back_leftover() {
    sqlite3* conn = db_.connection.get();
    if (conn == nullptr || sqlite3_get_autocommit(conn) != 0) return;
    std::fputs("transazione lasciata aperta da un'operazione fallita: annullata\n", stderr);
    if (auto done = db::exec(conn, "ROLLBACK"); !done)
        std::fprintf(stderr, "annullamento non riuscito: %s\n",
                     format_app_error(done.error()).c_str());
}

#include "db/rango_parola.h"

#include "db/sqlite.h"

namespace db {
namespace {

// bm25's constants as FTS5 fixes them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// The table's mean row size in tokens, kept for the statement's run as bm25 keeps its own.
struct Medie {
    double avgdl = 0;
};

void free_medie(void* p) {
    sqlite3_free(p);
}

// What bm25 multiplies by the phrase's IDF, negated: its frequency in the row (instances of
// every phrase in every column, weight 1) saturated by the row's size against the mean, with bm25's
// own operations in bm25's order.
void rango_parola(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int /*nVal*/,
                  sqlite3_value** /*apVal*/) {
    auto* medie = static_cast<Medie*>(api->xGetAuxdata(fts, 0));
    if (medie == nullptr) {
        sqlite3_int64 rows = 0;
        sqlite3_int64 tokens = 0;
        int rc = api->xRowCount(fts, &rows);
        if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(ctx, rc);
            return;
        }
        medie = static_cast<Medie*>(sqlite3_malloc(sizeof(Medie)));
        if (medie == nullptr) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        medie->avgdl = static_cast<double>(tokens) / static_cast<double>(rows);
        rc = api->xSetAuxdata(fts, medie, free_medie);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(ctx, rc);
            return;
        }
    }
    int instances = 0;
    int rc = api->xInstCount(fts, &instances);
    double freq = 0;
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK) freq += 1.0;
    }
    int size = 0;
    if (rc == SQLITE_OK) rc = api->xColumnSize(fts, -1, &size);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    const double d = static_cast<double>(size);
    const double score = (freq * (kK1 + 1.0)) / (freq + kK1 * (1 - kB + kB * d / medie->avgdl));
    sqlite3_result_double(ctx, -1.0 * score);
}

}  // namespace

Status register_rango_parola(sqlite3* conn) {
    fts5_api* api = nullptr;
    Statement stmt = TRY(Statement::prepare(conn, "SELECT fts5(?1)"));
    sqlite3_bind_pointer(stmt.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    TRY(stmt.step());
    if (api == nullptr || api->iVersion < 2)
        return fail(AppError::db("FTS5 non disponibile per rango_parola"));
    const int rc = api->xCreateFunction(api, "rango_parola", nullptr, rango_parola, nullptr);
    if (rc == SQLITE_OK) return {};
    return fail(last_error(conn));
}

}  // namespace db

#include "db/rango_parola.h"

#include <cmath>

#include "db/sqlite.h"

namespace db {
namespace {

// bm25's constants as FTS5 fixes them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// What a statement's run keeps, as bm25 keeps its own: the table's mean row size in tokens, and
// each group's last phrase, IDF and the group whose instances it counts (itself, or the earlier
// group it repeats); none without groups.
struct Dati {
    double avgdl = 0;
    int gruppi = 0;
    int fine[kGruppiRango] = {};
    double idf[kGruppiRango] = {};
    sqlite3_int64 righe[kGruppiRango] = {};
    int uguale[kGruppiRango] = {};
};

void free_dati(void* p) {
    sqlite3_free(p);
}

// Counts the rows of one phrase's callback, as bm25 counts a phrase's matches.
int conta_riga(const Fts5ExtensionApi*, Fts5Context*, void* user) {
    ++*static_cast<sqlite3_int64*>(user);
    return SQLITE_OK;
}

// The run's data, made on its first row; an SQLite result code on failure.
int prepara(const Fts5ExtensionApi* api, Fts5Context* fts, int nVal, sqlite3_value** apVal,
            Dati** out) {
    auto* dati = static_cast<Dati*>(api->xGetAuxdata(fts, 0));
    if (dati != nullptr) {
        *out = dati;
        return SQLITE_OK;
    }
    if (nVal % 2 != 0 || nVal / 2 > kGruppiRango) return SQLITE_ERROR;
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) return rc;
    dati = static_cast<Dati*>(sqlite3_malloc(sizeof(Dati)));
    if (dati == nullptr) return SQLITE_NOMEM;
    *dati = Dati{};
    dati->avgdl = static_cast<double>(tokens) / static_cast<double>(rows);
    dati->gruppi = nVal / 2;
    int phrases = 0;
    for (int g = 0; g < dati->gruppi; ++g) {
        const int size = sqlite3_value_int(apVal[2 * g]);
        if (size < 0) {
            sqlite3_free(dati);
            return SQLITE_ERROR;
        }
        phrases += size;
        dati->fine[g] = phrases;
        dati->uguale[g] = g;
        sqlite3_int64 hits = sqlite3_value_int64(apVal[2 * g + 1]);
        if (size == 0) {
            // The same phrases as an earlier group (the same prefix typed again), which the
            // query holds once: its rows, IDF and instances are that group's.
            if (hits < 0 || hits >= g) {
                sqlite3_free(dati);
                return SQLITE_ERROR;
            }
            const int earlier = dati->uguale[hits];
            dati->uguale[g] = earlier;
            dati->idf[g] = dati->idf[earlier];
            dati->righe[g] = dati->righe[earlier];
            continue;
        }
        if (hits < -1) {
            // The rows of an earlier group, counted already (the same prefix typed again).
            const sqlite3_int64 earlier = -2 - hits;
            if (earlier >= g) {
                sqlite3_free(dati);
                return SQLITE_ERROR;
            }
            hits = dati->righe[earlier];
        } else if (hits < 0) {
            // Not known to the caller: the rows of the group's one phrase, counted as bm25
            // counts them, on the first row only (a query without matches counts nothing).
            hits = 0;
            rc = size == 1 && phrases <= api->xPhraseCount(fts)
                     ? api->xQueryPhrase(fts, phrases - 1, &hits, conta_riga)
                     : SQLITE_ERROR;
            if (rc != SQLITE_OK) {
                sqlite3_free(dati);
                return rc;
            }
        }
        // bm25's IDF, floored as bm25 floors it.
        double idf =
            std::log((static_cast<double>(rows - hits) + 0.5) / (static_cast<double>(hits) + 0.5));
        if (!(idf > 0.0)) idf = 1e-6;
        dati->idf[g] = idf;
        dati->righe[g] = hits;
    }
    if (dati->gruppi > 0 && phrases != api->xPhraseCount(fts)) {
        sqlite3_free(dati);
        return SQLITE_ERROR;
    }
    rc = api->xSetAuxdata(fts, dati, free_dati);
    if (rc == SQLITE_OK) *out = dati;
    return rc;
}

// Without groups, what bm25 multiplies by the phrase's IDF, negated: the frequency in the row
// (instances of every phrase in every column, weight 1) saturated by the row's size against the
// mean. With groups, bm25's sum over them. bm25's own operations in bm25's order.
void rango_parola(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int nVal,
                  sqlite3_value** apVal) {
    Dati* dati = nullptr;
    int rc = prepara(api, fts, nVal, apVal, &dati);
    double freq[kGruppiRango] = {};
    int instances = 0;
    if (rc == SQLITE_OK) rc = api->xInstCount(fts, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc != SQLITE_OK) break;
        int g = 0;
        while (g + 1 < dati->gruppi && phrase >= dati->fine[g]) ++g;
        freq[g] += 1.0;
    }
    int size = 0;
    if (rc == SQLITE_OK) rc = api->xColumnSize(fts, -1, &size);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    const double d = static_cast<double>(size);
    double score = 0.0;
    if (dati->gruppi == 0) {
        score = (freq[0] * (kK1 + 1.0)) / (freq[0] + kK1 * (1 - kB + kB * d / dati->avgdl));
    } else {
        for (int g = 0; g < dati->gruppi; ++g) {
            const double f = freq[dati->uguale[g]];
            score +=
                dati->idf[g] * ((f * (kK1 + 1.0)) / (f + kK1 * (1 - kB + kB * d / dati->avgdl)));
        }
    }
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

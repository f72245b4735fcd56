#include "db/sql_functions.h"

#include <cstdio>
#include <optional>

#include "db/sqlite.h"
#include "importi/importi.h"

namespace {

constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;  // 2049
static_assert(kFlags == 2049);

const char* type_name(int type) {
    return type == SQLITE_TEXT ? "TEXT" : "BLOB";
}

// Reads argument `index` as an optional number. A TEXT or BLOB value reports the error on the
// context and gives false: the statement then fails with that message and code.
bool read_number(sqlite3_context* ctx, const char* function, sqlite3_value* value, int index,
                 std::optional<double>& out) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            out = static_cast<double>(sqlite3_value_int64(value));
            return true;
        case SQLITE_FLOAT:
            out = sqlite3_value_double(value);
            return true;
        case SQLITE_NULL:
            out.reset();
            return true;
        default: {
            char message[96];
            std::snprintf(message, sizeof message, "%s: l'argomento %d è di tipo %s, non un numero",
                          function, index, type_name(sqlite3_value_type(value)));
            // The message first: sqlite3_result_error resets the code to SQLITE_ERROR.
            sqlite3_result_error(ctx, message, -1);
            sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_FUNCTION);
            return false;
        }
    }
}

void call_binary(sqlite3_context* ctx, sqlite3_value** argv, const char* function,
                 double (*compute)(double, double)) {
    std::optional<double> first;
    std::optional<double> second;
    if (!read_number(ctx, function, argv[0], 0, first)) return;
    if (!read_number(ctx, function, argv[1], 1, second)) return;
    if (!first || !second) {
        sqlite3_result_null(ctx);
        return;
    }
    // A NaN (infinity × 0) becomes NULL inside SQLite.
    sqlite3_result_double(ctx, compute(*first, *second));
}

void sql_imp(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    call_binary(ctx, argv, "imp", calc_importo_quantita);
}

void sql_imp_pct(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    call_binary(ctx, argv, "imp_pct", calc_importo_pct);
}

// imp_sal(a_corpo, qta_eseguita, qta_totale, prezzo): the SAL amount of a row.
void sql_imp_sal(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    std::optional<double> valori[4];
    for (int i = 0; i < 4; ++i)
        if (!read_number(ctx, "imp_sal", argv[i], i, valori[i])) return;
    for (const auto& v : valori) {
        if (!v) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    sqlite3_result_double(ctx,
                          calc_importo_sal(*valori[0] != 0.0, *valori[1], *valori[2], *valori[3]));
}

// quantita_libretto(parti, lung, larg, hpeso, quantita_diretta, negativo): the signed quantity
// of a line of the measurements book.
void sql_quantita_libretto(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    std::optional<double> valori[6];
    for (int i = 0; i < 6; ++i)
        if (!read_number(ctx, "quantita_libretto", argv[i], i, valori[i])) return;
    const FattoriMisura fattori{valori[0], valori[1], valori[2], valori[3],
                                valori[5].value_or(0.0) != 0.0};
    sqlite3_result_double(ctx, calc_quantita_libretto(fattori, valori[4]));
}

// The running sum of one group of `somma_quantita`, zero-filled by sqlite3_aggregate_context.
struct SommaQuantita {
    double somma;
};

void somma_quantita_step(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    std::optional<double> q;
    if (!read_number(ctx, "somma_quantita", argv[0], 0, q)) return;
    auto* s = static_cast<SommaQuantita*>(sqlite3_aggregate_context(ctx, sizeof(SommaQuantita)));
    if (s == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (q) s->somma = somma_quantita(s->somma, *q);
}

void somma_quantita_final(sqlite3_context* ctx) {
    const auto* s = static_cast<const SommaQuantita*>(sqlite3_aggregate_context(ctx, 0));
    // No row, or none but NULLs, sums to 0; never negative zero.
    sqlite3_result_double(ctx, s == nullptr ? 0.0 : s->somma + 0.0);
}

Status registered(sqlite3* conn, int rc) {
    if (rc == SQLITE_OK) return {};
    // A misuse is refused before the connection records it: then only the code has words.
    if (conn != nullptr && sqlite3_errcode(conn) == rc) return fail(db::last_error(conn));
    return fail(AppError::db(sqlite3_errstr(rc)));
}

Status register_function(sqlite3* conn, const char* name, int argc,
                         void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    return registered(conn, sqlite3_create_function_v2(conn, name, argc, kFlags, nullptr, function,
                                                       nullptr, nullptr, nullptr));
}

}  // namespace

Status register_imp(sqlite3* conn) {
    return register_function(conn, "imp", 2, sql_imp);
}

Status register_imp_pct(sqlite3* conn) {
    return register_function(conn, "imp_pct", 2, sql_imp_pct);
}

Status register_imp_sal(sqlite3* conn) {
    return register_function(conn, "imp_sal", 4, sql_imp_sal);
}

Status register_quantita_libretto(sqlite3* conn) {
    return register_function(conn, "quantita_libretto", 6, sql_quantita_libretto);
}

Status register_somma_quantita(sqlite3* conn) {
    return registered(
        conn, sqlite3_create_function_v2(conn, "somma_quantita", 1, kFlags, nullptr, nullptr,
                                         somma_quantita_step, somma_quantita_final, nullptr));
}

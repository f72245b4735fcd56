#include "db/sum_aggregates.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "db/sqlite.h"

namespace db {
namespace {

// The state of one group or window, zero-filled by sqlite3_aggregate_context.
struct SumState {
    double sum;          // running double sum, once `approx`
    double error;        // Kahan–Babuška–Neumaier compensation term
    std::int64_t isum;   // exact integer sum while not `approx`
    std::int64_t count;  // non-NULL values in the group or window
    bool approx;         // a REAL value was seen, or the integer sum overflowed
    bool overflow;       // the integer sum overflowed and no REAL value came after
};

// One compensated addition. The x86-64 and AArch64 ABIs evaluate doubles in double precision,
// so no `volatile` is needed to keep (s - t) + r from being computed in a wider format; the
// build never enables -ffast-math, which would reassociate it away.
void kbn_add(SumState& p, double r) {
    const double s = p.sum;
    const double t = s + r;
    if (std::fabs(s) > std::fabs(r)) {
        p.error += (s - t) + r;
    } else {
        p.error += (r - t) + s;
    }
    p.sum = t;
}

// Magnitudes from 2^52 on lose bits as doubles: add them in two parts, a multiple of 16384
// (exact as a double) and the remainder.
constexpr std::int64_t kBigInteger = 4503599627370496LL;  // 2^52

void kbn_add_int(SumState& p, std::int64_t v) {
    if (v <= -kBigInteger || v >= kBigInteger) {
        const std::int64_t small = v % 16384;
        kbn_add(p, static_cast<double>(v - small));
        kbn_add(p, static_cast<double>(small));
    } else {
        kbn_add(p, static_cast<double>(v));
    }
}

// Starts the double sum from the exact integer sum.
void kbn_start(SumState& p, std::int64_t v) {
    if (v <= -kBigInteger || v >= kBigInteger) {
        const std::int64_t small = v % 16384;
        p.sum = static_cast<double>(v - small);
        p.error = static_cast<double>(small);
    } else {
        p.sum = static_cast<double>(v);
        p.error = 0.0;
    }
}

// Subtracts an integer from the double sum; −INT64_MIN is added as INT64_MAX + 1.
void kbn_subtract_int(SumState& p, std::int64_t v) {
    if (v != std::numeric_limits<std::int64_t>::min()) {
        kbn_add_int(p, -v);
    } else {
        kbn_add_int(p, std::numeric_limits<std::int64_t>::max());
        kbn_add_int(p, 1);
    }
}

SumState* state_of(sqlite3_context* ctx) {
    return static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
}

// The compensated sum, or the plain one when the compensation is infinite or NaN.
double compensated(const SumState& p) {
    return std::isfinite(p.error) ? p.sum + p.error : p.sum;
}

void sum_step(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    SumState* p = state_of(ctx);
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (p == nullptr || type == SQLITE_NULL) return;
    ++p->count;
    if (!p->approx) {
        if (type != SQLITE_INTEGER) {
            kbn_start(*p, p->isum);
            p->approx = true;
            kbn_add(*p, sqlite3_value_double(argv[0]));
        } else {
            const std::int64_t v = sqlite3_value_int64(argv[0]);
            std::int64_t x = 0;
            if (!__builtin_add_overflow(p->isum, v, &x)) {
                p->isum = x;
            } else {
                p->overflow = true;
                kbn_start(*p, p->isum);
                p->approx = true;
                kbn_add_int(*p, v);
            }
        }
    } else if (type == SQLITE_INTEGER) {
        kbn_add_int(*p, sqlite3_value_int64(argv[0]));
    } else {
        p->overflow = false;  // a REAL value makes the sum a REAL one: no overflow error
        kbn_add(*p, sqlite3_value_double(argv[0]));
    }
}

// Removes a value leaving the window. While the sum is exact every value in the window is an
// INTEGER. SQLite 3.46 subtracts it unchecked (undefined on overflow) and 3.50 flags the
// overflow but drops the integer sum; here an overflow moves the exact sum into the double sum,
// as `sum_step` does, and flags it.
void sum_inverse(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    SumState* p = state_of(ctx);
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (p == nullptr || type == SQLITE_NULL) return;
    --p->count;
    if (!p->approx) {
        const std::int64_t v = sqlite3_value_int64(argv[0]);
        std::int64_t x = 0;
        if (!__builtin_sub_overflow(p->isum, v, &x)) {
            p->isum = x;
        } else {
            p->overflow = true;
            kbn_start(*p, p->isum);
            p->approx = true;
            kbn_subtract_int(*p, v);
        }
    } else if (type == SQLITE_INTEGER) {
        kbn_subtract_int(*p, sqlite3_value_int64(argv[0]));
    } else {
        kbn_add(*p, -sqlite3_value_double(argv[0]));
    }
}

// Both the final and the window value of `sum`: nothing (NULL) for no value.
void sum_value(sqlite3_context* ctx) {
    const auto* p = static_cast<const SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (p == nullptr || p->count <= 0) return;
    if (!p->approx) {
        sqlite3_result_int64(ctx, p->isum);
    } else if (p->overflow) {
        sqlite3_result_error(ctx, "integer overflow", -1);
    } else {
        sqlite3_result_double(ctx, compensated(*p));
    }
}

// Both the final and the window value of `total`: always a REAL, 0.0 for no value.
void total_value(sqlite3_context* ctx) {
    const auto* p = static_cast<const SumState*>(sqlite3_aggregate_context(ctx, 0));
    double r = 0.0;
    if (p != nullptr) r = p->approx ? compensated(*p) : static_cast<double>(p->isum);
    sqlite3_result_double(ctx, r);
}

Status register_aggregate(sqlite3* conn, const char* name, void (*value)(sqlite3_context*)) {
    // Innocuous like the built-in, so views and triggers that sum keep working with
    // trusted_schema off.
    const int rc =
        sqlite3_create_window_function(conn, name, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                                       sum_step, value, value, sum_inverse, nullptr);
    if (rc == SQLITE_OK) return {};
    if (conn != nullptr && sqlite3_errcode(conn) == rc) return fail(last_error(conn));
    return fail(AppError::db(sqlite3_errstr(rc)));
}

}  // namespace

Status register_sum_aggregates(sqlite3* conn) {
    TRY(register_aggregate(conn, "sum", sum_value));
    TRY(register_aggregate(conn, "total", total_value));
    return {};
}

}  // namespace db

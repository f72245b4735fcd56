/*
 * Checks the exact decimal arithmetic behind amounts and quantities, first through the C++
 * functions and then through the SQL functions that expose it in SQLite. The tests follow a
 * value's path: a double is read as the digits of its shortest text, held as a 128-bit mantissa
 * with a decimal scale, then cut to the wanted decimals with halves going away from zero. Tables
 * of worked cases pin the edges, while seeded random runs compare with a second, independent
 * calculation. The SQL tests start from a fresh in-memory database and compare a string that
 * encodes the result's type, value or error.
 */
#include "importi/importi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "db/sql_functions.h"
#include "db/sqlite.h"
#include "db/sum_aggregates.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxDouble = std::numeric_limits<double>::max();
// Indexed by exponent. These powers are exact doubles, so an integer divided by one of them gives
// the double nearest to the decimal: 2675 / kPow10ForTest[3] is the same double as the literal
// 2.675.
constexpr double kPow10ForTest[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The shortest text of a double, for messages ("got 0.57, wanted 0.58").
std::string message_text(double x) {
    // The plain to_chars overload picks the shorter of fixed and scientific notation, so 1e40
    // comes out as "1e+40", the form the SQL expectations use. The longest such text is 24
    // characters, so the buffer cannot run out and the error code is not looked at.
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return std::string(buf, end);
}

std::string message_text(__int128 v) {
    // The digit loop below produces nothing for zero, so zero needs its own answer.
    if (v == 0) return "0";
    const bool negative = v < 0;
    // The conversion to unsigned comes before the negation because −2^127 has no positive
    // counterpart in __int128. In unsigned arithmetic the negation wraps to exactly 2^127.
    auto magnitude =
        negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string digits;
    for (; magnitude != 0; magnitude /= 10)
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
    return negative ? "-" + digits : digits;
}

// Accumulates the digits as a positive number and applies the sign last, so the text may reach
// 2^127 − 1 in magnitude but not 2^127. Characters are not checked: the caller must pass an
// optional minus sign followed by digits. It exists because C++ has no 128-bit literals.
__int128 int128_of(const std::string& text) {
    __int128 v = 0;
    const bool negative = !text.empty() && text[0] == '-';
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) v = v * 10 + (text[i] - '0');
    return negative ? -v : v;
}

// Same double bit for bit where it matters: NaN matches NaN, and the sign of zero counts.
::testing::AssertionResult same_double(double got, double wanted) {
    // Plain == is not enough here: it calls NaN different from itself and calls 0.0 equal to -0.0.
    // The signbit test makes a stray negative zero fail the tables that expect a positive one.
    const bool same = (std::isnan(got) && std::isnan(wanted)) ||
                      (got == wanted && std::signbit(got) == std::signbit(wanted));
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << message_text(got) << ", wanted " << message_text(wanted);
}

// --- parse_decimale ----------------------------------------------------------------------------

struct ParseCase {
    double value;
    std::optional<std::string> mantissa;  // none: no exact decimal
    // Count of fraction digits, so that value = mantissa × 10^-scale: 2.675 is 2675 with scale 3.
    // It is not read for rows without a mantissa.
    std::uint32_t scale = 0;
};

TEST(ParseDecimale, reads_the_shortest_text_positionally) {
    // The rows sit on both sides of the two limits. A mantissa must fit 2^127 − 1, about
    // 1.7014e38, so 1.7e38 passes and 1.8e38 does not. The scale stops at 38, so 1e-38 passes as 1
    // with scale 38, while 1.5e-38 would be 15 with scale 39.
    const std::vector<ParseCase> cases = {
        {0.1, "1", 1},
        {0.1 + 0.2, "30000000000000004", 17},
        // Not its binary value 2.67499999999999982236431605997495353221893310546875.
        {2.675, "2675", 3},
        {-1.005, "-1005", 3},
        {1e22, "10000000000000000000000", 0},
        {1e23, "100000000000000000000000", 0},  // fixed to_chars would give 99999999999999991611392
        {1.2345678901234568e20, "123456789012345680000", 0},
        {1e-7, "1", 7},
        {-0.0, "0", 0},
        {9007199254740993.0, "9007199254740992", 0},  // 2^53 + 1 is not a double
        {1e38, "100000000000000000000000000000000000000", 0},
        {1.7e38, "170000000000000000000000000000000000000", 0},  // just under 2^127
        {1e-38, "1", 38},
        {1.8e38, std::nullopt},  // digits beyond 2^127 − 1
        {1e40, std::nullopt},
        {1.5e-38, std::nullopt},  // 39 fraction digits
        {1e-50, std::nullopt},
        {5e-324, std::nullopt},
        {kMaxDouble, std::nullopt},
        {kQuietNaN, std::nullopt},
        {kInfinity, std::nullopt},
        {-kInfinity, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parse_decimale(c.value);
        if (!c.mantissa) {
            // The streamed message is evaluated on failure alone, that is when got holds a value,
            // so dereferencing it there is valid. The continue below then keeps an empty result
            // away from the checks that read its fields.
            EXPECT_FALSE(got.has_value())
                << message_text(c.value) << ": got " << message_text(got->mantissa) << " × 10^-"
                << got->scale << ", wanted none";
            continue;
        }
        // ASSERT rather than EXPECT, because the next check dereferences got.
        ASSERT_TRUE(got.has_value()) << message_text(c.value) << ": got none";
        EXPECT_TRUE(got->mantissa == int128_of(*c.mantissa) && got->scale == c.scale)
            << message_text(c.value) << ": got " << message_text(got->mantissa) << " × 10^-"
            << got->scale << ", wanted " << *c.mantissa << " × 10^-" << c.scale;
    }
}

// Independent of how the digits are found: the result must read back as the value, carry no
// trailing zero in a fraction, and have as many significant digits as the shortest text.
TEST(ParseDecimale, random_values_give_the_shortest_round_trip_digits) {
    // The fixed seed makes a failing value come back on the next run.
    std::mt19937_64 random(20240613);
    std::vector<double> values;
    // Each pass adds four kinds of value: amounts with two decimals, products carrying binary
    // noise, the double just above a three-decimal number, which needs a long digit string, and a
    // 53-bit integer scaled down by up to 2^89 to vary the magnitude.
    for (int i = 0; i < 200000; ++i) {
        const double cents = static_cast<double>(random() % 100000000) / 100.0;
        const double quantity = static_cast<double>(random() % 100000) / 1000.0;
        values.push_back(cents);
        values.push_back(cents * quantity);  // float noise: long digit strings
        values.push_back(std::nextafter(quantity, kInfinity));
        values.push_back(
            std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 90)));
    }
    int failures = 0;
    for (double v : values) {
        const auto got = parse_decimale(v);
        char sci[40];
        const auto end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
        // Counts the digits before the exponent, so 1.25e+02 gives 3. Scientific form is used
        // because it adds no padding zeros, unlike the fixed text of a large or small number.
        int shortest_digits = 0;
        for (const char* p = sci; p < end && *p != 'e'; ++p)
            shortest_digits += (*p >= '0' && *p <= '9');
        // An empty result is accepted below 1e-20, which also covers the tiny double that
        // nextafter yields when the quantity is 0. The increment sits inside the condition so that
        // each larger refusal is counted while just the first nine are printed.
        if (!got) {
            // Only magnitudes needing more than 38 fraction digits are refused here.
            if (std::fabs(v) >= 1e-20 && ++failures < 10)
                ADD_FAILURE() << message_text(v) << ": got none";
            continue;
        }
        const std::string digits = message_text(got->mantissa);
        // Joins the mantissa and the scale as decimal text, such as "2675e-3", and lets from_chars
        // find the nearest double. No floating multiplication takes part that could add an error
        // of its own.
        const std::string back_text = digits + "e-" + std::to_string(got->scale);
        double back = 0;
        std::from_chars(back_text.data(), back_text.data() + back_text.size(), back);
        // With a scale above zero, a final 0 means the fraction was not reduced: 250 with scale 2
        // should have been 25 with scale 1. At scale 0 the zeros belong to the integer and are
        // allowed.
        const bool trailing_zero = got->scale > 0 && digits.back() == '0';
        // Zeros at the end of an integer are not significant: 1200 is 1.2e+03 and counts as 2
        // digits. At least one digit is kept so that "0" counts as 1, as in "0e+00".
        std::size_t significant = digits.size();
        while (significant > 1 && digits[significant - 1] == '0') --significant;
        // Shares the counter with the refusals above, so nine messages is the limit for both kinds
        // together. The final EXPECT_EQ still reports the full count.
        if ((back != v || trailing_zero ||
             significant != static_cast<std::size_t>(shortest_digits)) &&
            ++failures < 10)
            ADD_FAILURE() << message_text(v) << ": got " << digits << " × 10^-" << got->scale;
    }
    EXPECT_EQ(failures, 0);
}

// --- rescale_decimale --------------------------------------------------------------------------

struct RescaleCase {
    std::string mantissa;
    std::uint32_t scale;
    std::uint32_t decimals;
    // Empty when the call must refuse, which the table shows once more than 38 places have to be
    // dropped.
    std::optional<double> result;
};

TEST(RescaleDecimale, rounds_half_away_from_zero_on_the_integers) {
    const std::string max_mantissa = "170141183460469231731687303715884105727";  // 2^127 − 1
    // In the first row, 2675 with scale 3 going to 2 decimals drops one digit: 267 remains, the
    // dropped 5 is a tie, and 268 reads back as 2.68. When the scale is below the wanted decimals
    // nothing is dropped, so 1 with scale 1 stays 0.1 at 5 decimals. The long mantissas cover
    // divisions on both sides of 2^64 and ties that need 128 bits to decide.
    const std::vector<RescaleCase> cases = {
        {"2675", 3, 2, 2.68},
        {"-2675", 3, 2, -2.68},
        {"5", 1, 0, 1.0},
        {"-5", 1, 0, -1.0},
        {"25", 1, 0, 3.0},  // not to even
        {"4", 1, 0, 0.0},
        {"-1", 3, 2, 0.0},  // positive zero
        {"12345", 2, 2, 123.45},
        {"1", 1, 5, 0.1},
        {"0", 0, 2, 0.0},
        {"5", 40, 2, 0.0},  // 38 places dropped: still exact
        {"5", 41, 2, std::nullopt},
        {"18446744073709551615", 19, 0, 2.0},        // 2^64 − 1 with the 64-bit division
        {"184467440737095516160", 20, 1, 1.8},       // past 2^64
        {"74999999999999999999999999", 26, 1, 0.7},  // 128-bit division, just below the tie
        {"75000000000000000000000000", 26, 1, 0.8},
        {max_mantissa, 38, 0, 2.0},
        {"-" + max_mantissa, 38, 0, -2.0},
    };
    for (const auto& c : cases) {
        const auto got = rescale_decimale(int128_of(c.mantissa), c.scale, c.decimals);
        const std::string call = "rescale(" + c.mantissa + ", " + std::to_string(c.scale) + ", " +
                                 std::to_string(c.decimals) + ")";
        if (!c.result) {
            EXPECT_FALSE(got.has_value())
                << call << ": got " << message_text(*got) << ", wanted none";
        } else {
            ASSERT_TRUE(got.has_value()) << call << ": got none";
            EXPECT_TRUE(same_double(*got, *c.result)) << call;
        }
    }
    // The one mantissa past 2^127 − 1 in magnitude still has a magnitude.
    const auto min = rescale_decimale(std::numeric_limits<__int128>::min(), 38, 0);
    ASSERT_TRUE(min.has_value());
    EXPECT_TRUE(same_double(*min, -2.0));
}

// --- round_importo ------------------------------------------------------------------------------

struct RoundCase {
    double value;
    std::uint32_t decimals;
    double result;
};

TEST(RoundImporto, rounds_the_decimal_text_half_away_from_zero) {
    // The results follow the printed digits, not the binary value. Scaling 1.005 by 100 in double
    // gives 100.49999999999999, which would round to 1.00; as 1005 with scale 3 it is a true tie
    // and becomes 1.01. The rows marked as fallback have no exact decimal form, and the table
    // still expects a positive zero or the unchanged value from them.
    const std::vector<RoundCase> cases = {
        // The Part's worked table.
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {-1.005, 2, -1.01},
        {0.125, 2, 0.13},
        {-2.5, 0, -3.0},
        {0.30000000000000004, 2, 0.3},
        {0.285, 2, 0.29},
        {0.0005, 3, 0.001},
        {-0.001, 2, 0.0},  // positive zero
        {1e-50, 2, 0.0},   // fallback
        {1e40, 2, 1e40},   // fallback
        // Edge cases.
        {123.45, 2, 123.45},
        {0.1, 5, 0.1},
        {-0.0, 2, 0.0},
        {-1e-50, 2, 0.0},  // fallback: positive zero as well
        {1e23, 2, 1e23},
        {2.345, 1, 2.3},
        {-2.355, 2, -2.36},
        {0.1, 400, 0.1},  // more places than any power of ten: the value as it is
        {kMaxDouble, 2, kMaxDouble},
        {-kMaxDouble, 2, -kMaxDouble},
        {kInfinity, 2, kInfinity},
        {-kInfinity, 2, -kInfinity},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same_double(round_importo(c.value, c.decimals), c.result))
            << "round_importo(" << message_text(c.value) << ", " << c.decimals << ")";
    EXPECT_TRUE(std::isnan(round_importo(kQuietNaN, 2)));
}

// The rounding worked out on the shortest decimal text of the value, digit by digit, and read
// back with strtod: an independent reading to hold round_importo against.
double round_by_text(double value, std::uint32_t decimals) {
    // Large enough for the fixed text of a finite double, even the smallest ones with over 320
    // fraction digits. The value must be finite, since the text of an infinity or a NaN has no
    // digits to read.
    char buf[400];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed).ptr;
    std::string text(buf, end);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const std::size_t point = text.find('.');
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // Joins the integer part with the fraction digits that are kept, giving the value times
    // 10^decimals without a point. Without a point in the text, substr takes the whole of it.
    std::string digits = text.substr(0, point) +
                         fraction.substr(0, std::min<std::size_t>(fraction.size(), decimals));
    // Pads a short fraction so the exponent appended below stays right: 2.5 at 2 decimals becomes
    // "250" and reads back from "250e-2".
    digits.append(decimals > fraction.size() ? decimals - fraction.size() : 0, '0');
    unsigned __int128 q = 0;
    for (char c : digits) q = q * 10 + static_cast<unsigned>(c - '0');
    // The first dropped digit settles the rounding, as q holds the magnitude and the sign is put
    // back later. For 2.675 at 2 decimals, q is 267, the dropped digit is 5, and the text becomes
    // "268e-2".
    if (fraction.size() > decimals && fraction[decimals] >= '5') ++q;  // half away from zero
    // Without this, a small negative value would be read back from "-0e-2" as negative zero, while
    // round_importo gives a positive one.
    if (q == 0) return 0.0;
    const std::string back = (negative ? "-" : "") + message_text(static_cast<__int128>(q)) + "e-" +
                             std::to_string(decimals);
    return std::strtod(back.c_str(), nullptr);
}

TEST(RoundImporto, agrees_with_the_decimal_text_near_and_far_from_halves) {
    std::mt19937_64 gen(2675);
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    std::uniform_int_distribution<std::int64_t> digits(-99'999'999, 99'999'999);
    std::uniform_int_distribution<int> small(0, 6);
    for (int k = 0; k < 300'000; ++k) {
        // Gives 0 to 4 decimals.
        const std::uint32_t decimals = static_cast<std::uint32_t>(small(gen) % 5);
        double value = 0;
        switch (k % 3) {
            case 0:  // any double
                value = wide(gen);
                break;
            case 1:  // short decimals, ties among them (2.675, 0.125, 1.5)
                // Divides an integer of up to eight digits by 10 to 10^7. So few digits survive
                // the trip through double, so the shortest text shows the intended decimal and
                // real ties occur.
                value = static_cast<double>(digits(gen)) / kPow10ForTest[small(gen) + 1];
                break;
            default:  // the effective thousandths of a share, as the sharing divides them
                // Adding 1.0 keeps the divisor away from zero, and the quotient usually has a long
                // run of digits.
                value = std::abs(wide(gen)) * 1000.0 / (std::abs(wide(gen)) + 1.0);
                break;
        }
        const double got = round_importo(value, decimals);
        const double wanted = round_by_text(value, decimals);
        // ASSERT ends the run at the first disagreement, so one fault does not print up to 300,000
        // messages.
        ASSERT_TRUE(same_double(got, wanted))
            << "round_importo(" << message_text(value) << ", " << decimals
            << ") = " << message_text(got) << ", wanted " << message_text(wanted);
    }
}

// --- calc_importo and calc_importo_pct ----------------------------------------------------------

struct CalcCase {
    // The operands in call order. Three tests share the struct, so b is a second factor, a unit
    // price or a percentage depending on the table.
    double a;
    double b;
    double result;
};

TEST(CalcImporto, multiplies_exactly_and_rounds_to_cents) {
    // In exact terms 1.15 × 0.5 is 115 × 5 = 575 with scale 2 + 1 = 3. Going to cents drops the 5,
    // a tie, so 57 becomes 58 and the result is 0.58. For 1e20 × 1e20 the mantissa would be 10^40,
    // past 2^127, so the floating product is expected.
    const std::vector<CalcCase> cases = {
        // The Part's worked table.
        {3, 0.1, 0.3},
        {1.15, 0.5, 0.58},  // the binary product lies below 0.575
        {1.5, 0.35, 0.53},
        {-1.15, 0.5, -0.58},
        {10, 1.005, 10.05},
        {1e20, 1e20, 1e40},  // the mantissas overflow: fallback
        // Edge cases.
        {0.5, 1.15, 0.58},
        {-1.15, -0.5, 0.58},
        {-0.5, 0.01, -0.01},  // negative tie: away from zero
        {2.5, -0.001, 0.0},   // rounds to zero: positive zero
        {0.1 + 0.2, 1, 0.3},
        {123456789, 0.01, 1234567.89},
        {1e-30, 1e-30, 0.0},         // 58 places to drop: fallback
        {-1.2345e-39, 1e39, -1.23},  // no exact decimal: the fallback rounds by the sign
        {1.2345e-39, 1e39, 1.23},
        {1e300, 1e10, kInfinity},  // fallback product not finite
        {1e307, 10, 1e308},        // fallback: × 100 not finite, the product as it is
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same_double(calc_importo(c.a, c.b), c.result))
            << "calc_importo(" << message_text(c.a) << ", " << message_text(c.b) << ")";
    // Infinity times zero is NaN in IEEE arithmetic, and it must come through rather than turn
    // into an amount.
    EXPECT_TRUE(std::isnan(calc_importo(kInfinity, 0)));
    EXPECT_TRUE(std::isnan(calc_importo(kQuietNaN, 1)));
}

TEST(CalcImportoQuantita, prices_the_quantity_as_printed_at_three_decimals) {
    // The quantity is rounded to three decimals before the multiplication, which changes the
    // cents. 15.869999999999997 becomes 15.87, and × 11.5 gives 182.505, so 182.51; unrounded it
    // would stay just below the tie and give 182.50. Likewise 31.9975 × 60.68 taken directly is
    // 1941.6083, or 1941.61 instead of 1941.64.
    const std::vector<CalcCase> cases = {
        {15.869999999999997, 11.5, 182.51},  // the binary sum of 11.745 + 5.805 − 1.68
        {31.9975, 60.68, 1941.64},           // 31.998 × 60.68 = 1941.63864
        {31.997500000000002, 60.68, 1941.64},
        {15.87, 11.5, 182.51},
        {-0.0015, 1000, -2},  // −0.002: away from zero
        {0.0004, 1000, 0},    // rounds to zero: positive zero
        {2.5, 1.005, 2.51},   // the price keeps its decimals
        {1e20, 1e20, 1e40},   // beyond exact reach: the floating product
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same_double(calc_importo_quantita(c.a, c.b), c.result))
            << "calc_importo_quantita(" << message_text(c.a) << ", " << message_text(c.b) << ")";
    EXPECT_TRUE(same_double(arrotonda_quantita(15.869999999999997), 15.87));
    // These addends give 15.869999999999997 in plain double addition. The running total must stay
    // on the decimal value.
    EXPECT_TRUE(same_double(somma_quantita(somma_quantita(11.745, 5.805), -1.68), 15.87));
    EXPECT_TRUE(same_double(somma_quantita(0.1, 0.2), 0.3));
}

// A lump-sum row keeps the typed percentage p as the quantity p ÷ 100 × qta_totale (as the SAL
// editor computes it in double); its amount is the contract amount × p at four decimals.
TEST(CalcImportoCorpo, bills_the_contract_amount_at_the_executed_percentage) {
    struct Caso {
        // Here pct is the typed percentage, percentuale the one recovered from the quantity at
        // four decimals, and importo the amount billed on it.
        double qta_totale, prezzo, pct, percentuale, importo;
    };
    const std::vector<Caso> casi = {
        {1, 100000, 33.333, 33.333, 33333},   // the quantity 0.333 would bill 33,300.00
        {200, 12.5, 25, 25, 625},             // 2,500.00 × 25 %
        {7, 1000, 12.3456, 12.3456, 864.19},  // 7,000.00 × 12.3456 % = 864.192
        {2.5, 4.21, 50, 50, 5.27},  // contract 10.525 → 10.53; × 50 % = 5.265 → 5.27 (not 5.26)
        {3, 1000, 100.0 / 3, 33.3333, 1000},  // four decimals kept: 999.999 → 1,000.00
        {0, 10, 50, 0, 0},                    // no contract quantity: nothing
        {1, 0.01, 50, 50, 0.01},              // half a cent goes away from zero
    };
    for (const Caso& c : casi) {
        // Repeats the double calculation that produces the stored quantity, rounding noise
        // included. percentuale_corpo has to undo it: 12.3456 % of 7 must come back as 12.3456.
        // With a total of 0 there is nothing to divide by, and the table expects 0 rather than
        // NaN.
        const double qta = c.pct / 100 * c.qta_totale;
        EXPECT_TRUE(same_double(percentuale_corpo(qta, c.qta_totale), c.percentuale))
            << c.pct << " % of " << c.qta_totale << ": " << percentuale_corpo(qta, c.qta_totale);
        EXPECT_TRUE(same_double(calc_importo_corpo(qta, c.qta_totale, c.prezzo), c.importo))
            << c.pct << " % of " << c.qta_totale << " × " << c.prezzo << ": "
            << message_text(calc_importo_corpo(qta, c.qta_totale, c.prezzo));
        // The flag selects the lump-sum rule, so the result must equal the direct call above.
        EXPECT_TRUE(same_double(calc_importo_sal(true, qta, c.qta_totale, c.prezzo), c.importo));
    }
    // A measured row keeps its three-decimal rule.
    EXPECT_TRUE(same_double(calc_importo_sal(false, 0.33333, 1, 100000), 33300));
    // Quantities beyond exact reach fall back on the floating quotient.
    EXPECT_TRUE(same_double(percentuale_corpo(1e30, 2e30), 50));
}

TEST(CalcQuantitaMisura, the_partial_is_the_decimal_product_at_three_decimals) {
    struct Case {
        // Four optional factors followed by a flag that makes the partial negative. A missing
        // factor is left out of the product, as in 3.25 × 2.95, but when no factor is present the
        // partial is 0 and not the empty product 1.
        FattoriMisura fattori;
        double partial;
        // True when the exact product needs more than three decimals: 9.5875 does, 11.745 does
        // not. The product that overflows to infinity also counts as rounded.
        bool rounded;
    };
    const std::vector<Case> cases = {
        {{1.0, 4.35, 2.70, std::nullopt, false}, 11.745, false},
        {{std::nullopt, 3.25, 2.95, std::nullopt, false}, 9.588, true},  // 9.5875
        {{std::nullopt, 5.40, 4.15, std::nullopt, false},
         22.41,
         false},  // binary 22.410000000000004
        {{1.0, 0.80, 2.10, std::nullopt, true}, -1.68, false},
        {{std::nullopt, 0.5, 0.003, std::nullopt, true}, -0.002, true},  // away from zero
        {{std::nullopt, 0.0001, 1.0, std::nullopt, true}, 0.0, true},    // no negative zero
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}, 0.0, false},
        {{2.0, 0.5, 0.2, std::nullopt, false},
         0.2,
         false},  // 0.200: trailing zeros are no decimals
        {{1e200, 1e200, std::nullopt, std::nullopt, false}, kInfinity, true},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same_double(calc_quantita_misura(c.fattori), c.partial))
            << message_text(calc_quantita_misura(c.fattori)) << " wanted "
            << message_text(c.partial);
        EXPECT_EQ(misura_arrotondata(c.fattori), c.rounded) << message_text(c.partial);
    }
}

TEST(CalcImportoPct, takes_the_percentage_exactly_and_rounds_to_cents) {
    // A percentage adds two places to the scale of the product. 0.3 at 5 % is 3 × 5 = 15 with
    // scale 1 + 2 = 3, that is 0.015; the dropped 5 is a tie and the result is 0.02.
    const std::vector<CalcCase> cases = {
        // The Part's worked table.
        {1234.56, 22, 271.6},
        {0.1, 5, 0.01},
        {-0.1, 5, -0.01},
        {10.01, 5, 0.5},
        {99.99, 10, 10},
        // Edge cases.
        {200, 0.5, 1.0},
        {0.3, 5, 0.02},            // 0.015: tie away from zero
        {1e300, 1e10, kInfinity},  // fallback
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same_double(calc_importo_pct(c.a, c.b), c.result))
            << "calc_importo_pct(" << message_text(c.a) << ", " << message_text(c.b) << ")";
    EXPECT_TRUE(std::isnan(calc_importo_pct(-kInfinity, 0)));
}

// --- imp and imp_pct in SQL ---------------------------------------------------------------------

db::Connection open_with_functions() {
    // SQLite keeps user functions per connection, so a new connection needs them registered again.
    // Failures are reported with ADD_FAILURE because the ASSERT macros return without a value and
    // do not compile in a function that returns one.
    auto conn = db::open_connection(":memory:");
    if (!conn) ADD_FAILURE() << debug_app_error(conn.error());
    if (auto done = register_imp(conn->get()); !done)
        ADD_FAILURE() << debug_app_error(done.error());
    if (auto done = register_imp_pct(conn->get()); !done)
        ADD_FAILURE() << debug_app_error(done.error());
    if (auto done = register_imp_sal(conn->get()); !done)
        ADD_FAILURE() << debug_app_error(done.error());
    if (auto done = register_quantita_libretto(conn->get()); !done)
        ADD_FAILURE() << debug_app_error(done.error());
    if (auto done = register_somma_quantita(conn->get()); !done)
        ADD_FAILURE() << debug_app_error(done.error());
    return std::move(*conn);
}

// The one value of a one-row query, as "REAL 0.58", "INTEGER 6", "NULL" or "error 1043: ...".
std::string query_value(sqlite3* conn, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // A wrong number of arguments is detected here, before the function runs, which is why those
    // cases expect "prepare error". SQLite leaves stmt null on failure, so there is nothing to
    // finalize.
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return "prepare error: " + std::string(sqlite3_errmsg(conn));
    std::string out;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        // The storage class is read before the value because the tests tell REAL 6 from INTEGER 6,
        // and SQLite's column readers can convert a value to the type asked for.
        switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_FLOAT:
                out = "REAL " + message_text(sqlite3_column_double(stmt, 0));
                break;
            case SQLITE_INTEGER:
                out = "INTEGER " + std::to_string(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_NULL:
                out = "NULL";
                break;
            default:
                out = "TEXT " +
                      std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
    } else {
        // The code and message belong to the latest call on the connection, so they are copied
        // before the finalize. Errors raised by a function about its argument types arrive here,
        // since it runs during the step.
        out =
            "error " + std::to_string(sqlite3_extended_errcode(conn)) + ": " + sqlite3_errmsg(conn);
    }
    sqlite3_finalize(stmt);
    return out;
}

struct SqlCase {
    std::string sql;
    std::string result;
};

TEST(SqlImp, computes_as_the_code_and_refuses_text_and_blob) {
    const auto conn = open_with_functions();
    // Type errors come before the NULL rule: imp(NULL, 'x') is an error although one argument is
    // NULL. With two bad arguments the leftmost is named, counting from 0. Text that looks like a
    // number is refused too, without conversion.
    const std::vector<SqlCase> cases = {
        {"SELECT imp(2, 3)", "REAL 6"},  // integers in, REAL out
        {"SELECT imp(1.15, 0.5)", "REAL 0.58"},
        {"SELECT imp(15.869999999999997, 11.5)", "REAL 182.51"},  // the quantity as printed
        {"SELECT imp(-1.15, 0.5)", "REAL -0.58"},
        {"SELECT imp(1e20, 1e20)", "REAL 1e+40"},
        {"SELECT imp(NULL, 3)", "NULL"},
        {"SELECT imp(3, NULL)", "NULL"},
        {"SELECT imp(9e999, 0)", "NULL"},  // NaN is stored as NULL
        {"SELECT imp_pct(200, 0.5)", "REAL 1"},
        {"SELECT imp_pct(1234.56, 22)", "REAL 271.6"},
        {"SELECT imp_pct(imp(1.15, 0.5), 100)", "REAL 0.58"},
        {"SELECT imp_pct(NULL, NULL)", "NULL"},
        {"SELECT imp_sal(1, 0.33333, 1, 100000)", "REAL 33333"},  // lump sum: 33.333 %
        {"SELECT imp_sal(0, 0.33333, 1, 100000)", "REAL 33300"},  // measured: 0.333 × price
        {"SELECT imp_sal(1, 1.25, 2.5, 4.21)", "REAL 5.27"},
        {"SELECT imp_sal(NULL, 1, 1, 1)", "NULL"},
        {"SELECT imp_sal(1, 1, '1', 1)",
         "error 1043: imp_sal: l'argomento 2 è di tipo TEXT, non un numero"},
        {"SELECT imp_sal(1, 2, 3)",
         "prepare error: wrong number of arguments to function imp_sal()"},
        {"SELECT imp('3', 2)", "error 1043: imp: l'argomento 0 è di tipo TEXT, non un numero"},
        {"SELECT imp(NULL, 'x')", "error 1043: imp: l'argomento 1 è di tipo TEXT, non un numero"},
        {"SELECT imp(2, x'00')", "error 1043: imp: l'argomento 1 è di tipo BLOB, non un numero"},
        {"SELECT imp('a', x'00')", "error 1043: imp: l'argomento 0 è di tipo TEXT, non un numero"},
        {"SELECT imp_pct(x'35', 1)",
         "error 1043: imp_pct: l'argomento 0 è di tipo BLOB, non un numero"},
        {"SELECT imp(1)", "prepare error: wrong number of arguments to function imp()"},
        {"SELECT imp_pct(1, 2, 3)",
         "prepare error: wrong number of arguments to function imp_pct()"},
    };
    for (const auto& c : cases) EXPECT_EQ(query_value(conn.get(), c.sql), c.result) << c.sql;
}

// A book's line and the sums of lines in SQL, as the code computes them.
TEST(SqlImp, book_lines_and_their_sums_as_the_code) {
    const auto conn = open_with_functions();
    // The first four arguments are the factors, then the directly entered quantity, then the sign
    // flag. The direct quantity counts when the factors are all NULL, so (2, ..., 7, 0) gives 2.
    // Unlike SQLite's own SUM, which returns NULL over no rows, somma_quantita returns 0, and it
    // skips NULL rows.
    const std::vector<SqlCase> cases = {
        {"SELECT quantita_libretto(2, 5, NULL, 3, NULL, 0)", "REAL 30"},
        {"SELECT quantita_libretto(1, 1.2, NULL, 2.1, NULL, 1)", "REAL -2.52"},
        {"SELECT quantita_libretto(NULL, 3.25, 2.95, NULL, NULL, 0)", "REAL 9.588"},  // 9.5875
        {"SELECT quantita_libretto(NULL, NULL, NULL, NULL, 12.5, 1)", "REAL -12.5"},
        {"SELECT quantita_libretto(NULL, NULL, NULL, NULL, 0, 1)", "REAL 0"},  // never -0
        {"SELECT quantita_libretto(NULL, NULL, NULL, NULL, NULL, 0)", "REAL 0"},
        {"SELECT quantita_libretto(2, NULL, NULL, NULL, 7, 0)", "REAL 2"},  // factors first
        {"SELECT quantita_libretto(2, NULL, NULL, NULL, NULL, '1')",
         "error 1043: quantita_libretto: l'argomento 5 è di tipo TEXT, non un numero"},
        {"SELECT somma_quantita(q) FROM (SELECT 11.745 AS q UNION ALL SELECT 5.805 UNION ALL "
         "SELECT -1.68)",
         "REAL 15.87"},  // never 15.869999999999997
        {"SELECT somma_quantita(q) FROM (SELECT 1 AS q WHERE 0)", "REAL 0"},
        {"SELECT somma_quantita(q) FROM (SELECT NULL AS q UNION ALL SELECT 2.5)", "REAL 2.5"},
        {"SELECT somma_quantita(q) FROM (SELECT 2.5 AS q UNION ALL SELECT -2.5)", "REAL 0"},
        {"SELECT somma_quantita(q) FROM (SELECT 1 AS q UNION ALL SELECT x'00')",
         "error 1043: somma_quantita: l'argomento 0 è di tipo BLOB, non un numero"},
    };
    for (const auto& c : cases) EXPECT_EQ(query_value(conn.get(), c.sql), c.result) << c.sql;
    // Many lines summed in SQL and in the code, in the code's order.
    ASSERT_TRUE(db::exec(conn.get(), "CREATE TABLE l(parti REAL, lung REAL, qd REAL, neg INT)"));
    std::mt19937_64 random(11);
    double attesa = 0;
    for (int i = 0; i < 500; ++i) {
        // About a quarter of the rows carry a direct quantity and NULL factors; the others carry
        // two factors, so both ways to a line's quantity enter the same sum.
        const bool diretta = random() % 4 == 0;
        const double parti = static_cast<double>(1 + random() % 5);
        const double lung = static_cast<double>(random() % 100000) / 1000.0;
        const bool neg = random() % 5 == 0;
        const std::optional<double> qd =
            diretta ? std::optional<double>(static_cast<double>(random() % 1000000) / 1000.0)
                    : std::nullopt;
        const FattoriMisura f =
            diretta ? FattoriMisura{std::nullopt, std::nullopt, std::nullopt, std::nullopt, neg}
                    : FattoriMisura{parti, lung, std::nullopt, std::nullopt, neg};
        attesa = somma_quantita(attesa, calc_quantita_libretto(f, qd));
        // The numbers enter the SQL as their shortest text. A whole value prints as "5", and the
        // REAL affinity of the column stores it as 5.0.
        ASSERT_TRUE(db::exec(
            conn.get(), diretta ? "INSERT INTO l VALUES (NULL, NULL, " + message_text(*qd) + ", " +
                                      std::to_string(neg) + ")"
                                : "INSERT INTO l VALUES (" + message_text(parti) + ", " +
                                      message_text(lung) + ", NULL, " + std::to_string(neg) + ")"));
    }
    // Comparing shortest texts is strict: two different doubles print differently, so a deviation
    // in the last bit would show.
    EXPECT_EQ(query_value(conn.get(),
                          "SELECT somma_quantita(quantita_libretto(parti, lung, NULL, NULL, qd, "
                          "neg)) FROM l"),
              "REAL " + message_text(attesa));
}

TEST(SqlImp, is_deterministic_so_a_generated_column_may_use_it) {
    const auto conn = open_with_functions();
    // SQLite refuses a function not flagged as deterministic in a generated column, so this CREATE
    // TABLE is itself the check. The column is VIRTUAL by default and is computed when the SELECT
    // reads it.
    ASSERT_TRUE(
        db::exec(conn.get(), "CREATE TABLE r(q REAL, p REAL, importo REAL AS (imp(q, p)))"));
    ASSERT_TRUE(db::exec(conn.get(), "INSERT INTO r(q, p) VALUES (1.15, 0.5)"));
    EXPECT_EQ(query_value(conn.get(), "SELECT importo FROM r"), "REAL 0.58");
}

TEST(SqlImp, a_failing_row_writes_nothing) {
    const auto conn = open_with_functions();
    // The columns of src have no type, so '3' stays text; a REAL column would turn it into 3.0 and
    // nothing would fail.
    ASSERT_TRUE(db::exec(conn.get(),
                         "CREATE TABLE src(q, p); CREATE TABLE dst(importo REAL);"
                         "INSERT INTO src VALUES (1, 2), ('3', 4), (5, 6)"));
    const auto done = db::exec(conn.get(), "INSERT INTO dst SELECT imp(q, p) FROM src");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, ErrorKind::Db);
    // The row (1, 2) precedes the failing one, so an empty table shows that SQLite undid the whole
    // statement rather than stopping halfway.
    EXPECT_EQ(query_value(conn.get(), "SELECT count(*) FROM dst"), "INTEGER 0");
}

TEST(SqlImp, sum_of_rounded_rows_agrees_with_the_code_to_the_cent) {
    const auto conn = open_with_functions();
    ASSERT_TRUE(db::register_sum_aggregates(conn.get()));
    ASSERT_TRUE(db::exec(conn.get(), "CREATE TABLE righe(qty REAL, prezzo REAL)"));
    std::mt19937_64 random(7);
    double expected = 0;
    for (int i = 0; i < 200; ++i) {
        const double qty = static_cast<double>(random() % 100000) / 1000.0;
        const double prezzo = static_cast<double>(random() % 1000000) / 100.0;
        // calc_importo does not round the quantity first, as imp does, but the quantities here
        // have at most three decimals, so the two give the same amount.
        expected += calc_importo(qty, prezzo);
        auto stmt = db::Statement::prepare(conn.get(), "INSERT INTO righe VALUES (?1, ?2)");
        ASSERT_TRUE(stmt);
        // Binding passes the doubles themselves, with no text conversion between the code's sum
        // and the table.
        stmt->bind(1, qty).bind(2, prezzo);
        ASSERT_TRUE(stmt->run());
    }
    // Adding cent amounts in double leaves noise far below half a cent at this size, so one more
    // rounding on both sides brings the totals to the same cents. In the SQL, imp with a factor of
    // 1 does that rounding, and COALESCE covers the NULL that a SUM over no rows would give.
    EXPECT_EQ(
        query_value(conn.get(), "SELECT imp(COALESCE(SUM(imp(qty, prezzo)), 0), 1) FROM righe"),
        "REAL " + message_text(round_importo(expected, 2)));
}

TEST(SqlImp, registration_failure_is_the_database_error) {
    auto conn = open_with_functions();
    sqlite3_stmt* stmt = nullptr;
    // The second SELECT keeps the statement unfinished after its first row. SQLite will not
    // redefine a function on a connection with active statements, which makes the registration
    // below fail on demand.
    ASSERT_EQ(
        sqlite3_prepare_v2(conn.get(), "SELECT imp(1, 2) UNION ALL SELECT 3", -1, &stmt, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);  // a running statement: the function is in use
    const auto done = register_imp(conn.get());
    // Finalized before the assertions, because a failing ASSERT returns at once and would leave
    // the statement open.
    sqlite3_finalize(stmt);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, ErrorKind::Db);
    EXPECT_NE(done.error().cause.find("active statements"), std::string::npos)
        << done.error().cause;
}

}  // namespace

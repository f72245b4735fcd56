#include "importi/importi.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

using u128 = unsigned __int128;

constexpr u128 kMaxMantissa = (u128(1) << 127) - 1;  // 2^127 − 1, the largest magnitude kept
constexpr std::uint32_t kMaxScale = 38;

// Powers of ten as doubles: each literal is the correctly rounded value (exact up to 10^22).
constexpr std::array<double, 39> kPow10 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
    1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25,
    1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38,
};

// Powers of ten as 128-bit integers, 10^0 to 10^38 (10^38 < 2^127).
constexpr std::array<u128, 39> make_pow10_u128() {
    std::array<u128, 39> table{};
    u128 power = 1;
    for (auto& entry : table) {
        entry = power;
        power *= 10;
    }
    return table;
}
constexpr std::array<u128, 39> kPow10Int = make_pow10_u128();

// The double nearest to 10^n: infinity past 10^308, the correctly rounded reading of "1e<n>"
// between 10^39 and 10^308 (only reached with a `decimals` no caller uses).
double pow10_double(std::uint32_t n) {
    if (n < kPow10.size()) return kPow10[n];
    if (n > 308) return std::numeric_limits<double>::infinity();
    char text[8] = {'1', 'e'};
    char* end = std::to_chars(text + 2, text + sizeof text, n).ptr;
    double value = std::numeric_limits<double>::infinity();
    std::from_chars(text, end, value);
    return value;
}

// The quick reading of a double's decimal, for the short decimals that amounts, prices and
// quantities nearly always are. For scale s = 0, 1, ... it takes the integer m nearest to
// value × 10^s and accepts it when m ÷ 10^s, correctly rounded, gives the value back.
// Why this is the shortest text's reading: while |value × 10^s| < 2^50, the floating product is
// within 1/16 of the exact one and any round-tripping m lies within 1/8 of it, so rint finds that
// m when there is one, and there is never a second. Both m (< 2^50) and 10^s (s ≤ 22) are exact
// doubles, so the test is an exact round-trip test. The first scale with a round-tripping m has
// the fewest fraction digits, hence the fewest significant digits, and m carries no trailing
// zero (else scale s − 1 would have matched): it is the digit string of the shortest text.
// Gives up (false) once the product reaches 2^50 or the scale 22; the full conversion decides.
bool parse_short_decimal(double value, Decimale& out) {
    constexpr double kLimit = 0x1p50;
    for (std::uint32_t s = 0; s <= 22; ++s) {
        const double product = value * kPow10[s];
        if (!(std::fabs(product) < kLimit)) return false;
        const double m = std::rint(product);
        if (m / kPow10[s] == value) {
            out.mantissa = static_cast<std::int64_t>(m);
            out.scale = s;
            return true;
        }
    }
    return false;
}

// The full reading: the shortest round-trip digits from `std::to_chars` in scientific form
// ("d.ddde±xx"; the fixed form would print the exact binary value), with the point placed by
// the exponent.
std::optional<Decimale> parse_shortest_text(double value) {
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const char* p = text;
    const char* const end = written.ptr;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    std::uint64_t digits = 0;  // at most 17 significant digits
    int digit_count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') continue;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++digit_count;
    }
    if (p == end) return std::nullopt;  // not the scientific form: cannot happen
    ++p;                                // 'e'
    if (p < end && *p == '+') ++p;
    int exponent = 0;
    if (std::from_chars(p, end, exponent).ec != std::errc{}) return std::nullopt;

    // The positional text has exponent + 1 digits before the point (zeros padded on either side).
    const int integer_digits = exponent + 1;
    const int fraction_digits = digit_count > integer_digits ? digit_count - integer_digits : 0;
    const int trailing_zeros = integer_digits > digit_count ? integer_digits - digit_count : 0;
    if (fraction_digits > static_cast<int>(kMaxScale)) return std::nullopt;
    if (trailing_zeros > static_cast<int>(kMaxScale)) return std::nullopt;  // ≥ 10^39 > 2^127
    u128 magnitude = 0;
    if (__builtin_mul_overflow(u128(digits), kPow10Int[trailing_zeros], &magnitude) ||
        magnitude > kMaxMantissa)
        return std::nullopt;
    const auto mantissa = static_cast<__int128>(magnitude);
    return Decimale{negative ? -mantissa : mantissa, static_cast<std::uint32_t>(fraction_digits)};
}

// Rounding of the floating-point fallbacks: trunc(p + 0.5 × sign(f)) ÷ c, with the sign taken
// from the sign bit; a zero result is positive zero, like the exact path's.
double round_fallback(double f, double p, double c) {
    const double rounded = std::trunc(p + (std::signbit(f) ? -0.5 : 0.5)) / c;
    return rounded == 0.0 ? 0.0 : rounded;
}

// Cents of a floating-point product: a non-finite product, or one whose hundredfold is not
// finite, comes back unchanged.
double cents_fallback(double f) {
    if (!std::isfinite(f)) return f;
    const double p = f * 100.0;
    if (!std::isfinite(p)) return f;
    return round_fallback(f, p, 100.0);
}

// The product of two exact decimals' mantissas, or none past ±(2^127 − 1).
std::optional<__int128> multiply_mantissas(__int128 a, __int128 b) {
    __int128 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    if (product == std::numeric_limits<__int128>::min()) return std::nullopt;  // −2^127
    return product;
}

}  // namespace

std::optional<Decimale> parse_decimale(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    Decimale quick;
    if (parse_short_decimal(value, quick)) return quick;
    return parse_shortest_text(value);
}

std::optional<double> rescale_decimale(__int128 mantissa, std::uint32_t scale,
                                       std::uint32_t decimals) {
    if (scale <= decimals) {
        // Already no more places than asked: mantissa ÷ 10^scale (0 gives positive zero).
        return static_cast<double>(mantissa) / pow10_double(scale);
    }
    const std::uint32_t d = scale - decimals;
    if (d > kMaxScale) return std::nullopt;
    const bool negative = mantissa < 0;
    const u128 magnitude = negative ? -static_cast<u128>(mantissa) : static_cast<u128>(mantissa);
    const u128 divisor = kPow10Int[d];
    u128 quotient;
    u128 remainder;
    if ((magnitude >> 64) == 0 && d <= 19) {
        // The common case, in 64 bits: a 128-bit division costs several times more.
        const auto m64 = static_cast<std::uint64_t>(magnitude);
        const auto d64 = static_cast<std::uint64_t>(divisor);
        quotient = m64 / d64;
        remainder = m64 % d64;
    } else {
        quotient = magnitude / divisor;
        remainder = magnitude % divisor;
    }
    if (remainder >= divisor / 2) ++quotient;  // ties away from zero
    if (quotient == 0) return 0.0;             // never negative zero
    const double rounded = static_cast<double>(quotient);
    return (negative ? -rounded : rounded) / pow10_double(decimals);
}

double round_importo(double value, std::uint32_t decimals) {
    if (!std::isfinite(value)) return value;
    // The quick answer, for a value whose hundredfold (for cents) is plainly away from a half.
    // The decimal text D and the double differ by at most half a unit in the last place, so the
    // exact D × 10^d lies within |p| × 2^-52 of the floating p; a margin 16 times wider keeps both
    // on the same side of the half, where both round to the same integer q. Then q ÷ 10^d is the
    // same correctly rounded quotient that the decimal path divides out (q < 2^52 is exact). At a
    // tie or near one (2.675), or past 2^52, the decimal reading below decides.
    if (decimals <= 15) {
        const double c = kPow10[decimals];
        const double p = value * c;
        if (std::fabs(p) < 0x1p52) {
            const double margine = std::fabs(std::fabs(p - std::trunc(p)) - 0.5);
            if (margine > std::fabs(p) * 0x1p-48) {
                const double q = std::round(p);
                return q == 0.0 ? 0.0 : q / c;
            }
        }
    }
    if (const auto exact = parse_decimale(value)) {
        if (const auto rounded = rescale_decimale(exact->mantissa, exact->scale, decimals))
            return *rounded;
    }
    const double c = pow10_double(decimals);
    const double p = value * c;
    if (!std::isfinite(p)) return value;
    return round_fallback(value, p, c);
}

double calc_importo(double a, double b) {
    if (const auto da = parse_decimale(a)) {
        if (const auto db = parse_decimale(b)) {
            if (const auto product = multiply_mantissas(da->mantissa, db->mantissa)) {
                if (const auto rounded = rescale_decimale(*product, da->scale + db->scale, 2))
                    return *rounded;
            }
        }
    }
    return cents_fallback(a * b);
}

double calc_importo_pct(double amount, double pct) {
    if (const auto da = parse_decimale(amount)) {
        if (const auto dp = parse_decimale(pct)) {
            if (const auto product = multiply_mantissas(da->mantissa, dp->mantissa)) {
                // The extra 2 places are the division by 100.
                if (const auto rounded = rescale_decimale(*product, da->scale + dp->scale + 2, 2))
                    return *rounded;
            }
        }
    }
    return cents_fallback(amount * pct / 100.0);
}

double arrotonda_quantita(double qta) {
    return round_importo(qta, kDecimaliQuantita);
}

double somma_quantita(double a, double b) {
    // Both terms hold at most three decimals, so the floating sum lies within a few units in the
    // last place of the decimal one, and its rounding to three decimals is that decimal.
    return round_importo(arrotonda_quantita(a) + arrotonda_quantita(b), kDecimaliQuantita);
}

double calc_importo_quantita(double qta, double prezzo) {
    return calc_importo(arrotonda_quantita(qta), prezzo);
}

namespace {

// qe ÷ qt × 100 at four decimals on the decimals themselves: with qe = a ÷ 10^sa and
// qt = b ÷ 10^sb, the percentage in ten-thousandths is a × 10^(sb + 6) ÷ (b × 10^sa), rounded
// half away from zero. None when a factor has no exact decimal or a product overflows.
std::optional<double> percentuale_esatta(double qta_eseguita, double qta_totale) {
    const auto e = parse_decimale(qta_eseguita);
    const auto t = parse_decimale(qta_totale);
    if (!e || !t || t->mantissa == 0) return std::nullopt;
    const std::uint32_t scala_num = t->scale + 2 + kDecimaliPercentualeCorpo;
    if (scala_num > kMaxScale) return std::nullopt;
    const auto num = multiply_mantissas(e->mantissa, static_cast<__int128>(kPow10Int[scala_num]));
    const auto den = multiply_mantissas(t->mantissa, static_cast<__int128>(kPow10Int[e->scale]));
    if (!num || !den) return std::nullopt;
    const bool negativo = (*num < 0) != (*den < 0);
    const u128 n = *num < 0 ? -static_cast<u128>(*num) : static_cast<u128>(*num);
    const u128 d = *den < 0 ? -static_cast<u128>(*den) : static_cast<u128>(*den);
    u128 q = n / d;
    if (n % d >= d - n % d) ++q;  // the remainder is at least half the divisor: away from zero
    if (q > kMaxMantissa) return std::nullopt;
    if (q == 0) return 0.0;
    const auto m = static_cast<__int128>(q);
    return rescale_decimale(negativo ? -m : m, kDecimaliPercentualeCorpo,
                            kDecimaliPercentualeCorpo);
}

}  // namespace

double percentuale_corpo(double qta_eseguita, double qta_totale) {
    if (qta_totale == 0.0) return 0.0;
    if (const auto esatta = percentuale_esatta(qta_eseguita, qta_totale)) return *esatta;
    const double pct = round_importo(qta_eseguita / qta_totale * 100.0, kDecimaliPercentualeCorpo);
    return pct == 0.0 ? 0.0 : pct;
}

double quantita_corpo(double pct, double qta_totale) {
    const auto p = parse_decimale(pct);
    const auto t = parse_decimale(qta_totale);
    if (p && t) {
        const std::uint32_t scala = p->scale + t->scale + 2;
        const auto prodotto = multiply_mantissas(p->mantissa, t->mantissa);
        if (prodotto && scala <= kMaxScale)
            if (const auto q = rescale_decimale(*prodotto, scala, scala)) return *q + 0.0;
    }
    return pct / 100.0 * qta_totale + 0.0;
}

double calc_importo_corpo(double qta_eseguita, double qta_totale, double prezzo) {
    return calc_importo_pct(calc_importo_quantita(qta_totale, prezzo),
                            percentuale_corpo(qta_eseguita, qta_totale));
}

double calc_importo_sal(bool a_corpo, double qta_eseguita, double qta_totale, double prezzo) {
    return a_corpo ? calc_importo_corpo(qta_eseguita, qta_totale, prezzo)
                   : calc_importo_quantita(qta_eseguita, prezzo);
}

namespace {

// The exact decimal product of the present factors, or none when a factor has no exact decimal
// or the mantissas overflow.
std::optional<Decimale> prodotto_decimale(const FattoriMisura& m) {
    Decimale out{1, 0};
    for (const std::optional<double>& f : {m.parti, m.lung, m.larg, m.hpeso}) {
        if (!f) continue;
        const auto d = parse_decimale(*f);
        if (!d) return std::nullopt;
        const auto product = multiply_mantissas(out.mantissa, d->mantissa);
        if (!product) return std::nullopt;
        out.mantissa = *product;
        out.scale += d->scale;
    }
    return out;
}

// That product rounded to three decimals, or none where `prodotto_decimale` has none or too many
// places would be dropped.
std::optional<double> prodotto_esatto(const FattoriMisura& m) {
    const auto d = prodotto_decimale(m);
    if (!d) return std::nullopt;
    return rescale_decimale(d->mantissa, d->scale, kDecimaliQuantita);
}

}  // namespace

double calc_quantita_misura(const FattoriMisura& m) {
    if (!m.parti && !m.lung && !m.larg && !m.hpeso) return 0.0;
    double q = 0.0;
    if (const auto esatto = prodotto_esatto(m)) {
        q = *esatto;
    } else {
        const double prodotto =
            ((m.parti.value_or(1.0) * m.lung.value_or(1.0)) * m.larg.value_or(1.0)) *
            m.hpeso.value_or(1.0);
        q = arrotonda_quantita(prodotto);
    }
    if (q == 0.0) return 0.0;
    return m.negativo ? -q : q;
}

double calc_quantita_libretto(const FattoriMisura& fattori,
                              const std::optional<double>& quantita_diretta) {
    if (fattori.parti || fattori.lung || fattori.larg || fattori.hpeso)
        return calc_quantita_misura(fattori);
    const double q = quantita_diretta.value_or(0.0);
    // Never negative zero: a deduction of nothing prints as 0.
    return fattori.negativo && q != 0.0 ? -q : q;
}

bool misura_arrotondata(const FattoriMisura& m) {
    if (!m.parti && !m.lung && !m.larg && !m.hpeso) return false;
    const auto d = prodotto_decimale(m);
    if (!d) return true;
    if (d->scale <= kDecimaliQuantita) return false;
    const std::uint32_t oltre = d->scale - kDecimaliQuantita;
    if (oltre > kMaxScale) return true;
    const u128 magnitude =
        d->mantissa < 0 ? -static_cast<u128>(d->mantissa) : static_cast<u128>(d->mantissa);
    return magnitude % kPow10Int[oltre] != 0;
}

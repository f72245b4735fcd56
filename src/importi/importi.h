// Exact amounts: products, percentages and roundings computed as on paper.
//
// Owns: the exact decimal (`Decimale`), the five amount functions and the rules of a number read
// from a file (`numero_da_file_valido`, `quota_mdo_da_file_valida`).
// Guarantees:
// (1) A double stands for the decimal of its shortest round-trip text (0.1 is one tenth, 2.675
//     is 2675 thousandths), never for its exact binary value.
// (2) Where that decimal and the product fit a signed 128-bit mantissa with at most 38 digits of
//     scale, the arithmetic is exact on integers and the rounding goes half away from zero; only
//     outside that range do the functions fall back to floating point, as each contract says.
// (3) No function fails, allocates or keeps state: all are callable from any thread.
// (4) A rounded result that is zero is positive zero.
#pragma once

#include <cstdint>
#include <optional>

// An exact decimal: mantissa ÷ 10^scale. A mantissa read from a double lies within
// ±(2^127 − 1) and its scale within 0..38.
struct Decimale {
    __int128 mantissa = 0;
    std::uint32_t scale = 0;
};

// The exact decimal a double stands for: its shortest round-trip text, written positionally,
// read as digits and a scale. None for NaN and the infinities, for a text with more than 38
// fraction digits (1e-50, 5e-324) and for digits beyond the 128-bit range (1e40). Negative zero
// gives mantissa 0.
std::optional<Decimale> parse_decimale(double value);

// mantissa ÷ 10^scale rounded to `decimals` places, half away from zero, as a double (the
// integer converted to nearest and divided by the double power of ten). When scale ≤ decimals
// the value comes back as mantissa ÷ 10^scale. None when more than 38 places would have to be
// dropped (scale − decimals > 38). A negative value that rounds to zero gives positive zero.
std::optional<double> rescale_decimale(__int128 mantissa, std::uint32_t scale,
                                       std::uint32_t decimals);

// `value` rounded to `decimals` places, half away from zero on its decimal text
// (round_importo(2.675, 2) = 2.68). NaN and the infinities come back unchanged; a value whose
// decimal does not fit (1e-50, 1e40) is rounded in floating point, and comes back unchanged when
// value × 10^decimals is not finite.
double round_importo(double value, std::uint32_t decimals);

// The amount of a quantity and a price (either order): their exact product rounded to cents
// (calc_importo(1.15, 0.5) = 0.58). Falls back to the floating-point product rounded to cents
// when a factor has no exact decimal, the mantissas overflow 128 bits or more than 38 places
// would be dropped; a non-finite product (infinity, NaN from infinity × 0) is returned as is.
double calc_importo(double a, double b);

// amount × pct ÷ 100 rounded to cents, exactly as `calc_importo` (calc_importo_pct(0.1, 5) =
// 0.01), with the same fallback on the floating-point amount × pct ÷ 100.
double calc_importo_pct(double amount, double pct);

// How many decimals a quantity keeps: the papers print a quantity with its own decimals up to
// three, and every amount is priced on the quantity as printed.
inline constexpr std::uint32_t kDecimaliQuantita = 3;

// A quantity as it is printed and priced: `round_importo(qta, 3)`, half away from zero on its
// decimal text (15.869999999999997 is 15.87, 31.9975 is 31.998). A quantity stored by an older
// version with binary residue or more decimals is read through this, never rewritten.
double arrotonda_quantita(double qta);

// The exact decimal sum of two quantities taken at three decimals, itself at three decimals:
// 11.745 + 5.805 − 1.68 adds to 15.87, never 15.869999999999997. Exact while the sum stays below
// about 10^12, where a double still holds every thousandth.
double somma_quantita(double a, double b);

// The amount of a quantity at a price, as on paper: the quantity taken at three decimals
// (`arrotonda_quantita`), times the price, exactly, rounded to cents half away from zero
// (15.869999999999997 × 11.50 = 182.51; 31.9975 × 60.68 = 31.998 × 60.68 = 1,941.64). Every
// amount of a bill row, a SAL row, a quote item, a day-work item, a register and the SQL `imp`
// is this; `calc_importo` stays the plain product for figures that are no quantity.
double calc_importo_quantita(double qta, double prezzo);

// How many decimals the executed percentage of a lump-sum row keeps: the SAL editor shows and
// takes two to four, and the papers print it as it is kept.
inline constexpr std::uint32_t kDecimaliPercentualeCorpo = 4;

// The executed percentage of a row of a lump-sum (a corpo) bill, where the SAL keeps the typed
// percentage p as the quantity p ÷ 100 × qta_totale: qta_eseguita ÷ qta_totale × 100, computed on
// the two quantities' decimal texts and rounded to four decimals half away from zero (0.33333 of
// 1 is 33.333 %, 0.864192 of 7 is 12.3456 %); 0 when qta_totale is 0. Falls back to the
// floating quotient rounded the same way when a quantity has no exact decimal or the scaled
// figures overflow 128 bits.
double percentuale_corpo(double qta_eseguita, double qta_totale);

// The executed quantity a lump-sum row keeps for the percentage `pct` (at most four decimals) of
// its contract quantity `qta_totale`: the exact decimal pct × qta_totale ÷ 100 (12.3456 % of 7 is
// 0.864192, never 0.8641920000000001), so that `percentuale_corpo` gives `pct` back. Falls back to
// the floating product when a factor has no exact decimal or the product overflows.
double quantita_corpo(double pct, double qta_totale);

// The SAL amount of a row of a lump-sum bill: the row's contract amount as the bill prints it,
// `calc_importo_quantita(qta_totale, prezzo)`, times `percentuale_corpo`, ÷ 100, exact and
// rounded to cents half away from zero (`calc_importo_pct`): 33.333 % of 1 × 100,000.00 is
// 33,333.00, never the three-decimal quantity 0.333 × 100,000.00.
double calc_importo_corpo(double qta_eseguita, double qta_totale, double prezzo);

// The SAL amount of a row: `calc_importo_corpo` when its bill is a lump-sum one, else
// `calc_importo_quantita(qta_eseguita, prezzo)`. Every SAL figure (screen, certificate, short
// statement, register, final account, the SQL `imp_sal`) is this.
double calc_importo_sal(bool a_corpo, double qta_eseguita, double qta_totale, double prezzo);

// The four factors of one measurement line (an empty factor is absent) and its sign.
struct FattoriMisura {
    std::optional<double> parti;
    std::optional<double> lung;
    std::optional<double> larg;
    std::optional<double> hpeso;
    bool negativo = false;
};

// The quantity (partial) of one measurement line: 0 when all four factors are empty; otherwise
// the exact decimal product parti × lung × larg × hpeso, each empty factor counting as 1, rounded
// to three decimals half away from zero (5.40 × 4.15 = 22.41, 3.25 × 2.95 = 9.5875 → 9.588), and
// negated when `negativo`: the partial as the measurements book prints it, so that the printed
// partials add up to the row's quantity. A product with no exact decimal (a factor beyond the
// 128-bit range, an infinity) is the floating product rounded the same way; never negative zero.
double calc_quantita_misura(const FattoriMisura& fattori);

// The signed quantity of a line of the measurements book: `calc_quantita_misura` of its factors
// when it has any, else the quantity typed directly (0 without one), negated for a deduction
// (never negative zero). The book's papers, its screen and the statements' sums in SQL all take
// a line's quantity from here.
double calc_quantita_libretto(const FattoriMisura& fattori,
                              const std::optional<double>& quantita_diretta);

// Whether a line's exact product has more than three decimals, so that its partial is rounded
// (3.25 × 2.95 = 9.5875: true; 5.40 × 4.15 = 22.41: false). A product with no exact decimal counts
// as rounded. An import tells how many figures it rounded.
bool misura_arrotondata(const FattoriMisura& fattori);

// The limit of a number read from an outside file (a price list, a workbook, an exchange file,
// a measurement formula): 10^15 in absolute value.
inline constexpr double kLimiteNumeroFile = 1e15;

// True when a number read from an outside file may be used: finite and not beyond
// `kLimiteNumeroFile` in absolute value. Every other value is unreadable input: NaN would be
// stored as NULL in a NOT NULL column and an infinite price would reach every later amount.
inline bool numero_da_file_valido(double value) {
    return value == value && value >= -kLimiteNumeroFile && value <= kLimiteNumeroFile;
}

// True when a labour share read from an outside file may be stored: a percentage of its item's
// price, from 0 to 100. Any other figure is a misread column, an amount taken for a share or a
// typing error (the labour in an item cannot exceed its price): an import refuses what holds it,
// naming it, and never stores it, nor a 0 in its place.
inline bool quota_mdo_da_file_valida(double quota) {
    return numero_da_file_valido(quota) && quota >= 0.0 && quota <= 100.0;
}

// The texts of numbers, amounts and dates in the printed documents.
//
// Owns: the separators of each language and the display forms (amount, kept figure — price,
// rate, quantity, measurement —, short number, date) that every PDF and DOCX builder uses.
// Guarantees: (1) no result depends on the process locale; (2) amounts are rounded to cents by
// the exact decimal rounding of `round_importo` (half away from zero on the value's decimal
// text), and so are prices, rates and quantities (`format_cifra`); short numbers by the
// correctly rounded binary value (ties to even);
// (3) the functions keep no state and may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/i18n.h"
#include "i18n/lingua.h"

struct Separatori {
    std::string_view migliaia = ".";  // thousands
    std::string_view decimale = ",";  // decimal
};

// "$migliaia" and "$decimale" of the language in `set`; a value missing there (or a missing or
// empty dictionary) is taken from Italian, and failing that is "." and "," respectively.
Separatori get_separatori(Lingua lingua, const DictionarySet& set = builtin_dictionaries());

// The amount with exactly two decimals and grouped thousands, e.g. "1.234.567,89" in Italian.
// The sign is "-" when `x` itself is negative, even if it rounds to zero ("-0,00"); negative
// zero and NaN have none. NaN gives "0,00"; an infinity, or any amount of more than
// 18446744073709551615 cents, gives that many cents ("184.467.440.737.095.516,15" in Italian).
std::string format_importo(Lingua lingua, double x);
std::string format_importo(const Separatori& separatori, double x);

// What a printed figure is, which fixes how many of its own decimals it shows. Every document
// and the interface print a kept figure through this one rule, so that a paper never shows a
// number other than the one the program computed with.
enum class Cifra {
    // A unit price: two decimals, or as many as it has up to four ("18,745", "12,3456"),
    // thousands grouped as amounts are.
    prezzo,
    // A rate or a percentage: as typed, every decimal it has and none added ("13,5", "1,005",
    // "22"), no grouping.
    aliquota,
    // A quantity: its own decimals up to three, none added ("2,5", "642,625", "3"), thousands
    // grouped as amounts are ("3.180,4").
    quantita,
    // A factor or partial of a measurement line: as `quantita` but never fewer than two
    // decimals ("1,00", "0,80", "1,105").
    misura,
    // A share or percentage the program computes (a row's labour share from an analysis, a SAL's
    // progress, an estimate's incidence): the decimals it needs up to three, none added
    // ("59,637", "26,875", "25"), no grouping.
    percentuale,
    // The executed percentage of a lump-sum row, as the SAL bills it: two decimals, or as many
    // as it keeps up to four ("25,00", "33,333", "12,3456"), no grouping.
    eseguito,
};

// `x` as the figure `cifra` with the separators given. Beyond its kind's decimals a value is
// rounded half away from zero on its decimal text (18,74555 as a price gives "18,7456"), as
// amounts are. A negative value keeps its sign even when it rounds to zero ("-0"). NaN gives
// "NaN", infinities "inf" and "-inf".
std::string format_cifra(const Separatori& separatori, Cifra cifra, double x);
std::string format_cifra(Lingua lingua, Cifra cifra, double x);

// Whether `format_cifra` groups the thousands of a `cifra`.
bool raggruppa_cifra(Cifra cifra);

// How many decimals `format_cifra` shows for `x` as `cifra` (0 for NaN and infinities): what a
// workbook's cell format must show for the cell to read as the papers print it.
std::uint32_t decimali_cifra(Cifra cifra, double x);

// The quantity of every paper, screen and workbook: `format_cifra` with `Cifra::quantita`.
std::string format_quantita(Lingua lingua, double x);

// A computed share or percentage, without the sign: `format_cifra` with `Cifra::percentuale`.
std::string format_percentuale(Lingua lingua, double x);
std::string format_percentuale(const Separatori& separatori, double x);

// The number with at most two decimals (trailing zeros and a bare separator dropped), the
// language's decimal separator and no grouping: 22 gives "22", 10.5 "10,5", 1234.567 "1234,57".
std::string format_numero_breve(Lingua lingua, double x);

// The quantity with the Italian separators whatever the language: `format_cifra` with
// `Cifra::quantita`, "." and ",".
std::string format_numero_it(double x);

// "DD/MM/YYYY" from a stored ISO date or timestamp ("2024-03-05T10:00" gives "05/03/2024").
// An absent or empty date gives "____________", a blank to write on; any text that is not a
// valid ISO date is returned as stored.
std::string format_data_it(std::optional<std::string_view> date);

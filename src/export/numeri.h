// The texts of numbers, amounts and dates in the printed documents.
//
// Owns: the separators of each language and the four display forms (amount, quantity, short
// number, date) that every PDF and DOCX builder uses.
// Guarantees: (1) no result depends on the process locale; (2) amounts are rounded to cents by
// the exact decimal rounding of `round_importo` (half away from zero on the value's decimal
// text), quantities and short numbers by the correctly rounded binary value (ties to even);
// (3) the functions keep no state and may be called from any thread.
#pragma once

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

// The quantity with at most three decimals, no grouping and the language's decimal separator:
// trailing zeros and a bare separator dropped ("2,5", "3"). A negative value keeps its sign even
// when it rounds to zero ("-0"). NaN gives "NaN", infinities "inf" and "-inf".
std::string format_quantita(Lingua lingua, double x);

// The amount text of the PDF bodies, also for quantities: the same text as `format_importo`.
inline std::string format_importo_pdf(Lingua lingua, double x) {
    return format_importo(lingua, x);
}

// The number with at most two decimals (trailing zeros and a bare separator dropped), the
// language's decimal separator and no grouping: 22 gives "22", 10.5 "10,5", 1234.567 "1234,57".
std::string format_numero_breve(Lingua lingua, double x);

// As `format_quantita` with at most two decimals and "," in every language.
std::string format_numero_it(double x);

// "DD/MM/YYYY" from a stored ISO date or timestamp ("2024-03-05T10:00" gives "05/03/2024").
// An absent or empty date gives "____________", a blank to write on; any text that is not a
// valid ISO date is returned as stored.
std::string format_data_it(std::optional<std::string_view> date);

// Numbers written by people: measurement formulas and number cells read from outside files.
//
// Owns: `eval_formula`. The rule for numbers read from files is `numero_da_file_valido`
// (importi/importi.h).
// Guarantees: (1) no state, no database, no allocation beyond the prepared text and one number's
// text; callable from any thread; (2) a text that is not a formula gives none, never an error
// or a partial value; (3) a value that is not finite or exceeds 10^15 in absolute value is never
// given: an outside file cannot bring an infinite or absurd quantity into a bill; (4) nesting
// (parentheses and unary signs) deeper than `kProfonditaMassimaFormula` is not a formula, so a
// hostile text cannot exhaust the stack.
//
// The language: blanks (Unicode white space), apostrophes and euro signs are dropped anywhere;
// what is left is an expression of + and − (left to right) over terms of *, x, X and / (binding
// tighter), with parentheses and unary + and −. A number is a run of digits, "." and ",": with
// both separators the later kind is the decimal separator and the other is dropped; a lone ","
// is a decimal comma ("1,234" is 1.234); an exponent e/E with an optional sign may follow.
// Division by zero fails.
#pragma once

#include <optional>
#include <string_view>

// Deeper nesting than this many parentheses or unary signs is not a formula.
inline constexpr int kProfonditaMassimaFormula = 200;

// The value of `text` ("2,50*3" → 7.5, "(1,20+0,30)x2" → 3, "€ 1.250,00" → 1250), unrounded, or
// none when it is empty, cannot be read to its end, divides by zero, nests too deep, or gives a
// value that `numero_da_file_valido` refuses (not finite, or beyond ±10^15).
std::optional<double> eval_formula(std::string_view text);

// The value of `text` read as `eval_formula` reads it, whatever its size: an import tells a
// figure beyond the limit (which it reports) from a text that is no number at all.
std::optional<double> eval_formula_senza_limite(std::string_view text);

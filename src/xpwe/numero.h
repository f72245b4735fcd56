// Numbers written in XPWE files.
//
// Owns: `numero_xpwe`, the one way the reader turns the text of a numeric element into a number.
// Guarantees: the result is finite and at most 10^15 in absolute value, or none: an amount or a
// quantity built from numbers of a file can never become infinite.
#pragma once

#include <optional>
#include <string_view>

// The value of a number or arithmetic formula of a file (Italian or English separators, the four
// operations, parentheses), or none when the measurement formula evaluator refuses it.
std::optional<double> numero_xpwe(std::string_view text);

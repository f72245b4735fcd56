#include "xpwe/numero.h"

#include <cmath>

#include "xpwe/formula.h"

namespace {

// Beyond this a number of a file is no quantity or price anybody wrote: products of two such
// numbers could overflow to infinity and break every later document.
constexpr double kMaxNumero = 1e15;

}  // namespace

std::optional<double> numero_xpwe(std::string_view text) {
    const std::optional<double> value = eval_formula(text);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > kMaxNumero) return std::nullopt;
    return value;
}

/*
 * Searches the code table linearly, turning a zero-based position into a category number.
 */
#include "istat/codici_istat.h"

std::optional<std::uint8_t> tol_da_codice_istat(std::string_view codice) {
    for (std::size_t i = 0; i < kCodiciIstat.size(); ++i)
        if (kCodiciIstat[i] == codice) return static_cast<std::uint8_t>(i + 1);
    return std::nullopt;
}

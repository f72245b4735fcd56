// The codes by which ISTAT names the twenty works categories in its index data.
//
// Owns: `tol_da_codice_istat` and its fixed table of twenty codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The category 1 to 20 whose ISTAT code is exactly `codice` (case counts), or none.
std::optional<std::uint8_t> tol_da_codice_istat(std::string_view codice);

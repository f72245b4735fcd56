// The codes by which ISTAT names the twenty works categories in its index data.
//
// Owns: `kCodiciIstat`, the fixed table of the twenty codes, and `tol_da_codice_istat`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Position i holds the ISTAT code of category i + 1.
inline constexpr std::array<std::string_view, 20> kCodiciIstat = {
    "BUIL_ART_NOHEPROT",
    "BUIL_ART_HEPROT",
    "ARC_RES_HE",
    "EARTDEM_ENV_NAT",
    "PAV_BITCONG",
    "STSTRU_ENGWOART",
    "REINFCONC_ENGWOART",
    "WOSTR_ENGWOART",
    "TUN_UND_TRAD",
    "TUN_UND_MECH",
    "AC_GAS_IRR_SEW",
    "MAR_DRED_RIV_PROT",
    "PLNT_PTD_EEL_HMV_TRPULI",
    "SYS_EL_TEC_RA_TEL_INT",
    "SYS_MEC_TER_AIR_WAT_SAN_CON",
    "PLNT_WAT_PUR_WSTTRE",
    "SYS_SUG_TRASAF_TEL",
    "RAIL_INFR",
    "SPEC_FOUN_GEOL_GEOTH",
    "DELIV_WASTE_FAC_DIS_REC",
};

// The category 1 to 20 whose ISTAT code is exactly `codice` (case counts), or none.
std::optional<std::uint8_t> tol_da_codice_istat(std::string_view codice);

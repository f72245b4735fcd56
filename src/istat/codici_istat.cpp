#include "istat/codici_istat.h"

#include <array>

namespace {

// Position i holds the code of category i + 1.
constexpr std::array<std::string_view, 20> kCodici = {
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

}  // namespace

std::optional<std::uint8_t> tol_da_codice_istat(std::string_view codice) {
    for (std::size_t i = 0; i < kCodici.size(); ++i)
        if (kCodici[i] == codice) return static_cast<std::uint8_t>(i + 1);
    return std::nullopt;
}

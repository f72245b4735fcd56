// The kinds under which payment certificates are written in the register of issued documents.
//
// Owns: `kTipoCertificatoSal`, `kTipoCertificatoSalPrivato`.
// Guarantees: the texts are the ones stored in the register's `tipo`: the payments read what was
// issued by them, and the register writes them, so both name one text.
#pragma once

#include <string_view>

// The kinds under which payment certificates (public and private works) are registered.
inline constexpr std::string_view kTipoCertificatoSal = "Stato di avanzamento";
inline constexpr std::string_view kTipoCertificatoSalPrivato =
    "Stato di avanzamento (lavori privati)";

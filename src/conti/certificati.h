// The closing certificates of the works: their kinds, the delay after the contractual term, the
// delay penalty and the tenth due on a withdrawal.
//
// Owns: `CertificatoTipo`, `certificato_tipo`, `ritardo_certificato`, `CalcoloPenale`,
// `calcola_penale` and `decimo_recesso`.
// Guarantees: (1) the kind is the stored text compared byte by byte; anything that is not one of
// the four other kinds is a completion certificate; (2) a delivery or completion date counts
// only when it is a usable day (`leggi_giorno`), and the term is computed with checked
// arithmetic: a term outside the usable years means no delay; (3) amounts are rounded to cents
// as the documents print them (`round_importo`).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/records_contabilita.h"

enum class CertificatoTipo {
    Ultimazione,
    RegolareEsecuzione,
    ConsistenzaRisoluzione,
    ConsistenzaRecesso,
    ConsistenzaConsegna,
};

CertificatoTipo certificato_tipo(std::string_view tipo);

// Days from the contractual term to the completion: the term is the delivery day plus the
// contract days plus the extension and suspension days (a negative count taken as 0). Positive
// when late, zero or negative when on time or early; none without a usable delivery or
// completion day, with contract days of 0 or less, or when the term leaves the usable years.
std::optional<std::int64_t> ritardo_certificato(const Certificato& c);

// The delay penalty of art. 126 c. 1: a daily rate per mille of the contract amount, capped at
// one tenth of it in total.
struct CalcoloPenale {
    std::int64_t ritardo = 0;     // days late, at least 1
    double aliquota = 0;          // the daily rate used, per mille; 0 when none applies
    bool aliquota_fuori = false;  // the rate lies outside 0.5 to 1.5 per mille
    double importo = 0;           // the penalty, at most `tetto`
    double tetto = 0;             // 10 % of the contract amount
    bool al_tetto = false;        // the full penalty was above the cap
};

// The penalty of a late certificate; none when it is not late.
std::optional<CalcoloPenale> calcola_penale(const Certificato& c);

// The penalty a certificate of regular execution deducts: the amount typed on it, else the one
// computed from the delay (0 when on time).
double penale_dedotta(const Certificato& c);

// The tenth due to the contractor on a withdrawal: one tenth of what four fifths of the contract
// amount exceed the works done, never negative, rounded to cents.
double decimo_recesso(double importo_contratto, double importo_lavori);

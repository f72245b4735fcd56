/*
 * Works out how late a contract was completed and the money that follows from it. Dates and day
 * counts give the delay, the delay gives a capped penalty, and the deduction prefers an amount
 * typed on the certificate to the computed one. No state is kept: each result depends on the
 * arguments alone.
 */
#include "conti/certificati.h"

#include <algorithm>

#include "importi/importi.h"
#include "scadenze/calendario.h"

namespace {

// The legal band of the daily rate, per mille, and the cap as a share of the contract amount.
constexpr double kAliquotaMinima = 0.5;
constexpr double kAliquotaMassima = 1.5;
constexpr double kQuotaTetto = 0.1;

std::optional<std::int64_t> giorno_di(const std::optional<std::string>& testo) {
    return testo ? leggi_giorno(*testo) : std::nullopt;
}

}  // namespace

CertificatoTipo certificato_tipo(std::string_view tipo) {
    if (tipo == "consistenza_risoluzione") return CertificatoTipo::ConsistenzaRisoluzione;
    if (tipo == "consistenza_recesso") return CertificatoTipo::ConsistenzaRecesso;
    if (tipo == "consistenza_consegna") return CertificatoTipo::ConsistenzaConsegna;
    if (tipo == "regolare_esecuzione") return CertificatoTipo::RegolareEsecuzione;
    return CertificatoTipo::Ultimazione;
}

std::optional<std::int64_t> ritardo_certificato(const Certificato& c) {
    const auto consegna = giorno_di(c.data_consegna);
    const auto ultimazione = giorno_di(c.data_ultimazione);
    if (!consegna || !ultimazione || c.giorni_contratto <= 0) return std::nullopt;
    // Every count is positive here, so a term that leaves the usable years on the way stays out.
    auto termine = sposta_giorni(*consegna, c.giorni_contratto);
    if (termine) termine = sposta_giorni(*termine, std::max<std::int64_t>(c.giorni_sospensione, 0));
    if (termine) termine = sposta_giorni(*termine, std::max<std::int64_t>(c.giorni_proroga, 0));
    if (!termine) return std::nullopt;
    // Delivery on day 100 with 30 contract, 5 suspension and 10 extension days puts the term at
    // day 145; completion on day 150 gives 5.
    return *ultimazione - *termine;
}

std::optional<CalcoloPenale> calcola_penale(const Certificato& c) {
    const auto ritardo = ritardo_certificato(c);
    if (!ritardo || *ritardo <= 0) return std::nullopt;
    CalcoloPenale out;
    out.ritardo = *ritardo;
    // Set before the rate is looked at: a late certificate without a rate still reports its delay
    // and cap, with a penalty of 0.
    out.tetto = round_importo(kQuotaTetto * c.importo_contratto, 2);
    if (c.penale_mille > 0 && c.importo_contratto > 0) {
        const double giornaliera = (c.importo_contratto * c.penale_mille) / 1000;
        // On 200000 at 1 per mille a day costs 200: 120 days late make 24000, above the cap of
        // 20000, so 20000 is kept.
        const double piena = round_importo(static_cast<double>(*ritardo) * giornaliera, 2);
        out.al_tetto = piena > out.tetto;
        out.importo = out.al_tetto ? out.tetto : piena;
        out.aliquota = c.penale_mille;
        out.aliquota_fuori = c.penale_mille < kAliquotaMinima || c.penale_mille > kAliquotaMassima;
    }
    return out;
}

double penale_dedotta(const Certificato& c) {
    // Zero stands for no typed amount.
    if (c.penale_importo != 0) return c.penale_importo;
    const std::optional<CalcoloPenale> calcolata = calcola_penale(c);
    return calcolata ? calcolata->importo : 0.0;
}

double decimo_recesso(double importo_contratto, double importo_lavori) {
    // A contract of 100000 with 50000 of works gives 80000 - 50000 = 30000, so 3000; works of
    // 80000 or more give 0.
    return round_importo(std::max(0.0, 0.8 * importo_contratto - importo_lavori) * 0.1, 2);
}

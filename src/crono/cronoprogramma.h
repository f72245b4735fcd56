// The time schedule of a bill: its records and the pure computation over them.
//
// Owns: the schedule records, `risolvi_date_righe`, the display lines (`voci_cronoprogramma`),
// `termine_contrattuale`, `periodi_cronoprogramma`, `ripartisci_importi_periodi`, `data_civile`,
// `soglia_sospensioni` and `danno_sospensioni`.
// Guarantees: (1) nothing here reads or writes the database; (2) no stored value can overflow or
// hang the computation: every day computed is a usable day (years 0 to 9999) or the computation
// reports it as broken, lags and the contract time are bounded by `kMaxGiorniCrono`, and a chain
// of links as long as the bill is resolved without recursion; (3) each row's shares of its
// amount add up to its cents exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export/documento.h"
#include "text/iso_date.h"

// The bound of lags, contract times and working-day walks: a hundred years of days.
inline constexpr std::int64_t kMaxGiorniCrono = 36500;

enum class GenereLegame { FS, SS };

struct InizioData {
    std::int64_t giorno = 0;
};
struct InizioLegame {
    std::string verso;
    std::int64_t scarto = 0;
    GenereLegame genere = GenereLegame::FS;
};
struct InizioConsegna {};
using InizioRiga = std::variant<InizioConsegna, InizioData, InizioLegame>;

struct TempiRiga {
    std::optional<std::int64_t> durata;
    std::string id;
    InizioRiga inizio = InizioConsegna{};
    double importo = 0.0;
};

struct RigaCrono {
    TempiRiga tempi;
    std::string codice;
    std::string descrizione;
    std::string capitolo;
    bool sicurezza = false;
};

// A closed interval of suspended days, `dal` <= `al`.
struct IntervalloSospensione {
    std::int64_t dal = 0;
    std::int64_t al = 0;
};

struct DateRiga {
    std::string id;
    std::int64_t inizio = 0;
    std::int64_t fine = 0;
    std::int64_t durata = 0;
    double importo = 0.0;
};

// Why the dates could not be computed: a cycle of links, a link to no row of the bill, or a day
// that leaves the usable calendar.
struct ErroreLegame {
    enum class Tipo { Ciclo, VersoIgnoto, FuoriCalendario };
    Tipo tipo = Tipo::Ciclo;
    std::string riga;
    std::string altra;
};

struct VoceCrono {
    std::optional<std::int64_t> inizio;
    std::optional<std::int64_t> fine;
    std::string id;
    std::string numero;
    std::string codice;
    std::string descrizione;
    std::int64_t durata = 0;
    double importo = 0.0;
    bool capitolo = false;
};

enum class ScalaCrono { Settimane = 0, Mesi = 1, Trimestri = 2 };

struct PeriodoCrono {
    std::int64_t dal = 0;
    std::int64_t al = 0;
    std::string etichetta;
    std::int32_t anno = 0;
};

struct RipartizioneImporti {
    std::vector<std::int64_t> per_periodo;
    std::vector<std::int64_t> progressivi;
    std::int64_t totale_ripartito = 0;
};

struct Cronoprogramma {
    std::optional<std::int64_t> consegna;
    std::optional<std::int64_t> termine;
    std::string progetto;
    std::string titolo;
    IntestazioneDocumento intestazione;
    std::vector<VoceCrono> voci;
    std::vector<IntervalloSospensione> sospensioni;
    std::vector<PeriodoCrono> periodi;
    RipartizioneImporti ripartizione;
    std::int64_t tempo_utile_gg = 0;  // as stored
    double totale_lavori = 0.0;
    double totale_sicurezza = 0.0;
    std::uint64_t senza_durata = 0;
    ScalaCrono scala = ScalaCrono::Settimane;
};

// `valore` rounded half away from zero as a whole number, the nearest limit beyond the 64-bit
// range, 0 for NaN.
std::int64_t intero_saturato(double valore);

// The dates of every row, in input order, or the first broken link met.
std::variant<std::vector<DateRiga>, ErroreLegame> risolvi_date_righe(
    const std::vector<TempiRiga>& righe, std::int64_t riferimento,
    const std::vector<IntervalloSospensione>& sospensioni);

// The display lines, the rounded totals and the count of rows without a bar.
struct VociCrono {
    std::vector<VoceCrono> voci;
    double totale_lavori = 0.0;
    double totale_sicurezza = 0.0;
    std::uint64_t senza_durata = 0;
};
VociCrono voci_cronoprogramma(const std::vector<RigaCrono>& righe,
                              const std::vector<DateRiga>& date);

// The last day of the contract: delivery + contract time − 1, when both are set.
std::optional<std::int64_t> termine_contrattuale(std::optional<std::int64_t> consegna,
                                                 std::int64_t tempo_utile_gg);

// A display line past the contract end (never a chapter line).
bool oltre_termine(const VoceCrono& voce, std::optional<std::int64_t> termine);

// The scale in effect for the stored `scala` over the days `primo`..`ultimo`.
ScalaCrono scegli_scala(std::string_view scala, std::int64_t primo, std::int64_t ultimo);
std::string_view testo_scala(ScalaCrono scala);

// The contiguous periods from the one holding `primo` to the one holding `ultimo`.
std::vector<PeriodoCrono> periodi_cronoprogramma(std::int64_t primo, std::int64_t ultimo,
                                                 ScalaCrono scala);

// The amounts of the rows with a bar spread in cents over `periodi` by working days.
RipartizioneImporti ripartisci_importi_periodi(
    const std::vector<DateRiga>& date, const std::vector<PeriodoCrono>& periodi,
    const std::vector<IntervalloSospensione>& sospensioni);

CivilDate data_civile(std::int64_t giorno);

enum class SogliaSospensioni { UnQuarto, SeiMesi, Entrambe };

// Total suspended days of the intervals.
std::int64_t giorni_sospesi(const std::vector<IntervalloSospensione>& sospensioni);
std::optional<SogliaSospensioni> soglia_sospensioni(
    const std::vector<IntervalloSospensione>& sospensioni, std::int64_t tempo_utile_gg);
std::string_view testo_soglia(SogliaSospensioni soglia);
// The ceiling of the extra general expenses of `giorni` suspended days, in euro.
double danno_sospensioni(double totale_lavori, std::int64_t tempo_utile_gg, std::int64_t giorni);

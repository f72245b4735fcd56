// The download of ISTAT's monthly index series into the archive.
//
// Owns: the request to ISTAT's SDMX service, the reading of its SDMX-CSV reply
// (`split_csv_line`, `leggi_risposta_istat`), the writing of the observations
// (`scrivi_indici_istat`) and `scarica_indici_istat`, which does the three in turn.
// Guarantees: (1) the reply is outside input: at most `kMaxRispostaIstat` bytes counted while
// reading, invalid UTF-8 replaced, a value kept only when finite, within 10^15 and above zero;
// (2) nothing is written unless the reply was fetched and its header read; (3) the rebase
// emptying, every insert and the state run as one transaction under one hold of the `Db` lock,
// so a failure leaves the archive as it was; (4) a value entered by hand survives every download
// but the one that finds a new base; (5) the archive holds one base: an observation on another
// base than the reply's first is not written; (6) the `Db` lock is never held during the request;
// (7) the reply's header is read field by field and each data line only up to the last column
// used, so a line of millions of fields holds no more than those columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "istat/indici_tol.h"

struct Db;

// The request's fixed path and query, appended to the service's address.
inline constexpr std::string_view kPercorsoIstat =
    "/SDMXWS/rest/data/IT1,145_362_DCSC_INDICITOL_1,1.0/M.IT..N.?detail=full";
inline constexpr std::string_view kAcceptIstat = "application/vnd.sdmx.data+csv;version=1.0.0";
inline constexpr std::uint64_t kMaxRispostaIstat = 10u * 1024 * 1024;
inline constexpr long kTimeoutIstatSecondi = 60;

// Where the request goes: the service's https address (scheme, host and port) and the PEM file
// of the only authorities trusted ("" for the system store).
struct RichiestaIstat {
    std::string indirizzo;
    std::string ca_file;
};

struct OsservazioneIstat {
    std::string mese;  // TIME_PERIOD, trimmed, not yet checked
    std::string base;  // DATA_TYPE, trimmed
    double valore = 0;
    std::uint8_t tol = 0;
};

struct EsitoScaricaIndici {
    std::uint64_t lette = 0;    // observations taken from the reply
    std::uint64_t scritte = 0;  // archive rows inserted or updated
    IndiciTolStato stato;
};

// The fields of one CSV line: commas split outside quotes; a quote opens a quoted stretch
// anywhere in a field, "" inside it is one quote, a single quote closes it and the field goes on
// to the next comma; the line's end ends the last field, also inside quotes. Not trimmed.
std::vector<std::string> split_csv_line(std::string_view line);

// The observations of a reply's text (UTF-8), sorted stably by month and category. Fails with
// "risposta dell'ISTAT vuota" when no line is other than blank, and with "nella risposta
// dell'ISTAT manca la colonna «C»: il formato e' cambiato" for the first column missing in the
// order DATA_TYPE, HOM_TYPE_WORK, TIME_PERIOD, OBS_VALUE. Unusable data lines are skipped.
Result<std::vector<OsservazioneIstat>> leggi_risposta_istat(std::string_view testo);

// Writes sorted observations into the archive and answers the counts and the new state. A new
// base (that of the first observation with one) other than the archive's empties the archive
// first and says so on standard error once committed. Observations with an unusable month or
// another base are counted in `lette` only.
Result<EsitoScaricaIndici> scrivi_indici_istat(Db& db,
                                               const std::vector<OsservazioneIstat>& osservazioni);

// The whole download. Failures: "non riesco a raggiungere l'ISTAT: CAUSE" (no https address, no
// connection, a time-out, status 400 or more), "risposta dell'ISTAT illeggibile: CAUSE" (a body
// over 10 MiB or broken off), "risposta dell'ISTAT non valida" (an answer that is not readable
// HTTP, such as a header line of megabytes), then those of the two steps above.
Result<EsitoScaricaIndici> scarica_indici_istat(Db& db, const RichiestaIstat& richiesta);

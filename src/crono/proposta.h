// Durations proposed inside the contract time, or assigned to selected rows, and their writing.
//
// Owns: `RigaProposta`, `TempoProposto`, `load_righe_proposta`, `dividi_giorni`,
// `proponi_durate`, `ripartisci_durate` and `scrivi_tempi_proposti`.
// Guarantees: (1) every row proposed gets at least one day; (2) the time data are written in one
// transaction: a failing write leaves the bill's time data as they were; (3) no amount or rate
// can overflow a duration: "produzione" caps it at `kMaxGiorniCrono`.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/db.h"

struct RigaProposta {
    std::string id;
    std::string capitolo;
    std::string codice;
    std::string descrizione;
    double importo = 0.0;
    bool sicurezza = false;
};

struct TempoProposto {
    std::string riga_id;
    std::optional<std::string> verso;  // none: starts on the delivery date
    std::int64_t durata = 0;
};

// The rows of `computo_id` in the bill's order; only those named in `ids` when it is not empty.
Result<std::vector<RigaProposta>> load_righe_proposta(sqlite3* conn, std::string_view computo_id,
                                                      const std::vector<std::string>& ids);

// The days of each of `importi` sharing `giorni` from the balance `saldo`, one day at least each;
// the last takes what is left.
std::vector<std::int64_t> dividi_giorni(const std::vector<double>& importi, std::int64_t giorni,
                                        std::int64_t saldo);

// A safety item that lasts the whole works.
bool riga_tutta_durata(const RigaProposta& riga);

std::vector<TempoProposto> proponi_durate(const std::vector<RigaProposta>& righe,
                                          std::int64_t tempo);

std::vector<TempoProposto> ripartisci_durate(const std::vector<RigaProposta>& righe,
                                             std::int64_t giorni, std::string_view criterio,
                                             double euro_al_giorno);

// Writes `tempi` in order, replacing each row's time data; all or nothing.
Status scrivi_tempi_proposti(const DbLock& lock, std::string_view computo_id,
                             const std::vector<TempoProposto>& tempi);

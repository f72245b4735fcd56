// Reading a bill's time schedule from the database and computing it whole.
//
// Owns: `load_cronoprogramma`, `read_riga_crono`, `accoppia_sospensioni` and `load_tempi_salvati`.
// Guarantees: (1) reads only, three queries for the schedule whatever the size of the bill, with
// no lock of its own: the caller holds the `Db` lock for the whole call; (2) only a missing
// header row gives the header defaults: every failing query is the database error, never a
// shorter or emptier schedule; (3) broken links between rows are no error: no row has dates.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/app_error.h"
#include "crono/cronoprogramma.h"
#include "db/rows.h"

Result<Cronoprogramma> load_cronoprogramma(sqlite3* conn, std::string_view computo_id);

// One row of the schedule's row query.
Result<RigaCrono> read_riga_crono(const db::Row& row);

// One works-direction act of kind "sospensione" or "ripresa", with its date text.
struct AttoSospensione {
    bool sospensione = false;
    std::string data;
    std::int64_t posizione = 0;
};

// The suspension intervals of `atti`, paired in the order of their day, then their position; an
// act whose date is not usable is skipped; a suspension left open runs to the later of its
// start and `riferimento` + `tempo_lavoro` + 365.
std::vector<IntervalloSospensione> accoppia_sospensioni(std::vector<AttoSospensione> atti,
                                                        std::int64_t riferimento,
                                                        std::int64_t tempo_lavoro);

// The time data of one row exactly as stored.
struct TempiSalvati {
    std::optional<std::int64_t> durata_gg;
    std::string inizio_tipo;
    std::optional<std::string> inizio_data;
    std::optional<std::string> verso;
    std::optional<std::string> genere;
    std::int64_t scarto_gg = 0;
};

// The stored time data of the rows of `computo_id`, by row id.
Result<std::unordered_map<std::string, TempiSalvati>> load_tempi_salvati(
    sqlite3* conn, std::string_view computo_id);

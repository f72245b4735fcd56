// The tax-deduction data of a project as stored, and the starting values of the four bonuses.
//
// Owns: `DatiDetrazione`, `PresetDetrazione`, `preset_detrazione`, `load_dati_detrazione` and
// `save_dati_detrazione`.
// Guarantees: (1) a project without a row reads as the 2026 values of the renovation bonus,
// and reading writes nothing; (2) any SQLite failure is the Db error, never the defaults;
// (3) values are stored as given, unchecked: rates, caps and instalments change with every
// budget law and the certifier decides them; (4) no lock is taken here: the caller holds it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

// The year of the program's own values (the presets and the defaults of a project without data).
inline constexpr std::int64_t kAnnoValoriDetrazione = 2026;

struct DatiDetrazione {
    std::string bonus = "det.bonus.ristrutturazione";  // dictionary key of the bonus, or ""
    std::int64_t anno = kAnnoValoriDetrazione;
    double aliquota = 50;      // percent
    double massimale = 96000;  // euro; 0 or below: no cap
    std::int64_t rate = 10;    // yearly instalments
    bool con_iva = true;       // VAT is part of the deductible expense
    std::string tecnico;
    std::string albo;
    std::string note;
};

// A bonus's starting values; the second rate is carried for the page and read by nothing here.
struct PresetDetrazione {
    double aliquota = 0;
    double seconda_aliquota = 0;
    double massimale = 0;
    std::int64_t rate = 0;
};

// The values of the bonus whose key is exactly `bonus` (case counts); none for any other text.
std::optional<PresetDetrazione> preset_detrazione(std::string_view bonus);

Result<DatiDetrazione> load_dati_detrazione(sqlite3* conn, std::string_view project_id);

// Replaces the project's row whole. An unknown project is the foreign-key refusal (Db).
Status save_dati_detrazione(sqlite3* conn, std::string_view project_id, const DatiDetrazione& d);

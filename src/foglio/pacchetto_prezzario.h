// The package of a price list published in the maker's catalogue.
//
// Owns: `PacchettoPrezzario` and `read_pacchetto_prezzario`.
// Guarantees: (1) the package is a ZIP holding the member "prezzario.json", inflated to at most
// 256 MiB counted while inflating; (2) its JSON is read strictly (a key given twice, a missing
// required key, a wrong type, a negative or fractional number where an unsigned one is expected
// refuse it) while unknown keys are ignored; (3) "formato" must be 1; (4) prices are finite
// and at most 10^15 in absolute value, labour shares from 0 to 100, "tol" 0 to 255; (5) every
// refusal is Other "pacchetto del prezzario non valido: " and the cause; (6) the JSON is read value
// by value: the items of "voci" are checked and built one at a time as they arrive, so a bad item
// is refused where it stands and the package never becomes one tree of all its values.
//
// The member "prezzario.json" holds one object:
//   {"formato": 1, "listinoId": text, "edizione": text, "revisione": u32 or null,
//    "editable": bool (default false),
//    "meta": {"nome": text, "fonte", "anno", "regione" (optional)},
//    "voci": [{"codice", "descrizione" (required), "um", "prezzo" (required), "capitolo",
//              "incidenzaMdo", "introduzione", "tol"}]}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_prezzari.h"

struct PacchettoPrezzario {
    std::string listino_id;
    std::string edizione;
    std::optional<std::uint32_t> revisione;
    bool editable = false;
    PrezzarioMeta meta;
    std::vector<VoceImportata> voci;
};

inline constexpr std::uint64_t kMaxPacchettoInflated = 256ull * 1024 * 1024;

Result<PacchettoPrezzario> read_pacchetto_prezzario(std::string_view zip_bytes);

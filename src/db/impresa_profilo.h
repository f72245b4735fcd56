// The contractor's letterhead: one profile per database, kept as a JSON text in `app_meta`.
//
// Owns: `ImpresaProfilo`, its reading rules (`decode_impresa_profilo`, `read_impresa_profilo`)
// and `load_impresa_profilo`; the stored form is written beside the commands that save it.
// Guarantees: (1) texts are never trimmed, checked or normalised; (2) a stored text that breaks
// the reading rules reads as the empty profile and is left as it is, while a failure of the
// database is the Db error, never the empty profile.
#pragma once

#include <sqlite3.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_error.h"
#include "core/json.h"

struct ImpresaProfilo {
    std::string ragione_sociale;
    std::string indirizzo;
    std::string piva;
    std::string cf;
    std::string telefono;
    std::string email;
    std::string pec;
    std::string logo;  // name of a picture in the image store; "" for no logo
};

namespace db {

// The eight JSON keys with their fields, in the stored order.
inline constexpr std::array<std::pair<std::string_view, std::string ImpresaProfilo::*>, 8>
    kImpresaCampi{{{"ragioneSociale", &ImpresaProfilo::ragione_sociale},
                   {"indirizzo", &ImpresaProfilo::indirizzo},
                   {"piva", &ImpresaProfilo::piva},
                   {"cf", &ImpresaProfilo::cf},
                   {"telefono", &ImpresaProfilo::telefono},
                   {"email", &ImpresaProfilo::email},
                   {"pec", &ImpresaProfilo::pec},
                   {"logo", &ImpresaProfilo::logo}}};

// The profile in `object` (a JSON object): `read_text(object, key)` reads each of the eight keys
// and says what an absent key or a value of another type gives (the argument reader words its
// refusals for the page; the stored-text reader only needs to know that it failed). Other keys
// are ignored.
template <class ReadText>
Result<ImpresaProfilo> decode_impresa_profilo(const Json& object, ReadText read_text) {
    ImpresaProfilo profilo;
    for (const auto& [key, field] : kImpresaCampi)
        profilo.*field = TRY(read_text(object, std::string(key).c_str()));
    return profilo;
}

// The stored text read by the reading rules: one JSON object, no key twice, each of the eight
// keys absent ("") or a string. Anything else gives the empty profile.
ImpresaProfilo read_impresa_profilo(std::string_view text);

// The stored profile; the empty one when none was ever saved or the stored text is unreadable.
Result<ImpresaProfilo> load_impresa_profilo(sqlite3* conn);

}  // namespace db

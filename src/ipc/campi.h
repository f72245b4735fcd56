// What the commands check of the values the interface's fields check, refused with the field's
// own message (the interface's Italian text where it has one), so a value the page would refuse
// is never stored by a command either.
//
// Owns: `controlla_anno`, `controlla_mese`, `controlla_nome_prezzario`
// (the ISTAT index is checked where it is stored, `save_indice_a_mano`).
// Guarantees: (1) each refusal is an `AppError` of kind Other and quotes the refused value as
// refusals quote (`cita`); (2) nothing is written: the caller checks before it takes the lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"

// A year: a whole number from 1900 to 2100, or null/absent. `value` is the raw JSON value (a
// float with a fraction is refused as the field refuses it, not as a wrong type).
Result<std::optional<std::int64_t>> controlla_anno(const Json* value);

// A month "YYYY-MM" with the month 01–12 and the year 1900–2100 (the years of dates), or none;
// a blank text is none.
Result<std::optional<std::string>> controlla_mese(const std::optional<std::string>& mese);

// A price list's name: not empty once trimmed, at most 200 characters once trimmed; answers it
// as given.
Result<std::string> controlla_nome_prezzario(std::string_view nome);

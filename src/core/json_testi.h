// The program's words for the faults every reader of JSON meets alike, whoever reads (command
// arguments, backups, safety copies): one text for each, in one place.
//
// Owns: `json_troppo_annidato`, `json_numero_troppo_grande`, `kMemoriaInsufficiente`,
// `kJsonNonValido`, `json_library_message`.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

// A nesting deeper than `kMaxJsonDepth`.
std::string json_troppo_annidato();

// A number past the largest double; `numero` is its text as read, quoted as refusals quote.
std::string json_numero_troppo_grande(std::string_view numero);

// Memory that ran out.
inline constexpr std::string_view kMemoriaInsufficiente = "memoria insufficiente";

// A text that is not JSON (a syntax fault, a malformed character or escape), in the program's
// words: "testo JSON non valido", with " al byte N" where the reader tells the place.
inline constexpr std::string_view kJsonNonValido = "testo JSON non valido";

// The reader's message for a fault, in the program's words: a number out of range
// (`json_numero_troppo_grande`), else `kJsonNonValido` with the place of the fault, so no text of
// the library (in English) reaches the user.
std::string json_library_message(const nlohmann::detail::exception& e);

// The program's words for the faults every reader of JSON meets alike, whoever reads (command
// arguments, backups, safety copies): one text for each, in one place.
//
// Owns: `json_troppo_annidato`, `json_numero_troppo_grande`, `kMemoriaInsufficiente`,
// `json_library_message`.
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

// The reader's message for a fault, in the program's words where it has them (a number out of
// range), else the library's own, quoted as refusals quote.
std::string json_library_message(const nlohmann::detail::exception& e);

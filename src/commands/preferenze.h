// The user's own settings answered by the dispatcher: the interface language and the defaults
// the project form proposes for a new project.
//
// Owns: the commands `lingua_ui`, `imposta_lingua_ui`, `preferenze_nuovo_progetto` and
// `imposta_preferenze_nuovo_progetto`.
// Guarantees: (1) a language is stored only as one of the five codes (anything unknown is
// Italian) and read back exactly as stored; (2) the new-project profile is stored as "intl" only
// for exactly "intl", else "it"; (3) the two new-project settings change together or not at all;
// (4) a failed rebuild of the native menu never fails the language change: the language is
// stored first, and the failure is reported on standard error.
#pragma once

#include "ipc/command.h"

// The stored "ui_lang" text, or null when no language was chosen.
Result<JsonOut> cmd_lingua_ui(CommandContext& ctx);
// Stores the code of `lingua` and rebuilds the native menu in it when a window shows one.
Result<JsonOut> cmd_imposta_lingua_ui(CommandContext& ctx);
// [language or null, profile]: the profile is "it" while none is stored.
Result<JsonOut> cmd_preferenze_nuovo_progetto(CommandContext& ctx);
// `lingua` (optional, null removes the setting) and `profilo`; answers null.
Result<JsonOut> cmd_imposta_preferenze_nuovo_progetto(CommandContext& ctx);

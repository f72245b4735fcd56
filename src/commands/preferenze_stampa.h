// The print-header setting: the letterhead printed atop the Word documents.
//
// Owns: the commands `get_print_header` and `set_print_header`.
// Guarantees: (1) the setting is on only when "print_header_enabled" is exactly "1"; (2) the
// switch and the text are stored together or not at all, and the process-wide setting is
// replaced only after they are committed, so the next document follows a saved change and a
// failed save changes nothing; (3) the text is stored exactly as given.
#pragma once

#include "ipc/command.h"

// {"enabled", "text"} as stored in `app_meta` (no rows: false and "").
Result<JsonOut> cmd_get_print_header(CommandContext& ctx);
// `enabled` (boolean) and `text`; answers null.
Result<JsonOut> cmd_set_print_header(CommandContext& ctx);

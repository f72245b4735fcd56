// A file dropped on the page, put on the disk so that an import can read it by path.
//
// Owns: the command `save_temp_import`.
// Guarantees: (1) the size a data URL decodes to is checked before it is decoded, so a text
// beyond the imports' own limit (256 MiB) is refused without allocating its bytes; (2) the file
// lands only in the user's own folder "tarvomelin-import" of the temporary folder, whole or not
// at all.
#pragma once

#include "ipc/command.h"

// Arguments "dataUrl" (the Base64 text after its first ",", or the whole text without one) and
// "filename"; answers the full path of the written file. Refusals: Other "base64 non valido: "
// and the reason; Io "il file supera i 256 MiB"; Io "cartella temporanea: " and the cause.
Result<JsonOut> cmd_save_temp_import(CommandContext& ctx);

// The pictures of the rich texts and of the company logo, stored once by content.
//
// Owns: the commands `save_image` and `read_image`.
// Guarantees: (1) a picture is named by its bytes' digest and one of "png", "webp", "jpg", so a
// name holds only the characters of "[A-Za-z0-9._-]"; (2) a data URL that would decode beyond
// 200 MiB (what a backup can carry) is refused before it is decoded; (3) a stored picture is
// written whole or not at all, and one in place of the right size is kept; (4) only a plain file
// name is read from the store, and only as a regular file within the same limit.
#pragma once

#include "ipc/command.h"

// Argument "dataUrl"; answers the picture's name. Refusals (Other): "data URL immagine non
// valido" (no comma), "base64 non valido: " and the reason, "scrittura immagine: " and the
// cause; Io "il file supera i 200 MiB".
Result<JsonOut> cmd_save_image(CommandContext& ctx);
// Argument "name"; answers the picture as a data URL. Refusals (Other): "nome immagine non
// valido", "lettura immagine: " and the cause.
Result<JsonOut> cmd_read_image(CommandContext& ctx);

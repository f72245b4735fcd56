// The printed quote.
//
// Owns: the command `export_preventivo_pdf`.
// Guarantees: (1) `outPath` is checked before anything is read, and the image folder resolved
// before the `Db` is locked; (2) the lock is held only while the quote, its project, its items
// and the letterhead are read: the logo, the layout and the file come after; (3) the logo is read
// only under a plain image-store name, so a stored name cannot point the quote at another file;
// (4) the file is not entered in the register of issued documents.
#pragma once

#include "ipc/command.h"

// Writes the quote `preventivoId` to `outPath` as PDF/A; answers null. An unknown quote is the
// Db error "Query returned no rows".
Result<JsonOut> cmd_export_preventivo_pdf(CommandContext& ctx);

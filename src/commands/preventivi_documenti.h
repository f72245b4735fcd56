// The printed quote.
//
// Owns: the command `export_preventivo_pdf`.
// Guarantees: (1) `outPath` is checked before anything is read, and the image folder resolved
// before the database is read; (2) the quote, its project, its items and the letterhead are read
// from one moment without the `Db` lock, and the file written on the pool
// (`esporta_in_disparte`); (3) the logo is read
// only under a plain image-store name, so a stored name cannot point the quote at another file;
// (4) the file is not entered in the register of issued documents.
#pragma once

#include "ipc/command.h"

// Writes the quote `preventivoId` to `outPath` as PDF/A; answers null. An unknown quote is the
// Db error "Query returned no rows".
Result<AsyncWork> cmd_export_preventivo_pdf(CommandContext& ctx);

// Writing a bill of quantities as an XPWE file for other estimating programs.
//
// Owns: `export_computo_xpwe`.
// Guarantees: (1) every query reads one moment of the database, so the file is one consistent
// state of the bill, and the file is written without the `Db` lock (`esporta_in_disparte`); (2) the
// file is written whole or not at all (a failure leaves any previous file untouched); (3) the
// database is never changed and the file is not entered in the register of issued documents.
#pragma once

#include "ipc/command.h"

// `computoId`, `outPath`: writes the bill's XPWE file; answers null.
Result<AsyncWork> cmd_export_computo_xpwe(CommandContext& ctx);

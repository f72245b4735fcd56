// The documents of one bill of quantities: PDF/A, Word and workbook.
//
// Owns: the commands `export_computo_pdf`, `export_computo_docx`, `export_computo_xlsx`, the
// measurements book's `export_libretto_pdf`, `export_libretto_docx` and `export_libretto_xlsx`,
// and
// `export_analisi_docx` (the one document of a price analysis).
// Guarantees: every query reads one moment of the database, and the file is written without the
// `Db` lock, the book's register row added afterwards (`esporta_in_disparte`); an unknown bill or
// any failure leaves the target as it was; of these documents only the measurements book (PDF and
// Word) is registered.
#pragma once

#include "ipc/command.h"

// `computoId`, `outPath`: each writes the bill in its format; answers null.
Result<AsyncWork> cmd_export_computo_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_computo_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_computo_xlsx(CommandContext& ctx);

// `computoId`, `outPath`: the bill's measurements book in PDF/A or Word (both registered as
// "Libretto delle misure") or as a workbook; answers null.
Result<AsyncWork> cmd_export_libretto_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_libretto_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_libretto_xlsx(CommandContext& ctx);

// `analisiId`, `outPath`: writes the price analysis as a Word document in Italian; answers null.
Result<AsyncWork> cmd_export_analisi_docx(CommandContext& ctx);

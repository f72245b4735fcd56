// The project-level estimates: the price list, the quadro economico and the labour and safety
// incidences, each from the bills in the quadro economico.
//
// Owns: the commands `export_elenco_prezzi_pdf`, `export_elenco_prezzi_docx`,
// `export_quadro_economico_docx`, `export_quadro_economico_xlsx`, `export_quadro_economico_pdf`,
// `export_incidenza_mdo_docx`, `export_incidenza_mdo_pdf`, `export_incidenza_sicurezza_docx` and
// `export_incidenza_sicurezza_pdf`.
// Guarantees: every query reads one moment of the database, and the file is written without the
// `Db` lock (`esporta_in_disparte`), but for the quadro economico, which brings its VAT sum up to
// date as it prints and so holds the lock from the first query until the file is written; an
// unknown project or any failure leaves the target as it was. None of them is entered in the
// register of issued documents.
#pragma once

#include "ipc/command.h"

// Each takes `projectId` and `outPath`, writes its document and answers null.
Result<AsyncWork> cmd_export_elenco_prezzi_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_elenco_prezzi_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_quadro_economico_docx(CommandContext& ctx);
Result<JsonOut> cmd_export_quadro_economico_xlsx(CommandContext& ctx);
Result<JsonOut> cmd_export_quadro_economico_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_incidenza_mdo_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_incidenza_mdo_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_incidenza_sicurezza_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_incidenza_sicurezza_pdf(CommandContext& ctx);

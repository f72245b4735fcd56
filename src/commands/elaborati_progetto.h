// The project documents that are entered in the register of issued documents: the list of the
// documents of a detailed design, the report on the materials used and the justifications of an
// offer.
//
// Owns: the commands `elenco_elaborati`, `export_elenco_elaborati_docx`,
// `export_elenco_elaborati_pdf`, `export_relazione_materiali_docx`,
// `export_relazione_materiali_pdf`, `export_giustificativi_docx` and `export_giustificativi_pdf`.
// Guarantees: every query reads one moment of the database, the file is written without the
// `Db` lock and its register row added afterwards (`esporta_in_disparte`); an
// unknown project or any failure writes no file and no register row.
#pragma once

#include "ipc/command.h"

// {projectId}: the 16 items of the list as keys, objects {lettera, chiave, stato, nota}.
Result<JsonOut> cmd_elenco_elaborati(CommandContext& ctx);

// Each takes `projectId` and `outPath`, writes its document, registers it and answers null.
Result<AsyncWork> cmd_export_elenco_elaborati_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_elenco_elaborati_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_relazione_materiali_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_relazione_materiali_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_giustificativi_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_giustificativi_pdf(CommandContext& ctx);

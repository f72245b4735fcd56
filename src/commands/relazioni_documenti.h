// The documents of a technical report.
//
// Owns: the commands `export_relazione_docx`, `export_relazione_rich_pdf` and
// `export_relazione_rich_docx`.
// Guarantees: every query reads one moment of the database, and the file is written without the
// `Db` lock (`esporta_in_disparte`); an unknown
// report or any failure writes nothing; the rich documents read their `blocks` before anything
// else, so a refused list touches neither the database nor the disk; no report document is
// entered in the register of issued documents.
#pragma once

#include "ipc/command.h"

// Takes `relazioneId` and `outPath`, writes the plain Word document and answers null.
Result<AsyncWork> cmd_export_relazione_docx(CommandContext& ctx);
// Take `blocks`, `relazioneId` and `outPath`, write the PDF/A or the Word document laid out from
// the blocks and answer null.
Result<AsyncWork> cmd_export_relazione_rich_pdf(CommandContext& ctx);
Result<AsyncWork> cmd_export_relazione_rich_docx(CommandContext& ctx);

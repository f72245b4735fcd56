// Tax deductions: the project's data, the bonus presets, the summary and the statement of fair
// expenses.
//
// Owns: the decoder of `DatiDetrazione` from `input`, the JSON forms of `DatiDetrazione`,
// `PresetDetrazione` and `QuadroDetrazione`, and the commands `dati_detrazione`,
// `set_dati_detrazione`, `preset_detrazione`, `quadro_detrazione`, `export_congruita_docx` and
// `export_congruita_pdf`.
// Guarantees: (1) an `input` missing one of its nine keys, or with one of the wrong type (an
// `anno` or `rate` with a fraction included), is refused naming `input` and the command before
// the database is touched; unknown keys are ignored; (2) `preset_detrazione` reads no database.
#pragma once

#include <string>

#include "conti/detrazione.h"
#include "core/json.h"
#include "export/detrazione.h"
#include "ipc/command.h"

// {"bonus","anno","aliquota","massimale","rate","conIva","tecnico","albo","note"}.
void append_json(std::string& out, const DatiDetrazione& dati);
// {"spesa","imponibile","iva","massimale","ammissibile","eccedenza","aliquota","detrazione",
//  "rate","rata","ultimaRata","prezzari","righeConFonte","righeSenzaFonte","importoSenzaFonte",
//  "annoDeiValori","computi"}, each bill {"titolo","importo"}.
void append_json(std::string& out, const QuadroDetrazione& quadro);
void append_json(std::string& out, const ComputoDetratto& computo);

// The project's data, or the defaults when it has none (also for an unknown project).
Result<JsonOut> cmd_dati_detrazione(CommandContext& ctx);
// An unknown project: the foreign-key refusal (Db), nothing written.
Result<JsonOut> cmd_set_dati_detrazione(CommandContext& ctx);
// [rate, second rate, cap, instalments] for a known bonus key, else null.
Result<JsonOut> cmd_preset_detrazione(CommandContext& ctx);
// An unknown project: NotFound "progetto <id>".
Result<JsonOut> cmd_quadro_detrazione(CommandContext& ctx);
// {projectId, outPath} → null: the statement written and registered.
Result<AsyncWork> cmd_export_congruita_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_congruita_pdf(CommandContext& ctx);

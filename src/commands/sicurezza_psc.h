// The safety plan: its stored data, its summary and its outline documents.
//
// Owns: the decoder of `DatiPsc` from `input`, the JSON forms of `DatiPsc` and `QuadroPsc`, and the
// commands `dati_psc`, `set_dati_psc`, `quadro_psc`, `export_psc_docx` and `export_psc_pdf`.
// Guarantees: (1) an `input` missing one of its four fields, or with one of the wrong type, is
// refused naming `input` and the command before the database is touched; unknown keys are
// ignored; (2) every command holds the `Db` lock for all its database work, but the documents,
// which read one moment of the database without it (`esporta_in_disparte`).
#pragma once

#include <string>

#include "core/json.h"
#include "db/psc.h"
#include "export/quadro_psc.h"
#include "ipc/command.h"

// {"piuImprese","costoOrario","oreGiorno","note"}.
void append_json(std::string& out, const DatiPsc& dati);
// {"interferenze","lavorazioniConDate","giornoPeggiore","lavorazioniQuelGiorno","manodopera",
//  "uominiGiorno","notifica","costiSicurezza"}, each pair {"aNumero","aDescrizione","bNumero",
//  "bDescrizione","dal","al","giorni"}.
void append_json(std::string& out, const QuadroPsc& quadro);

// The project's data, or the defaults when it has none (also for an unknown project).
Result<JsonOut> cmd_dati_psc(CommandContext& ctx);
// An unknown project: the foreign-key refusal (Db), nothing written.
Result<JsonOut> cmd_set_dati_psc(CommandContext& ctx);
// An unknown project: NotFound "progetto <id>".
Result<JsonOut> cmd_quadro_psc(CommandContext& ctx);
Result<AsyncWork> cmd_export_psc_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_psc_pdf(CommandContext& ctx);

// The acts of the works director and of the RUP: service orders, reports, reserves, extension
// requests and the RUP's final acts, one row of `dl_atti` each.
//
// Owns: the commands `list_dl_atti`, `create_dl_atto`, `update_dl_atto`, `delete_dl_atto`,
// `cambia_tipo_dl_atto`, `export_dl_docx` and `export_dl_pdf`, the JSON of `DlAtto` and the reader
// of its input record.
// Guarantees: (1) values are stored exactly as given: no trimming, no check of the kind or the
// dates; (2) a refused argument writes nothing; (3) a position is set once at creation, one past
// the highest present, and never changes; (4) a change of kind replaces the body only while it
// is empty or one of the standard texts of the project's document language, and touches no other
// column; (5) an unknown id is no error for update and delete (they answer null).
#pragma once

#include <string>

#include "db/records_cantiere.h"
#include "ipc/command.h"

// Reads the input record (the 27 fields `update_dl_atto` writes; the id, the project and the
// position stay empty); `tipo`, `oggetto` and `corpo` are required, the four dates may be null.
Result<DlAtto> decode_dl_atto_input(const Json& o);

void append_json(std::string& out, const DlAtto& a);

// {projectId} → [DlAtto] in position order.
Result<JsonOut> cmd_list_dl_atti(CommandContext& ctx);
// {projectId, tipo} → the new DlAtto, its body the standard text of a RUP kind.
Result<JsonOut> cmd_create_dl_atto(CommandContext& ctx);
// {id, input} → null.
Result<JsonOut> cmd_update_dl_atto(CommandContext& ctx);
// {id} → null.
Result<JsonOut> cmd_delete_dl_atto(CommandContext& ctx);
// {id, tipo} → the changed DlAtto.
Result<JsonOut> cmd_cambia_tipo_dl_atto(CommandContext& ctx);
// {projectId, outPath} → null: every act of the project in one Word / PDF/A document.
Result<AsyncWork> cmd_export_dl_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_dl_pdf(CommandContext& ctx);

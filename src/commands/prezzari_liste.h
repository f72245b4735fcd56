// Price lists: the lists themselves, their description and validity, their deletion, and the
// ordered choice of lists of each project.
//
// Owns: the JSON form of `Prezzario`, `decode_prezzario_meta`, `arg_prezzario_meta`,
// `store_proroga_prezzario` and the commands `list_prezzari`, `update_prezzario_meta`,
// `create_libreria`, `set_prezzario_proroga`, `delete_prezzario`, `list_project_prezzari`,
// `set_project_prezzari`. Guarantees: (1) every list may have its description, validity and
// deletion changed, editable or not; (2) a validity date is checked before the database is touched,
// so a refused date changes nothing; (3) a project's choice is rewritten in one transaction: a
// failure keeps the previous choice whole; (4) a list's deletion is one transaction with its
// analyses and index.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_prezzari.h"
#include "ipc/command.h"

struct Db;

// {"id","nome","fonte","anno","regione","valuta","editable","listinoId","edizione",
//  "validoFino","prorogaAtto","createdAt","vociCount"}.
void append_json(std::string& out, const Prezzario& p);

// "nome" required; "fonte", "anno" (an integer), "regione" optional, null as absent.
Result<PrezzarioMeta> decode_prezzario_meta(const Json& object);

// The argument "meta" of a command that stores a list's description: decoded as above, its name
// and year then checked as the interface's fields check them (the name not blank, at most 200
// characters once trimmed; a year 1900–2100 or none), each refused with the field's message.
Result<PrezzarioMeta> arg_prezzario_meta(CommandContext& ctx);

// Records until when the list stays in force and by which act, both trimmed, empty as NULL,
// both always written. A date its field's rule refuses (ipc/regole_campi.h) is refused with the
// field's message before the lock is taken. No such list: NotFound "prezzario <id>".
Status store_proroga_prezzario(Db& db, const std::string& id,
                               const std::optional<std::string>& valido_fino,
                               const std::optional<std::string>& atto);

Result<JsonOut> cmd_list_prezzari(CommandContext& ctx);
Result<JsonOut> cmd_update_prezzario_meta(CommandContext& ctx);
Result<JsonOut> cmd_create_libreria(CommandContext& ctx);
Result<JsonOut> cmd_set_prezzario_proroga(CommandContext& ctx);
// Answers null, also for an id that no list has.
Result<JsonOut> cmd_delete_prezzario(CommandContext& ctx);
Result<JsonOut> cmd_list_project_prezzari(CommandContext& ctx);
Result<JsonOut> cmd_set_project_prezzari(CommandContext& ctx);

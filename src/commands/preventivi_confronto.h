// The comparison of competing offers: on screen and as a PDF entered in the register.
//
// Owns: the commands `confronto_preventivi` and `export_confronto_pdf`, and the JSON form of
// `ConfrontoPreventivi`.
// Guarantees: fewer than two bills are refused before the database is touched; a relative
// `outPath` before anything is read; the `Db` lock is held from the first read until the reply
// is built; the PDF is read from one moment of the database and written without the lock, its
// register row added afterwards (`esporta_in_disparte`).
#pragma once

#include <string>

#include "confronto/confronto.h"
#include "ipc/command.h"

// The JSON object of the comparison, keys in the order the page reads them; a number that is
// not finite is written as null.
void append_json(std::string& out, const RigaConfronto& riga);
void append_json(std::string& out, const EsitoOfferta& esito);
void append_json(std::string& out, const ConfrontoPreventivi& confronto);

// {computoIds}: the comparison of the bills, in the given order.
Result<JsonOut> cmd_confronto_preventivi(CommandContext& ctx);
// {projectId, computoIds, outPath}: writes the comparison's PDF and answers null.
Result<AsyncWork> cmd_export_confronto_pdf(CommandContext& ctx);

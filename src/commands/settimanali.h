// The weekly lists of workers, plant and supplies of a project: weeks, lines, and their printed
// list.
//
// Owns: the commands `list_liste_settimanali`, `create_lista_settimanale`,
// `update_lista_settimanale`, `delete_lista_settimanale`, `list_righe_settimanali`,
// `create_riga_settimanale`, `update_riga_settimanale`, `delete_riga_settimanale`,
// `export_lista_settimanale_docx` and `export_lista_settimanale_pdf`; `RigaSettimanaleInput` and
// its reader; the JSON of `ListaSettimanale` and `RigaSettimanale`.
// Guarantees: (1) each command that writes holds the `Db` lock for all its statements (the
// documents read one moment of the database without it, `esporta_in_disparte`), so the lookup of a
// week and its insert, or a position read and the line that takes it, cannot interleave with
// another creation; (2) a refused input is answered before any database work; (3) update and
// delete of an unknown id change nothing and answer null; (4) dates and texts are stored as
// given and positions are never renumbered; (5) neither document is registered.
#pragma once

#include <string>

#include "db/records_contabilita.h"
#include "ipc/command.h"

// The twelve fields of a line the page sends back: all required, the seven days any JSON number.
struct RigaSettimanaleInput {
    std::string tipo;
    std::string nominativo;
    std::string qualifica;
    std::string lavorazione;
    std::string um;
    double g1 = 0;
    double g2 = 0;
    double g3 = 0;
    double g4 = 0;
    double g5 = 0;
    double g6 = 0;
    double g7 = 0;
};

// Reads the object `o`; a missing key, a null or another JSON type is refused naming the field.
Result<RigaSettimanaleInput> decode_riga_settimanale_input(const Json& o);

void append_json(std::string& out, const ListaSettimanale& lista);
void append_json(std::string& out, const RigaSettimanale& riga);

// `projectId`: the weeks by first day, then creation order.
Result<JsonOut> cmd_list_liste_settimanali(CommandContext& ctx);
// `projectId`, `dataInizio`: the project's list of that exact date text, created when missing.
Result<JsonOut> cmd_create_lista_settimanale(CommandContext& ctx);
// `id`, `dataInizio`, `note` / `id`: answer null.
Result<JsonOut> cmd_update_lista_settimanale(CommandContext& ctx);
Result<JsonOut> cmd_delete_lista_settimanale(CommandContext& ctx);
// `listaId`: the lines by position. `listaId`, `tipo`: the new empty line, last.
Result<JsonOut> cmd_list_righe_settimanali(CommandContext& ctx);
Result<JsonOut> cmd_create_riga_settimanale(CommandContext& ctx);
// `id`, `input`: replaces the twelve fields / `id`: answer null.
Result<JsonOut> cmd_update_riga_settimanale(CommandContext& ctx);
Result<JsonOut> cmd_delete_riga_settimanale(CommandContext& ctx);
// `id`, `outPath`: the week's document; answer null.
Result<AsyncWork> cmd_export_lista_settimanale_docx(CommandContext& ctx);
Result<AsyncWork> cmd_export_lista_settimanale_pdf(CommandContext& ctx);

// The command table: every command the page can call, one row each, sorted by name.
//
// A command is listed here only once its body exists. Synchronous bodies run on the fronts'
// command thread; asynchronous ones (third column) hand their work to the pool.
#include <array>

#include "commands/aggiornamenti.h"
#include "commands/computi.h"
#include "commands/preferenze.h"
#include "commands/projects.h"
#include "commands/projects_aliquote.h"
#include "commands/projects_demo.h"
#include "commands/projects_lifecycle.h"
#include "commands/projects_rubrica.h"
#include "commands/projects_ruoli.h"
#include "commands/relazioni.h"
#include "commands/sal_stati.h"
#include "ipc/dispatch.h"

namespace {

// clang-format off
constexpr std::array kCommands = std::to_array<CommandSpec>({
    // name                               sync                                   async
    {"aliquote_del_progetto",             cmd_aliquote_del_progetto,             nullptr},
    {"check_app_update",                  nullptr,                               check_app_update},
    {"create_computo",                    cmd_create_computo,                    nullptr},
    {"create_demo_data",                  cmd_create_demo_data,                  nullptr},
    {"create_project",                    cmd_create_project,                    nullptr},
    {"create_relazione",                  cmd_create_relazione,                  nullptr},
    {"create_rubrica",                    cmd_create_rubrica,                    nullptr},
    {"create_sal",                        cmd_create_sal,                        nullptr},
    {"delete_project",                    cmd_delete_project,                    nullptr},
    {"delete_rubrica",                    cmd_delete_rubrica,                    nullptr},
    {"delete_sal",                        cmd_delete_sal,                        nullptr},
    {"duplicate_project",                 cmd_duplicate_project,                 nullptr},
    {"export_project_backup",             cmd_export_project_backup,             nullptr},
    {"get_project",                       cmd_get_project,                       nullptr},
    {"import_project_backup",             cmd_import_project_backup,             nullptr},
    {"imposta_lingua_ui",                 cmd_imposta_lingua_ui,                 nullptr},
    {"imposta_preferenze_nuovo_progetto", cmd_imposta_preferenze_nuovo_progetto, nullptr},
    {"imposta_ruoli_utente",              cmd_imposta_ruoli_utente,              nullptr},
    {"install_app_update",                nullptr,                               install_app_update},
    {"lingua_ui",                         cmd_lingua_ui,                         nullptr},
    {"list_computi",                      cmd_list_computi,                      nullptr},
    {"list_projects",                     cmd_list_projects,                     nullptr},
    {"list_relazioni",                    cmd_list_relazioni,                    nullptr},
    {"list_rubrica",                      cmd_list_rubrica,                      nullptr},
    {"list_sal",                          cmd_list_sal,                          nullptr},
    {"list_sal_righe",                    cmd_list_sal_righe,                    nullptr},
    {"preferenze_nuovo_progetto",         cmd_preferenze_nuovo_progetto,         nullptr},
    {"quote_subappaltatori_sal",          cmd_quote_subappaltatori_sal,          nullptr},
    {"riavvia_app",                       riavvia_app,                           nullptr},
    {"ruoli_utente",                      cmd_ruoli_utente,                      nullptr},
    {"set_project_archived",              cmd_set_project_archived,              nullptr},
    {"set_sal_partite",                   cmd_set_sal_partite,                   nullptr},
    {"set_sal_recupero_sospeso",          cmd_set_sal_recupero_sospeso,          nullptr},
    {"sezioni_per_ruoli",                 cmd_sezioni_per_ruoli,                 nullptr},
    {"update_project",                    cmd_update_project,                    nullptr},
    {"update_sal_riga",                   cmd_update_sal_riga,                   nullptr},
});
// clang-format on

}  // namespace

std::span<const CommandSpec> command_table() {
    return kCommands;
}

// The command table: every command the page can call, one row each, sorted by name.
//
// A command is listed here only once its body exists. Synchronous bodies run on the fronts'
// command thread; asynchronous ones (third column) hand their work to the pool.
#include <array>

#include "commands/aggiornamenti.h"
#include "commands/computi.h"
#include "commands/preferenze.h"
#include "commands/prezzari_import.h"
#include "commands/prezzari_liste.h"
#include "commands/prezzari_profili.h"
#include "commands/prezzari_ricerca.h"
#include "commands/prezzari_voci.h"
#include "commands/projects.h"
#include "commands/projects_aliquote.h"
#include "commands/projects_demo.h"
#include "commands/projects_lifecycle.h"
#include "commands/projects_rubrica.h"
#include "commands/projects_ruoli.h"
#include "commands/relazioni.h"
#include "ipc/dispatch.h"

namespace {

// clang-format off
constexpr std::array kCommands = std::to_array<CommandSpec>({
    // name                               sync                                   async
    {"aliquote_del_progetto",             cmd_aliquote_del_progetto,             nullptr},
    {"check_app_update",                  nullptr,                               check_app_update},
    {"create_computo",                    cmd_create_computo,                    nullptr},
    {"create_demo_data",                  cmd_create_demo_data,                  nullptr},
    {"create_libreria",                   cmd_create_libreria,                   nullptr},
    {"create_project",                    cmd_create_project,                    nullptr},
    {"create_relazione",                  cmd_create_relazione,                  nullptr},
    {"create_rubrica",                    cmd_create_rubrica,                    nullptr},
    {"create_voce",                       cmd_create_voce,                       nullptr},
    {"delete_import_profile",             cmd_delete_import_profile,             nullptr},
    {"delete_prezzario",                  cmd_delete_prezzario,                  nullptr},
    {"delete_project",                    cmd_delete_project,                    nullptr},
    {"delete_rubrica",                    cmd_delete_rubrica,                    nullptr},
    {"delete_voce",                       cmd_delete_voce,                       nullptr},
    {"dev_import_csv",                    cmd_dev_import_csv,                    nullptr},
    {"duplicate_project",                 cmd_duplicate_project,                 nullptr},
    {"export_project_backup",             cmd_export_project_backup,             nullptr},
    {"get_project",                       cmd_get_project,                       nullptr},
    {"import_project_backup",             cmd_import_project_backup,             nullptr},
    {"imposta_lingua_ui",                 cmd_imposta_lingua_ui,                 nullptr},
    {"imposta_preferenze_nuovo_progetto", cmd_imposta_preferenze_nuovo_progetto, nullptr},
    {"imposta_ruoli_utente",              cmd_imposta_ruoli_utente,              nullptr},
    {"indici_prezzari_ricostruisci",      nullptr,                               indici_prezzari_ricostruisci},
    {"indici_prezzari_stato",             cmd_indici_prezzari_stato,             nullptr},
    {"install_app_update",                nullptr,                               install_app_update},
    {"lingua_ui",                         cmd_lingua_ui,                         nullptr},
    {"list_computi",                      cmd_list_computi,                      nullptr},
    {"list_import_profiles",              cmd_list_import_profiles,              nullptr},
    {"list_prezzari",                     cmd_list_prezzari,                     nullptr},
    {"list_project_prezzari",             cmd_list_project_prezzari,             nullptr},
    {"list_projects",                     cmd_list_projects,                     nullptr},
    {"list_relazioni",                    cmd_list_relazioni,                    nullptr},
    {"list_rubrica",                      cmd_list_rubrica,                      nullptr},
    {"list_voci",                         cmd_list_voci,                         nullptr},
    {"preferenze_nuovo_progetto",         cmd_preferenze_nuovo_progetto,         nullptr},
    {"riavvia_app",                       riavvia_app,                           nullptr},
    {"ruoli_utente",                      cmd_ruoli_utente,                      nullptr},
    {"save_import_profile",               cmd_save_import_profile,               nullptr},
    {"search_voci",                       cmd_search_voci,                       nullptr},
    {"set_prezzario_proroga",             cmd_set_prezzario_proroga,             nullptr},
    {"set_project_archived",              cmd_set_project_archived,              nullptr},
    {"set_project_prezzari",              cmd_set_project_prezzari,              nullptr},
    {"sezioni_per_ruoli",                 cmd_sezioni_per_ruoli,                 nullptr},
    {"update_prezzario_meta",             cmd_update_prezzario_meta,             nullptr},
    {"update_project",                    cmd_update_project,                    nullptr},
    {"update_voce",                       cmd_update_voce,                       nullptr},
});
// clang-format on

}  // namespace

std::span<const CommandSpec> command_table() {
    return kCommands;
}

// The command table: every command the page can call, one row each, sorted by name.
//
// A command is listed here only once its body exists. Synchronous bodies run on the fronts'
// command thread; asynchronous ones (third column) hand their work to the pool.
#include <array>

#include "commands/aggiornamenti.h"
#include "commands/allegati.h"
#include "commands/allegati_immagini.h"
#include "commands/allegati_import.h"
#include "commands/analisi_componenti.h"
#include "commands/analisi_import.h"
#include "commands/analisi_libreria.h"
#include "commands/computi.h"
#include "commands/computi_capitoli.h"
#include "commands/computi_copia.h"
#include "commands/computi_misure.h"
#include "commands/computi_qe.h"
#include "commands/computi_righe.h"
#include "commands/documenti_computi_progetto.h"
#include "commands/documenti_computo.h"
#include "commands/documenti_emessi.h"
#include "commands/documenti_stime.h"
#include "commands/istat.h"
#include "commands/preferenze.h"
#include "commands/preferenze_stampa.h"
#include "commands/preventivi_confronto.h"
#include "commands/prezzari_catalogo.h"
#include "commands/prezzari_import.h"
#include "commands/prezzari_import_pdf.h"
#include "commands/prezzari_liste.h"
#include "commands/prezzari_profili.h"
#include "commands/prezzari_ricerca.h"
#include "commands/prezzari_scarica.h"
#include "commands/prezzari_voci.h"
#include "commands/projects.h"
#include "commands/projects_aliquote.h"
#include "commands/projects_demo.h"
#include "commands/projects_lifecycle.h"
#include "commands/projects_rubrica.h"
#include "commands/projects_ruoli.h"
#include "commands/registro_documenti.h"
#include "commands/registro_fascicolo.h"
#include "commands/relazioni.h"
#include "commands/sal_documenti.h"
#include "commands/sal_stati.h"
#include "commands/scadenze.h"
#include "commands/xpwe_export.h"
#include "commands/xpwe_import.h"
#include "ipc/dispatch.h"

namespace {

// clang-format off
constexpr std::array kCommands = std::to_array<CommandSpec>({
    // name                               sync                                   async
    {"add_allegato",                      cmd_add_allegato,                      nullptr},
    {"aliquote_del_progetto",             cmd_aliquote_del_progetto,             nullptr},
    {"analisi_di_voce",                   cmd_analisi_di_voce,                   nullptr},
    {"calcola_analisi",                   cmd_calcola_analisi,                   nullptr},
    {"catalogo_prezzari",                 nullptr,                               catalogo_prezzari},
    {"check_app_update",                  nullptr,                               check_app_update},
    {"confronto_preventivi",              cmd_confronto_preventivi,              nullptr},
    {"copia_analisi",                     cmd_copia_analisi,                     nullptr},
    {"count_analisi",                     cmd_count_analisi,                     nullptr},
    {"create_analisi",                    cmd_create_analisi,                    nullptr},
    {"create_componente",                 cmd_create_componente,                 nullptr},
    {"create_computo",                    cmd_create_computo,                    nullptr},
    {"create_demo_data",                  cmd_create_demo_data,                  nullptr},
    {"create_libreria",                   cmd_create_libreria,                   nullptr},
    {"create_misura",                     cmd_create_misura,                     nullptr},
    {"create_project",                    cmd_create_project,                    nullptr},
    {"create_qe_somma",                   cmd_create_qe_somma,                   nullptr},
    {"create_relazione",                  cmd_create_relazione,                  nullptr},
    {"create_riga",                       cmd_create_riga,                       nullptr},
    {"create_riga_from_analisi",          cmd_create_riga_from_analisi,          nullptr},
    {"create_rubrica",                    cmd_create_rubrica,                    nullptr},
    {"create_sal",                        cmd_create_sal,                        nullptr},
    {"create_voce",                       cmd_create_voce,                       nullptr},
    {"delete_allegato",                   cmd_delete_allegato,                   nullptr},
    {"delete_analisi",                    cmd_delete_analisi,                    nullptr},
    {"delete_componente",                 cmd_delete_componente,                 nullptr},
    {"delete_computo",                    cmd_delete_computo,                    nullptr},
    {"delete_import_profile",             cmd_delete_import_profile,             nullptr},
    {"delete_misura",                     cmd_delete_misura,                     nullptr},
    {"delete_prezzario",                  cmd_delete_prezzario,                  nullptr},
    {"delete_project",                    cmd_delete_project,                    nullptr},
    {"delete_qe_somma",                   cmd_delete_qe_somma,                   nullptr},
    {"delete_riga",                       cmd_delete_riga,                       nullptr},
    {"delete_rubrica",                    cmd_delete_rubrica,                    nullptr},
    {"delete_sal",                        cmd_delete_sal,                        nullptr},
    {"delete_voce",                       cmd_delete_voce,                       nullptr},
    {"dev_import_csv",                    cmd_dev_import_csv,                    nullptr},
    {"duplicate_computo",                 cmd_duplicate_computo,                 nullptr},
    {"duplicate_project",                 cmd_duplicate_project,                 nullptr},
    {"elenchi_analisi",                   cmd_elenchi_analisi,                   nullptr},
    {"elimina_analisi_prezzario",         cmd_elimina_analisi_prezzario,         nullptr},
    {"export_allegato",                   cmd_export_allegato,                   nullptr},
    {"export_analisi_docx",               cmd_export_analisi_docx,               nullptr},
    {"export_computo_docx",               cmd_export_computo_docx,               nullptr},
    {"export_computo_pdf",                cmd_export_computo_pdf,                nullptr},
    {"export_computo_xlsx",               cmd_export_computo_xlsx,               nullptr},
    {"export_computo_xpwe",               cmd_export_computo_xpwe,               nullptr},
    {"export_confronto_pdf",              cmd_export_confronto_pdf,              nullptr},
    {"export_conto_finale_docx",          cmd_export_conto_finale_docx,          nullptr},
    {"export_conto_finale_pdf",           cmd_export_conto_finale_pdf,           nullptr},
    {"export_elenco_prezzi_docx",         cmd_export_elenco_prezzi_docx,         nullptr},
    {"export_elenco_prezzi_pdf",          cmd_export_elenco_prezzi_pdf,          nullptr},
    {"export_fascicolo_collaudo_docx",    cmd_export_fascicolo_collaudo_docx,    nullptr},
    {"export_fascicolo_collaudo_pdf",     cmd_export_fascicolo_collaudo_pdf,     nullptr},
    {"export_fascicolo_docx",             cmd_export_fascicolo_docx,             nullptr},
    {"export_fascicolo_pdf",              cmd_export_fascicolo_pdf,              nullptr},
    {"export_incidenza_mdo_docx",         cmd_export_incidenza_mdo_docx,         nullptr},
    {"export_incidenza_mdo_pdf",          cmd_export_incidenza_mdo_pdf,          nullptr},
    {"export_incidenza_sicurezza_docx",   cmd_export_incidenza_sicurezza_docx,   nullptr},
    {"export_incidenza_sicurezza_pdf",    cmd_export_incidenza_sicurezza_pdf,    nullptr},
    {"export_libretto_docx",              cmd_export_libretto_docx,              nullptr},
    {"export_libretto_xlsx",              cmd_export_libretto_xlsx,              nullptr},
    {"export_project_backup",             cmd_export_project_backup,             nullptr},
    {"export_project_docx",               cmd_export_project_docx,               nullptr},
    {"export_project_xlsx",               cmd_export_project_xlsx,               nullptr},
    {"export_quadro_economico_docx",      cmd_export_quadro_economico_docx,      nullptr},
    {"export_quadro_economico_pdf",       cmd_export_quadro_economico_pdf,       nullptr},
    {"export_quadro_economico_xlsx",      cmd_export_quadro_economico_xlsx,      nullptr},
    {"export_registro_docx",              cmd_export_registro_docx,              nullptr},
    {"export_registro_pdf",               cmd_export_registro_pdf,               nullptr},
    {"export_registro_xlsx",              cmd_export_registro_xlsx,              nullptr},
    {"export_sal_docx",                   cmd_export_sal_docx,                   nullptr},
    {"export_sal_pdf",                    cmd_export_sal_pdf,                    nullptr},
    {"export_sal_privato_docx",           cmd_export_sal_privato_docx,           nullptr},
    {"export_sal_privato_pdf",            cmd_export_sal_privato_pdf,            nullptr},
    {"get_print_header",                  cmd_get_print_header,                  nullptr},
    {"get_project",                       cmd_get_project,                       nullptr},
    {"import_analisi_preview",            cmd_import_analisi_preview,            nullptr},
    {"import_analisi_prezzario",          cmd_import_analisi_prezzario,          nullptr},
    {"import_analyze",                    cmd_import_analyze,                    nullptr},
    {"import_commit",                     cmd_import_commit,                     nullptr},
    {"import_computo_in_project",         cmd_import_computo_in_project,         nullptr},
    {"import_pdf_analyze",                cmd_import_pdf_analyze,                nullptr},
    {"import_pdf_commit",                 cmd_import_pdf_commit,                 nullptr},
    {"import_preview",                    cmd_import_preview,                    nullptr},
    {"import_project_backup",             cmd_import_project_backup,             nullptr},
    {"import_xpwe_commit",                cmd_import_xpwe_commit,                nullptr},
    {"import_xpwe_preview",               cmd_import_xpwe_preview,               nullptr},
    {"import_xpwe_prezzario_commit",      cmd_import_xpwe_prezzario_commit,      nullptr},
    {"imposta_lingua_ui",                 cmd_imposta_lingua_ui,                 nullptr},
    {"imposta_preferenze_nuovo_progetto", cmd_imposta_preferenze_nuovo_progetto, nullptr},
    {"imposta_ruoli_utente",              cmd_imposta_ruoli_utente,              nullptr},
    {"indici_prezzari_ricostruisci",      nullptr,                               indici_prezzari_ricostruisci},
    {"indici_prezzari_stato",             cmd_indici_prezzari_stato,             nullptr},
    {"indici_tol_a_mano",                 cmd_indici_tol_a_mano,                 nullptr},
    {"indici_tol_a_mano_togli",           cmd_indici_tol_a_mano_togli,           nullptr},
    {"indici_tol_mese",                   cmd_indici_tol_mese,                   nullptr},
    {"indici_tol_scarica",                nullptr,                               indici_tol_scarica},
    {"indici_tol_stato",                  cmd_indici_tol_stato,                  nullptr},
    {"indici_tol_svuota",                 cmd_indici_tol_svuota,                 nullptr},
    {"install_app_update",                nullptr,                               install_app_update},
    {"lingua_ui",                         cmd_lingua_ui,                         nullptr},
    {"list_allegati",                     cmd_list_allegati,                     nullptr},
    {"list_analisi",                      cmd_list_analisi,                      nullptr},
    {"list_componenti",                   cmd_list_componenti,                   nullptr},
    {"list_computi",                      cmd_list_computi,                      nullptr},
    {"list_documenti_emessi",             cmd_list_documenti_emessi,             nullptr},
    {"list_import_profiles",              cmd_list_import_profiles,              nullptr},
    {"list_misure",                       cmd_list_misure,                       nullptr},
    {"list_prezzari",                     cmd_list_prezzari,                     nullptr},
    {"list_project_prezzari",             cmd_list_project_prezzari,             nullptr},
    {"list_projects",                     cmd_list_projects,                     nullptr},
    {"list_relazioni",                    cmd_list_relazioni,                    nullptr},
    {"list_righe",                        cmd_list_righe,                        nullptr},
    {"list_rubrica",                      cmd_list_rubrica,                      nullptr},
    {"list_sal",                          cmd_list_sal,                          nullptr},
    {"list_sal_righe",                    cmd_list_sal_righe,                    nullptr},
    {"list_voci",                         cmd_list_voci,                         nullptr},
    {"move_capitolo",                     cmd_move_capitolo,                     nullptr},
    {"move_riga",                         cmd_move_riga,                         nullptr},
    {"open_allegato",                     cmd_open_allegato,                     nullptr},
    {"preferenze_nuovo_progetto",         cmd_preferenze_nuovo_progetto,         nullptr},
    {"prezzari_non_validi",               cmd_prezzari_non_validi,               nullptr},
    {"quadro_economico",                  cmd_quadro_economico,                  nullptr},
    {"quote_subappaltatori_sal",          cmd_quote_subappaltatori_sal,          nullptr},
    {"read_image",                        cmd_read_image,                        nullptr},
    {"riavvia_app",                       riavvia_app,                           nullptr},
    {"ruoli_utente",                      cmd_ruoli_utente,                      nullptr},
    {"save_image",                        cmd_save_image,                        nullptr},
    {"save_import_profile",               cmd_save_import_profile,               nullptr},
    {"save_temp_import",                  cmd_save_temp_import,                  nullptr},
    {"scadenze_prossime",                 cmd_scadenze_prossime,                 nullptr},
    {"scarica_prezzario",                 nullptr,                               scarica_prezzario},
    {"search_analisi",                    cmd_search_analisi,                    nullptr},
    {"search_voci",                       cmd_search_voci,                       nullptr},
    {"set_computo_a_corpo",               cmd_set_computo_a_corpo,               nullptr},
    {"set_computo_nel_qe",                cmd_set_computo_nel_qe,                nullptr},
    {"set_computo_semplificata",          cmd_set_computo_semplificata,          nullptr},
    {"set_prezzario_proroga",             cmd_set_prezzario_proroga,             nullptr},
    {"set_print_header",                  cmd_set_print_header,                  nullptr},
    {"set_project_archived",              cmd_set_project_archived,              nullptr},
    {"set_project_prezzari",              cmd_set_project_prezzari,              nullptr},
    {"set_riga_quota_rifiuti",            cmd_set_riga_quota_rifiuti,            nullptr},
    {"set_riga_sic_voce",                 cmd_set_riga_sic_voce,                 nullptr},
    {"set_riga_tol",                      cmd_set_riga_tol,                      nullptr},
    {"set_sal_partite",                   cmd_set_sal_partite,                   nullptr},
    {"set_sal_recupero_sospeso",          cmd_set_sal_recupero_sospeso,          nullptr},
    {"sezioni_per_ruoli",                 cmd_sezioni_per_ruoli,                 nullptr},
    {"update_allegato",                   cmd_update_allegato,                   nullptr},
    {"update_analisi",                    cmd_update_analisi,                    nullptr},
    {"update_componente",                 cmd_update_componente,                 nullptr},
    {"update_computo",                    cmd_update_computo,                    nullptr},
    {"update_misura",                     cmd_update_misura,                     nullptr},
    {"update_prezzario_meta",             cmd_update_prezzario_meta,             nullptr},
    {"update_project",                    cmd_update_project,                    nullptr},
    {"update_qe_somma",                   cmd_update_qe_somma,                   nullptr},
    {"update_riga",                       cmd_update_riga,                       nullptr},
    {"update_sal_riga",                   cmd_update_sal_riga,                   nullptr},
    {"update_voce",                       cmd_update_voce,                       nullptr},
    {"verifica_documento",                cmd_verifica_documento,                nullptr},
});
// clang-format on

}  // namespace

std::span<const CommandSpec> command_table() {
    return kCommands;
}

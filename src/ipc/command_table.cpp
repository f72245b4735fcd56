// The command table: every command the page can call, one row each, sorted by name.
//
// A command is listed here only once its body exists. Synchronous bodies run on the fronts'
// command thread; asynchronous ones (third column) hand their work to the pool.
#include <array>

#include "ipc/dispatch.h"
#include "commands/aggiornamenti.h"
#include "commands/allegati.h"
#include "commands/allegati_immagini.h"
#include "commands/allegati_import.h"
#include "commands/analisi_componenti.h"
#include "commands/analisi_import.h"
#include "commands/analisi_libreria.h"
#include "commands/certificati.h"
#include "commands/certificati_documenti.h"
#include "commands/computi.h"
#include "commands/computi_capitoli.h"
#include "commands/computi_copia.h"
#include "commands/computi_misure.h"
#include "commands/computi_qe.h"
#include "commands/computi_righe.h"
#include "commands/copie_sicurezza.h"
#include "commands/crono_leggi.h"
#include "commands/crono_modifica.h"
#include "commands/crono_proposta.h"
#include "commands/crono_stampa.h"
#include "commands/detrazione.h"
#include "commands/dl_atti.h"
#include "commands/documenti_computi_progetto.h"
#include "commands/documenti_computo.h"
#include "commands/documenti_emessi.h"
#include "commands/documenti_stime.h"
#include "commands/economia.h"
#include "commands/elaborati_progetto.h"
#include "commands/fatture.h"
#include "commands/ferri.h"
#include "commands/giornale.h"
#include "commands/istat.h"
#include "commands/libretto_misure.h"
#include "commands/manutenzione_documenti.h"
#include "commands/manutenzione_schede.h"
#include "commands/preferenze.h"
#include "commands/preferenze_impresa.h"
#include "commands/preferenze_stampa.h"
#include "commands/preventivi.h"
#include "commands/preventivi_confronto.h"
#include "commands/preventivi_documenti.h"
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
#include "commands/raffronti_documenti.h"
#include "commands/registro_documenti.h"
#include "commands/registro_fascicolo.h"
#include "commands/relazioni.h"
#include "commands/relazioni_documenti.h"
#include "commands/revisione.h"
#include "commands/riparto.h"
#include "commands/riparto_documenti.h"
#include "commands/sal_documenti.h"
#include "commands/sal_stati.h"
#include "commands/scadenze.h"
#include "commands/settimanali.h"
#include "commands/sicurezza_psc.h"
#include "commands/subappalti.h"
#include "commands/xpwe_export.h"
#include "commands/xpwe_import.h"

namespace {

// clang-format off
constexpr std::array kCommands = std::to_array<CommandSpec>({
    // name                               sync                                   async
    {"add_allegato",                      cmd_add_allegato,                      nullptr},
    {"aliquote_del_progetto",             cmd_aliquote_del_progetto,             nullptr},
    {"analisi_di_voce",                   cmd_analisi_di_voce,                   nullptr},
    {"apri_cartella_copie",               cmd_apri_cartella_copie,               nullptr},
    {"calcola_analisi",                   cmd_calcola_analisi,                   nullptr},
    {"calcola_riparto",                   cmd_calcola_riparto,                   nullptr},
    {"cambia_tipo_dl_atto",               cmd_cambia_tipo_dl_atto,               nullptr},
    {"cartella_copie_sicurezza",          cmd_cartella_copie_sicurezza,          nullptr},
    {"catalogo_prezzari",                 nullptr,                               catalogo_prezzari},
    {"check_app_update",                  nullptr,                               check_app_update},
    {"confronto_preventivi",              cmd_confronto_preventivi,              nullptr},
    {"copia_analisi",                     cmd_copia_analisi,                     nullptr},
    {"copia_sicurezza_in",                nullptr,                               copia_sicurezza_in},
    {"copia_sicurezza_ora",               nullptr,                               copia_sicurezza_ora},
    {"copia_sicurezza_se_serve",          nullptr,                               copia_sicurezza_se_serve},
    {"count_analisi",                     cmd_count_analisi,                     nullptr},
    {"create_analisi",                    cmd_create_analisi,                    nullptr},
    {"create_certificato",                cmd_create_certificato,                nullptr},
    {"create_componente",                 cmd_create_componente,                 nullptr},
    {"create_computo",                    cmd_create_computo,                    nullptr},
    {"create_demo_data",                  cmd_create_demo_data,                  nullptr},
    {"create_dl_atto",                    cmd_create_dl_atto,                    nullptr},
    {"create_fattura",                    cmd_create_fattura,                    nullptr},
    {"create_ferri_lista",                cmd_create_ferri_lista,                nullptr},
    {"create_ferro_voce",                 cmd_create_ferro_voce,                 nullptr},
    {"create_giornale_giorno",            cmd_create_giornale_giorno,            nullptr},
    {"create_libreria",                   cmd_create_libreria,                   nullptr},
    {"create_libretto_misura",            cmd_create_libretto_misura,            nullptr},
    {"create_libretto_misure",            cmd_create_libretto_misure,            nullptr},
    {"create_lista_economia",             cmd_create_lista_economia,             nullptr},
    {"create_lista_settimanale",          cmd_create_lista_settimanale,          nullptr},
    {"create_misura",                     cmd_create_misura,                     nullptr},
    {"create_preventivo",                 cmd_create_preventivo,                 nullptr},
    {"create_preventivo_voce",            cmd_create_preventivo_voce,            nullptr},
    {"create_project",                    cmd_create_project,                    nullptr},
    {"create_qe_somma",                   cmd_create_qe_somma,                   nullptr},
    {"create_relazione",                  cmd_create_relazione,                  nullptr},
    {"create_riga",                       cmd_create_riga,                       nullptr},
    {"create_riga_from_analisi",          cmd_create_riga_from_analisi,          nullptr},
    {"create_riga_settimanale",           cmd_create_riga_settimanale,           nullptr},
    {"create_riparto",                    cmd_create_riparto,                    nullptr},
    {"create_rubrica",                    cmd_create_rubrica,                    nullptr},
    {"create_sal",                        cmd_create_sal,                        nullptr},
    {"create_scheda_manutenzione",        cmd_create_scheda_manutenzione,        nullptr},
    {"create_subappalto",                 cmd_create_subappalto,                 nullptr},
    {"create_unita",                      cmd_create_unita,                      nullptr},
    {"create_voce",                       cmd_create_voce,                       nullptr},
    {"create_voce_economia",              cmd_create_voce_economia,              nullptr},
    {"crono_leggi",                       cmd_crono_leggi,                       nullptr},
    {"crono_proponi",                     cmd_crono_proponi,                     nullptr},
    {"crono_riga",                        cmd_crono_riga,                        nullptr},
    {"crono_ripartisci",                  cmd_crono_ripartisci,                  nullptr},
    {"crono_testata",                     cmd_crono_testata,                     nullptr},
    {"dati_detrazione",                   cmd_dati_detrazione,                   nullptr},
    {"dati_psc",                          cmd_dati_psc,                          nullptr},
    {"delete_allegato",                   cmd_delete_allegato,                   nullptr},
    {"delete_analisi",                    cmd_delete_analisi,                    nullptr},
    {"delete_certificato",                cmd_delete_certificato,                nullptr},
    {"delete_componente",                 cmd_delete_componente,                 nullptr},
    {"delete_computo",                    cmd_delete_computo,                    nullptr},
    {"delete_dl_atto",                    cmd_delete_dl_atto,                    nullptr},
    {"delete_fattura",                    cmd_delete_fattura,                    nullptr},
    {"delete_ferri_lista",                cmd_delete_ferri_lista,                nullptr},
    {"delete_ferro_voce",                 cmd_delete_ferro_voce,                 nullptr},
    {"delete_giornale_giorno",            cmd_delete_giornale_giorno,            nullptr},
    {"delete_import_profile",             cmd_delete_import_profile,             nullptr},
    {"delete_libretto_misura",            cmd_delete_libretto_misura,            nullptr},
    {"delete_lista_economia",             cmd_delete_lista_economia,             nullptr},
    {"delete_lista_settimanale",          cmd_delete_lista_settimanale,          nullptr},
    {"delete_misura",                     cmd_delete_misura,                     nullptr},
    {"delete_preventivo",                 cmd_delete_preventivo,                 nullptr},
    {"delete_preventivo_voce",            cmd_delete_preventivo_voce,            nullptr},
    {"delete_prezzario",                  cmd_delete_prezzario,                  nullptr},
    {"delete_project",                    cmd_delete_project,                    nullptr},
    {"delete_qe_somma",                   cmd_delete_qe_somma,                   nullptr},
    {"delete_relazione",                  cmd_delete_relazione,                  nullptr},
    {"delete_riga",                       cmd_delete_riga,                       nullptr},
    {"delete_riga_settimanale",           cmd_delete_riga_settimanale,           nullptr},
    {"delete_riparto",                    cmd_delete_riparto,                    nullptr},
    {"delete_rubrica",                    cmd_delete_rubrica,                    nullptr},
    {"delete_sal",                        cmd_delete_sal,                        nullptr},
    {"delete_scheda_manutenzione",        cmd_delete_scheda_manutenzione,        nullptr},
    {"delete_subappalto",                 cmd_delete_subappalto,                 nullptr},
    {"delete_unita",                      cmd_delete_unita,                      nullptr},
    {"delete_voce",                       cmd_delete_voce,                       nullptr},
    {"delete_voce_economia",              cmd_delete_voce_economia,              nullptr},
    {"dev_import_csv",                    cmd_dev_import_csv,                    nullptr},
    {"duplicate_computo",                 cmd_duplicate_computo,                 nullptr},
    {"duplicate_project",                 cmd_duplicate_project,                 nullptr},
    {"elenchi_analisi",                   cmd_elenchi_analisi,                   nullptr},
    {"elenco_copie_sicurezza",            nullptr,                               elenco_copie_sicurezza},
    {"elenco_elaborati",                  cmd_elenco_elaborati,                  nullptr},
    {"elimina_analisi_prezzario",         cmd_elimina_analisi_prezzario,         nullptr},
    {"export_allegato",                   cmd_export_allegato,                   nullptr},
    {"export_analisi_docx",               nullptr,                               cmd_export_analisi_docx},
    {"export_certificato_docx",           cmd_export_certificato_docx,           nullptr},
    {"export_certificato_pdf",            cmd_export_certificato_pdf,            nullptr},
    {"export_computo_docx",               nullptr,                               cmd_export_computo_docx},
    {"export_computo_pdf",                nullptr,                               cmd_export_computo_pdf},
    {"export_computo_xlsx",               nullptr,                               cmd_export_computo_xlsx},
    {"export_computo_xpwe",               nullptr,                               cmd_export_computo_xpwe},
    {"export_confronto_pdf",              nullptr,                               cmd_export_confronto_pdf},
    {"export_congruita_docx",             nullptr,                               cmd_export_congruita_docx},
    {"export_congruita_pdf",              nullptr,                               cmd_export_congruita_pdf},
    {"export_conto_finale_docx",          nullptr,                               cmd_export_conto_finale_docx},
    {"export_conto_finale_pdf",           nullptr,                               cmd_export_conto_finale_pdf},
    {"export_cronoprogramma_pdf",         nullptr,                               cmd_export_cronoprogramma_pdf},
    {"export_dl_docx",                    nullptr,                               cmd_export_dl_docx},
    {"export_dl_pdf",                     nullptr,                               cmd_export_dl_pdf},
    {"export_economia_docx",              nullptr,                               cmd_export_economia_docx},
    {"export_economia_pdf",               nullptr,                               cmd_export_economia_pdf},
    {"export_elenco_elaborati_docx",      nullptr,                               cmd_export_elenco_elaborati_docx},
    {"export_elenco_elaborati_pdf",       nullptr,                               cmd_export_elenco_elaborati_pdf},
    {"export_elenco_prezzi_docx",         nullptr,                               cmd_export_elenco_prezzi_docx},
    {"export_elenco_prezzi_pdf",          nullptr,                               cmd_export_elenco_prezzi_pdf},
    {"export_fascicolo_collaudo_docx",    nullptr,                               cmd_export_fascicolo_collaudo_docx},
    {"export_fascicolo_collaudo_pdf",     nullptr,                               cmd_export_fascicolo_collaudo_pdf},
    {"export_fascicolo_docx",             nullptr,                               cmd_export_fascicolo_docx},
    {"export_fascicolo_opera_docx",       nullptr,                               cmd_export_fascicolo_opera_docx},
    {"export_fascicolo_opera_pdf",        nullptr,                               cmd_export_fascicolo_opera_pdf},
    {"export_fascicolo_pdf",              nullptr,                               cmd_export_fascicolo_pdf},
    {"export_ferri_docx",                 nullptr,                               cmd_export_ferri_docx},
    {"export_ferri_pdf",                  nullptr,                               cmd_export_ferri_pdf},
    {"export_giornale_docx",              nullptr,                               cmd_export_giornale_docx},
    {"export_giornale_pdf",               nullptr,                               cmd_export_giornale_pdf},
    {"export_giustificativi_docx",        nullptr,                               cmd_export_giustificativi_docx},
    {"export_giustificativi_pdf",         nullptr,                               cmd_export_giustificativi_pdf},
    {"export_incidenza_mdo_docx",         nullptr,                               cmd_export_incidenza_mdo_docx},
    {"export_incidenza_mdo_pdf",          nullptr,                               cmd_export_incidenza_mdo_pdf},
    {"export_incidenza_sicurezza_docx",   nullptr,                               cmd_export_incidenza_sicurezza_docx},
    {"export_incidenza_sicurezza_pdf",    nullptr,                               cmd_export_incidenza_sicurezza_pdf},
    {"export_libretto_docx",              nullptr,                               cmd_export_libretto_docx},
    {"export_libretto_misure_docx",       cmd_export_libretto_misure_docx,       nullptr},
    {"export_libretto_misure_pdf",        cmd_export_libretto_misure_pdf,        nullptr},
    {"export_libretto_pdf",               nullptr,                               cmd_export_libretto_pdf},
    {"export_libretto_xlsx",              nullptr,                               cmd_export_libretto_xlsx},
    {"export_lista_settimanale_docx",     nullptr,                               cmd_export_lista_settimanale_docx},
    {"export_lista_settimanale_pdf",      nullptr,                               cmd_export_lista_settimanale_pdf},
    {"export_piano_manutenzione_docx",    nullptr,                               cmd_export_piano_manutenzione_docx},
    {"export_piano_manutenzione_pdf",     nullptr,                               cmd_export_piano_manutenzione_pdf},
    {"export_preventivo_pdf",             nullptr,                               cmd_export_preventivo_pdf},
    {"export_project_backup",             nullptr,                               cmd_export_project_backup},
    {"export_project_docx",               nullptr,                               cmd_export_project_docx},
    {"export_project_pdf",                nullptr,                               cmd_export_project_pdf},
    {"export_project_xlsx",               nullptr,                               cmd_export_project_xlsx},
    {"export_psc_docx",                   nullptr,                               cmd_export_psc_docx},
    {"export_psc_pdf",                    nullptr,                               cmd_export_psc_pdf},
    {"export_quadro_economico_docx",      cmd_export_quadro_economico_docx,      nullptr},
    {"export_quadro_economico_pdf",       cmd_export_quadro_economico_pdf,       nullptr},
    {"export_quadro_economico_xlsx",      cmd_export_quadro_economico_xlsx,      nullptr},
    {"export_raffronti_docx",             nullptr,                               cmd_export_raffronti_docx},
    {"export_raffronti_pdf",              nullptr,                               cmd_export_raffronti_pdf},
    {"export_registro_docx",              cmd_export_registro_docx,              nullptr},
    {"export_registro_pdf",               cmd_export_registro_pdf,               nullptr},
    {"export_registro_xlsx",              cmd_export_registro_xlsx,              nullptr},
    {"export_relazione_docx",             nullptr,                               cmd_export_relazione_docx},
    {"export_relazione_materiali_docx",   nullptr,                               cmd_export_relazione_materiali_docx},
    {"export_relazione_materiali_pdf",    nullptr,                               cmd_export_relazione_materiali_pdf},
    {"export_relazione_rich_docx",        nullptr,                               cmd_export_relazione_rich_docx},
    {"export_relazione_rich_pdf",         nullptr,                               cmd_export_relazione_rich_pdf},
    {"export_revisione_docx",             nullptr,                               cmd_export_revisione_docx},
    {"export_revisione_pdf",              nullptr,                               cmd_export_revisione_pdf},
    {"export_riparto_docx",               nullptr,                               cmd_export_riparto_docx},
    {"export_riparto_pdf",                nullptr,                               cmd_export_riparto_pdf},
    {"export_sal_docx",                   cmd_export_sal_docx,                   nullptr},
    {"export_sal_pdf",                    cmd_export_sal_pdf,                    nullptr},
    {"export_sal_privato_docx",           cmd_export_sal_privato_docx,           nullptr},
    {"export_sal_privato_pdf",            cmd_export_sal_privato_pdf,            nullptr},
    {"export_sommario_registro_docx",     cmd_export_sommario_registro_docx,     nullptr},
    {"export_sommario_registro_pdf",      cmd_export_sommario_registro_pdf,      nullptr},
    {"export_visto_fatture_docx",         nullptr,                               cmd_export_visto_fatture_docx},
    {"export_visto_fatture_pdf",          nullptr,                               cmd_export_visto_fatture_pdf},
    {"get_impresa",                       cmd_get_impresa,                       nullptr},
    {"get_piano_manutenzione_premessa",   cmd_get_piano_manutenzione_premessa,   nullptr},
    {"get_print_header",                  cmd_get_print_header,                  nullptr},
    {"get_project",                       cmd_get_project,                       nullptr},
    {"import_analisi_preview",            cmd_import_analisi_preview,            nullptr},
    {"import_analisi_prezzario",          cmd_import_analisi_prezzario,          nullptr},
    {"import_analyze",                    cmd_import_analyze,                    nullptr},
    {"import_commit",                     cmd_import_commit,                     nullptr},
    {"import_computo_in_project",         cmd_import_computo_in_project,         nullptr},
    {"import_guess_mapping",              cmd_import_guess_mapping,              nullptr},
    {"import_pdf_analyze",                cmd_import_pdf_analyze,                nullptr},
    {"import_pdf_commit",                 cmd_import_pdf_commit,                 nullptr},
    {"import_pdf_pagina",                 cmd_import_pdf_pagina,                 nullptr},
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
    {"list_certificati",                  cmd_list_certificati,                  nullptr},
    {"list_componenti",                   cmd_list_componenti,                   nullptr},
    {"list_computi",                      cmd_list_computi,                      nullptr},
    {"list_dl_atti",                      cmd_list_dl_atti,                      nullptr},
    {"list_documenti_emessi",             cmd_list_documenti_emessi,             nullptr},
    {"list_fatture",                      cmd_list_fatture,                      nullptr},
    {"list_ferri_liste",                  cmd_list_ferri_liste,                  nullptr},
    {"list_ferri_voci",                   cmd_list_ferri_voci,                   nullptr},
    {"list_giornale",                     cmd_list_giornale,                     nullptr},
    {"list_import_profiles",              cmd_list_import_profiles,              nullptr},
    {"list_libretto_misure",              cmd_list_libretto_misure,              nullptr},
    {"list_liste_economia",               cmd_list_liste_economia,               nullptr},
    {"list_liste_settimanali",            cmd_list_liste_settimanali,            nullptr},
    {"list_misure",                       cmd_list_misure,                       nullptr},
    {"list_preventivi",                   cmd_list_preventivi,                   nullptr},
    {"list_preventivo_voci",              cmd_list_preventivo_voci,              nullptr},
    {"list_prezzari",                     cmd_list_prezzari,                     nullptr},
    {"list_project_prezzari",             cmd_list_project_prezzari,             nullptr},
    {"list_projects",                     cmd_list_projects,                     nullptr},
    {"list_relazioni",                    cmd_list_relazioni,                    nullptr},
    {"list_righe",                        cmd_list_righe,                        nullptr},
    {"list_righe_settimanali",            cmd_list_righe_settimanali,            nullptr},
    {"list_riparti",                      cmd_list_riparti,                      nullptr},
    {"list_rubrica",                      cmd_list_rubrica,                      nullptr},
    {"list_sal",                          cmd_list_sal,                          nullptr},
    {"list_sal_righe",                    cmd_list_sal_righe,                    nullptr},
    {"list_schede_manutenzione",          cmd_list_schede_manutenzione,          nullptr},
    {"list_subappalti",                   cmd_list_subappalti,                   nullptr},
    {"list_unita",                        cmd_list_unita,                        nullptr},
    {"list_voci",                         cmd_list_voci,                         nullptr},
    {"list_voci_economia",                cmd_list_voci_economia,                nullptr},
    {"listini_da_riscaricare",            cmd_listini_da_riscaricare,            nullptr},
    {"move_capitolo",                     cmd_move_capitolo,                     nullptr},
    {"move_riga",                         cmd_move_riga,                         nullptr},
    {"open_allegato",                     cmd_open_allegato,                     nullptr},
    {"penale_certificato",                cmd_penale_certificato,                nullptr},
    {"pesi_tol_computo",                  cmd_pesi_tol_computo,                  nullptr},
    {"preferenze_nuovo_progetto",         cmd_preferenze_nuovo_progetto,         nullptr},
    {"preset_detrazione",                 cmd_preset_detrazione,                 nullptr},
    {"prezzari_non_validi",               cmd_prezzari_non_validi,               nullptr},
    {"quadro_detrazione",                 cmd_quadro_detrazione,                 nullptr},
    {"quadro_economico",                  cmd_quadro_economico,                  nullptr},
    {"quadro_psc",                        cmd_quadro_psc,                        nullptr},
    {"quadro_subappalti",                 cmd_quadro_subappalti,                 nullptr},
    {"quote_subappaltatori_sal",          cmd_quote_subappaltatori_sal,          nullptr},
    {"read_image",                        cmd_read_image,                        nullptr},
    {"regime_revisione",                  cmd_regime_revisione,                  nullptr},
    {"revisione_sal_calcola",             cmd_revisione_sal_calcola,             nullptr},
    {"revisione_sal_proposta",            cmd_revisione_sal_proposta,            nullptr},
    {"riavvia_app",                       riavvia_app,                           nullptr},
    {"righe_riparto",                     cmd_righe_riparto,                     nullptr},
    {"ripristina_copia_sicurezza",        nullptr,                               ripristina_copia_sicurezza},
    {"ruoli_utente",                      cmd_ruoli_utente,                      nullptr},
    {"save_image",                        cmd_save_image,                        nullptr},
    {"save_import_profile",               cmd_save_import_profile,               nullptr},
    {"save_temp_import",                  cmd_save_temp_import,                  nullptr},
    {"scadenze_prossime",                 cmd_scadenze_prossime,                 nullptr},
    {"scarica_prezzario",                 nullptr,                               scarica_prezzario},
    {"scheda_copia_sicurezza",            nullptr,                               scheda_copia_sicurezza},
    {"search_analisi",                    cmd_search_analisi,                    nullptr},
    {"search_voci",                       cmd_search_voci,                       nullptr},
    {"seed_preventivo_from_computo",      cmd_seed_preventivo_from_computo,      nullptr},
    {"set_computo_a_corpo",               cmd_set_computo_a_corpo,               nullptr},
    {"set_computo_nel_qe",                cmd_set_computo_nel_qe,                nullptr},
    {"set_computo_semplificata",          cmd_set_computo_semplificata,          nullptr},
    {"set_dati_detrazione",               cmd_set_dati_detrazione,               nullptr},
    {"set_dati_psc",                      cmd_set_dati_psc,                      nullptr},
    {"set_impresa",                       cmd_set_impresa,                       nullptr},
    {"set_piano_manutenzione_premessa",   cmd_set_piano_manutenzione_premessa,   nullptr},
    {"set_prezzario_proroga",             cmd_set_prezzario_proroga,             nullptr},
    {"set_print_header",                  cmd_set_print_header,                  nullptr},
    {"set_project_archived",              cmd_set_project_archived,              nullptr},
    {"set_project_prezzari",              cmd_set_project_prezzari,              nullptr},
    {"set_riga_quota_rifiuti",            cmd_set_riga_quota_rifiuti,            nullptr},
    {"set_riga_riparto",                  cmd_set_riga_riparto,                  nullptr},
    {"set_riga_sic_voce",                 cmd_set_riga_sic_voce,                 nullptr},
    {"set_riga_tol",                      cmd_set_riga_tol,                      nullptr},
    {"set_sal_data",                      cmd_set_sal_data,                      nullptr},
    {"set_sal_partite",                   cmd_set_sal_partite,                   nullptr},
    {"set_sal_recupero_sospeso",          cmd_set_sal_recupero_sospeso,          nullptr},
    {"set_voce_subappalto",               cmd_set_voce_subappalto,               nullptr},
    {"sezioni_per_ruoli",                 cmd_sezioni_per_ruoli,                 nullptr},
    {"update_allegato",                   cmd_update_allegato,                   nullptr},
    {"update_analisi",                    cmd_update_analisi,                    nullptr},
    {"update_certificato",                cmd_update_certificato,                nullptr},
    {"update_componente",                 cmd_update_componente,                 nullptr},
    {"update_computo",                    cmd_update_computo,                    nullptr},
    {"update_dl_atto",                    cmd_update_dl_atto,                    nullptr},
    {"update_fattura",                    cmd_update_fattura,                    nullptr},
    {"update_ferri_lista",                cmd_update_ferri_lista,                nullptr},
    {"update_ferro_voce",                 cmd_update_ferro_voce,                 nullptr},
    {"update_giornale_giorno",            cmd_update_giornale_giorno,            nullptr},
    {"update_libretto_misura",            cmd_update_libretto_misura,            nullptr},
    {"update_lista_economia",             cmd_update_lista_economia,             nullptr},
    {"update_lista_settimanale",          cmd_update_lista_settimanale,          nullptr},
    {"update_misura",                     cmd_update_misura,                     nullptr},
    {"update_preventivo",                 cmd_update_preventivo,                 nullptr},
    {"update_preventivo_voce",            cmd_update_preventivo_voce,            nullptr},
    {"update_prezzario_meta",             cmd_update_prezzario_meta,             nullptr},
    {"update_project",                    cmd_update_project,                    nullptr},
    {"update_qe_somma",                   cmd_update_qe_somma,                   nullptr},
    {"update_relazione",                  cmd_update_relazione,                  nullptr},
    {"update_riga",                       cmd_update_riga,                       nullptr},
    {"update_riga_settimanale",           cmd_update_riga_settimanale,           nullptr},
    {"update_riparto",                    cmd_update_riparto,                    nullptr},
    {"update_sal_riga",                   cmd_update_sal_riga,                   nullptr},
    {"update_scheda_manutenzione",        cmd_update_scheda_manutenzione,        nullptr},
    {"update_subappalto",                 cmd_update_subappalto,                 nullptr},
    {"update_unita",                      cmd_update_unita,                      nullptr},
    {"update_voce",                       cmd_update_voce,                       nullptr},
    {"update_voce_economia",              cmd_update_voce_economia,              nullptr},
    {"verifica_documento",                cmd_verifica_documento,                nullptr},
    {"voci_di_subappalto",                cmd_voci_di_subappalto,                nullptr},
});
// clang-format on

}  // namespace

// Gives read-only access to the whole table. Each row fills one of the two function columns and
// leaves the other null, so a caller must look at which one is set before calling it. A new row
// has to go in its place by name, compared byte by byte: the underscore comes before the lowercase
// letters, which is why `list_project_prezzari` stands before `list_projects`. A body that moves
// from one column to the other must also change its signature, since a synchronous one answers the
// result itself and an asynchronous one answers the work to run.
std::span<const CommandSpec> command_table() {
    // The array converts to a span without copying the rows, and its size comes from the list
    // itself, so adding a command needs no count to be updated. The table is a constant with
    // static storage, so the span stays valid for the whole run, and callers may keep it or
    // pointers to its rows.
    return kCommands;
}

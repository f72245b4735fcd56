// The schema script: every table and index of the archive, created when missing.
//
// Owns: the text of the schema script and the list of its 44 tables.
// Guarantees: (1) the script opens with "PRAGMA foreign_keys = ON;" and creates the tables in
// the fixed order of `kSchemaTables`, each followed by its indexes, only with IF NOT EXISTS, so
// running it on an existing file changes nothing; (2) it creates only the columns whose origin
// is the script: the columns added by a migration come from `run_migrations` (migrations.h),
// the normalised item-code columns and the analyses' full-text table from the two upkeeps.
#pragma once

#include <sqlite3.h>

#include <array>
#include <string_view>

#include "core/app_error.h"

namespace db {

// The 44 tables of the script, in script order.
inline constexpr std::array<std::string_view, 44> kSchemaTables = {
    "projects",
    "prezzari",
    "project_prezzari",
    "voci_prezzo",
    "computi",
    "righe_computo",
    "qe_somme",
    "misure",
    "import_profiles",
    "app_meta",
    "analisi",
    "analisi_componenti",
    "relazioni",
    "sal",
    "sal_righe",
    "libretto_misure",
    "manutenzione_piani",
    "manutenzione_schede",
    "rubrica_anagrafiche",
    "liste_economia",
    "voci_economia",
    "ferri_liste",
    "ferri_voci",
    "dl_atti",
    "cronoprogrammi",
    "crono_righe",
    "indici_tol",
    "giornale_giorni",
    "certificati",
    "liste_settimanali",
    "liste_settimanali_righe",
    "documenti_emessi",
    "pagamenti_emessi",
    "fatture",
    "preventivi",
    "preventivo_voci",
    "subappalti",
    "subappalto_voci",
    "condominio_unita",
    "riparti",
    "riparto_unita",
    "psc",
    "detrazione",
    "allegati",
};

// The whole script as one text (statements separated by semicolons).
std::string_view schema_script();

// Runs the script as one batch on `conn`. Fails with the Db error of the first statement that
// fails; what ran before it stays (the script holds no transaction).
Status run_schema_script(sqlite3* conn);

}  // namespace db

// The printed table of one reinforcement-bar and volume list, and its two documents.
//
// Owns: `FerroVoceInput`, `DatiFerri`, `read_riga_ferri`, `load_dati_ferri`, `build_colonne_ferri`,
// `write_ferri_pdf` and `export_ferri_docx`.
// Guarantees: (1) a row is a bar row only when its kind is exactly "ferro"; every other kind is a
// volume; (2) results and totals are never rounded as numbers, only their texts
// (`format_numero_it`), and the cells, kind and total labels stay Italian in every language;
// (3) nothing here locks the `Db` or writes the database, and neither document is registered;
// (4) each file is written whole, or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_progetti.h"
#include "db/rows.h"
#include "export/riga_totale.h"
#include "i18n/lingua.h"

// The seven measured fields of a row: what the page sends to store one, and what the documents
// read back, as stored.
struct FerroVoceInput {
    std::string tipo;
    std::string descrizione;
    double numero = 0;
    std::int64_t diametro = 0;
    double dim1 = 0;
    double dim2 = 0;
    double dim3 = 0;
};

// One list ready to print: its project, its title, six texts per row and the two totals.
struct DatiFerri {
    Project project;
    std::string titolo;
    std::vector<std::vector<std::string>> righe;
    std::vector<RigaTotale> totali;  // "Totale ferri", "Totale volumi"
};

// Reads columns 0 `tipo`, 1 `descrizione` (texts), 2 `numero` (number), 3 `diametro` (integer
// only), 4-6 `dim1` … `dim3` (numbers); another stored type is the Db error.
Result<FerroVoceInput> read_riga_ferri(const db::Row& row);

// Loads the list `lista_id`: no list is the Db error of an empty result, a missing project
// NotFound "progetto <id>".
Result<DatiFerri> load_dati_ferri(sqlite3* conn, std::string_view lista_id);

// The six column headings in `lang`.
std::vector<std::string> build_colonne_ferri(Lingua lang);

// Loads the list and writes its PDF/A document through the table report.
Status write_ferri_pdf(sqlite3* conn, std::string_view lista_id,
                       const std::filesystem::path& out_path);

// Loads the list and writes its Word document.
Status export_ferri_docx(sqlite3* conn, std::string_view lista_id,
                         const std::filesystem::path& out_path);

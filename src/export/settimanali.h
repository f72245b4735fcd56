// The printed weekly list of workers, plant and supplies: one week, for the contractor to sign.
//
// Owns: `DatiListaSettimanale`, `load_righe_settimanali`, `load_lista_settimanale`,
// `label_tipo_settimanale`, `format_totale_riga_settimanale`, `write_lista_settimanale_pdf` and
// `export_lista_settimanale_docx`.
// Guarantees: (1) a line is a supply only when its kind is exactly "provvista" and plant only
// when it is exactly "nolo"; any other kind prints as a worker; (2) nothing here locks the `Db`
// or writes the database, and neither document is registered; (3) each file is written whole,
// or the target is left as it was; (4) every fixed text is in the project's document language.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_contabilita.h"
#include "db/records_progetti.h"
#include "export/documento.h"
#include "i18n/lingua.h"

// One week ready to print: its project and header, its first day and note as stored, its lines
// in position order.
struct DatiListaSettimanale {
    Project project;
    IntestazioneDocumento intestazione;
    std::string data_inizio;
    std::string note;
    std::vector<RigaSettimanale> righe;
};

// The lines of the list `lista_id` in position order; none for an unknown list.
Result<std::vector<RigaSettimanale>> load_righe_settimanali(sqlite3* conn,
                                                            std::string_view lista_id);

// Loads the list `lista_id` (the caller holds the lock): no list is the Db error of an empty
// result, a missing project NotFound "progetto <id>".
Result<DatiListaSettimanale> load_lista_settimanale(sqlite3* conn, std::string_view lista_id);

// "Provvista" for exactly "provvista", "Nolo / mezzo d'opera" for exactly "nolo", else
// "Operaio", in `lingua`.
std::string label_tipo_settimanale(std::string_view tipo, Lingua lingua);

// The line's total cell: the seven values summed Monday to Sunday through `format_quantita`;
// a supply adds one blank and its trimmed unit (an empty unit leaves the blank), any other line
// is "{0} ore".
std::string format_totale_riga_settimanale(const RigaSettimanale& riga, Lingua lingua);

// Loads the list and writes its PDF/A document through the table report.
Status write_lista_settimanale_pdf(sqlite3* conn, std::string_view lista_id,
                                   const std::filesystem::path& out_path);

// Loads the list and writes its Word document. A packing failure is Other "generazione lista
// settimanale: <cause>"; nothing is written then.
Status export_lista_settimanale_docx(sqlite3* conn, std::string_view lista_id,
                                     const std::filesystem::path& out_path);

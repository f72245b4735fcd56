// The project's quadro economico as a Word document, a workbook and a PDF/A document. The
// figures are those of `compute_quadro_economico`, so the documents agree with the screen; the
// VAT sums it brings up to date stay written.
//
// Owns: `DatiQuadroEconomicoDoc`, `load_quadro_economico_doc`, `make_riga_qe_docx`,
// `make_tabella_qe_docx`, the three builders and their exports.
// Guarantees: (1) the grand total adds the works amount (a1), never the tender base (a4);
// (2) DOCX and XLSX files are written whole by `write_output_file`, the PDF by the PDF/A pass,
// or the target is left as it was; (3) the caller holds the `Db` lock.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "conti/quadro_economico.h"
#include "conti/ribasso.h"
#include "core/app_error.h"
#include "docx/docx.h"
#include "export/documento.h"
#include "i18n/lingua.h"

// What the three documents print.
struct DatiQuadroEconomicoDoc {
    std::string nome;  // the project's name
    QuadroEconomico qe;
    // The contract as awarded: under a tender discount the documents add its lines after part A,
    // and the discount among the sums available, so the grand total stays the same.
    ContrattoProgetto contratto;
    IntestazioneDocumento intestazione;
};

// The sums available after the award: the project's sums plus the saving of the discount (0
// without one).
double totale_somme_aggiudicato(const DatiQuadroEconomicoDoc& dati);

// Computes the quadro economico (writing back the VAT sums that changed), then loads the project.
// Failures: the Db error; NotFound "progetto <id>".
Result<DatiQuadroEconomicoDoc> load_quadro_economico_doc(sqlite3* conn,
                                                         std::string_view project_id);

// One row of a quadro-economico table: the code, the label and the amount right-aligned; all
// three cells bold when asked.
DocxRow make_riga_qe_docx(std::string_view codice, std::string_view etichetta, double importo,
                          bool bold, Lingua lingua);

// A table of `rows` on the grid 700, 6300, 1700 with the fixed width 8700 twips.
DocxTable make_tabella_qe_docx(std::vector<DocxRow> rows);

// The documents' bytes. Failures (Other): "generazione quadro economico: " / "generazione xlsx: "
// and the writer's cause.
Result<std::string> build_quadro_economico_docx(const DatiQuadroEconomicoDoc& dati);
Result<std::string> build_quadro_economico_xlsx(const DatiQuadroEconomicoDoc& dati);

// Draws the quadro economico and writes it as PDF/A at `out_path`. Failures: those of
// `load_quadro_economico_doc`, `load_pdf_fonts` and `finish_pdf`.
Status write_quadro_economico_pdf(sqlite3* conn, std::string_view project_id,
                                  const std::filesystem::path& out_path);

// Load, build and write. Failures: the loader's, the builder's and the Io error of the write.
Status export_quadro_economico_docx(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path);
Status export_quadro_economico_xlsx(sqlite3* conn, std::string_view project_id,
                                    const std::filesystem::path& out_path);

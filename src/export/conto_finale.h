// The final account of a bill, as PDF/A and as Word.
//
// Owns: `write_conto_finale_pdf`, `build_conto_finale_docx`, `draw_colonne_conto_finale_pdf`,
// `testo_atto_conto_finale` and `kTipoContoFinale`.
// Guarantees: (1) both documents print the amounts of `calc_importi_conto_finale`, so they always
// agree; (2) in the PDF every block (row, amounts, act) is measured by the lines it will draw and
// moves to a new page when it would end below the 18 mm limit; an act longer than a page breaks
// line by line; (3) the Word document is built whole in memory: a failure returns an error and no
// bytes; the PDF file is written whole by the PDF/A pass or the target is left as it was.
#pragma once

#include <filesystem>
#include <string>

#include "conti/dati_registro.h"
#include "core/app_error.h"
#include "i18n/lingua.h"
#include "pdf/writer.h"

// The document kind recorded in the register of issued documents, also the PDF's title.
inline constexpr const char* kTipoContoFinale = "Conto finale dei lavori";

// The column headings of the rows `righe` at `y` (bold 8 pt); answers y − 5.76.
double draw_colonne_conto_finale_pdf(Lingua lang, PdfFont bold, const PdfLayer& layer, double y,
                                     const std::vector<RigaContabile>& righe);

// The text of one act: `marca`, then the date and `separatore` when the act has a date, the
// title, ": " and the subject or the "no subject" text of `lang`.
std::string testo_atto_conto_finale(const AttoVicenda& atto, Lingua lang, std::string_view marca,
                                    std::string_view separatore);

// Writes the final account of `dati` as a PDF/A file at `out_path`. Failures: the font error of
// `load_pdf_fonts` and the errors of `finish_pdf`.
Status write_conto_finale_pdf(const DatiContoFinale& dati, const std::filesystem::path& out_path);

// The Word bytes of the final account. Failure (Other): "generazione docx conto finale: " and the
// packing's cause.
Result<std::string> build_conto_finale_docx(const DatiContoFinale& dati);

// The PDF documents of a progress statement: the payment certificate and the short statement
// for private works.
//
// Owns: `write_sal_pdf`, `draw_intestazione_tabella_sal`, `next_riga_privato_pdf` and
// `write_sal_privato_pdf`.
// Guarantees: (1) the certificate prints the amounts of `calc_importi_certificato`, so its PDF
// and its DOCX always agree; (2) every block of the certificate is measured by the lines it will
// draw before it is drawn, and moves to a new page when it would end below the 18 mm limit;
// (3) the certificate prints numbers with the separators of the document language, the
// private statement with Italian ones whatever the language; (4) the file
// is written whole by the PDF/A pass, or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conti/dati_sal.h"
#include "core/app_error.h"
#include "i18n/lingua.h"
#include "pdf/writer.h"

// The column headings of the certificate's rows table at `y` (bold 8 pt): code and description,
// then unit, executed quantity and price for a measured bill or aliquota % and eseguito % for a
// lump-sum one, then the amount. Answers y − 5.76.
double draw_intestazione_tabella_sal(const PdfLayer& layer, double y, Lingua lang, PdfFont bold,
                                     bool a_corpo);

// Writes the payment certificate of `dati` as a PDF/A file at `out_path`. Failures: the font
// error of `load_pdf_fonts` and the errors of `finish_pdf`.
Status write_sal_pdf(const DatiSal& dati, const std::filesystem::path& out_path);

// The five cells (description, unit, quantity, price, amount) of the next row at or after `pos`
// whose executed quantity is not 0, `pos` moved past it; none when no such row is left. A
// lump-sum bill's row has its executed percentage and its contract amount in the place of the
// quantity and the price.
std::optional<std::vector<std::string>> next_riga_privato_pdf(const DatiSal& dati,
                                                              std::size_t& pos);

// Loads the statement `sal_id`, writes its short private-works statement as a PDF/A file at
// `out_path` and registers the file as "Stato di avanzamento (lavori privati)". Failures: those
// of `load_dati_sal` and `render_tabella_pdf`; nothing is registered then.
Status write_sal_privato_pdf(sqlite3* conn, std::string_view sal_id,
                             const std::filesystem::path& out_path);

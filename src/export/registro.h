// The accounts register of a bill up to one progress statement, as Word, workbook and PDF/A.
//
// Owns: `build_registro_docx`, `build_registro_xlsx`, `build_report_registro` and
// `write_registro_pdf`, and the two Word tables the final account shares with it
// (`tabella_stati_docx`, `tabella_righe_contabili_docx`).
// Guarantees: (1) every row amount is `importo_riga_contabile` (quantity × price, or a lump-sum
// row's contract amount × its executed percentage), and every total the sum of those amounts, in
// all three forms (the workbook too, so its cells agree with the paper to the cent); (2) the Word
// document prints numbers in the document language, the PDF with Italian separators whatever the
// language, the workbook as cell values; (3) documents are built whole in memory: a failure returns
// an error and no bytes, and the PDF file is written whole by the PDF/A pass or the target is left
// as it was.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conti/dati_registro.h"
#include "core/app_error.h"
#include "docx/docx.h"
#include "export/numeri.h"
#include "i18n/lingua.h"
#include "pdf/tabella.h"

// The document kind under which every form of the register is recorded.
inline constexpr const char* kTipoRegistro = "Registro di contabilità";

// The Word table of the issued statements: number, date and the amount headed by
// `chiave_importo`.
DocxTable tabella_stati_docx(Lingua lang, const std::vector<StatoEmesso>& stati,
                             const char* chiave_importo);

// The quantity and price cells of an accounted row with the separators given: the executed
// quantity and the unit price, or, for a row of a lump-sum bill, its executed percentage
// ("33,333 %") and its contract amount, so that every printed row gives its printed amount.
std::pair<std::string, std::string> celle_qta_prezzo(const Separatori& separatori,
                                                     const RigaContabile& riga);

// The headings of those two cells: `chiave_quantita` and the price, or for a lump-sum bill (its
// rows' flag) the executed percentage and the item amount.
std::pair<std::string, std::string> testate_qta_prezzo(Lingua lang,
                                                       const std::vector<RigaContabile>& righe,
                                                       const char* chiave_quantita);

// The Word table of the accounted rows, numbered from 1, each amount `importo_riga_contabile`;
// the quantity column is headed by `chiave_quantita`.
DocxTable tabella_righe_contabili_docx(Lingua lang, const std::vector<RigaContabile>& righe,
                                       const char* chiave_quantita);

// The Word bytes of the register. Failure (Other): "generazione registro: " and the packing's
// cause.
Result<std::string> build_registro_docx(const DatiRegistro& dati);

// The workbook bytes of the register: sheet "Registro" (translated), the progress section, one
// empty row, the items and, one empty row below them, the total. Failure (Other): "generazione
// xlsx: " and the writer's message.
Result<std::string> build_registro_xlsx(const DatiRegistro& dati);

// The one-table PDF report of the register: headers, rows, the summary, progress and total lines.
TabellaReport build_report_registro(const DatiRegistro& dati);

// Loads the register of `sal_id`, writes it as a PDF/A file at `out_path` and records it in the
// register of issued documents. Failures: those of `load_dati_registro` and
// `render_tabella_pdf`; nothing is recorded then.
Status write_registro_pdf(sqlite3* conn, std::string_view sal_id,
                          const std::filesystem::path& out_path);

// Records the file at `out_path` as a register of the statement `sal_id`; a statement that can
// no longer be read leaves the file unrecorded, and nothing here fails the export.
void registra_registro(sqlite3* conn, std::string_view sal_id,
                       const std::filesystem::path& out_path);

// The summary of the accounts register on one progress statement ("Sommario del registro"), as
// PDF/A and Word: the measured works by price-list item, the lump-sum works by category with the
// category's share of the lump sum, the executed share and the amount, then the works' total and
// the tender discount's lines.
//
// Owns: `kTipoSommarioRegistro`, `build_report_sommario`, `write_sommario_registro_pdf` and
// `build_sommario_registro_docx`.
// Guarantees: (1) both forms print the one table of `build_report_sommario`, so they list the
// same items, categories and figures; (2) the totals are those of `calc_sommario_registro`, equal
// to the statement's certificate to the cent; (3) the PDF prints numbers in Italian form
// whatever the language, the Word file in the document language; (4) the PDF is written whole by
// the PDF/A pass or the target is left as it was; the Word bytes are built whole in memory.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "conti/dati_sal.h"
#include "core/app_error.h"
#include "export/numeri.h"
#include "pdf/tabella.h"

// The document kind under which both forms are recorded in the register of issued documents.
inline constexpr const char* kTipoSommarioRegistro = "Sommario del registro di contabilità";

// The summary of `dati` as a one-table report, numbers written with `separatori`: the columns
// of the kinds of works the statement holds (code, unit and quantity for measured works; share
// and executed share for lump-sum ones), a heading and a total for each kind when it holds both.
TabellaReport build_report_sommario(const DatiSal& dati, const Separatori& separatori);

// Loads the statement `sal_id`, writes its summary as a PDF/A file at `out_path` and records it.
// Failures: those of `load_dati_sal` and `render_tabella_pdf`; nothing is recorded then.
Status write_sommario_registro_pdf(sqlite3* conn, std::string_view sal_id,
                                   const std::filesystem::path& out_path);

// The Word bytes of the summary of `dati`. Failure (Other): "generazione documento: " and the
// packing's cause.
Result<std::string> build_sommario_registro_docx(const DatiSal& dati);

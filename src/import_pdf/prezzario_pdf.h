// Price lists read from the text of a PDF with one of three layout templates.
//
// Owns: `PdfTemplate`, `deserialize_pdf_template`, `parse_prezzario_pdf`, the three templates
// (`parse_pdf_tabellare`, `parse_pdf_descrittivo`, `parse_pdf_cratere`) and their helpers
// `parse_importo_pdf`, `riga_da_saltare`, `pulisci_testo_pdf`.
// Guarantees: (1) a template never fails on its text: lines that fit no rule are ignored, items
// without a usable price or description come out with `valid` false (and, but for a
// "tabellare" item with an empty description, their `error`); (2) each template walks the text
// once, line by line, with its patterns compiled once per parse; (3) every item has
// `incidenza_mdo` 0 and no `introduzione` or `tol`; only "cratere" sets `capitolo`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/json.h"
#include "db/records_prezzari.h"

enum class PdfTemplate { Tabellare, Descrittivo, Cratere };

// The argument form: the text "tabellare", "descrittivo" or "cratere", or a map whose only key
// is one of them. Anything else: Other("unknown variant `X`, expected one of `tabellare`,
// `descrittivo`, `cratere`") or Other("invalid type: TYPE, expected one of ...").
Result<PdfTemplate> deserialize_pdf_template(const Json& value);

// The items of the PDF at `path` read with `layout`, valid or not, in text order. Failures are
// those of `extract_pdf_text` (the bounded read, "lettura PDF: ...").
Result<std::vector<VoceImportata>> parse_prezzario_pdf(const std::filesystem::path& path,
                                                       PdfTemplate layout);

// The three templates over an extracted text. They fail only if a built-in pattern does not
// compile, which is a fault of the program.
Result<std::vector<VoceImportata>> parse_pdf_tabellare(std::string_view text);
Result<std::vector<VoceImportata>> parse_pdf_descrittivo(std::string_view text);
Result<std::vector<VoceImportata>> parse_pdf_cratere(std::string_view text);

// An Italian amount: every "." dropped, "," read as the decimal point. A text that is no number,
// or a value not finite or beyond 10^15 in absolute value, gives 0.
double parse_importo_pdf(std::string_view text);

// Page numbers, blank lines and the running heads and feet of the price lists the templates
// know: true when the trimmed line is empty, all ASCII digits, or begins with "Sezione ",
// "PA-POMPEI", "PREZZARIO", "PARCO ARCHEOLOGICO", "Via Plinio", "Email:", "PEC:" or "Tel:".
bool riga_da_saltare(std::string_view line);

// Runs of white space become one blank, the ends are trimmed, then every trailing ":", "." and
// blank goes ("Scavo eseguito con: " gives "Scavo eseguito con").
std::string pulisci_testo_pdf(std::string_view text);

// The two final bundles printed as documents: the annexes to the final account and the
// documents for the tester, each as DOCX and as PDF/A, from the index of `build_indice_fascicolo`.
//
// Owns: `titolo_registro_fascicolo`, `titolo_stampa_fascicolo`, `titolo_voce_fascicolo`,
// `riga_documento_fascicolo`, `righe_descrizione_fascicolo`, `RiepilogoFascicolo`,
// `build_fascicolo_docx`, `write_fascicolo_pdf` and `render_fascicolo_pdf`. Guarantees: (1)
// dictionary texts are looked up in the header's language, while the texts of the index (the
// tester's item titles, the summary, every record text) stay as built, in Italian; (2) every PDF
// block is measured before it is drawn: a document block that does not fit moves to a new page, one
// longer than a page breaks line by line, and nothing of the body is drawn below 18 mm; (3) the
// file is written whole or the target is left as it was.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "conti/fascicolo.h"
#include "core/app_error.h"
#include "i18n/lingua.h"

// The document kind under which the register of issued documents records the bundle's file.
std::string_view titolo_registro_fascicolo(TipoFascicolo tipo);

// The title printed at the head of the bundle, in `lang`: each bundle is named by what it is
// (the tester's bundle carries no final-account title or legal basis of the final account).
std::string_view titolo_stampa_fascicolo(TipoFascicolo tipo, Lingua lang);

// The title printed for an item: for the final account the dictionary text
// "stampa.fascicolo.voce.<letter>" in `lang`; for the tester `titolo` unchanged.
std::string titolo_voce_fascicolo(std::string_view lettera, std::string_view titolo, Lingua lang,
                                  TipoFascicolo tipo);

// The heading line of a document: its title, " — " and the date (when it has one), " — " and
// the trimmed object or "(senza oggetto)".
std::string riga_documento_fascicolo(const DocumentoFascicolo& documento, Lingua lang);

// The printed lines of a description: cut at line feeds (a carriage return before one dropped),
// blank pieces skipped, the others untrimmed.
std::vector<std::string> righe_descrizione_fascicolo(std::string_view descrizione);

// The three numbers of the summary line: items with a document, items, documents.
struct RiepilogoFascicolo {
    std::size_t coperte = 0;
    std::size_t voci = 0;
    std::size_t documenti = 0;
};
RiepilogoFascicolo riepilogo_fascicolo(const Fascicolo& fascicolo);

// The DOCX package of the bundle. Failure (Other): "generazione fascicolo allegati: " and the
// packing's cause.
Result<std::string> build_fascicolo_docx(const Fascicolo& fascicolo, TipoFascicolo tipo);

// Draws the bundle and writes it as PDF/A at `out_path`. Failures: the font error of
// `load_pdf_fonts` and the errors of `finish_pdf`.
Status write_fascicolo_pdf(const Fascicolo& fascicolo, TipoFascicolo tipo,
                           const std::filesystem::path& out_path);

// The whole PDF export on the caller's connection (a view of one moment, or locked): builds the
// index of `computo_id`, writes the file and records it under the bundle's register title (a
// failed look-up of the bill's project skips the record). Failures: those of the index and of
// `write_fascicolo_pdf`.
Status render_fascicolo_pdf(sqlite3* conn, std::string_view computo_id,
                            const std::filesystem::path& out_path, TipoFascicolo tipo);

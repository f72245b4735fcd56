// The measurements book of the works on paper ("Libretto delle misure dei lavori"): the lines
// measured on site, page by page as they were written, whole or those one statement booked.
//
// Owns: `VoceLibroLavori`, `RigaLibroLavori`, `DatiLibroLavori`, `load_libro_lavori`,
// `write_libro_lavori_pdf`, `build_libro_lavori_docx`, `export_libro_lavori_pdf`,
// `export_libro_lavori_docx`.
// Guarantees: (1) every page of the paper is one page of the book, with its number, its lines in
// the order written and, at its foot, the lines for the works director's and the contractor's
// signatures; the whole book prints every page, an empty one too, so that the file's page k is
// the book's page k; (2) a line's quantity is the one the statements sum (`quantita_libretto`),
// and a row's running total is the exact sum of its lines printed so far, beside its contract
// quantity: on the PDF, the lines of one row that one statement took follow one heading that
// names the row, the statement and the running total after the last of them (each line its own
// number, day, description and factors), as the bill's measurements follow their row; (3) the
// file is written whole or not at all; the PDF/A and the Word book are entered in the register
// of issued documents under `kTipoLibroLavori`.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"

// The register's document type of the book, Italian in every document language.
inline constexpr const char* kTipoLibroLavori = "Libretto delle misure dei lavori";

// A bill row the book measures, as its lines print it.
struct VoceLibroLavori {
    std::string voce;  // "M.1 Muratura"
    std::optional<std::string> um;
    double qta_contratto = 0.0;  // the row's quantity in the bill
};

// One line of the book as printed.
struct RigaLibroLavori {
    std::int64_t numero = 0;
    std::int64_t pagina = 1;
    std::string data;      // ISO day
    std::size_t voce = 0;  // its bill row, in `DatiLibroLavori::voci`
    std::optional<std::string> descrizione;
    std::optional<std::string> assistente;
    std::optional<double> parti, lung, larg, hpeso, quantita_diretta;
    bool negativo = false;
    double quantita = 0.0;     // signed
    double progressivo = 0.0;  // the row's lines up to this one, in the order written
    std::optional<std::int64_t> sal_numero;
};

struct DatiLibroLavori {
    std::string progetto;
    std::string titolo;  // the bill's
    IntestazioneDocumento intestazione;
    std::optional<std::int64_t> solo_sal;  // the statement whose lines alone are printed
    std::vector<std::int64_t> pagine;      // the book's pages printed, ascending
    std::vector<VoceLibroLavori> voci;     // the rows the lines measure, each once
    std::vector<RigaLibroLavori> righe;    // in the order written
};

// The book of the bill `computo_id` (the contract's, which its variants go on with); with
// `sal_id`, only the pages and lines that statement booked (running totals still count every
// earlier line). Failures: NotFound of the bill, the project or the statement; the Db error.
Result<DatiLibroLavori> load_libro_lavori(sqlite3* conn, std::string_view computo_id,
                                          const std::optional<std::string>& sal_id);

// The PDF/A book. Failures: the font error and those of `finish_pdf`.
Status write_libro_lavori_pdf(const DatiLibroLavori& dati, const std::filesystem::path& out_path);

// The Word book's bytes. Failure (Other): "generazione libretto: " and the packing's cause.
Result<std::string> build_libro_lavori_docx(const DatiLibroLavori& dati);

// Load, write at `out_path`, register (a failed registration is only reported on standard
// error). Failures: the loader's and the writer's, with nothing registered.
Status export_libro_lavori_pdf(sqlite3* conn, std::string_view computo_id,
                               const std::optional<std::string>& sal_id,
                               const std::filesystem::path& out_path);
Status export_libro_lavori_docx(sqlite3* conn, std::string_view computo_id,
                                const std::optional<std::string>& sal_id,
                                const std::filesystem::path& out_path);

// The labour-incidence and safety-cost estimates of a project, as Word and PDF/A documents, from
// the rows of the bills in the quadro economico taken as one sequence.
//
// Owns: `IncidenzaMdo`, `IncidenzaSicurezza`, their computations, and the builders and exports
// of the four documents.
// Guarantees: (1) every row counts in the works total, whether or not a table lists it; (2) an
// incidence over a works total of zero or less is 0, never a division by zero; (3) the Word
// documents print numbers in the document language, the PDF documents with Italian separators;
// (4) files are written whole (`write_output_file`, the PDF/A pass) or the target is left as it
// was; the exports only read the database, on the caller's locked connection.
#pragma once

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "i18n/lingua.h"
#include "pdf/tabella.h"

// One row with its amount and the labour cost inside it, both rounded to cents.
struct RigaIncidenzaMdo {
    const RigaStampa* riga = nullptr;
    double importo = 0;
    double costo = 0;
};

struct IncidenzaMdo {
    std::vector<RigaIncidenzaMdo> righe;  // every row, in order
    double totale_lavori = 0;             // unrounded sums of the rounded row values
    double totale_manodopera = 0;
};

// The safety rows and the breakdown by the Annex XV categories a to g.
struct IncidenzaSicurezza {
    std::vector<std::pair<const RigaStampa*, double>> righe;  // safety rows with their amounts
    double totale_lavori = 0;
    double costi_sicurezza = 0;
    std::array<double, 7> categorie{};  // rounded to cents, "a" to "g"
    double senza_categoria = 0;         // rounded to cents
};

// The rows' pointers point into `dati`.
IncidenzaMdo compute_incidenza_mdo(const DatiProgetto& dati);
IncidenzaSicurezza compute_incidenza_sicurezza(const DatiProgetto& dati);

// The breakdown lines that are printed, in letter order then the uncategorised one: a category
// whose rounded sum is 0 is left out, and so is the uncategorised sum when it is 0.
std::vector<std::pair<std::string, double>> righe_ripartizione_sicurezza(
    const IncidenzaSicurezza& incidenza, Lingua lingua);

// The Word documents' bytes. Failures (Other): "generazione incidenza manodopera: " /
// "generazione costi sicurezza: " and the packing's cause.
Result<std::string> build_incidenza_mdo_docx(const DatiProgetto& dati);
Result<std::string> build_incidenza_sicurezza_docx(const DatiProgetto& dati);

// What the table report prints for the PDF documents.
TabellaReport make_incidenza_mdo_report(const DatiProgetto& dati);
TabellaReport make_incidenza_sicurezza_report(const DatiProgetto& dati);

// Load the project's bills in the quadro economico, build and write at `out_path`. Failures: the
// loader's (NotFound "progetto <id>", Db), the builder's, the Io error of the write, and those of
// `render_tabella_pdf`.
Status export_incidenza_mdo_docx(sqlite3* conn, std::string_view project_id,
                                 const std::filesystem::path& out_path);
Status export_incidenza_mdo_pdf(sqlite3* conn, std::string_view project_id,
                                const std::filesystem::path& out_path);
Status export_incidenza_sicurezza_docx(sqlite3* conn, std::string_view project_id,
                                       const std::filesystem::path& out_path);
Status export_incidenza_sicurezza_pdf(sqlite3* conn, std::string_view project_id,
                                      const std::filesystem::path& out_path);

// The works director's attestation of the visto on the invoices of a bill kept
// in simplified accounting, printed as Word and as PDF/A.
//
// Owns: `DatiVisto`, `CifreVisto`, `load_dati_visto`, `calcola_cifre_visto`,
// `build_visto_fatture_docx` and `write_visto_fatture_pdf`.
// Guarantees: (1) both formats print the same figures, each amount rounded to
// cents before it is added; (2) the amount attested is the taxable total of the
// invoices that carry the visto, while the totals block sums every invoice; (3)
// nothing here locks the `Db`, writes the database or registers a file; (4) the
// PDF's document title stays "Visto sulle fatture di spesa" in every language.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "db/records_contabilita.h"
#include "export/documento.h"

// One bill's invoices ready to print, in the register's order.
struct DatiVisto {
    std::string progetto_nome;
    std::string computo_titolo;
    std::vector<Fattura> fatture;
    IntestazioneDocumento intestazione;
    double importo_computo = 0;  // the bill's rows, each rounded to cents, summed and rounded
};

// The printed figures. The threshold is reached at 40,000.00 itself.
struct CifreVisto {
    std::vector<double> totali_riga;  // taxable amount plus VAT, rounded to cents
    double imponibile = 0;            // every invoice
    double documenti = 0;             // the rounded row totals summed
    std::int64_t vistate = 0;
    double importo_attestato = 0;  // the invoices with the visto
    bool oltre_soglia = false;
};

// The document type recorded in the register of issued documents, in every
// language.
inline constexpr std::string_view kTipoVistoFatture = "Visto sulle fatture di spesa";

// Loads the bill `computo_id` (the caller holds the lock). Failures: NotFound
// "computo <id>" or "progetto <id>"; the Db error of a failing query.
Result<DatiVisto> load_dati_visto(sqlite3* conn, std::string_view computo_id);

CifreVisto calcola_cifre_visto(const DatiVisto& dati);

// The Word file's bytes. Failure (Other): "generazione visto sulle fatture: "
// and the cause.
Result<std::string> build_visto_fatture_docx(const DatiVisto& dati);

// Draws the PDF/A document and writes it to `out_path`; the errors of the fonts
// and of `finish_pdf`.
Status write_visto_fatture_pdf(const DatiVisto& dati, const std::filesystem::path& out_path);

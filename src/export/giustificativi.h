// The skeleton of the justifications of an offer: what cannot be justified, the composition of the
// offer from the bills in the quadro economico, the three kinds of explanation with lines to
// write on, and the price analyses behind the prices used; as Word and PDF/A documents.
//
// Owns: `ComposizioneOfferta`, `compute_composizione_offerta`, `load_analisi_collegate`,
// `build_giustificativi_docx`, `make_giustificativi_sezioni` and the two exports.
// Guarantees: (1) row amounts are rounded to cents one by one before they are summed; safety rows
// never add labour; (2) the analyses come from every bill of the project, the amounts only from
// those in the quadro economico; (3) the exports only read the database, on the caller's locked
// connection; files are written whole or not at all, and only a written file is registered.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/dati_computo.h"
#include "pdf/sezioni.h"

// The four amounts of the offer, each rounded to cents.
struct ComposizioneOfferta {
    double lavori = 0;
    double sicurezza = 0;
    double manodopera = 0;
    double soggetto_a_ribasso = 0;
};

ComposizioneOfferta compute_composizione_offerta(const DatiProgetto& dati);

// The distinct names of the analyses behind the project's rows, ordered without regard to ASCII
// case. Failure: Db.
Result<std::vector<std::string>> load_analisi_collegate(sqlite3* conn, std::string_view project_id);

// The Word document's bytes. Failure (Other): "generazione giustificativi: " and the cause.
Result<std::string> build_giustificativi_docx(const DatiProgetto& dati,
                                              const std::vector<std::string>& analisi);

// The five sections of the PDF document.
std::vector<SezioneTesto> make_giustificativi_sezioni(const DatiProgetto& dati,
                                                      const std::vector<std::string>& analisi);

// Load, build, write at `out_path` and register as "Giustificazioni dell'offerta". Failures: the
// loader's (NotFound "progetto <id>", Db), the analyses query's, the builder's, the Io error of
// the write and those of `write_text_sections_pdf`; nothing is registered then.
Status export_giustificativi_docx(sqlite3* conn, std::string_view project_id,
                                  const std::filesystem::path& out_path);
Status export_giustificativi_pdf(sqlite3* conn, std::string_view project_id,
                                 const std::filesystem::path& out_path);

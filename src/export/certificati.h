// The documents of the closing certificates: completion, regular execution and the three
// statements of consistency, as Word and as PDF/A.
//
// Owns: `DatiCertificato`, `load_certificato`, `titolo_certificato`, `riferimento_certificato`,
// `build_righe_certificato`, `build_paragrafi_certificato`, `build_certificato_docx` and
// `write_certificato_pdf`.
// Guarantees: (1) both formats print the same title, reference, rows and paragraphs in the same
// order, in the project's document language; (2) nothing is written before the document is
// whole, and a failure leaves an existing file untouched; (3) nothing here takes the `Db` lock:
// the caller holds it from the load to the written file.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "conti/dati_registro.h"
#include "conti/ribasso.h"
#include "core/app_error.h"
#include "db/records_contabilita.h"
#include "export/documento.h"
#include "i18n/lingua.h"

struct DatiCertificato {
    std::string progetto_nome;
    IntestazioneDocumento intestazione;
    Certificato certificato;
    // For a certificate of regular execution: the balance the final account leaves, less the
    // penalty; none for the other kinds and for a project without statements.
    std::optional<PropostaSaldo> proposta;
    // The project's contract as awarded: under a tender discount its lines stand before the
    // contract amount.
    ContrattoProgetto contratto;
};

// One printed data row: its label and its value.
struct RigaCertificato {
    std::string etichetta;
    std::string valore;
};

// The certificate `id` with its project's name and document header. An unknown id is the Db
// error "Query returned no rows"; a project that cannot be read is its NotFound error.
Result<DatiCertificato> load_certificato(sqlite3* conn, std::string_view id);

std::string titolo_certificato(std::string_view tipo, Lingua lang);
std::string riferimento_certificato(std::string_view tipo, Lingua lang);

std::vector<RigaCertificato> build_righe_certificato(const DatiCertificato& d, Lingua lang);
std::vector<std::string> build_paragrafi_certificato(const DatiCertificato& d, Lingua lang);

// The Word file's bytes. Failure: Other "generazione certificato: " and the cause.
Result<std::string> build_certificato_docx(const DatiCertificato& d);

// Draws and writes the PDF/A file of the certificate `id` to `out_path`.
Status write_certificato_pdf(sqlite3* conn, std::string_view id,
                             const std::filesystem::path& out_path);
// Builds and writes the Word file of the certificate `id` to `out_path`.
Status write_certificato_docx(sqlite3* conn, std::string_view id,
                              const std::filesystem::path& out_path);

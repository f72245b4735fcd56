// The price-revision statement of one progress statement, as PDF/A and as Word document: the
// computation run again at printing time, laid out as one table of the weighted categories and
// the summary figures under it.
//
// Owns: `ProspettoRevisione`, `ColonneProspetto`, `build_prospetto_revisione`,
// `colonne_prospetto_revisione`, `export_revisione_pdf` and `export_revisione_docx`.
// Guarantees: (1) numbers are written with fixed Italian separators whatever the document
// language, the labels and category names in that language; (2) a revision that cannot be
// computed writes nothing and fails with the reason; (3) files are written whole (the PDF/A pass,
// `write_output_file`) or the target is left as it was; nothing is stored. The caller holds the
// `Db` lock.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"
#include "export/riga_totale.h"
#include "i18n/lingua.h"
#include "revisione/pesi_tol.h"

struct ProspettoRevisione {
    std::string nome_progetto;  // the header's fallback line
    IntestazioneDocumento intestazione;
    std::string sottotitolo;
    std::vector<std::vector<std::string>> righe;  // seven texts per weighted category
    std::vector<RigaTotale> riepilogo;
};

struct ColonneProspetto {
    std::vector<std::string> intestazioni;
    std::vector<double> larghezze_mm;
    std::vector<bool> allineati_destra;
};

// The six arguments of the computation, as the commands read them.
struct ArgomentiRevisione {
    std::string project_id;
    std::string computo_id;
    std::vector<std::string> mesi;
    double sal_contrattuale = 0;
    std::optional<ModoSicurezza> sicurezza;
    bool espungi4 = false;
    // The statement whose amount is revised, when the user took it from one: the papers name it
    // beside the bill. It must be a statement of `computo_id`.
    std::optional<std::string> sal_id;
};

// Failures: those of the computation and of `load_computi_qe`; with no figures, Other with the
// obstacle's text (or "la revisione non e' calcolabile").
Result<ProspettoRevisione> build_prospetto_revisione(sqlite3* conn,
                                                     const ArgomentiRevisione& argomenti);

ColonneProspetto colonne_prospetto_revisione(Lingua lingua);

// Build and write at `out_path`. Failures: the builder's, then the writer's (the PDF/A pass;
// for Word "generazione documento: …" or the Io error of the write).
Status export_revisione_pdf(sqlite3* conn, const ArgomentiRevisione& argomenti,
                            const std::filesystem::path& out_path);
Status export_revisione_docx(sqlite3* conn, const ArgomentiRevisione& argomenti,
                             const std::filesystem::path& out_path);

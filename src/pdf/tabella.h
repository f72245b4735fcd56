// The one-table report: header block, a ruled table whose column headers repeat on every page,
// rows whose one wrap column flows over lines while the other cells shrink to fit, then totals,
// notes, the works director's signatures and the footer, finished as PDF/A.
//
// Owns: `TabellaReport` and `render_tabella_pdf` (the totals rows are `RigaTotale`).
// Guarantees: (1) inconsistent column lists are refused before anything is drawn or written;
// (2) the totals block is never split across pages; (3) the file is written whole by the PDF/A
// pass, or nothing changes at the target.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"
#include "export/riga_totale.h"

// What `render_tabella_pdf` prints. Widths are millimetres, one per column like the headers
// and the alignment flags; a row may hold fewer texts than columns (the rest are empty).
struct TabellaReport {
    std::string title;
    std::optional<std::string> subtitle;
    IntestazioneDocumento intestazione;
    std::string fallback;  // the header's first line when the project has no ente
    std::vector<std::string> headers;
    std::vector<double> widths;
    std::vector<bool> right_aligned;
    std::size_t wrap_column = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<RigaTotale> totali;
    std::vector<std::string> note;
    bool firme = false;
};

// Draws `report` and writes it to `out_path`. Failures: Other "tabella PDF: colonne incoerenti"
// (no column, widths or flags not one per column, wrap column out of range; nothing written),
// the font error of `load_pdf_fonts`, the errors of `finish_pdf`.
Status render_tabella_pdf(const TabellaReport& report, const std::filesystem::path& out_path);

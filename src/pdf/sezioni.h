// Documents that are plain text in titled sections (the building's file, the maintenance plan,
// the safety-plan outline, supporting analyses): the header block, each section's title and
// body line by line with page breaks, the footer and the PDF/A finish.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"

// One section: a heading (may be empty) and a body of lines separated by line feeds (a
// carriage return before a line feed is dropped with it); a blank line is a small gap.
struct SezioneTesto {
    std::string titolo;
    std::string testo;
};

// Lays the sections out on A4 pages and writes the PDF/A file. `nome` is the heading when the
// project has no ente. No sections: the notice "stampa.vuoto.testo" under the header. Failures:
// the font error of `load_pdf_fonts` (nothing written) and the errors of `finish_pdf`.
Status write_text_sections_pdf(std::string_view titolo, const IntestazioneDocumento& intestazione,
                               std::string_view nome, const std::vector<SezioneTesto>& sezioni,
                               const std::filesystem::path& out_path);

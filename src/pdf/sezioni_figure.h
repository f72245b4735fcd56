// Pictures between the body lines of a text-sections PDF, for the texts that carry them (the
// maintenance plan's introduction).
//
// Owns: `FiguraSezione`, the form of `write_text_sections_pdf` that takes pictures, and the
// two steps it draws with, for documents that put other content among the sections.
// Guarantees: the pictures are placed by `draw_figura_pdf`, so one that cannot be decoded prints
// its marker line, and none is drawn below the bottom limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "export/documento.h"
#include "export/figura.h"
#include "pdf/pagina.h"
#include "pdf/sezioni.h"

// A picture of the body of section `sezione` (its index), standing before the body's line `riga`
// (counted from 0 as the writer splits the body; the number of lines puts it after the last).
struct FiguraSezione {
    std::size_t sezione = 0;
    std::size_t riga = 0;
    Figura figura;
};

// `write_text_sections_pdf` with `figure`, in order of section and line, each drawn where it
// stands: at x 20 (or aligned as it says) below the lines before it, the lines after it below it.
Status write_text_sections_pdf(std::string_view titolo, const IntestazioneDocumento& intestazione,
                               std::string_view nome, const std::vector<SezioneTesto>& sezioni,
                               const std::vector<FiguraSezione>& figure,
                               const std::filesystem::path& out_path);

// A section's title at the y of `f` (10.5 pt bold, wrapped to the text width), on a new page
// first when less than 14.4 mm remain; y ends below it.
void draw_titolo_sezione_pdf(FoglioPdf& f, std::string_view titolo);

// The sections, titles and bodies, with their pictures, from the y of `f` down.
void draw_text_sections_pdf(FoglioPdf& f, const std::vector<SezioneTesto>& sezioni,
                            const std::vector<FiguraSezione>& figure);

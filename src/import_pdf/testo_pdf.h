// The text of a PDF file as the price-list templates read it.
//
// Owns: `extract_pdf_text`, `extract_pdf_text_posti`, `PostoRiga`, `TestoPdf`, `pagina_stampata`
// with `PaginaStampata`, and the bounds.
// Guarantees: (1) the file is read through the one bounded reader of outside files, at most
// 256 MiB, before the PDF library sees a byte; (2) the text is at most 64 MiB, counted while the
// pages are extracted, so a small file that expands to a huge text is refused, not held;
// (3) a page is drawn at most `kLatoPaginaPx` pixels on its longer side, one page at a time;
// (4) each printed line is one line of text and horizontal gaps are blanks (physical layout),
// pages in order, each after the first starting on a line that holds only a form feed (white
// space to every template).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_error.h"

inline constexpr std::uintmax_t kLimiteFilePdf = 256ull * 1024 * 1024;
inline constexpr std::size_t kLimiteTestoPdf = 64ull * 1024 * 1024;

// The text of every page of the PDF at `path`. Failures: the bounded reader's own (Io: "non è
// un file regolare", "il file supera i 256 MiB", the system's cause); Other("lettura PDF: " and
// what went wrong: "file non riconosciuto come PDF", "documento protetto da password",
// "pagina N illeggibile", "il testo supera 64 MiB").
Result<std::string> extract_pdf_text(const std::filesystem::path& path);

// Where a printed line stands on its page, in points from the page's top: the foot of its words'
// boxes, and the height of the tallest.
struct PostoRiga {
    double fondo = 0.0;
    double altezza = 0.0;
};

// The text of `extract_pdf_text` and, for each of its lines as `per_ogni_riga` splits them, where
// the line stands on its page: told only when the page's words, gathered into lines by their
// height on the page, give exactly that line's characters; none for a blank line, a page's form
// feed, or a line the page's words give otherwise.
struct TestoPdf {
    std::string testo;
    std::vector<std::optional<PostoRiga>> posti;
};

// `extract_pdf_text` with the lines' places; the same failures and bounds.
Result<TestoPdf> extract_pdf_text_posti(const std::filesystem::path& path);

// How many pixels the longer side of a drawn page has.
inline constexpr double kLatoPaginaPx = 1400.0;

// A box on a page, in points from its top left corner.
struct CasellaPdf {
    double sinistra = 0.0, cima = 0.0, destra = 0.0, fondo = 0.0;
};

// A printed word of a line: where its bytes stand in the line of the page's text (`fine` past
// its last), and its box.
struct ParolaInPagina {
    std::size_t inizio = 0, fine = 0;
    CasellaPdf casella;
};

// A printed word of a page and its box, wherever it stands.
struct ParolaConCasella {
    std::string testo;  // without blanks
    CasellaPdf casella;
};

// One page as the reader sees it and as a person does: its text laid out as `extract_pdf_text`
// lays it (without the form feeds between pages), the words of each of its lines with their boxes
// (none for a line the page's words give otherwise), and the page drawn as a PNG file.
struct PaginaStampata {
    std::size_t numero = 0, pagine = 0;     // from 1; the document's count
    double larghezza = 0.0, altezza = 0.0;  // in points, as drawn
    std::string testo;
    std::vector<std::vector<ParolaInPagina>> parole;
    std::vector<ParolaConCasella> tutte;  // every word of the page, in the text's lines or not
    std::string png;
};

// Page `numero` (from 1) of the PDF at `path`, through the same bounded reader. Failures: those of
// `extract_pdf_text`, and Other("lettura PDF: pagina N inesistente (pagine: M)"), "... senza
// dimensioni", "... non disegnabile", "immagine della pagina non codificata").
Result<PaginaStampata> pagina_stampata(const std::filesystem::path& path, std::size_t numero);

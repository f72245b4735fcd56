// The text of a PDF file as the price-list templates read it.
//
// Owns: `extract_pdf_text`, `extract_pdf_text_posti`, `PostoRiga`, `TestoPdf` and the two
// bounds.
// Guarantees: (1) the file is read through the one bounded reader of outside files, at most
// 256 MiB, before the PDF library sees a byte; (2) the text is at most 64 MiB, counted while the
// pages are extracted, so a small file that expands to a huge text is refused, not held;
// (3) each printed line is one line of text and horizontal gaps are blanks (physical layout),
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

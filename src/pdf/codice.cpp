/*
 * Breaks a code into lines by ever finer cuts: the whole text if it fits, else its dotted pieces
 * joined greedily, and last a cut between characters for a joined line still too wide. The pieces
 * are views into the local `text`, which must stay unchanged while they are in use.
 */
#include "pdf/codice.h"

#include "pdf/misura.h"
#include "pdf/testo.h"
#include "text/utf8.h"
#include "text/white_space.h"

std::vector<std::string> wrap_codice_pdf(const PdfLayer& layer,
                                         std::optional<std::string_view> codice, double size,
                                         PdfFont font, double width_mm) {
    std::vector<std::string> lines;
    if (!codice) return lines;
    const std::string_view trimmed = trim_white_space(*codice);
    if (trimmed.empty()) return lines;
    const std::string text = replace_pdf_symbols(trimmed);
    // The allowance keeps rounding in the summed widths from breaking a code that fits exactly.
    const double limit = width_mm + 1e-9;
    auto fits = [&](std::string_view t) { return text_width_pdf(layer, t, size, font) <= limit; };
    if (fits(text)) {
        lines.push_back(text);
        return lines;
    }
    std::vector<std::string_view> pieces;
    const std::string_view all(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The dot stays with the level before it: "A.01.b" gives "A.", "01." and "b", and a final
        // dot leaves no empty piece.
        if (all[i] == '.') {
            pieces.push_back(all.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < all.size()) pieces.push_back(all.substr(start));

    std::vector<std::string> joined;
    for (std::string_view piece : pieces) {
        if (!joined.empty() && fits(joined.back() + std::string(piece)))
            joined.back() += piece;
        else
            joined.emplace_back(piece);
    }
    for (const std::string& line : joined) {
        std::string_view rest(line);
        while (!rest.empty()) {
            // The longest start that fits, at least one character.
            std::size_t end = 0;
            for (std::size_t i = 0; i < rest.size();) {
                const Utf8Char ch = decode_utf8_at(rest, i);
                const std::size_t next = i + (ch.length == 0 ? 1 : ch.length);
                // The first character is taken even when too wide, so `rest` shrinks at each turn
                // and the loop ends.
                if (end > 0 && !fits(rest.substr(0, next))) break;
                end = next;
                i = next;
            }
            lines.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
    }
    return lines;
}
